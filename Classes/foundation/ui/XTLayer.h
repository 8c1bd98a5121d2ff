#pragma once
// The layer that scenes derive from for gestures. It listens to every touch
// of its node (all at once, scene-graph priority), hands the first touch's
// point in its node space to overridable hooks, and classifies each finished
// touch as a swipe, a tap, a double tap or a long tap.
#include <cstdint>
#include <vector>

#include "foundation/ui/XTTouchDirection.h"
#include "kit/Scene.h"

namespace kit {
class Array;
class Event;
class Touch;
}  // namespace kit

class XTLayer : public kit::Layer {
 public:
  using TouchSet = std::vector<kit::Touch*>;

  static XTLayer* create();

  // Hooks; all do nothing here.
  virtual void xtTouchesBegan(const TouchSet& touches, kit::Event* event);
  virtual void xtTouchesMoved(const TouchSet& touches, kit::Event* event);
  virtual void xtTouchesEnded(const TouchSet& touches, kit::Event* event);
  virtual void xtTouchesBegan(const kit::Vec2& point);
  virtual void xtTouchesMoved(const kit::Vec2& point);
  virtual void xtTouchesEnded(const kit::Vec2& point);
  virtual void xtTapGesture(const kit::Vec2& point);
  virtual void xtDoubleTapGesture(const kit::Vec2& point);
  virtual void xtLongTapGesture(const kit::Vec2& point);
  virtual void xtSwipeGesture(XTTouchDirection direction, float distance, float speed);

  // The multi-touch handlers that do the work.
  virtual void onTouchesBegan(const TouchSet& touches, kit::Event* event);
  virtual void onTouchesMoved(const TouchSet& touches, kit::Event* event);
  virtual void onTouchesEnded(const TouchSet& touches, kit::Event* event);
  virtual void onTouchesCancelled(const TouchSet& touches, kit::Event* event);
  // Single touches are not used.
  virtual bool onTouchBegan(kit::Touch* touch, kit::Event* event);
  virtual void onTouchMoved(kit::Touch* touch, kit::Event* event);
  virtual void onTouchEnded(kit::Touch* touch, kit::Event* event);

  // The decision 250 ms after the first short touch ended.
  void tapHandler(float dt);
  static int64_t millisecondNow();
  // A new autoreleased array of the set's touches, in order.
  static kit::Array* xtAllTouchextromSet(const TouchSet& touches);

 protected:
  XTLayer();

  XTTouchDirection xtSwipeDirection = XTTouchDirection::RIGHT;
  float xtSwipeThreshold = 15;  // percent of the window size
  float xtSwipeTime = 650;      // ms
  float xtTuning1 = 10, xtTuning2 = 250, xtTuning3 = 10;
  float xtLongTapTime = 2000;  // ms
  float xtTapWait = 250;       // ms
  kit::Vec2 xtTouchStart;
  kit::Vec2 xtLastMoved;
  kit::Vec2 xtTouchStartCopy;
  kit::Vec2 xtTouchEnd;
  bool xtTouchMoved = false;
  int64_t xtTouchStartTime = 0;
  int xtPendingTaps = 0;

 private:
  // The first two touches of the event, and the first one's point here.
  kit::Vec2 pointOf(const TouchSet& touches, TouchSet& set) const;
};
