#pragma once
// Layout files in the kit's layout format for tests.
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

}  // namespace qmtest
