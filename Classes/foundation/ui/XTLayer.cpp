/*
 * Sorts multi-touch events into swipes, taps, double taps and long taps and hands them to the xt
 * hooks. onTouchesBegan() stores the start point and time; onTouchesEnded() measures distance and
 * duration against them and picks the gesture. Taps are not reported at once: they are counted
 * until a timer fires tapHandler(), which can then tell one from two. The raw begin, move and end
 * hooks are called as well, first with the point, then with the touches.
 */
#include "foundation/ui/XTLayer.h"

#include <cmath>

#include "foundation/QMUtils.h"
#include "kit/DataObjects.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Touch.h"

namespace {
const char* const kTapHandlerKey = "XTLayer::tapHandler";
}

XTLayer::XTLayer() {
  auto* listener = kit::EventListenerTouchAllAtOnce::create();
  listener->onTouchesBegan = [this](const TouchSet& t, kit::Event* e) { onTouchesBegan(t, e); };
  listener->onTouchesMoved = [this](const TouchSet& t, kit::Event* e) { onTouchesMoved(t, e); };
  listener->onTouchesEnded = [this](const TouchSet& t, kit::Event* e) { onTouchesEnded(t, e); };
  listener->onTouchesCancelled = [this](const TouchSet& t, kit::Event* e) { onTouchesCancelled(t, e); };
  kit::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

XTLayer* XTLayer::create() { return kit::autoreleased(new XTLayer()); }

void XTLayer::xtTouchesBegan(const TouchSet&, kit::Event*) {}
void XTLayer::xtTouchesMoved(const TouchSet&, kit::Event*) {}
void XTLayer::xtTouchesEnded(const TouchSet&, kit::Event*) {}
void XTLayer::xtTouchesBegan(const kit::Vec2&) {}
void XTLayer::xtTouchesMoved(const kit::Vec2&) {}
void XTLayer::xtTouchesEnded(const kit::Vec2&) {}
void XTLayer::xtTapGesture(const kit::Vec2&) {}
void XTLayer::xtDoubleTapGesture(const kit::Vec2&) {}
void XTLayer::xtLongTapGesture(const kit::Vec2&) {}
void XTLayer::xtSwipeGesture(XTTouchDirection, float, float) {}

bool XTLayer::onTouchBegan(kit::Touch*, kit::Event*) { return false; }
void XTLayer::onTouchMoved(kit::Touch*, kit::Event*) {}
void XTLayer::onTouchEnded(kit::Touch*, kit::Event*) {}
// A cancelled touch adds no tap and reports no gesture; taps already counted stay pending.
void XTLayer::onTouchesCancelled(const TouchSet&, kit::Event*) {}

int64_t XTLayer::millisecondNow() { return qm_millisecondNow(); }

kit::Array* XTLayer::xtAllTouchextromSet(const TouchSet& touches) {
  kit::Array* array = kit::Array::create();
  for (kit::Touch* t : touches) array->addObject(t);
  return array;
}

// Fills the set with at most the first two touches and returns the first one's place in layer
// coordinates, or a default point for no touches.
kit::Vec2 XTLayer::pointOf(const TouchSet& touches, TouchSet& set) const {
  set.assign(touches.begin(), touches.begin() + std::min<size_t>(2, touches.size()));
  if (set.empty()) return kit::Vec2();
  return convertToNodeSpace(set.front()->getLocation());
}

void XTLayer::onTouchesBegan(const TouchSet& touches, kit::Event* event) {
  TouchSet set;
  const kit::Vec2 p = pointOf(touches, set);
  xtTouchMoved = false;
  xtTouchStartTime = millisecondNow();
  xtTouchStart = p;
  xtTouchStartCopy = p;
  xtTouchesBegan(p);
  xtTouchesBegan(set, event);
}

void XTLayer::onTouchesMoved(const TouchSet& touches, kit::Event* event) {
  TouchSet set;
  const kit::Vec2 p = pointOf(touches, set);
  xtTouchMoved = true;
  xtLastMoved = p;
  xtTouchesMoved(p);
  xtTouchesMoved(set, event);
}

void XTLayer::onTouchesEnded(const TouchSet& touches, kit::Event* event) {
  TouchSet set;
  const kit::Vec2 p = pointOf(touches, set);
  const int64_t dt = millisecondNow() - xtTouchStartTime;
  xtTouchEnd = p;
  // Start minus end, so a move to the right gives a negative dx and a move up a negative dy.
  const float dx = xtTouchStart.x - p.x;
  const float dy = xtTouchStart.y - p.y;
  const kit::Size& win = kit::Director::getInstance()->getWinSize();
  const float adx = std::fabs(dx), ady = std::fabs(dy);
  // The distance counts as a percentage of the window: 300 points in a window 1000 wide are 30.
  // The speed passed on is in points per millisecond. Equal horizontal and vertical distances are
  // no swipe.
  if (adx > ady && std::fabs(dx / win.width * 100) > xtSwipeThreshold && dt < xtSwipeTime) {
    xtSwipeDirection = dx < 0 ? XTTouchDirection::RIGHT : XTTouchDirection::LEFT;
    xtSwipeGesture(xtSwipeDirection, adx, static_cast<float>(static_cast<double>(adx) / static_cast<double>(dt)));
  } else if (ady > adx && std::fabs(dy / win.height * 100) > xtSwipeThreshold && dt < xtSwipeTime) {
    xtSwipeDirection = dy < 0 ? XTTouchDirection::UP : XTTouchDirection::DOWN;
    xtSwipeGesture(xtSwipeDirection, ady, static_cast<float>(static_cast<double>(ady) / static_cast<double>(dt)));
  } else if (dt < xtLongTapTime) {
    // Only the first tap starts the timer; further ones within the wait just add to the count.
    if (xtPendingTaps == 0) {
      xtTouchStartTime = millisecondNow();
      scheduleOnce([this](float d) { tapHandler(d); }, xtTapWait / 1000, kTapHandlerKey);
    }
    ++xtPendingTaps;
  } else {
    xtLongTapGesture(p);
  }
  xtTouchesEnded(p);
  xtTouchesEnded(set, event);
}

void XTLayer::tapHandler(float) {
  unschedule(kTapHandlerKey);
  const int count = xtPendingTaps;
  xtPendingTaps = 0;
  // The moved flag belongs to the latest touch and is checked for single taps only; three or more
  // taps report nothing.
  if (count == 1) {
    if (!xtTouchMoved) xtTapGesture(xtTouchEnd);
  } else if (count == 2) {
    xtDoubleTapGesture(xtTouchEnd);
  }
}
