/*
 * Turns touches into a percent: began and moved touches pass through Widget first, then slideTo
 * stores the percent and calls the slider's own callback.
 */
#include "kit/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "kit/Touch.h"

namespace kit::ui {

Slider::Slider() { setTouchEnabled(true); }

Slider* Slider::create() {
  auto* s = new Slider();
  s->autorelease();
  return s;
}

void Slider::setPercent(int percent) { percent_ = std::clamp(percent, 0, 100); }

bool Slider::onTouchBegan(Touch* touch) {
  if (!Widget::onTouchBegan(touch)) return false;
  slideTo(touch->getLocation());
  return true;
}

void Slider::onTouchMoved(Touch* touch) {
  Widget::onTouchMoved(touch);
  slideTo(touch->getLocation());
}

void Slider::slideTo(const Vec2& world) {
  const float width = getContentSize().width;
  // Guards the division below; a zero width leaves the percent alone.
  if (width <= 0) return;
  const float share = convertToNodeSpace(world).x / width;
  // Touches beyond the ends stick to 0 or 100; x 50 on a bar 200 wide gives 25.
  setPercent(static_cast<int>(std::lround(std::clamp(share, 0.0f, 1.0f) * 100)));
  if (!callback_) return;
  // The callback may drop the slider or replace callback_, so both are held until it returns.
  RefPtr<Slider> keep(this);
  Callback cb = callback_;
  cb(this, EventType::ON_PERCENTAGE_CHANGED);
}

Widget* Slider::createCloneInstance() const { return Slider::create(); }

void Slider::copySpecialProperties(const Widget* source) {
  if (auto* s = dynamic_cast<const Slider*>(source)) {
    bar_ = s->bar_;
    ball_ = s->ball_;
    progress_ = s->progress_;
    percent_ = s->percent_;
  }
}

}  // namespace kit::ui
