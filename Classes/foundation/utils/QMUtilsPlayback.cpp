/*
 * Guards around starting and stopping layout animations and armature movements. The overloads that
 * take a layout file and an action name look the animation up and pass it on, so a failed lookup
 * ends in the same null test as a null pointer. Armature playback goes through the full
 * qm_armSafePlay, which checks that the movement exists before it touches the callback;
 * qm_armPlayThen builds a run-once callback on top of it.
 */
#include "foundation/utils/QMUtilsPlayback.h"

#include <memory>
#include <utility>

#include "foundation/QMUtils.h"
#include "foundation/services/QMSoundManager.h"
#include "kit/Sprite.h"

using kit::armature::Armature;
using kit::armature::Bone;
using kit::armature::MovementEventType;
using kit::ui::LayoutAnimation;
using kit::ui::LayoutAnimationManager;

void qm_actionSafeStop(LayoutAnimation* action) {
  if (action) action->stop();
}

void qm_actionSafeStop(const std::string& layoutFile, const std::string& actionName) {
  qm_actionSafeStop(LayoutAnimationManager::getInstance()->getActionByName(layoutFile, actionName));
}

bool qm_isUIPlaying(const std::string& layoutFile, const std::string& actionName) {
  LayoutAnimation* a = LayoutAnimationManager::getInstance()->getActionByName(layoutFile, actionName);
  return a && a->isPlaying();
}

void qm_playAndSafeStop(LayoutAnimation* action, std::function<void()> callback) {
  if (!action) return;
  action->play([action, callback] {
    // Stopped before the callback runs, so a callback that plays the same animation again is not
    // cut off by this stop.
    qm_actionSafeStop(action);
    if (callback) callback();
  });
}

void qm_playAndSafeStop(LayoutAnimation* action) { qm_playAndSafeStop(action, nullptr); }

void qm_playAndSafeStop(const std::string& layoutFile, const std::string& actionName,
                        std::function<void()> callback) {
  qm_playAndSafeStop(LayoutAnimationManager::getInstance()->getActionByName(layoutFile, actionName),
                     std::move(callback));
}

void qm_playAndSafeStop(const std::string& layoutFile, const std::string& actionName) {
  qm_playAndSafeStop(layoutFile, actionName, nullptr);
}

void qm_armSafeStop(Armature* armature) {
  if (armature && armature->getAnimation()) armature->getAnimation()->stop();
}

void qm_armSafePlay(Armature* armature, const std::string& movement, int blendFrames, int loop,
                    std::function<void()> callback) {
  if (!armature || !armature->getAnimation()) return;
  kit::armature::ArmatureAnimation* animation = armature->getAnimation();
  const kit::armature::AnimationData* data = animation->getAnimationData();
  // Tested before the callback is set: a movement that is missing leaves both the running movement
  // and the earlier callback as they were.
  if (!data || !data->getMovement(movement)) return;
  if (callback) {
    // Set before play, so that events of the new movement reach the new callback. It stays set
    // after the movement ends and also hears later movements, until another one replaces it.
    animation->setMovementEventCallFunc([callback](Armature*, MovementEventType type, const std::string&) {
      if (type == MovementEventType::COMPLETE || type == MovementEventType::LOOP_COMPLETE) callback();
    });
  }
  animation->play(movement, blendFrames, loop);
}

void qm_armSafePlay(Armature* armature, const std::string& movement, std::function<void()> callback) {
  qm_armSafePlay(armature, movement, -1, -1, std::move(callback));
}

void qm_armPlayThen(Armature* armature, const std::string& movement, int loop, std::function<void()> done) {
  const kit::armature::AnimationData* data =
      armature && armature->getAnimation() ? armature->getAnimation()->getAnimationData() : nullptr;
  if (!data || !data->getMovement(movement)) {
    // qm_armSafePlay would drop the callback silently here, so this case is answered before
    // calling it.
    if (done) done();
    return;
  }
  // Held through a shared pointer so that copies of the callback see the same pending function,
  // and using it up in one uses it up in all of them.
  auto pending = std::make_shared<std::function<void()>>(std::move(done));
  qm_armSafePlay(armature, movement, -1, loop, [pending] {
    // Taken out and cleared before the call: a looping movement finds nothing on its second round,
    // and done may itself start the next movement, which replaces this callback, without being run
    // twice.
    std::function<void()> once = std::move(*pending);
    *pending = nullptr;
    if (once) once();
  });
}

void qm_changeBoneDisplay(Bone* bone, kit::Sprite* sprite) {
  auto* skin = bone ? dynamic_cast<kit::armature::Skin*>(bone->getDisplayRenderNode()) : nullptr;
  if (!skin || !sprite) return;
  if (skin->getTexture() == sprite->getTexture() && skin->getTextureRect() == sprite->getTextureRect()) return;
  // The skin data is saved before the skin is initialised anew and put back afterwards, so the new
  // picture keeps the placement of the old one.
  const kit::armature::TransformData kept = skin->getSkinData();
  skin->initWithTexture(sprite->getTexture(), sprite->getTextureRect());
  skin->setSkinData(kept);
}

Bone* qm_addBoneChild(Armature* armature, const std::string& parentBoneName, kit::Node* node) {
  if (!armature || !node) return nullptr;
  Bone* bone = Bone::create("");
  bone->addDisplay(node, 0);
  // The display was added at index 0 just above, so it must exist before it is selected here.
  bone->changeDisplayWithIndex(0, true);
  bone->setIgnoreMovementBoneData(true);
  armature->addBone(bone, parentBoneName);
  return bone;
}

kit::armature::ArmatureAnimation::FrameEventCallback qm_getSoundFuncForArmature() {
  return [](Bone* bone, const std::string& event, int, int) {
    // The prefix is the first argument. The bone's name merely switches sound on; the event text
    // names the effect.
    if (!bone || !qm_startsWith("SE_", bone->getName())) return;
    if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playSE(event);
  };
}
