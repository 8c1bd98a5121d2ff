/*
 * Helpers for tool screens that reuse list widgets instead of rebuilding them. A reset hides the
 * rows and drops their position checkers, after which rows are fetched by index, registered under
 * an id and watched so that they show only near the visible range.
 */
#include "mines/ZDToolScreens.h"

#include "foundation/QMUtils.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/ui/ListView.h"

namespace {

const char* const kPositionChecker = "positionChecker";

}  // namespace

void zdtool_resetListItems(kit::ui::ListView* list) {
  if (!list) return;
  // A lone item is removed rather than hidden, which leaves the loop below nothing to visit.
  if (list->getItems().size() == 1) list->removeAllItems();
  for (kit::ui::Widget* item : list->getItems()) {
    item->setVisible(false);
    item->removeChildByName(kPositionChecker, true);
  }
}

kit::ui::Widget* zdtool_listItem(kit::ui::ListView* list, size_t index) {
  if (!list) return nullptr;
  while (list->getItems().size() <= index) {
    const size_t before = list->getItems().size();
    list->pushBackDefaultItem();
    // If a push adds nothing, the count would never reach the index, so giving up here prevents an
    // endless loop.
    if (list->getItems().size() == before) return nullptr;
  }
  return list->getItem(index);
}

void zdtool_register(ZDToolRows& rows, const std::string& id, kit::ui::Widget* item) {
  // An id keeps one entry and its position; registering it again only swaps the widget.
  for (auto& row : rows) {
    if (row.first == id) {
      row.second = item;
      return;
    }
  }
  rows.emplace_back(id, item);
}

void zdtool_watchPosition(kit::ui::Widget* item, float rightEdge) {
  if (!item) return;
  // Removing the earlier checker first keeps a reused row from being driven by two checkers with
  // different edges.
  item->removeChildByName(kPositionChecker, true);
  kit::Node* checker = qm_createEmptyNode(kPositionChecker);
  item->addChild(checker);
  checker->schedule(
      [item, rightEdge](float) {
        const float x = item->convertToWorldSpace(kit::Vec2(0, 0)).x;
        // With a right edge of 960, a row at x -150 is shown, while one at -201 or 960 is hidden.
        item->setVisible(x + 200 >= 0 && x < rightEdge);
      },
      kPositionChecker);
}

void zdtool_blink(kit::Node* node) {
  if (!node) return;
  node->setVisible(true);
  // The cycle begins with a fade in, so the node has to start transparent.
  node->setOpacity(0);
  node->runAction(kit::RepeatForever::create(kit::Sequence::create(kit::FadeIn::create(1), kit::FadeOut::create(1))));
}

kit::ui::Widget* zdtool_page(const ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}
