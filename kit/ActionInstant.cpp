/*
 * Carries out each instant action's single effect in update, which step calls with 1 whatever the
 * frame time; a sequence or spawn calls update directly. The actions that change the node test
 * target_ first, since stop clears it.
 */
#include "kit/ActionInstant.h"

#include "kit/Node.h"

namespace kit {
void ActionInstant::step(float /*dt*/) { update(1.0f); }

Show* Show::create() { return autoreleased(new Show()); }
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
  if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(const Vec2& position) { return autoreleased(new Place(position)); }
void Place::update(float) {
  if (target_) target_->setPosition(position_);
}

FlipX* FlipX::create(bool flipped) { return autoreleased(new FlipX(flipped)); }
void FlipX::update(float) {
  // dynamic_cast gives null both for a null target and for a node that is not Flippable, so one
  // test covers both.
  if (auto* f = dynamic_cast<Flippable*>(target_)) f->setFlippedX(flipped_);
}

FlipY* FlipY::create(bool flipped) { return autoreleased(new FlipY(flipped)); }
void FlipY::update(float) {
  if (auto* f = dynamic_cast<Flippable*>(target_)) f->setFlippedY(flipped_);
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }
void RemoveSelf::update(float) {
  if (target_) target_->removeFromParentAndCleanup(true);
}

CallFunc* CallFunc::create(std::function<void()> fn) { return autoreleased(new CallFunc(std::move(fn))); }
void CallFunc::update(float) {
  if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
  return autoreleased(new CallFuncN(std::move(fn)));
}
void CallFuncN::update(float) {
  // The target is passed as it stands, so fn_ sees null if no target is set.
  if (fn_) fn_(target_);
}

}  // namespace kit
