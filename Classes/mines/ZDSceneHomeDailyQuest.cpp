// The daily tab of the quest screen: the day's daily quests (at most one a
// slot), each with its progress and its reward, claimed by a tap on the
// finished row; the rows past the free ones stay locked until the player
// buys their slot with crystals. Progress itself is counted where the
// player acts (digs, deliveries).
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "mines/ZDQuestScreens.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"

namespace {

constexpr int kDailyVisibleHeight = 720;
// Besides sizing the scrolling, this height spaces the tutorial frame in drawDailyList, so it has
// to match the real height of a row. With 720 visible, about five and a half rows show at once.
constexpr int kDailyRowHeight = 130;

// The price in crystals and the detail picture of a locked slot.
std::pair<int, std::string> lockedSlotOffer(int index) {
  // The index counts rows from 0, and the picture's number is one above it: index 5 shows
  // img_questPR6. An index other than 5 or 4 gets the first price.
  if (index == 5) return {ZDGameCommon::NUM_DIA_FOR_UNLOCK_DAILY_QUEST_THIRD, "img_questPR6.png"};
  if (index == 4) return {ZDGameCommon::NUM_DIA_FOR_UNLOCK_DAILY_QUEST_SECOND, "img_questPR5.png"};
  return {ZDGameCommon::NUM_DIA_FOR_UNLOCK_DAILY_QUEST_FIRST, "img_questPR4.png"};
}

// Looks a key up without inserting it, which operator[] could not do on the const maps of
// DailyListTaps.
template <class Value>
Value valueAt(const std::unordered_map<std::string, Value>& map, const std::string& key, Value missing) {
  auto it = map.find(key);
  return it == map.end() ? missing : it->second;
}

}  // namespace

// What a draw of the daily list hands to its tap handler.
struct ZDSceneHome::DailyListTaps {
  // The maps are keyed by quest id. Their nodes are plain pointers into the list, valid only while
  // its rows exist, so a draw that follows a rebuild has to replace the whole set.
  std::unordered_map<std::string, kit::ui::Widget*> rows;  // unlocked rows
  std::unordered_map<std::string, kit::Node*> unlockButtons;
  std::unordered_map<std::string, kit::Node*> detailButtons;
  std::unordered_set<std::string> locked;
  std::unordered_map<std::string, std::string> pictures;
  // Filled for locked rows only, like the pictures and the two button maps.
  std::unordered_map<std::string, int> prices;
  std::unordered_map<std::string, int> indices;
};

// Rebuilds the rows and fills in what does not depend on the player: title, first reward and icon.
// Progress, locks, marks and the tap handler are left to drawDailyList, which has to run
// afterwards.
void ZDSceneHome::createDailyList() {
  const std::vector<QMCSVData::Row> today =
      zddh_getAvailableQuestDailyList(mstQuestDaily.get(), static_cast<time_t>(serverTimestamp));
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_dailylist_message"), today.empty());
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_dailylist_list");
  if (!list) return;
  list->removeAllItems();
  const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
  for (const QMCSVData::Row& quest : today) {
    list->pushBackDefaultItem();
    // Calling back() on an empty list is undefined, so a row that could not be added is skipped.
    if (list->getItems().empty()) continue;
    kit::ui::Widget* row = list->getItems().back();
    // The id travels with the row as a child node; drawDailyList reads it back and removes rows
    // that have none.
    row->addChild(QMValueNode::create("quest_id", zdquest_cell(quest, "id")));
    zdsh_setNodeText(row->getChildByName("title"), zdquest_cell(quest, "クリア詳細"));
    const std::string item = zdquest_cell(quest, "報酬1");
    const std::string count = zdquest_cell(quest, "数1");
    std::string name, num;
    if (item == coin) {
      // Coins carry their amount inside the name, so num stays empty; an ordinary item with a
      // count of 3 shows "x3" after its name, while tools and pets show no count.
      name = count + QMStrings::getString("s060");
    } else {
      name = questItemName(item);
      if (!zddh_isPlayerItemTool(item) && !zddh_isPlayerItemPet(item)) num = "x" + count;
    }
    zdsh_setNodeText(row->getChildByName("rewards"), name + " " + num);
    zdsh_setImage(row->getChildByName("icon"), zddh_getPlayerItemIconImageName(item),
                  kit::ui::ImageView::TextureResType::PLIST, false);
  }
  // The name "smd" is how drawDailyList finds this director again to attach the tap handler.
  QMScrollMotionDirector* director =
      zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), kDailyVisibleHeight, kDailyRowHeight, "smd");
  if (!director) return;
  zdquest_setupListArrows(widgetNameMap, director, "g_dailylist_arrow_top", "g_dailylist_arrow_bottom");
}

