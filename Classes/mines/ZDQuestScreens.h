#pragma once
// Small functions the quest screens share: an event without data, a cell of
// a table row ("" when the column is missing) and the marks that blink.
#include <string>

#include "shell/ZDSceneHelperWidgets.h"

namespace kit {
class Node;
}

void zdquest_sendEvent(const char* name);
template <class Row>
std::string zdquest_cell(const Row& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}
// Its actions stopped, opaque, then fading out and in over `half` seconds
// each, forever. Null: nothing.
void zdquest_blink(kit::Node* node, float half);
// The two arrows of a scrolled list: the top one shown while the list is
// not at its top end, the bottom one while not at its bottom end, kept so
// as it scrolls; both blink every 2 s.
void zdquest_setupListArrows(const WidgetNameMap& widgets, QMScrollMotionDirector* director, const std::string& top,
                             const std::string& bottom);
