#include "play/ZDPlaySteps.h"

#include <memory>
#include <utility>

#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/LayoutAnimation.h"

void zdps_playUi(const std::string& layoutFile, const std::string& name, std::function<void()> done) {
  kit::ui::LayoutAnimation* animation = kit::ui::LayoutAnimationManager::getInstance()->getActionByName(layoutFile, name);
  if (!animation) {
    if (done) done();
    return;
  }
  qm_playAndSafeStop(animation, std::move(done));
}

void zdps_playArmature(kit::armature::Armature* armature, const std::string& movement, std::function<void()> done) {
  const kit::armature::AnimationData* data =
      armature && armature->getAnimation() ? armature->getAnimation()->getAnimationData() : nullptr;
  if (!data || !data->getMovement(movement)) {
    if (done) done();
    return;
  }
  // The movement event may come again on a loop; done runs once.
  auto pending = std::make_shared<std::function<void()>>(std::move(done));
  qm_armSafePlay(armature, movement, -1, 0, [pending] {
    if (!*pending) return;
    auto run = std::move(*pending);
    *pending = nullptr;
    run();
  });
}

void zdps_runAction(const QMKitActionReader* reader, kit::Node* node, const std::string& name,
                    std::function<void()> done) {
  kit::Action* action = reader && node ? reader->getAction(name) : nullptr;
  auto* finite = dynamic_cast<kit::FiniteTimeAction*>(action);
  if (!finite) {
    if (action) node->runAction(action);
    if (done) done();
    return;
  }
  node->runAction(kit::Sequence::create(finite, kit::CallFunc::create([done = std::move(done)] {
                                          if (done) done();
                                        })));
}
