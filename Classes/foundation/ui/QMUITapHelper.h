#pragma once
// Taps on widgets. A tap is a touch that begins on a widget and ends inside
// it within TAP_TIME milliseconds, without leaving it on the way and without
// ending farther than the move capacity from where it began. The helper is
// an invisible widget added to the widget it serves; the widget's touch
// callback forwards every event to it.
//
// Also here: the maps from "g_" names to nodes or widgets of a loaded tree,
// and the list-row models named "g_model_<list name>".
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "kit/ui/Widget.h"

class QMUITapHelper : public kit::ui::Widget {
 public:
  static constexpr int64_t TAP_TIME = 1000;
  static constexpr int TAG = 99947626;

  static QMUITapHelper* create();
  void setTapListener(std::function<void()> listener);
  void setTapListenerWithPt(std::function<void(const kit::Vec2&)> listener);
  // Largest distance in points between the began and the end point; -1 for
  // no limit. A distance equal to the capacity passes.
  void setMoveCapacity(float capacity) { moveCapacity = capacity; }
  float getMoveCapacity() const { return moveCapacity; }
  void onTouch(kit::Ref* sender, kit::ui::Widget::TouchEventType type);
  static int64_t millisecondNow();

  bool hasTapListener = false;
  std::function<void()> tapListener;
  bool hasTapListenerWithPt = false;
  std::function<void(const kit::Vec2&)> tapListenerWithPt;
  int64_t beganTime = -1;
  float moveCapacity = -1;

 protected:
  QMUITapHelper() = default;
};

// Wires a widget's taps to the callback, replacing an earlier helper and
// touch callback; other nodes and null are left alone.
void qm_setTapCallback(kit::Node* node, std::function<void()> callback);
// The same; the callback runs on the first tap only.
void qm_setTapCallbackOneTapOnly(kit::Node* node, std::function<void()> callback);
// The widget's touch callback becomes a call of `callback` on every touch
// start (no tap test).
void qm_setTouchBeganCallback(kit::Node* node, std::function<void()> callback);

// Enters every node of the tree whose name begins with "g_" (depth first,
// root first); the first node of a name keeps it.
void qm_addGlobalName(std::unordered_map<std::string, kit::Node*>& map, kit::Node* root);
// The same for widgets; a child that is no widget is skipped with its subtree.
void qm_addGlobalWidgetName(std::unordered_map<std::string, kit::ui::Widget*>& map, kit::ui::Widget* root);
// Every "g_model_<name>" entry whose <name> is a list view of the map becomes
// that list's item model; the entries so used are returned.
std::unordered_map<std::string, kit::ui::Widget*> qm_setupListModel(
    std::unordered_map<std::string, kit::ui::Widget*>& map);
