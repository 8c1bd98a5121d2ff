#pragma once
// Free functions over the scene graph: null-safe visibility and removal,
// children by paths of names, list-view item models, geometry and hit tests,
// a blinking fade, number count-ups, colours from colour codes and a debug
// rectangle. A missing node makes each of them do nothing or return null,
// false or "".
#include <cstdint>
#include <string>
#include <vector>

#include "kit/Geometry.h"
#include "kit/Node.h"

namespace kit {
class ActionInterval;
class Action;
class Sprite;
namespace ui {
class ListView;
class Widget;
}  // namespace ui
}  // namespace kit

// --- scene graph, null-safe
void qm_safeSetVisible(kit::Node* node, bool visible);
// Removes the child with the tag, with clean-up, when there is one.
void qm_safeRemoveChildByTag(kit::Node* node, int tag);
void qm_safeRemoveChildByName(kit::Node* node, const std::string& name, bool cleanup);
kit::Node* qm_createEmptyNode(const std::string& name);
// Walks down one level per name (a direct child by name at each level); null
// when the node is null, the list is empty or a name is missing.
kit::Node* qm_getWidgetChildByName(kit::Node* node, const std::vector<std::string>& names);
// The custom property text the layout editor attached to a widget, or "".
std::string qm_getLoomUserStr(kit::Node* node);

// --- list views
// Appends a copy of the list's item model and returns the list's last item;
// null for a null or empty list.
kit::ui::Widget* qm_pushAndGetListModel(kit::ui::ListView* list);
// A deep copy of the widget, detached and autoreleased; null for null.
kit::ui::Widget* qm_copyWidget(kit::ui::Widget* widget);
// In the node and all its descendants, every list view takes as item model
// its first item whose name begins with "model_list".
void qm_setupListModel(kit::Node* node);

// --- geometry
kit::Vec2 qm_getWindowCenterPt();
// Half the content size with the node's scale applied.
kit::Vec2 qm_getNodeLocalCenterPt(kit::Node* node);
// The rectangle at the world position of the widget's local origin with the
// size of its bounding box; a zero rectangle for null.
kit::Rect qm_getScreenBoundingBox(kit::ui::Widget* widget);
// Whether the world point lies in the rectangle at the world position of the
// node's local origin, sized content size x scale (for a sprite: the size of
// its bounding box).
bool qm_hitTestWithScreenPos(kit::Node* node, const kit::Vec2& world);
bool qm_hitTestWithScreenPos(kit::Sprite* sprite, const kit::Vec2& world);
float qm_convertDistanceFromPointToInch(float points);
std::string qm_kitp2str(const kit::Vec2& p);
std::string qm_kits2str(const kit::Size& s);
std::string qm_kitr2str(const kit::Rect& r);

// --- animation and colour
// Forever: fade out over t seconds, fade in over t seconds.
kit::Action* qm_createFadeBlinkAction(float t);
// Counts the text of a label, text widget, bitmap-font text or button title
// from `from` to `to` over the duration, one value per frame, and returns
// the child node that drives it (a running count on the node is replaced).
// A duration of 0 or less shows `to` at once and returns null.
kit::Node* qm_doNumberCounting(kit::Node* node, float duration, int64_t from, int64_t to);
kit::Color3B qm_color4Bto3B(const kit::Color4B& c);
kit::Color4B qm_color3Bto4B(const kit::Color3B& c);
// Hex pairs red, green, blue and optionally alpha, with or without "#".
kit::Color4B qm_colorCodeTo4B(const std::string& code);
kit::Color3B qm_colorCodeTo3B(const std::string& code);

// The node that carries a debug rectangle; selector() removes it.
class qm_drawrect_for_selector : public kit::Node {
 public:
  static qm_drawrect_for_selector* create();
  void selector(float dt);

 private:
  qm_drawrect_for_selector() = default;
};
// Draws the rectangle's outline in a node added to the parent at the z-order,
// which removes itself after the duration.
void qm_drawrect(float duration, const kit::Rect& rect, float lineWidth, const kit::Color4B& color,
                 kit::Node* parent, int zOrder);
void qm_drawrect(float duration, const kit::Rect& rect, kit::Node* parent);
