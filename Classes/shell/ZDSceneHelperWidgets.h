#pragma once
// The scene's index of widgets by name and the small functions that shape
// single widgets, shared by every scene.
//
// Each scene fills one WidgetNameMap from the layouts it loads (every widget
// whose name begins with "g_", the first of a name keeping it) and hands it to
// the shared scene functions, which look their widgets up by fixed names. The
// map does not own the widgets. An entry that holds no widget counts as a
// missing name: a function skips that widget, and when the panel or box it
// shows is missing it does nothing and calls none of its callbacks.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "kit/Geometry.h"
#include "kit/ui/Widget.h"

namespace kit {
class ClippingNode;
namespace ui {
class ListView;
}
}  // namespace kit
class QMCSVData;
class QMPositionSwitchingMotionDirector;
class QMScrollMotionDirector;

using WidgetNameMap = std::unordered_map<std::string, kit::ui::Widget*>;

// The widget under the name; null when the map lacks it or holds null.
kit::ui::Widget* zdsh_widget(const WidgetNameMap& map, const std::string& name);
// The same, of the given kind; null for a widget of another kind.
template <class T>
T* zdsh_widgetAs(const WidgetNameMap& map, const std::string& name) {
  return dynamic_cast<T*>(zdsh_widget(map, name));
}

// Makes the widget an OK-type (positive) or cancel-type (negative) button:
// a button's title gets a black shadow, a new tap helper named
// "QMUITapHelper" replaces an earlier one, and each tap plays "SE_001"
// (positive) or "SE_002" (negative) before calling the callback. No event
// is sent. Null and nodes that are no widget are left alone.
void zdsh_setTapPositive(kit::Node* node, std::function<void()> callback);
void zdsh_setTapNegative(kit::Node* node, std::function<void()> callback);
// For a button: bright and touch-enabled both set to `enabled`; anything
// else is left alone.
void zdsh_setBtnEnable(kit::Node* node, bool enabled);

// A clipping node in the shape of the picture (a sprite frame or an image
// file) whose only child, a nine-patch of "white6x6.png" in the colour and
// the picture's size, fades in and out over `period` seconds each, forever.
// Null when the picture cannot be made; the caller places the node.
kit::ClippingNode* zdsh_makeBlinkSpriteWithClipping(const std::string& pictureName, const kit::Vec2& anchor,
                                                    bool fromSpriteFrame, const kit::Color3B& colour,
                                                    float period);

// A horizontal paging list: the list is widened to whole pages holding all
// its items (at least one page), an earlier director named `name` is
// removed, and the new director, named `name`, pages the list by pageWidth.
QMPositionSwitchingMotionDirector* zdsh_setupHorizontalListUsingQMPsmd(kit::ui::ListView* list, int pageWidth,
                                                                      int itemWidth, const std::string& name);
// A vertical paging list: heightened to whole pages, anchored at its top
// left at pos raised by pageHeight; the director carries the tag and is
// added to `parent` (an earlier one of that tag removed).
QMPositionSwitchingMotionDirector* zdsh_setupVerticalListUsingQMPsmd(kit::ui::ListView* list, kit::Node* parent,
                                                                    const kit::Vec2& pos, int pageHeight,
                                                                    int itemHeight, int tag);
// A vertical inertial list showing visibleHeight of contentHeight, anchored
// at its top left at pos raised by visibleHeight; the director, named
// `name`, is added to the list (an earlier one of that name removed).
QMScrollMotionDirector* zdsh_setupVerticalListUsingQMSmdWithContentHeight(kit::ui::ListView* list,
                                                                         const kit::Vec2& pos, int visibleHeight,
                                                                         int itemHeight, int contentHeight,
                                                                         const std::string& name);
// The same with the content height of all the items.
QMScrollMotionDirector* zdsh_setupVerticalListUsingQMSmd(kit::ui::ListView* list, const kit::Vec2& pos,
                                                        int visibleHeight, int itemHeight, const std::string& name);

// A count badge: shown for a count above 0, its child "num" showing the
// count ("9+" from 10 on) at the node's centre; with bounce it is put at
// basePos and jumps ten times, once every 1.5 s.
void zdsh_setupBadgeIcon(kit::Node* node, int count, bool bounce, const kit::Vec2& basePos);

// Plays the sound effect through the sound manager.
void zdsh_playSE(const std::string& name);

// A text widget shows the score's title from the title table, in the
// title's colour. Null table or node, or another kind of node: nothing.
void zdsh_setTextForScore(const QMCSVData* titleTable, kit::Node* node, int64_t score);

// "YYYY-MM-DD HH:MI:SS" as the fourteen digits "YYYYMMDDHHMISS"; any text of
// another length, or one that does not give digits, is "19700101000000".
std::string zdsh_datetimeToYYYYMMDDHHMISS(const std::string& text);
