/*
 * Wraps three kinds of timed playback so that a chain of steps continues even when an asset is
 * absent: each looks its target up or hands it to a helper, and passes on the continuation.
 */
#include "play/ZDPlaySteps.h"

#include <memory>
#include <utility>

#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/LayoutAnimation.h"
#include "shell/ZDSceneNodes.h"

void zdps_playUi(const std::string& layoutFile, const std::string& name, std::function<void()> done) {
  kit::ui::LayoutAnimation* animation = kit::ui::LayoutAnimationManager::getInstance()->getActionByName(layoutFile, name);
  if (!animation) {
    if (done) done();
    return;
  }
  qm_playAndSafeStop(animation, std::move(done));
}

void zdps_playArmature(kit::armature::Armature* armature, const std::string& movement, std::function<void()> done) {
  qm_armPlayThen(armature, movement, 0, std::move(done));
}

void zdps_runAction(const QMKitActionReader* reader, kit::Node* node, const std::string& name,
                    std::function<void()> done) {
  kit::Action* action = reader && node ? reader->getAction(name) : nullptr;
  // Only a finite action has an end to wait for. Any other action is started and done is called
  // straight away.
  auto* finite = dynamic_cast<kit::FiniteTimeAction*>(action);
  if (!finite) {
    if (action) node->runAction(action);
    if (done) done();
    return;
  }
  // The continuation is part of the node's action sequence, so stopping the node's actions before
  // the end drops it uncalled.
  node->runAction(kit::Sequence::create(finite, kit::CallFunc::create([done = std::move(done)] {
                                          if (done) done();
                                        })));
}