// Brings the existing rows in line with the user data without rebuilding them, so it can run again
// after a claim or a purchase. The row named by rewardedQuestId, if its reward is recorded as
// received, also gets the animated "done" mark.
void ZDSceneHome::drawDailyList(const std::string& rewardedQuestId) {
  ZDUserData* user = ZDUserData::getInstance();
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_dailylist_list");
  if (!user || !list) return;
  const IQMUserData::StringMap bought = user->getEnabledExtraDailyIdx();
  const ZDDailyQuestData daily = user->getDailyQuestData();
  kit::ui::Widget* tutorialFrame = zdsh_widget(widgetNameMap, "g_tutorial_dummy_daily_quest_frame");
  // Hidden first because its visibility serves below as the sign that a row has already been
  // chosen for it.
  qm_safeSetVisible(tutorialFrame, false);

  // Walks backwards so that a removal does not shift rows still to be checked. It has to finish
  // before the next loop, where a row's position decides its slot, lock and price.
  for (size_t i = list->getItems().size(); i-- > 0;)
    if (QMValueNode::getStringFromNode(list->getItem(i), "quest_id").empty()) list->removeItem(i);

  DailyListTaps taps;
  for (size_t i = 0; i < list->getItems().size(); ++i) {
    kit::ui::Widget* row = list->getItem(i);
    const std::string id = QMValueNode::getStringFromNode(row, "quest_id");
    const int index = static_cast<int>(i);
    // The constant is the last free index, not a number of rows: a row at exactly that index is
    // still free. Bought slots are looked up by the index as text, such as "4".
    const bool locked = index > ZDGameCommon::NUM_FREE_DAILY_IDX && bought.count(qm_itos(index)) == 0;
    const bool cleared = zddh_isClearedQuestDaily(mstQuestDaily.get(), id, daily);
    const bool gained = zddh_isGainedQuestDailyRewards(id, daily);
    if (!locked) taps.rows[id] = row;
    if (!locked && cleared && tutorialFrame && !tutorialFrame->isVisible()) {
      // The first unlocked, cleared row from the top gets the frame; for index 2 its y is 754 -
      // 130 x 2 = 494.
      tutorialFrame->setPosition(kit::Vec2(270, 754 - kDailyRowHeight * index));
      tutorialFrame->setVisible(true);
    }
    if (kit::Node* done = row->getChildByName("done")) {
      done->setVisible(gained);
      if (gained && id == rewardedQuestId) {
        // The mark starts hidden at double size, then appears and bounces down to normal size in
        // 0.5 s; the event goes out at 0.3 s, before the bounce has ended.
        done->setScale(2);
        done->setVisible(false);
        done->runAction(kit::Sequence::create(kit::DelayTime::create(0), kit::Show::create(),
                                              kit::EaseBounceOut::create(kit::ScaleTo::create(0.5f, 1)), nullptr));
        qm_delay(0.3f, whileAlive([] { zdquest_sendEvent("GAME_EVENT_QUEST_CLEAR_ICON"); }), this);
      }
    }
    qm_safeSetVisible(row->getChildByName("overlay"), gained || locked);
    // Kept because a purchase stores the slot's position, not the quest that happens to fill it.
    taps.indices[id] = index;
    if (locked) {
      taps.locked.insert(id);
      const auto [price, picture] = lockedSlotOffer(index);
      taps.prices[id] = price;
      taps.pictures[id] = picture;
      zdsh_setNodeText(row->getChildByName("numdia"), qm_itos(price));
    }
    // Set on unlocked rows too, so that a row whose slot was just bought loses its price and
    // buttons on the redraw.
    for (const char* name : {"unlock", "detail", "numdia"}) qm_safeSetVisible(row->getChildByName(name), locked);
    if (locked) {
      taps.unlockButtons[id] = row->getChildByName("unlock");
      taps.detailButtons[id] = row->getChildByName("detail");
    }
    if (kit::Node* complete = row->getChildByName("complete")) {
      const bool waiting = cleared && !gained;
      complete->setVisible(waiting);
      if (waiting) {
        zdquest_blink(complete, 0.5f);
      } else {
        // The blink repeats forever, so it is stopped once the mark is hidden.
        complete->stopAllActions();
      }
    }
    if (auto* progress = row->getChildByName<kit::ui::Text>("progress")) {
      const auto [value, target] = zddh_getQuestDailyProgress(mstQuestDaily.get(), id, daily);
      progress->setString(qm_itos(value) + "/" + qm_itos(target));
      progress->setTextColor(cleared ? ZDGameCommon::COLOR_TEXT_DARK_BROWN_1 : ZDGameCommon::COLOR_TEXT_RED_1);
    }
  }
  // The handler holds its own copy of taps, since the local one ends with this call; each draw
  // installs a fresh copy with the current locks and nodes.
  if (auto* director = list->getChildByName<QMScrollMotionDirector>("smd"))
    director->onTap = [this, taps](const kit::Vec2& point) { tapDailyList(point, taps); };
}

