/*
 * Classifies a touch from the points fed to it. The began point resets the sample history, moves
 * extend it, and the end point first tests for a flick and then chooses between swipe, tap and
 * long tap, so one touch can report both a flick and a swipe. Taps are counted and decided later
 * by a scheduled callback, which leaves time for a second one.
 */
#include "foundation/ui/QMGestureDetector.h"

#include <cmath>

#include "foundation/QMUtils.h"
#include "kit/DataObjects.h"
#include "kit/Director.h"
#include "kit/Touch.h"

namespace {
const char* const kTapDecisionKey = "QMGestureDetector::tapDecision";
}

QMGestureDetector* QMGestureDetector::create() { return kit::autoreleased(new QMGestureDetector()); }

QMGestureDetector* QMGestureDetector::attachTo(kit::Node* owner) {
  if (kit::Node* old = owner->getChildByName("gesturedetector")) owner->removeChild(old, true);
  QMGestureDetector* gd = create();
  gd->setName("gesturedetector");
  gd->tapWaitTime = 0;
  owner->addChild(gd);
  return gd;
}

int64_t QMGestureDetector::millisecondNow() { return qm_millisecondNow(); }

kit::Array* QMGestureDetector::xtAllTouchextromSet(const std::vector<kit::Touch*>& touches) {
  kit::Array* array = kit::Array::create();
  for (kit::Touch* t : touches) array->addObject(t);
  return array;
}

void QMGestureDetector::setTouchBeganPosition(const kit::Vec2& point) {
  moved = false;
  beganTime = millisecondNow();
  beganPoint = point;
  history.clear();
  history.push_back(point);
}

void QMGestureDetector::setTouchMovedPosition(const kit::Vec2& point) {
  moved = true;
  movedPoint = point;
  history.push_back(point);
  // With historySize 5, the fifth sample pushes out the oldest and leaves four, so the end point
  // makes five again.
  if (static_cast<int>(history.size()) >= historySize) history.erase(history.begin());
}

// Averages the steps between samples. A short history is padded in front with its oldest point,
// which adds zero steps: began at x 0 and ended at 40 gives 40 / 4 = 10, above the threshold of 5.
// The history must not be empty, since front() is read.
void QMGestureDetector::flick() {
  while (static_cast<int>(history.size()) < historySize) history.insert(history.begin(), history.front());
  float sx = 0, sy = 0;
  for (size_t i = 1; i < history.size(); ++i) {
    sx += history[i].x - history[i - 1].x;
    sy += history[i].y - history[i - 1].y;
  }
  const float steps = static_cast<float>(history.size() - 1);
  const float vx = steps > 0 ? sx / steps : 0, vy = steps > 0 ? sy / steps : 0;
  // The listener may replace itself; call a copy.
  auto listener = onFlick;
  if (std::fabs(vx) > flickThreshold) {
    direction = vx < 0 ? XTTouchDirection::LEFT : XTTouchDirection::RIGHT;
    listener(direction, vx);
  }
  if (std::fabs(vy) > flickThreshold) {
    direction = vy < 0 ? XTTouchDirection::DOWN : XTTouchDirection::UP;
    listener(direction, vy);
  }
}

void QMGestureDetector::setTouchEndedPosition(const kit::Vec2& point) {
  const int64_t dt = millisecondNow() - beganTime;
  endedPoint = point;
  history.push_back(point);
  if (onFlick && !history.empty()) flick();

  const float dx = beganPoint.x - point.x, dy = beganPoint.y - point.y;
  const float adx = std::fabs(dx), ady = std::fabs(dy);
  const kit::Size& win = kit::Director::getInstance()->getWinSize();
  // In a window 1000 wide, 60 points sideways in 200 ms is 6 %, a swipe at 0.3 points per ms. An
  // exact diagonal matches neither axis and goes on to the tap tests.
  if (adx > ady && std::fabs(dx / win.width * 100) > swipeMinPercent && dt < swipeMaxTime) {
    direction = dx < 0 ? XTTouchDirection::RIGHT : XTTouchDirection::LEFT;
    if (auto cb = onSwipe) cb(direction, adx, static_cast<float>(adx / static_cast<double>(dt)));
  } else if (adx < ady && std::fabs(dy / win.height * 100) > swipeMinPercent && dt < swipeMaxTime) {
    direction = dy < 0 ? XTTouchDirection::UP : XTTouchDirection::DOWN;
    if (auto cb = onSwipe) cb(direction, ady, static_cast<float>(ady / static_cast<double>(dt)));
  } else if (dt < longTapTime) {
    // The first tap starts the timer, in seconds; later ones just raise the count.
    if (tapCount == 0) {
      beganTime = millisecondNow();
      scheduleOnce([this](float d) { tapDecision(d); }, tapWaitTime / 1000, kTapDecisionKey);
    }
    ++tapCount;
  } else if (auto cb = onLongTap) {
    cb(point);
  }
}

// Three or more taps report nothing.
void QMGestureDetector::tapDecision(float) {
  unschedule(kTapDecisionKey);
  const int count = tapCount;
  tapCount = 0;
  if (count == 1) {
    if (!moved)
      if (auto cb = onTap) cb(endedPoint);
  } else if (count == 2) {
    if (auto cb = onDoubleTap) cb(endedPoint);
  }
}
