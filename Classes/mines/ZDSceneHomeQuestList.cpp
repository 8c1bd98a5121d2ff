// The rows of the quest list: one row a quest, reused between draws, with
// what the quest asks to be delivered (the shortfall in red), its rewards,
// and its marks for "deliverable", "done" and "new". Every row carries its
// quest id in a value node named "quest_id".
#include <string>
#include <unordered_map>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstField.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "mines/ZDQuestScreens.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Rows show themselves only near the screen.
constexpr float kRowShownBelow = -200;
constexpr float kRowShownAbove = 731;
// The visible part is exactly three rows of 210.
constexpr int kListVisibleHeight = 630;
constexpr int kRowHeight = 210;
const kit::Color4B kHeld(255, 255, 255, 255);
const kit::Color4B kShort(191, 11, 11, 255);

// The list's items one by one: item i reused, or a default one appended.
kit::ui::Widget* itemAt(kit::ui::ListView* list, size_t i) {
  // Ask for the indexes in order from 0: each call appends at most one item, so an index further
  // beyond the end gives nullptr.
  if (i >= list->getItems().size()) list->pushBackDefaultItem();
  return i < list->getItems().size() ? list->getItem(i) : nullptr;
}

// Items are hidden, not removed, so that itemAt can use them again. What a shorter list does not
// need simply stays hidden.
void hideAllItems(kit::ui::ListView* list) {
  if (!list) return;
  for (kit::ui::Widget* item : list->getItems()) item->setVisible(false);
}

void setColouredText(kit::Node* node, const std::string& text, const kit::Color4B& colour) {
  zdsh_setNodeText(node, text);
  if (auto* label = dynamic_cast<kit::ui::Text*>(node)) label->setTextColor(colour);
}

}  // namespace

// Picks the name table by the kind of item. The result is empty when the table is absent, and
// drawRewardList takes an empty name to mean an unknown item.
std::string ZDSceneHome::questItemName(const std::string& item) const {
  auto nameIn = [&item](const QMCSVData* table) { return table ? table->getVal(item, "名前") : std::string(); };
  if (zddh_isPlayerItemTool(item)) return nameIn(mstTool.get());
  if (zddh_isPlayerItemPet(item)) return nameIn(mstPet ? mstPet->getData() : nullptr);
  if (zddh_isPlayerItemField(item)) {
    const std::string name = nameIn(mstField ? mstField->getFieldData() : nullptr);
    // The suffix is added only to a name that was found; otherwise an unknown field would come
    // back as the bare suffix and no longer look unknown.
    return name.empty() ? name : name + "の解禁";
  }
  if (zddh_isPlayerItemMineral(item)) return zddh_getMineralNameByPlayerItemId(mstBlock.get(), item);
  return nameIn(mstPlayerItem.get());
}

// Rows are returned whether visible or not, since those scrolled out of sight have to be kept up
// to date too. A row left over from a longer list still carries its last id and is included.
std::vector<std::pair<std::string, kit::ui::Widget*>> ZDSceneHome::questListItems() const {
  std::vector<std::pair<std::string, kit::ui::Widget*>> rows;
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_questlist_list");
  if (!list) return rows;
  for (kit::ui::Widget* item : list->getItems()) {
    const std::string id = QMValueNode::getStringFromNode(item, "quest_id");
    if (!id.empty()) rows.emplace_back(id, item);
  }
  return rows;
}