// Tries the unlock buttons, then the detail buttons, then the rows, and acts on the first hit
// only. Locked rows are not in taps.rows, so touching one outside its buttons does nothing.
void ZDSceneHome::tapDailyList(const kit::Vec2& point, const DailyListTaps& taps) {
  // A hidden node still has a position and size, so visibility is tested along with the touch
  // point.
  auto hit = [&point](kit::Node* node) { return node && node->isVisible() && qm_hitTestWithScreenPos(node, point); };
  for (const auto& [id, button] : taps.unlockButtons) {
    if (!hit(button)) continue;
    zdsh_playSE("SE_001");
    const int price = valueAt(taps.prices, id, 0);
    const int index = valueAt(taps.indices, id, 0);
    ZDUserData* user = ZDUserData::getInstance();
    // Decided once, when the dialog opens: it picks the message and also what the confirm button
    // does, either spending the crystals or opening the purchase menu.
    const bool affordable = user && user->getDia() >= price;
    showPlayerItemUseConfirm(
        QMStrings::getString("s044"), QMStrings::getString(affordable ? "s032" : "s037"), true,
        QMStrings::getString("s023"), {{qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_DIA), price}},
        [this, affordable, price, index] {
          if (!affordable) {
            zdsh_showDiaPurchaseMenu(widgetNameMap, liveness.token());
            return;
          }
          // The bought slot is stored when the server took the crystals,
          // even when the answer comes after this home was replaced; only
          // the redraw needs this home.
          zdsh_diaDecSequence(
              widgetNameMap, price,
              [this] {
                zdsh_drawStatusbar(widgetNameMap);
                // The redraw reads the bought slots from the user data again, which is what turns
                // the row into an unlocked one.
                drawDailyList();
              },
              liveness.token(),
              [index] {
                ZDUserData* buyer = ZDUserData::getInstance();
                if (!buyer) return;
                // drawDailyList looks for this same index among the bought slots.
                buyer->addExtraDailyAvailable(index);
                buyer->saveInBackground([] {});
                zdquest_sendEvent("GAME_EVENT_EXTEND_DAILY_QUEST");
              });
        },
        nullptr, nullptr);
    return;
  }
  for (const auto& [id, button] : taps.detailButtons) {
    if (!hit(button)) continue;
    zdsh_playSE("SE_001");
    kit::ui::Widget* detail = page("デイリーPR");
    showWidget(detail, "デイリーPR出現");
    zdsh_setImage(zdsh_widget(widgetNameMap, "g_dailypr_img"), valueAt(taps.pictures, id, std::string()),
                  kit::ui::ImageView::TextureResType::LOCAL, false);
    qm_setTouchBeganCallback(detail, [this] {
      zdquest_sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(page("デイリーPR"), "デイリーPR消える");
    });
    return;
  }
  for (const auto& tapped : taps.rows) {
    // A named reference instead of a structured binding, because the lambda below captures id and
    // standard C++ before C++20 does not allow capturing a binding.
    const std::string& id = tapped.first;
    if (!qm_hitTestWithScreenPos(tapped.second, point)) continue;
    ZDUserData* user = ZDUserData::getInstance();
    if (!user) return;
    // Read afresh, as progress or claims may have changed since the list was drawn.
    const ZDDailyQuestData daily = user->getDailyQuestData();
    const bool cleared = zddh_isClearedQuestDaily(mstQuestDaily.get(), id, daily);
    // A claimed row ends here silently, before the OK event, so a second tap cannot grant the
    // reward again.
    if (cleared && zddh_isGainedQuestDailyRewards(id, daily)) return;
    zdquest_sendEvent("GAME_EVENT_BTN_OK");
    if (!cleared) {
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s107"), std::function<void()>());
      return;
    }
    const QMCSVData::Row& quest = mstQuestDaily->getDataById(id);
    std::vector<std::vector<std::string>> rewards;
    // An empty reward column is skipped and does not end the loop, so reward 3 is still granted
    // when 2 is blank. A count that cannot be read becomes 1.
    for (int n = 1; n <= 3; ++n) {
      const std::string item = zdquest_cell(quest, "報酬" + qm_itos(n));
      if (item.empty()) continue;
      const int count = qm_stoir(zdquest_cell(quest, "数" + qm_itos(n)), 1);
      addPlayerItemToUserData(item, count);
      // Here coins are named by the bare text, because the count is handed to drawRewards
      // separately.
      const std::string name = item == qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN) ? QMStrings::getString("s060")
                                                                                      : questItemName(item);
      rewards.push_back({zddh_getPlayerItemIconImageName(item), name, qm_itos(count)});
    }
    // Marked as received after the items are added and before the save, so one save covers both.
    // It also precedes the reward display, so a tap during it already finds the quest claimed.
    user->setGainedQuestDailyRewards(id);
    user->saveInBackground([] {});
    // The list is redrawn only when the reward display calls back, so the "done" mark animates
    // afterwards. The lambda copies id, because the original lives in the taps of a handler that
    // this redraw replaces.
    drawRewards(rewards, 0, whileAlive([this, id] {
                  drawDailyList(id);
                  drawGMenuQuestBadge();
                  zdquest_sendEvent("GAME_EVENT_DAILY_GET_REWARD_FINISHED");
                }));
    return;
  }
}
