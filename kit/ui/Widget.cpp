/*
 * Connects a node to the touch dispatcher and copies widget trees. Turning touches on registers a
 * listener whose handlers forward to the virtual onTouch methods; these store the positions and
 * pressed look first and then call report(), which runs the user's callback. clone() builds an
 * instance of the right type, fills it from the source and repeats this for the child widgets.
 */
#include "kit/ui/Widget.h"

#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Touch.h"

namespace kit::ui {

Widget::Widget() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Widget* Widget::create() {
  auto* w = new Widget();
  w->autorelease();
  return w;
}

Widget::~Widget() {
  // The listener's handlers capture this, so it must leave the dispatcher before the widget dies.
  // The director is only asked when it still exists; the release matches the retain in
  // setTouchEnabled.
  if (listener_) {
    if (Director::exists()) Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
    listener_->release();
  }
}

std::string Widget::getDescription() const {
  return "<Widget | tag = " + std::to_string(getTag()) + " name = " + getName() + ">";
}

void Widget::setTouchEnabled(bool enabled) {
  // Keeps retain and release paired: a repeated call would add a second listener or release a null
  // one.
  if (enabled == touchEnabled_) return;
  touchEnabled_ = enabled;
  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  if (enabled) {
    listener_ = EventListenerTouchOneByOne::create();
    listener_->retain();
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener_, this);
  } else {
    dispatcher->removeEventListener(listener_);
    listener_->release();
    listener_ = nullptr;
    // The press can no longer end: its look goes; a highlight set by the
    // caller stays.
    if (pressLook_) highlighted_ = false;
    pressLook_ = false;
  }
}

void Widget::setSwallowTouches(bool swallow) {
  swallow_ = swallow;
  if (listener_) listener_->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& world) const {
  // Testing in the widget's own space lets the plain rectangle hold for a scaled or rotated
  // widget.
  const Vec2 p = convertToNodeSpace(world);
  return Rect(0, 0, getContentSize().width, getContentSize().height).containsPoint(p);
}

bool Widget::isAncestorsVisible() const {
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

Vec2 Widget::getWorldPosition() const {
  return getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
}

void Widget::report(TouchEventType type) {
  if (!touchCallback_) return;
  // The callback may remove this widget; keep it and the callback alive.
  retain();
  // A copy, since the callback may replace touchCallback_ while it runs.
  TouchCallback cb = touchCallback_;
  cb(this, type);
  // This may delete the widget, so no member is used after it.
  release();
}

bool Widget::onTouchBegan(Touch* touch) {
  const Vec2 p = touch->getLocation();
  // False leaves the touch to other listeners, and then no state changes.
  if (!enabled_ || !isAncestorsVisible() || !hitTest(p)) return false;
  touchBegan_ = p;
  // Gives the move position a value even when the finger never moves.
  touchMove_ = p;
  highlighted_ = true;
  pressLook_ = true;
  report(TouchEventType::BEGAN);
  return true;
}

void Widget::onTouchMoved(Touch* touch) {
  touchMove_ = touch->getLocation();
  highlighted_ = hitTest(touchMove_);
  // Set again because setHighlighted() may have cleared it during the press.
  pressLook_ = true;
  report(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch) {
  touchEnd_ = touch->getLocation();
  highlighted_ = false;
  pressLook_ = false;
  // Sent even when the finger lifts outside the widget.
  report(TouchEventType::ENDED);
}

void Widget::onTouchCancelled(Touch* touch) {
  touchEnd_ = touch->getLocation();
  highlighted_ = false;
  pressLook_ = false;
  report(TouchEventType::CANCELED);
}

Widget* Widget::createCloneInstance() const { return Widget::create(); }

void Widget::copySpecialProperties(const Widget* /*source*/) {}

void Widget::copyProperties(const Widget* s) {
  setName(s->getName());
  setTag(s->getTag());
  setLocalZOrder(s->getLocalZOrder());
  setAnchorPoint(s->getAnchorPoint());
  setContentSize(s->getContentSize());
  setPosition(s->getPosition());
  setIgnoreAnchorPointForPosition(s->isIgnoreAnchorPointForPosition());
  setScaleX(s->getScaleX());
  setScaleY(s->getScaleY());
  setRotation(s->getRotation());
  setSkewX(s->getSkewX());
  setSkewY(s->getSkewY());
  setVisible(s->isVisible());
  setCascadeOpacityEnabled(s->isCascadeOpacityEnabled());
  setCascadeColorEnabled(s->isCascadeColorEnabled());
  setOpacity(s->getOpacity());
  setColor(s->getColor());
  setEnabled(s->isEnabled());
  setSwallowTouches(s->isSwallowTouches());
  setTouchEnabled(s->isTouchEnabled());
  flippedX_ = s->flippedX_;
  flippedY_ = s->flippedY_;
  customProperty_ = s->customProperty_;
  actionTag_ = s->actionTag_;
  rendererVisible_ = s->rendererVisible_;
  bright_ = s->bright_;
  // Runs last, so a subclass's copy has the final word over the common setters.
  copySpecialProperties(s);
}

Widget* Widget::clone() const {
  Widget* w = createCloneInstance();
  w->copyProperties(this);
  // Children of other node types are skipped, and so are those a container such as ScrollView
  // makes itself.
  for (Node* child : getChildren())
    if (auto* cw = dynamic_cast<Widget*>(child); cw && isClonedWithWidget(child))
      w->addChild(cw->clone(), cw->getLocalZOrder());
  return w;
}

}  // namespace kit::ui
