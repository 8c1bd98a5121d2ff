/*
 * Turns a widget's touches into page moves. A touch start halts the running page move, finger
 * moves drag the widget, and on release the gesture detector may report a swipe; if it doesn't,
 * settle picks the page. Page n lies at origin.x - n * pageSize, or at origin.y + n * pageSize
 * when vertical, so setup must run before any paging. The index changes when a move starts, not
 * when it arrives.
 */
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"

#include <algorithm>
#include <cmath>

#include "foundation/ui/QMGestureDetector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/ActionEase.h"
#include "kit/ActionInterval.h"

using kit::Vec2;
using kit::ui::Widget;

QMPositionSwitchingMotionDirector* QMPositionSwitchingMotionDirector::create() {
  return kit::autoreleased(new QMPositionSwitchingMotionDirector());
}

QMPositionSwitchingMotionDirector::~QMPositionSwitchingMotionDirector() { binding.unbind(); }

void QMPositionSwitchingMotionDirector::setup(Widget* w, DIRECTION dir, float size, float dur) {
  if (!w) return;
  direction = dir;
  pageSize = size;
  duration = dur;
  origin = w->getPosition();
  index = 0;

  QMGestureDetector::attachTo(w)->onSwipe = [this](XTTouchDirection d, float distance, float speed) {
    onSwipe(d, distance, speed);
  };

  qm_safeRemoveChildByName(w, "uitap", true);
  QMUITapHelper* tap = QMUITapHelper::create();
  tap->setName("uitap");
  tap->setMoveCapacity(20);
  tap->setTapListenerWithPt([this](const Vec2& p) {
    if (auto cb = onTap) cb(p);
  });
  w->addChild(tap);

  binding.bind(this, w);
}

// Looked up by name at every use, so callers must allow for null once the widget or the child is
// gone.
QMGestureDetector* QMPositionSwitchingMotionDirector::detector() const {
  Widget* w = widget();
  return w ? dynamic_cast<QMGestureDetector*>(w->getChildByName("gesturedetector")) : nullptr;
}

QMUITapHelper* QMPositionSwitchingMotionDirector::tapHelper() const {
  Widget* w = widget();
  return w ? dynamic_cast<QMUITapHelper*>(w->getChildByName("uitap")) : nullptr;
}

// Rounds a partly passed page up. With origin.x 0 and page size 100, x -200 gives 2 and x -250
// gives 3, while x 50, before page 0, gives 0.
int QMPositionSwitchingMotionDirector::getIndex(float coordinate) const {
  if (!widget() || pageSize < 1) return 0;
  float d;
  if (direction == HORIZONTAL)
    d = origin.x - coordinate;
  else if (direction == VERTICAL)
    d = coordinate - origin.y;
  else
    return 0;
  return static_cast<int>(d / pageSize) + (std::fmod(d, pageSize) > 0 ? 1 : 0);
}

// On the axis that isn't paged, both ends count as reached.
bool QMPositionSwitchingMotionDirector::isLeftEnd() const { return direction == VERTICAL || index == 0; }

bool QMPositionSwitchingMotionDirector::isRightEnd() const {
  if (direction == VERTICAL) return true;
  if (!usable()) return true;
  // A width of 250 with pages of 100 makes three pages, so the last index is 2.
  return index >= static_cast<int>(std::ceil(widget()->getContentSize().width / pageSize)) - 1;
}

bool QMPositionSwitchingMotionDirector::isTop() const { return direction == HORIZONTAL || index == 0; }

bool QMPositionSwitchingMotionDirector::isBottom() const {
  if (direction == HORIZONTAL) return true;
  if (!usable()) return true;
  return index >= static_cast<int>(std::ceil(widget()->getContentSize().height / pageSize)) - 1;
}

bool QMPositionSwitchingMotionDirector::isMotion() const {
  Widget* w = widget();
  if (!w) return false;
  return dragging || overscrolling || w->getActionByTag(PAGE_ACTION_TAG) != nullptr;
}

// Moves along the paging axis and keeps the widget's current place on the other. Needs a bound
// widget, as axisOffset does.
Vec2 QMPositionSwitchingMotionDirector::targetFor(float offset) const {
  const Vec2 p = widget()->getPosition();
  return direction == HORIZONTAL ? Vec2(origin.x + offset, p.y) : Vec2(p.x, origin.y + offset);
}

void QMPositionSwitchingMotionDirector::pageChanged() {
  if (auto cb = onPageChanged) cb(this);
}

// The page isn't clamped, so the caller must keep it in range. Position and index are both set
// before the listener runs.
void QMPositionSwitchingMotionDirector::jumpTo(int page) {
  Widget* w = widget();
  if (!w) return;
  const Vec2 p = w->getPosition();
  w->setPosition(direction == HORIZONTAL ? Vec2(origin.x - page * pageSize, p.y)
                                         : Vec2(p.x, origin.y + page * pageSize));
  index = page;
  pageChanged();
}

void QMPositionSwitchingMotionDirector::scrollTo(int page, float dur) {
  Widget* w = widget();
  if (!w) return;
  const Vec2 p = w->getPosition();
  const Vec2 target =
      direction == HORIZONTAL ? Vec2(origin.x - page * pageSize, p.y) : Vec2(p.x, origin.y + page * pageSize);
  // Stops every action on the widget, including ones started elsewhere.
  w->stopAllActions();
  w->runAction(kit::EaseCubicActionOut::create(kit::MoveTo::create(dur, target)));
  index = page;
  pageChanged();
}

float QMPositionSwitchingMotionDirector::axisOffset() const {
  const Vec2 p = widget()->getPosition();
  return direction == HORIZONTAL ? p.x - origin.x : p.y - origin.y;
}

