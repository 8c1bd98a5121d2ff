#pragma once
#include <functional>
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A bar with a ball that the finger drags; the percent follows the touch's
// place along the bar's width and each change is reported.
class Slider : public Widget {
 public:
  enum class EventType { ON_PERCENTAGE_CHANGED };
  using Callback = std::function<void(Ref*, EventType)>;

  static Slider* create();

  void loadBarTexture(const std::string& file) { bar_ = file; }
  void loadSlidBallTextures(const std::string& normal) { ball_ = normal; }
  void loadProgressBarTexture(const std::string& file) { progress_ = file; }
  const std::string& getBarTexture() const { return bar_; }
  const std::string& getBallTexture() const { return ball_; }
  const std::string& getProgressBarTexture() const { return progress_; }
  // 0 to 100; other values are clamped. No event.
  void setPercent(int percent);
  int getPercent() const { return percent_; }
  // Replaces the earlier callback; an empty one removes it.
  void addEventListener(Callback callback) { callback_ = std::move(callback); }

 protected:
  Slider();
  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  // Moves the ball to the world point's place along the bar.
  void slideTo(const Vec2& world);
  std::string bar_, ball_, progress_;
  int percent_ = 0;
  Callback callback_;
};

}  // namespace kit::ui
