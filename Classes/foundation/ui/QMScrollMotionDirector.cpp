/*
 * Moves a widget with the finger and lets it go on after release in one of two ways: coasting by a
 * scheduled step when flicked inside the range, or an eased action back to the end when released
 * outside it. The range comes from the origin and sizes given to setup. bounceAction is set when
 * the widget springs back and stays set until the next touch begins, which cancels both kinds of
 * motion. Until then finger moves are ignored.
 */
#include "foundation/ui/QMScrollMotionDirector.h"

#include <algorithm>
#include <cmath>

#include "foundation/ui/QMGestureDetector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"

using kit::Vec2;
using kit::ui::Widget;

namespace {
const char* const kInertiaKey = "scheduler";
const char* const kSpringKey = "scheduler_02";
const char* const kTapHolder = "uitap_name_identifier";
constexpr float kDecay = 0.9f;
}  // namespace

QMScrollMotionDirector* QMScrollMotionDirector::create() { return kit::autoreleased(new QMScrollMotionDirector()); }

QMScrollMotionDirector::~QMScrollMotionDirector() {
  binding.unbind();
  setBounce(nullptr);
}

// Holds one reference to the current action. Retaining the new one before releasing the old keeps
// it alive when both are the same.
void QMScrollMotionDirector::setBounce(kit::Action* action) {
  if (action) action->retain();
  if (bounceAction) bounceAction->release();
  bounceAction = action;
}

void QMScrollMotionDirector::setup(Widget* w, DIRECTION dir, const kit::Size& view) {
  if (w) setup(w, dir, view, w->getContentSize());
}

void QMScrollMotionDirector::setup(Widget* w, DIRECTION dir, const kit::Size& view, const kit::Size& content) {
  if (!w) return;
  direction = dir;
  viewSize = view;
  contentSize = content;
  origin = w->getPosition();
  leftEnd = true;
  // Content that fits the view has its end in sight from the start.
  rightEnd = dir == HORIZONTAL ? content.width <= view.width : content.height <= view.height;

  QMGestureDetector::attachTo(w)->onFlick = [this](XTTouchDirection d, float v) { onFlick(d, v); };

  qm_safeRemoveChildByName(w, kTapHolder, true);
  kit::Node* holder = qm_createEmptyNode(kTapHolder);
  QMUITapHelper* tap = QMUITapHelper::create();
  tap->setMoveCapacity(20);
  tap->setTapListenerWithPt([this](const Vec2& p) {
    if (auto cb = onTap) cb(p);
  });
  holder->addChild(tap);
  w->addChild(holder);

  binding.bind(this, w);
}

QMGestureDetector* QMScrollMotionDirector::detector() const {
  Widget* w = widget();
  return w ? dynamic_cast<QMGestureDetector*>(w->getChildByName("gesturedetector")) : nullptr;
}

QMUITapHelper* QMScrollMotionDirector::tapHelper() const {
  Widget* w = widget();
  kit::Node* holder = w ? w->getChildByName(kTapHolder) : nullptr;
  return holder ? dynamic_cast<QMUITapHelper*>(holder->getChildByTag(QMUITapHelper::TAG)) : nullptr;
}

// With origin.x 0, content 1000 and view 400, x runs from -600 to 0. A vertical list starts at its
// lowest y and runs from 0 to 600.
float QMScrollMotionDirector::low() const {
  return direction == HORIZONTAL ? origin.x - contentSize.width + viewSize.width : origin.y;
}

float QMScrollMotionDirector::high() const {
  return direction == HORIZONTAL ? origin.x : origin.y + contentSize.height - viewSize.height;
}

void QMScrollMotionDirector::updateEndFlags() {
  const Vec2 p = widget()->getPosition();
  if (direction == HORIZONTAL) {
    leftEnd = p.x >= origin.x;
    rightEnd = p.x <= low();
  } else {
    leftEnd = p.y <= origin.y;
    rightEnd = p.y >= high();
  }
}

void QMScrollMotionDirector::moved() {
  if (auto cb = onMove) cb();
}

// Steps leading further out shrink with the overshoot, while steps back towards the range count in
// full. Sideways the scale is 60: at 30 points beyond an end, a step of 10 moves the widget 5.
// Vertically it is 100, so the same step moves it 7. The clamps stop a single large step from
// going past the limit.
void QMScrollMotionDirector::drag(const Vec2& m) {
  Widget* w = widget();
  Vec2 p = w->getPosition();
  updateEndFlags();
  if (direction == HORIZONTAL) {
    float step = m.x - lastTouch.x;
    const float lo = low();
    if (step < 0) {
      if (p.x < lo) {
        step *= 1 - std::min(1.0f, (lo - p.x) / 60);
        rightEnd = true;
      }
      p.x = std::max(lo - 60, p.x + step);
    } else if (step > 0) {
      if (p.x > origin.x) step *= 1 - std::min(1.0f, (p.x - origin.x) / 60);
      p.x = std::min(origin.x + 60, p.x + step);
    }
  } else {
    float step = m.y - lastTouch.y;
    const float hi = high();
    if (step < 0) {
      if (p.y < origin.y) step *= 1 - std::min(1.0f, (origin.y - p.y) / 100);
      p.y = std::max(origin.y - 100, p.y + step);
    } else if (step > 0) {
      if (p.y > hi) step *= 1 - std::min(1.0f, (p.y - hi) / 100);
      // The limit here is 60, although the resistance is scaled to 100.
      p.y = std::min(hi + 60, p.y + step);
    }
  }
  w->setPosition(p);
  lastTouch = m;
  moved();
}

