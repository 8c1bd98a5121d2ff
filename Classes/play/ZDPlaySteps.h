#pragma once
// The dig's waiting steps that must never stall its chains: a layout
// animation, an armature movement or an XML action that the assets lack
// completes at once instead of leaving its continuation uncalled.
#include <functional>
#include <string>

#include "kit/Node.h"
#include "kit/armature/Armature.h"

class QMKitActionReader;

// Plays the layout's animation and calls done at its end, or at once when
// the layout has no animation of that name.
void zdps_playUi(const std::string& layoutFile, const std::string& name, std::function<void()> done);
// Plays the movement once and calls done when it completes, or at once when
// the armature is null or lacks the movement.
void zdps_playArmature(kit::armature::Armature* armature, const std::string& movement, std::function<void()> done);
// Runs the reader's action on the node and calls done at its end, or at
// once when the action or the node is missing.
void zdps_runAction(const QMKitActionReader* reader, kit::Node* node, const std::string& name,
                    std::function<void()> done);