// Draws the given quests in the given order into reused rows. The rows get their ids first; the
// functions that fill deliveries, rewards and the new mark then find them through questListItems.
void ZDSceneHome::drawQuestList(const std::vector<std::string>& questIds,
                                std::function<void(const std::string&, kit::ui::Widget*)> onRowTap) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_questlist_list");
  if (!list) return;
  if (list->getItems().size() == 1) list->removeItem(0);
  for (kit::ui::Widget* item : list->getItems()) {
    item->setVisible(false);
    // A leftover row must lose its checker, which would otherwise make it visible again as soon as
    // it lies near the screen.
    item->removeChildByName("positionChecker");
  }
  ZDUserData* user = ZDUserData::getInstance();
  const auto cleared = user ? user->getData()->getDictionary("clearedQuestIds") : IQMUserData::StringMap{};
  std::unordered_map<std::string, kit::ui::Widget*> rowsById;
  size_t position = 0;
  for (const std::string& id : questIds) {
    if (id.empty()) continue;
    kit::ui::Widget* row = itemAt(list, position++);
    if (!row) continue;
    row->setVisible(true);
    row->removeChildByName("positionChecker");
    kit::Node* checker = qm_createEmptyNode("positionChecker");
    row->addChild(checker);
    kit::ui::Widget* held = row;
    // The checker is a child of the row, so it goes when the row goes and the plain pointer is not
    // used after that. It hides the row but not itself from the scheduler, and so can bring the
    // row back.
    checker->schedule(
        [held](float) {
          const float y = held->convertToWorldSpace(kit::Vec2(0, 0)).y;
          // Shown from a world y of -200 up to, but not including, 731: a row at -201 is hidden,
          // one at -200 is shown.
          held->setVisible(y + -kRowShownBelow >= 0 && y < kRowShownAbove);
        },
        "positionChecker");
    // A reused row still has the node of its previous quest, and a lookup by name could find that
    // one instead of the new one.
    row->removeChildByName("quest_id");
    row->addChild(QMValueNode::create("quest_id", id));
    rowsById[id] = row;

    const bool main = ZDMstQuest::getQuestType(id) == ZDMstQuest::QUEST_TYPE_MAIN;
    // Both backgrounds are set each time, because a reused row may have held a quest of the other
    // kind.
    qm_safeSetVisible(row->getChildByName("bgimg_main"), main);
    qm_safeSetVisible(row->getChildByName("mq_flag"), main);
    qm_safeSetVisible(row->getChildByName("bgimg_normal"), !main);
    zdsh_setNodeText(row->getChildByName("title"), mstQuest ? zdquest_cell(mstQuest->getDataById(id), "クエスト名") : "");
    if (kit::Node* frame = row->getChildByName("iconframe")) {
      const bool done = cleared.count(id) > 0;
      if (kit::Node* deliverable = frame->getChildByName("deliverable")) {
        deliverable->setVisible(deliverableQuestIds.count(id) > 0);
        zdquest_blink(deliverable, 0.5f);
        // On a cleared quest the mark moves 90 to the left to leave room for "done". It is the
        // place to which drawCompleteBadgeInQuestList moves it.
        deliverable->setPosition(kit::Vec2(done ? -90 : 0, 0));
      }
      qm_safeSetVisible(frame->getChildByName("done"), done);
    }
  }
  drawDeliveryList();
  drawRewardList();
  drawNewIconInQuestList();
  // Done after the rows are filled, so that the recursion also reaches the entries just added.
  qm_setCascadeOpacityEnabledRecursively(zdsh_widget(widgetNameMap, "g_quest_questlistframe_imgframe"), true);

  // The height comes from the rows drawn now, not from the items in the list, which can include
  // hidden leftovers: 5 quests give 1050 even if 8 rows exist.
  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmdWithContentHeight(
      list, kit::Vec2(0, 0), kListVisibleHeight, kRowHeight, static_cast<int>(position) * kRowHeight, "smd");
  if (!director) return;
  // The handler holds copies, as it is used after this call. The map has only the rows of this
  // draw, so a tap cannot pick up the quest of a leftover row.
  director->onTap = [rowsById, onRowTap](const kit::Vec2& point) {
    for (const auto& [id, row] : rowsById) {
      if (!qm_hitTestWithScreenPos(row, point)) continue;
      zdquest_sendEvent("GAME_EVENT_BTN_OK");
      if (onRowTap) onRowTap(id, row);
    }
  };
  zdquest_setupListArrows(widgetNameMap, director, "g_questlist_arrow_top", "g_questlist_arrow_bottom");
}

