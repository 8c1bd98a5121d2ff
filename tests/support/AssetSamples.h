#pragma once
// Layout and armature files in the kit's formats for tests.
#include <string>

namespace qmtest {

// A home screen layout: a panel root (540 x 960) holding a title text, an OK
// button, a picture, a list with two rows and a row model, a plain node with
// a text under it, and a "出現" animation that moves the button from (0, 0)
// to (100, 200) over 30 frames, fades it in and shows it at frame 10.
// `version` "" leaves the version out.
std::string homeLayoutJson(const std::string& version = "1.0.0");

// The magic of binary layouts followed by the JSON text.
std::string binaryLayout(const std::string& json);

// The armature "Miner" (file "Miner.ExportJson", atlas "miner0"): bones body,
// pick (under body, rotated 30) and SE_step (under body, no display); body
// shows miner_body.png at (3, 4) or miner_body2.png. Movement "dig" lasts 6
// frames with 2 blend frames, no loop, and events "hit" on pick at frame 2 and
// "SE_001" on SE_step at frame 4; "walk" loops over 3 frames and shows the
// body's second display at frame 1.
std::string minerArmatureJson();
// The atlas of the miner's three pictures.
std::string minerAtlasPlist();

}  // namespace qmtest
