#pragma once
// Turns one touch's began, moved and ended points into gestures: tap, double
// tap, long tap, swipe and flick. Its owner feeds the points and sets the
// listeners; it lives as a child of the widget it serves and times the tap
// decision on the scheduler.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/ui/XTTouchDirection.h"
#include "kit/Node.h"

namespace kit {
class Array;
class Touch;
}  // namespace kit

class QMGestureDetector : public kit::Node {
 public:
  static QMGestureDetector* create();
  // Replaces the owner's child "gesturedetector" by a new detector that
  // decides taps at once (tap wait 0), and returns it.
  static QMGestureDetector* attachTo(kit::Node* owner);

  void setTouchBeganPosition(const kit::Vec2& point);
  void setTouchMovedPosition(const kit::Vec2& point);
  void setTouchEndedPosition(const kit::Vec2& point);
  static kit::Array* xtAllTouchextromSet(const std::vector<kit::Touch*>& touches);
  static int64_t millisecondNow();

  XTTouchDirection direction = XTTouchDirection::RIGHT;
  float swipeMinPercent = 5;
  float swipeMaxTime = 650;  // ms
  float longTapTime = 2000;  // ms
  float tapWaitTime = 250;   // ms
  float flickThreshold = 5;  // points per sample
  int historySize = 5;
  kit::Vec2 beganPoint, movedPoint, endedPoint;
  bool moved = false;
  int64_t beganTime = 0;
  int tapCount = 0;
  std::vector<kit::Vec2> history;  // oldest first

  std::function<void(const kit::Vec2&)> onTap;
  std::function<void(const kit::Vec2&)> onDoubleTap;
  std::function<void(const kit::Vec2&)> onLongTap;
  std::function<void(XTTouchDirection, float distance, float speed)> onSwipe;
  std::function<void(XTTouchDirection, float velocity)> onFlick;

 protected:
  QMGestureDetector() = default;

 private:
  void flick();
  void tapDecision(float dt);
};