// Fills each row's list of asked items from questDeliveryItems, so
// updateDelivableQuestIdSetsAndQuestIdAndDelivsMap must have run before. What the player holds is
// read again here for the colours.
void ZDSceneHome::drawDeliveryList() {
  QMAnalytics::logScreen("デイリークエスト");
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  std::unordered_map<std::string, int> minerals;
  for (const auto& [id, count] : user->getUserMineralList()) minerals[id] = qm_stoir(count, 0);
  const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
  const std::string thanks = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_ARIGATAITO);
  for (const auto& [id, row] : questListItems()) {
    auto* list = row->getChildByName<kit::ui::ListView>("g_home_questlist_delivlist");
    if (!list) continue;
    hideAllItems(list);
    auto items = questDeliveryItems.find(id);
    if (items == questDeliveryItems.end()) continue;
    size_t i = 0;
    for (const auto& [item, count] : items->second) {
      kit::ui::Widget* entry = itemAt(list, i++);
      if (!entry) continue;
      entry->setVisible(true);
      std::string name, num = "x" + qm_itos(count);
      bool held = false;
      if (item == coin) {
        // For coins the amount is part of the name, so the separate number is left blank.
        name = qm_itos(count) + QMStrings::getString("s060");
        num.clear();
        held = user->getCoin() >= count;
      } else if (item == thanks) {
        name = mstPlayerItem ? mstPlayerItem->getVal(item, "名前") : "";
        // Asked from the user directly, while the minerals below are looked up in the map built at
        // the start.
        held = user->getNumPlayerItem(item) >= count;
      } else {
        name = zddh_getMineralNameByPlayerItemId(mstBlock.get(), item);
        auto have = minerals.find(item);
        // An equal amount is enough: 3 held of 3 asked is white, 2 of 3 is red. A mineral missing
        // from the map counts as not held.
        held = have != minerals.end() && have->second >= count;
      }
      zdsh_setImage(entry->getChildByName("icon"), zddh_getPlayerItemIconImageName(item),
                    kit::ui::ImageView::TextureResType::PLIST, false);
      setColouredText(entry->getChildByName("name"), name, held ? kHeld : kShort);
      setColouredText(entry->getChildByName("num"), num, held ? kHeld : kShort);
    }
  }
}

void ZDSceneHome::drawRewardList() {
  ZDUserData* user = ZDUserData::getInstance();
  const auto cleared = user ? user->getData()->getDictionary("clearedQuestIds") : IQMUserData::StringMap{};
  const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
  for (const auto& [id, row] : questListItems()) {
    auto* list = row->getChildByName<kit::ui::ListView>("g_home_questlist_rewalist");
    if (!list) continue;
    hideAllItems(list);
    const QMCSVData::Row quest = mstQuest ? mstQuest->getDataById(id) : QMCSVData::Row();
    const bool main = ZDMstQuest::getQuestType(id) == ZDMstQuest::QUEST_TYPE_MAIN;
    // Column 0 is a first-time reward only on quests that are not main quests; a main quest's
    // rewards are shown without the mark.
    const bool firstMarked = !main && !zdquest_cell(quest, "報酬ID0").empty();
    size_t i = 0;
    for (int n = 0; n <= 3; ++n) {
      const std::string item = zdquest_cell(quest, "報酬ID" + qm_itos(n));
      if (item.empty()) continue;
      // A reward without a readable count counts as one.
      const int count = qm_stoir(zdquest_cell(quest, "報酬数" + qm_itos(n)), 1);
      kit::ui::Widget* entry = itemAt(list, i);
      if (!entry) continue;
      entry->setVisible(true);
      // i counts the entries shown and n the columns. If column 0 is blank, column 1 moves up into
      // the first entry, but firstMarked is then false and the mark stays off.
      const bool first = i == 0 && firstMarked;
      ++i;
      qm_safeSetVisible(entry->getChildByName("first"), first);
      // Once the quest is cleared, the first-time reward is shown with its line.
      qm_safeSetVisible(entry->getChildByName("line"), first && cleared.count(id) > 0);
      std::string name, num;
      if (item == coin) {
        name = qm_itos(count) + "コイン";
      } else {
        name = questItemName(item);
        // Tools, pets and fields are shown by name alone; other items get a number such as "x3".
        if (!zddh_isPlayerItemTool(item) && !zddh_isPlayerItemPet(item) && !zddh_isPlayerItemField(item))
          num = "x" + qm_itos(count);
        // An unknown item leaves name, number and icon blank together, so no count stands there
        // without a name.
        if (name.empty()) num.clear();
      }
      const bool known = !name.empty();
      zdsh_setImage(entry->getChildByName("icon"), known ? zddh_getPlayerItemIconImageName(item) : "",
                    kit::ui::ImageView::TextureResType::PLIST, false);
      zdsh_setNodeText(entry->getChildByName("name"), name);
      zdsh_setNodeText(entry->getChildByName("num"), num);
    }
  }
}

