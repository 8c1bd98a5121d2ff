/*
 * Flips the checked state when a touch ends inside the box, then tells the callback about the new
 * state. A touch released outside changes nothing and reports nothing.
 */
#include "kit/ui/CheckBox.h"

#include "kit/Touch.h"

namespace kit::ui {

CheckBox::CheckBox() { setTouchEnabled(true); }

CheckBox* CheckBox::create() {
  auto* c = new CheckBox();
  c->autorelease();
  return c;
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross) {
  CheckBox* c = create();
  c->loadTextures(background, cross);
  return c;
}

void CheckBox::loadTextures(const std::string& background, const std::string& cross) {
  background_ = background;
  cross_ = cross;
}

void CheckBox::onTouchEnded(Touch* touch) {
  Widget::onTouchEnded(touch);
  if (!hitTest(touch->getLocation())) return;
  // Changed before the callback runs, so isSelected already agrees with the event it receives.
  selected_ = !selected_;
  if (!callback_) return;
  // The callback may remove the box; keep it and the callback alive.
  RefPtr<CheckBox> keep(this);
  // Called through a copy, so the callback may replace itself by addEventListener while running.
  Callback cb = callback_;
  cb(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
}

Widget* CheckBox::createCloneInstance() const { return CheckBox::create(); }

// The callback is not carried over; a copy needs its own listener.
void CheckBox::copySpecialProperties(const Widget* source) {
  if (auto* c = dynamic_cast<const CheckBox*>(source)) {
    background_ = c->background_;
    cross_ = c->cross_;
    selected_ = c->selected_;
  }
}

}  // namespace kit::ui