// Does nothing inside the range, which leaves a coasting widget alone.
void QMScrollMotionDirector::springBack() {
  Widget* w = widget();
  const Vec2 p = w->getPosition();
  const float lo = low(), hi = high();
  const float along = direction == HORIZONTAL ? p.x : p.y;
  if (along >= lo && along <= hi) return;
  const float end = along > hi ? hi : lo;
  const Vec2 target = direction == HORIZONTAL ? Vec2(end, p.y) : Vec2(p.x, end);
  kit::Action* back = kit::EaseSineOut::create(kit::MoveTo::create(0.2f, target));
  back->setTag(BOUNCE_ACTION_TAG);
  setBounce(back);
  w->runAction(back);

  // The action moves the widget without telling anyone, so a helper node refreshes the end flags
  // and calls onMove meanwhile. Removing the old one first keeps a single follower.
  qm_safeRemoveChildByName(this, kSpringKey, true);
  kit::Node* follower = qm_createEmptyNode(kSpringKey);
  addChild(follower);
  follower->schedule(
      [this](float) {
        if (!widget()) return;
        updateEndFlags();
        moved();
      },
      kSpringKey);
  // Outlasts the 0.2 s move a little, so that the final position can be reported too.
  follower->runAction(kit::Sequence::create(kit::DelayTime::create(0.25f), kit::RemoveSelf::create(), nullptr));
}

// Ignores flicks across the scroll axis and those at or beyond an end, where springBack or nothing
// is due.
void QMScrollMotionDirector::onFlick(XTTouchDirection d, float v) {
  Widget* w = widget();
  if (!w) return;
  const bool horizontalFlick = d == XTTouchDirection::LEFT || d == XTTouchDirection::RIGHT;
  if (horizontalFlick != (direction == HORIZONTAL) || bounceAction) return;
  const Vec2 p = w->getPosition();
  const float along = direction == HORIZONTAL ? p.x : p.y;
  if (!(along > low() && along < high())) return;
  w->stopActionByTag(BOUNCE_ACTION_TAG);
  velocity = direction == HORIZONTAL ? Vec2(v, 0) : Vec2(0, v);
  inertiaTime = 0;
  // Drops a coast still running, so the new one starts with a fresh clock.
  unschedule(kInertiaKey);
  schedule([this](float dt) { inertiaStep(dt); }, kInertiaKey);
}

void QMScrollMotionDirector::inertiaStep(float dt) {
  Widget* w = widget();
  if (!w) {
    unschedule(kInertiaKey);
    return;
  }
  leftEnd = rightEnd = false;
  inertiaTime += dt;
  const Vec2 before = w->getPosition();
  // The flick velocity serves as points per step and fades with elapsed time: at 16 ms steps, 20
  // gives 18, then 16.2.
  Vec2 p = before + velocity * std::pow(kDecay, inertiaTime / 0.016f);
  if (direction == HORIZONTAL) {
    const float lo = low();
    leftEnd = p.x >= origin.x;
    rightEnd = p.x <= lo;
    // Beyond an end, part of the overshoot is taken back at each step: 30 points shrink to 10
    // here, and to 18 in the vertical case. Coasting thus returns to the range without springBack.
    if (p.x > origin.x) p.x -= (p.x - origin.x) / 60 * 40;
    if (p.x < lo) p.x -= (p.x - lo) / 60 * 40;
  } else {
    const float hi = high();
    leftEnd = p.y <= origin.y;
    rightEnd = p.y >= hi;
    if (p.y > hi) p.y -= (p.y - hi) / 100 * 40;
    if (p.y < origin.y) p.y -= (p.y - origin.y) / 100 * 40;
  }
  w->setPosition(p);
  moved();
  // Coasting ends once a step changes the position by less than 0.1 on both axes.
  if (std::fabs(p.x - before.x) < 0.1f && std::fabs(p.y - before.y) < 0.1f) unschedule(kInertiaKey);
}

void QMScrollMotionDirector::onTouch(kit::Ref* sender, Widget::TouchEventType type) {
  Widget* w = widget();
  if (!w) return;
  kit::RefPtr<QMScrollMotionDirector> keep(this);
  QMGestureDetector* gd = detector();
  switch (type) {
    case Widget::TouchEventType::BEGAN:
      w->stopActionByTag(BOUNCE_ACTION_TAG);
      // Clearing this lets finger moves and flicks through again.
      setBounce(nullptr);
      unschedule(kInertiaKey);
      lastTouch = w->getTouchBeganPosition();
      if (gd) gd->setTouchBeganPosition(lastTouch);
      break;
    case Widget::TouchEventType::MOVED:
      if (bounceAction) return;  // neither handled nor passed on
      leftEnd = rightEnd = false;
      if (gd) gd->setTouchMovedPosition(w->getTouchMovePosition());
      drag(w->getTouchMovePosition());
      break;
    case Widget::TouchEventType::ENDED:
    case Widget::TouchEventType::CANCELED:
      if (!bounceAction) {
        // The detector goes first, so a flick can start coasting; springBack then acts just when
        // the widget lies outside the range, where onFlick declines.
        if (gd) gd->setTouchEndedPosition(w->getTouchEndPosition());
        if (widget()) springBack();
      }
      break;
  }
  if (QMUITapHelper* tap = tapHelper()) tap->onTouch(sender, type);
}