// Marks the quests whose "QLv" cell equals newQuestLevel, compared as text.
void ZDSceneHome::drawNewIconInQuestList() {
  for (const auto& [id, row] : questListItems()) {
    kit::Node* mark = row->getChildByName("new");
    if (!mark) continue;
    mark->setVisible(false);
    // Stopped first, so that redrawing does not pile a second blink on one still running.
    mark->stopAllActions();
    // An empty newQuestLevel means that nothing is new. Without this test it would match every
    // quest whose level cell is blank.
    if (newQuestLevel.empty() || !mstQuest || zdquest_cell(mstQuest->getDataById(id), "QLv") != newQuestLevel) continue;
    mark->setVisible(true);
    zdquest_blink(mark, 1.0f);
  }
}

// Updates the marks on the existing rows without drawing the list again. It asks the condition
// anew for each quest and does not use deliverableQuestIds.
void ZDSceneHome::drawDeliverableBadge() {
  for (const auto& [id, row] : questListItems()) {
    kit::Node* frame = row->getChildByName("iconframe");
    kit::Node* deliverable = frame ? frame->getChildByName("deliverable") : nullptr;
    if (!deliverable) continue;
    deliverable->setVisible(zddh_isDeliveryCondition(id, mstQuest.get()));
    zdquest_blink(deliverable, 0.5f);
  }
}

// Plays the change to "done" on the row of one quest; a row lacking either mark is passed over, as
// the two move together.
void ZDSceneHome::drawCompleteBadgeInQuestList(const std::string& questId) {
  for (const auto& [id, row] : questListItems()) {
    if (id != questId) continue;
    kit::Node* frame = row->getChildByName("iconframe");
    kit::Node* deliverable = frame ? frame->getChildByName("deliverable") : nullptr;
    kit::Node* done = frame ? frame->getChildByName("done") : nullptr;
    if (!deliverable || !done) continue;
    // Starts hidden at double size, appears after 0.2 seconds and bounces down to normal size over
    // the next 0.5, so it is at rest 0.7 seconds after the call.
    done->setScale(2);
    done->setVisible(false);
    done->runAction(kit::Sequence::create(kit::DelayTime::create(0.2f), kit::Show::create(),
                                          kit::EaseBounceOut::create(kit::ScaleTo::create(0.5f, 1)), nullptr));
    // Sent 0.1 seconds after the mark appears, while it is still shrinking.
    qm_delay(0.3f, whileAlive([] { zdquest_sendEvent("GAME_EVENT_QUEST_CLEAR_ICON"); }), this);
    // Ends where drawQuestList puts the mark of a cleared quest, so the next draw does not make it
    // jump.
    deliverable->runAction(kit::EaseCubicActionOut::create(kit::MoveTo::create(0.3f, kit::Vec2(-90, 0))));
  }
}
