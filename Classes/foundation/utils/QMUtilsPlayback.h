#pragma once
// Shortcuts over layout animations and armatures: safe stops and tests,
// playing with a callback at the end, bone displays and added bones, and the
// frame-event callback that plays sounds. Missing animations, armatures or
// movements make each of them do nothing; their callbacks then never run.
#include <functional>
#include <string>

#include "kit/armature/Armature.h"
#include "kit/ui/LayoutAnimation.h"

namespace kit {
class Sprite;
}

// --- layout animations
void qm_actionSafeStop(kit::ui::LayoutAnimation* action);
// Stops the named animation of the layout when it exists.
void qm_actionSafeStop(const std::string& layoutFile, const std::string& actionName);
// Whether the named animation of the layout exists and is playing.
bool qm_isUIPlaying(const std::string& layoutFile, const std::string& actionName);
// Plays the animation; at its end it is stopped and then the callback (may be
// empty) runs.
void qm_playAndSafeStop(kit::ui::LayoutAnimation* action, std::function<void()> callback);
void qm_playAndSafeStop(kit::ui::LayoutAnimation* action);
void qm_playAndSafeStop(const std::string& layoutFile, const std::string& actionName,
                        std::function<void()> callback);
void qm_playAndSafeStop(const std::string& layoutFile, const std::string& actionName);

// --- armatures
void qm_armSafeStop(kit::armature::Armature* armature);
// Plays the movement when the armature has it. A non-empty callback becomes
// the movement-event callback, run each time the movement completes or
// completes a loop; an empty one leaves the earlier callback in place.
// Blend frames and loop -1 take the movement's own settings.
void qm_armSafePlay(kit::armature::Armature* armature, const std::string& movement, int blendFrames, int loop,
                    std::function<void()> callback);
void qm_armSafePlay(kit::armature::Armature* armature, const std::string& movement, std::function<void()> callback);
// Plays the movement (loop -1 takes its own setting) and runs done once,
// when it first completes or completes a loop; done runs at once when the
// armature is null or lacks the movement, so a chain never waits for a
// movement that cannot play.
void qm_armPlayThen(kit::armature::Armature* armature, const std::string& movement, int loop,
                    std::function<void()> done);
// Shows the sprite's picture in the bone's current display, where the old
// picture was.
void qm_changeBoneDisplay(kit::armature::Bone* bone, kit::Sprite* sprite);
// A new bone with the empty name showing the node, kept out of movement
// data, added under the named parent bone; null for a null armature or node.
kit::armature::Bone* qm_addBoneChild(kit::armature::Armature* armature, const std::string& parentBoneName,
                                     kit::Node* node);
// A frame-event callback that plays the sound effect named by the event text
// when the bone's name begins with "SE_".
kit::armature::ArmatureAnimation::FrameEventCallback qm_getSoundFuncForArmature();
