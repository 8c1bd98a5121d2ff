#pragma once
// Small functions the tool screens share: the reuse of list items between
// draws, the row registry of a list's tap, the per-frame check that hides
// rows slid off the screen, the blinking highlight and the page lookup.
#include <string>
#include <utility>
#include <vector>

class ZDSceneHome;
namespace kit {
class Node;
namespace ui {
class ListView;
class Widget;
}  // namespace ui
}  // namespace kit

using ZDToolRows = std::vector<std::pair<std::string, kit::ui::Widget*>>;

// A list holding exactly one item loses it (the layout's model row); every
// other item is hidden and loses its position check.
void zdtool_resetListItems(kit::ui::ListView* list);
// Item i, pushing default items until there is one; null when the list
// cannot make one.
kit::ui::Widget* zdtool_listItem(kit::ui::ListView* list, size_t index);
// Registers the row under the id, replacing an earlier row of the id.
void zdtool_register(ZDToolRows& rows, const std::string& id, kit::ui::Widget* item);
// A child "positionChecker" that every frame shows the item exactly while
// its world x lies in [-200, rightEdge).
void zdtool_watchPosition(kit::ui::Widget* item, float rightEdge);
// Visible, opacity 0, fading in and out over 1 s each, forever.
void zdtool_blink(kit::Node* node);
// The home's page of the name; null when the layout lacks it.
kit::ui::Widget* zdtool_page(const ZDSceneHome* home, const std::string& name);
