/*
 * Turns raw widget touches into taps and collects named widgets of a tree. wire() hangs a helper
 * on the widget and forwards its touch events to onTouch(), where beganTime carries the state from
 * one event to the next: a start time while a tap is still possible, -1 once it is ruled out. The
 * name functions fill maps from a loaded tree, and qm_setupListModel() pairs rows with lists from
 * such a map.
 */
#include "foundation/ui/QMUITapHelper.h"

#include <cstdlib>
#include <memory>

#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/ui/ListView.h"

using kit::ui::Widget;

QMUITapHelper* QMUITapHelper::create() {
  auto* h = new QMUITapHelper();
  h->setTag(TAG);
  h->autorelease();
  return h;
}

void QMUITapHelper::setTapListener(std::function<void()> listener) {
  tapListener = std::move(listener);
  hasTapListener = static_cast<bool>(tapListener);
}

void QMUITapHelper::setTapListenerWithPt(std::function<void(const kit::Vec2&)> listener) {
  tapListenerWithPt = std::move(listener);
  hasTapListenerWithPt = static_cast<bool>(tapListenerWithPt);
}

int64_t QMUITapHelper::millisecondNow() { return qm_millisecondNow(); }

void QMUITapHelper::onTouch(kit::Ref* sender, Widget::TouchEventType type) {
  auto* widget = dynamic_cast<Widget*>(sender);
  switch (type) {
    case Widget::TouchEventType::BEGAN:
      beganTime = millisecondNow();
      break;
    case Widget::TouchEventType::MOVED:
      // Leaving the widget once rules the tap out for good, even when the finger comes back before
      // the end.
      if (beganTime >= 0 && widget && !qm_getScreenBoundingBox(widget).containsPoint(widget->getTouchMovePosition()))
        beganTime = -1;
      break;
    case Widget::TouchEventType::ENDED: {
      if (beganTime < 0 || !widget) break;
      const int64_t began = beganTime;
      // Cleared before the listeners run, so a second end without a new start counts as no tap.
      beganTime = -1;
      const kit::Vec2 end = widget->getTouchEndPosition();
      if (moveCapacity >= 0 && widget->getTouchBeganPosition().distance(end) > moveCapacity) break;
      // The time limit is exclusive: 999 ms is a tap, 1000 ms is not.
      if (!qm_getScreenBoundingBox(widget).containsPoint(end) || std::llabs(millisecondNow() - began) >= TAP_TIME)
        break;
      // The listeners may re-wire the widget and so drop this helper.
      kit::RefPtr<QMUITapHelper> keep(this);
      // Copies, since a listener may set new listeners while it runs and would otherwise destroy
      // the function being executed.
      auto plain = tapListener;
      auto withPt = tapListenerWithPt;
      if (hasTapListener && plain) plain();
      if (hasTapListenerWithPt && withPt) withPt(end);
      break;
    }
    case Widget::TouchEventType::CANCELED:
      break;
  }
}

namespace {

void wire(kit::Node* node, std::function<void()> callback) {
  auto* widget = dynamic_cast<Widget*>(node);
  if (!widget) return;
  QMUITapHelper* helper = QMUITapHelper::create();
  helper->setTapListener(std::move(callback));
  // Has to come before addChild(): both helpers carry the same tag.
  qm_safeRemoveChildByTag(widget, QMUITapHelper::TAG);
  widget->addChild(helper);
  // The callback shares ownership, so the helper stays valid for as long as the callback can be
  // called.
  kit::RefPtr<QMUITapHelper> held(helper);
  widget->addTouchEventListener([held](kit::Ref* sender, Widget::TouchEventType type) { held->onTouch(sender, type); });
}

void addNames(std::unordered_map<std::string, kit::Node*>& map, kit::Node* node) {
  // emplace() leaves an existing entry alone, so names already in the map win as well.
  if (qm_startsWith("g_", node->getName())) map.emplace(node->getName(), node);
  for (kit::Node* child : node->getChildren()) addNames(map, child);
}

void addWidgetNames(std::unordered_map<std::string, Widget*>& map, Widget* widget) {
  if (qm_startsWith("g_", widget->getName())) map.emplace(widget->getName(), widget);
  for (kit::Node* child : widget->getChildren())
    if (auto* w = dynamic_cast<Widget*>(child)) addWidgetNames(map, w);
}

}  // namespace

void qm_setTapCallback(kit::Node* node, std::function<void()> callback) { wire(node, std::move(callback)); }

void qm_setTapCallbackOneTapOnly(kit::Node* node, std::function<void()> callback) {
  // Shared by all copies of the lambda, which std::function may make, so a tap through one copy
  // counts for all.
  auto tapped = std::make_shared<bool>(false);
  wire(node, [tapped, callback]() {
    if (*tapped) return;
    *tapped = true;
    if (callback) callback();
  });
}

void qm_setTouchBeganCallback(kit::Node* node, std::function<void()> callback) {
  auto* widget = dynamic_cast<Widget*>(node);
  if (!widget) return;
  widget->addTouchEventListener([callback](kit::Ref*, Widget::TouchEventType type) {
    if (type == Widget::TouchEventType::BEGAN && callback) callback();
  });
}

void qm_addGlobalName(std::unordered_map<std::string, kit::Node*>& map, kit::Node* root) {
  if (root) addNames(map, root);
}

void qm_addGlobalWidgetName(std::unordered_map<std::string, Widget*>& map, Widget* root) {
  if (root) addWidgetNames(map, root);
}

std::unordered_map<std::string, Widget*> qm_setupListModel(std::unordered_map<std::string, Widget*>& map) {
  static const std::string kPrefix = "g_model_";
  std::unordered_map<std::string, Widget*> models;
  for (auto& [name, widget] : map) {
    if (!widget || name.size() <= kPrefix.size() || !qm_startsWith(kPrefix, name)) continue;
    // For "g_model_g_items" the lookup key is "g_items".
    auto it = map.find(name.substr(kPrefix.size()));
    if (it == map.end()) continue;
    if (auto* list = dynamic_cast<kit::ui::ListView*>(it->second)) {
      list->setItemModel(widget);
      models[name] = widget;
    }
  }
  return models;
}