// The tag lets the next touch stop this move. Listeners hear of the new page while the widget is
// still on its way.
void QMPositionSwitchingMotionDirector::runPageMove(const Vec2& target) {
  kit::Action* move = kit::EaseSineOut::create(kit::MoveTo::create(duration, target));
  move->setTag(PAGE_ACTION_TAG);
  widget()->runAction(move);
  index = getIndex(direction == HORIZONTAL ? target.x : target.y);
  pageChanged();
}

void QMPositionSwitchingMotionDirector::dragTo(const Vec2& m) {
  Widget* w = widget();
  Vec2 p = w->getPosition();
  const kit::Size& s = w->getContentSize();
  if (direction == HORIZONTAL) {
    const float x = p.x + m.x - lastTouch.x;
    // With origin.x 0, width 300 and page size 100, x may run from -200 to 0.
    const float low = origin.x - s.width + pageSize, high = origin.x;
    if (x >= low && x <= high) {
      overscrolling = false;
      p.x = x;
    } else {
      // Remembers where the finger crossed the end, so the pull starts at zero and the widget
      // doesn't jump.
      if (!overscrolling) {
        overscrolling = true;
        overscrollStart = m;
      }
      const float pulled = (m.x - overscrollStart.x) * R1;
      // With page size 100, a finger 50 points past the crossing pulls the widget 15 beyond the
      // end, and from 150 points on it stays at 45.
      p.x = x > high ? std::min(high + pageSize * R2, high + pulled) : std::max(low - pageSize * R2, low + pulled);
    }
  } else {
    const float y = p.y + m.y - lastTouch.y;
    // Vertical paging runs the other way: later pages have a larger y.
    const float low = origin.y, high = origin.y + s.height - pageSize;
    if (y >= low && y <= high) {
      overscrolling = false;
      p.y = y;
    } else {
      if (!overscrolling) {
        overscrolling = true;
        overscrollStart = m;
      }
      const float pulled = (m.y - overscrollStart.y) * R1;
      p.y = y < low ? std::max(low - pageSize * R2, low + pulled) : std::min(high + pageSize * R2, high + pulled);
    }
  }
  w->setPosition(p);
}

// Division and remainder both truncate towards zero, so r carries the sign of the offset. With
// page size 100, -160 gives k -1 and r -60, which settles at -200, while -140 settles at -100. An
// overshoot of at most 0.45 page stays below half, so a pull beyond page 0 returns to it. The
// remainder needs a page size of at least 1, which onTouch checks.
void QMPositionSwitchingMotionDirector::settle() {
  const float o = axisOffset();
  const int k = static_cast<int>(o / pageSize);
  const int r = static_cast<int>(o) % static_cast<int>(pageSize);
  int offset;
  if (r < 0)
    offset = r < -(pageSize * 0.5f) ? k - 1 : k;
  else
    offset = r >= pageSize * 0.5f ? k + 1 : k;
  runPageMove(targetFor(static_cast<float>(static_cast<int>(offset * pageSize))));
}

void QMPositionSwitchingMotionDirector::onSwipe(XTTouchDirection dir, float, float) {
  if (overscrolling || !usable()) return;
  const float o = axisOffset();
  // Already on a page boundary, so there is no partly shown page to finish; settle takes over.
  if (static_cast<int>(o) % static_cast<int>(pageSize) == 0) return;
  const int k = static_cast<int>(o / pageSize);
  float offset = 0;
  if (direction == HORIZONTAL) {
    // k truncates towards zero. With page size 100, a left swipe at offset -30 goes to -100, and a
    // right swipe at -70 goes back to 0.
    if (dir == XTTouchDirection::LEFT) offset = (k - 1) * pageSize;
    if (dir == XTTouchDirection::RIGHT) offset = k * pageSize;
  } else {
    if (dir == XTTouchDirection::DOWN) offset = k * pageSize;
    if (dir == XTTouchDirection::UP) offset = (k + 1) * pageSize;
  }
  runPageMove(targetFor(static_cast<float>(static_cast<int>(offset))));
  // Keeps onTouch from starting a second move through settle.
  swiped = true;
}

void QMPositionSwitchingMotionDirector::onTouch(kit::Ref* sender, Widget::TouchEventType type) {
  Widget* w = widget();
  if (!w) return;
  // Listeners called below may drop the last other reference to this director.
  kit::RefPtr<QMPositionSwitchingMotionDirector> keep(this);
  if (pageSize >= 1) {
    QMGestureDetector* gd = detector();
    switch (type) {
      case Widget::TouchEventType::BEGAN:
        dragging = true;
        swiped = false;
        w->stopActionByTag(PAGE_ACTION_TAG);
        lastTouch = w->getTouchBeganPosition();
        if (gd) gd->setTouchBeganPosition(lastTouch);
        break;
      case Widget::TouchEventType::MOVED: {
        const Vec2 m = w->getTouchMovePosition();
        // Runs before lastTouch is updated, because the step is measured from the previous point.
        dragTo(m);
        if (gd) gd->setTouchMovedPosition(m);
        lastTouch = m;
        break;
      }
      case Widget::TouchEventType::ENDED:
      case Widget::TouchEventType::CANCELED:
        dragging = false;
        if (gd) gd->setTouchEndedPosition(w->getTouchEndPosition());
        // Cleared after the detector has run, since onSwipe reads it to refuse swipes beyond an
        // end.
        overscrolling = false;
        // The widget is checked again because a listener may have unbound it.
        if (!swiped && widget()) settle();
        break;
    }
  }
  if (QMUITapHelper* tap = tapHelper()) tap->onTouch(sender, type);
}
