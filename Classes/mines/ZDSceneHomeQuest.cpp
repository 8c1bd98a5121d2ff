// The quest screen: the quests listed now (the next main quest, which is
// delivered at the UFO and so only counted here, and the open normal
// quests), the event quests in term, which of them the player can deliver,
// the three tabs, the page with its two filters, the owned minerals and the
// panel that announces newly opened quests.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "mines/ZDQuestScreens.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Pairs of tab name and button widget. The names are more than labels: showQuestList stores them
// in currentQuestTab, and drawQuestPage chooses its quests by them.
const char* const kTabButtons[][2] = {{"normal", "g_stso_home_btn_quest_normal_3"},
                                      {"daily", "g_stso_home_btn_quest_daily_3"},
                                      {"event", "g_stso_home_btn_quest_event_3"}};

// The owned-minerals list: two minerals a line, paged by whole windows.
constexpr int kInventoryLine = 40;
// With lines of 40, one window holds 14 lines, which is 28 minerals.
constexpr int kInventoryPage = 560;
// createInventory finds the director of the previous opening by this tag.
constexpr int kInventoryDirectorTag = 23490;

}  // namespace

// Prepares the quest rows and connects the inventory and tab buttons. The page itself is not drawn
// here; that happens in the handlers, through showQuestList.
void ZDSceneHome::onEnterQuest() {
  // The news answer brings new event terms.
  if (QMGameEvent::isInstanceCreated()) {
    // The event rows are worked out again before the badge is drawn, so that the badge is drawn
    // after the new terms have been applied.
    QMGameEvent::getInstance()->addListener("GAME_EVENT_NEWS_DATA_RECEIVED", "ZDSceneHome", [this](void*) {
      updateEventQuestList();
      drawGMenuQuestBadge();
    });
  }
  // Looks for data of any kind, not only for quests. Without any, the event rows are left as they
  // are.
  bool anyTerm = false;
  for (const auto& kind : termData) anyTerm = anyTerm || !kind.second.empty();
  if (anyTerm) updateEventQuestList();
  updateQuestList();

  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_btn_quest_inventory"), [this] {
    zdquest_sendEvent("GAME_EVENT_BTN_OK");
    // The lines are filled before the page appears.
    createInventory();
    showWidget(page("所有鉱石一覧"), "所持鉱石出現");
  });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_home_btn_inventory_close"), [this] {
    zdquest_sendEvent("GAME_EVENT_BTN_CANCEL");
    // The lines are removed in the callback of the closing animation, so the minerals stay in view
    // while the page leaves.
    hideWidget(page("所有鉱石一覧"), "所持鉱石消える", whileAlive([this] {
                 if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_list_inventory"))
                   list->removeAllItems();
               }));
  });
  for (const auto& tabButton : kTabButtons) {
    const std::string name = tabButton[0];
    qm_setTapCallback(zdsh_widget(widgetNameMap, tabButton[1]), [this, name] {
      zdquest_sendEvent("GAME_EVENT_BTN_OK");
      // The filter goes up before the first animation and is taken down by hideFilter after the
      // last, so it covers the whole switch of tabs.
      showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
      setQuestListButtonState(name);
      auto hideFilter = [this] { hideWidget(page("タッチフィルタ"), "タッチフィルタ消える"); };
      if (name == "daily") {
        // The daily tab builds its own list at the moment of switching and does not go through
        // drawQuestPage. Its tutorial check waits until the list has appeared and the filter is
        // told to hide.
        showQuestList(
            name,
            [this] {
              createDailyList();
              drawDailyList();
            },
            [this, hideFilter] {
              hideFilter();
              doTutorialDailyQuestIfNeeded();
            });
        return;
      }
      showQuestList(
          name,
          [this, name] {
            // The loading picture gets a frame to show itself before the page is drawn. Drawn in
            // the same call, the page would hold up the frame and the picture would be hidden
            // again before anyone saw it.
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), true);
            qm_doNextFrame(whileAlive([this, name] {
              drawQuestPage(name);
              qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), false);
            }));
          },
          hideFilter);
    });
  }
}

// --- quest data

void ZDSceneHome::updateQuestList() {
  // Emptied before the checks, so that without a user or a quest table the list is empty and not
  // left over from earlier.
  questListRows.clear();
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  const std::vector<std::string> cleared = user->getClearedQuestIds();
  const int level = user->getUserQuestLevel();
  const std::string nextMain = mstQuest->getNextMainQuestId(level, cleared);
  // At most one main quest is listed and it goes in first. Its row is counted for delivery like
  // the others, but drawQuestPage leaves it out of the normal tab.
  if (!nextMain.empty()) questListRows.push_back(mstQuest->getDataById(nextMain));
  std::vector<std::string> normal = mstQuest->getAvailableQuests(ZDMstQuest::QUEST_TYPE_NORMAL, level, cleared);
  // Descending order by text, not by number: "1002" comes before "1001", but "999" would come
  // before "1000".
  std::sort(normal.begin(), normal.end(), std::greater<std::string>());
  for (const std::string& id : normal) questListRows.push_back(mstQuest->getDataById(id));
}

void ZDSceneHome::updateEventQuestList() {
  eventQuestRows.clear();
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  const std::vector<std::string> cleared = user->getClearedQuestIds();
  const int level = mstQuest->getUserQuestLevel(cleared);
  // The index operator adds an empty "quest" entry when there is none. That does no harm to the
  // check in onEnterQuest, which counts only kinds that are not empty.
  const auto& terms = termData["quest"];
  for (const std::string& id : mstQuest->getAvailableQuests(ZDMstQuest::QUEST_TYPE_EVENT, level, cleared)) {
    auto term = terms.find(id);
    // A quest without a term is listed with no time limit, while one whose term lacks a start or
    // an end is left out.
    if (term != terms.end()) {
      const std::string start = zdquest_cell(term->second, "start_time");
      const std::string end = zdquest_cell(term->second, "end_time");
      if (start.empty() || end.empty()) continue;
      // In term from its start on, no longer at its end.
      if (!qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(start)) ||
          qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(end)))
        continue;
    }
    eventQuestRows.push_back(mstQuest->getDataById(id));
  }
  // Ascending order by number, so 999 comes before 1000, unlike the text order of the normal
  // quests. The stable sort keeps the table's order among rows whose ids read as the same number.
  std::stable_sort(eventQuestRows.begin(), eventQuestRows.end(), [](const QMTableRow& a, const QMTableRow& b) {
    return qm_stoi64r(zdquest_cell(a, "id"), 0) < qm_stoi64r(zdquest_cell(b, "id"), 0);
  });
}

// Works out from both row lists what each quest asks for and which quests can be delivered now.
// Run it after the lists are updated and before drawQuestList, which reads both results.
void ZDSceneHome::updateDelivableQuestIdSetsAndQuestIdAndDelivsMap() {
  questDeliveryItems.clear();
  deliverableQuestIds.clear();
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const int coins = user->getCoin();
  std::unordered_map<std::string, int> held;
  // The owned counts are put into a map once, so that each delivery below is a single lookup and
  // an item not owned counts as 0.
  for (const auto& [id, count] : user->getPlayerItemsOrderedById()) held[id] = qm_stoir(count, 0);
  const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
  auto take = [&](const QMTableRow& row) {
    const std::string id = zdquest_cell(row, "id");
    if (id.empty()) return;
    // Makes an entry even for a quest that asks for nothing; its list of items then stays empty.
    auto& items = questDeliveryItems[id];
    bool holdsAll = true;
    for (int n = 1; n <= 4; ++n) {
      const std::string item = zdquest_cell(row, "納品" + qm_itos(n));
      const int count = qm_stoir(zdquest_cell(row, "数" + qm_itos(n)), 0);
      // A column without an item or with a count of 0 or less is passed over, so gaps between the
      // four columns do no harm.
      if (count <= 0 || item.empty()) continue;
      items.emplace_back(item, count);
      auto have = held.find(item);
      // Coins are compared with the purse, everything else with the map. Holding 2 of an item when
      // 3 are asked makes this false, and it stays false whatever the later columns say.
      holdsAll = holdsAll && (item == coin ? coins : (have == held.end() ? 0 : have->second)) >= count;
    }
    // holdsAll is still true when nothing is asked, so the check for an empty list keeps such
    // quests from counting as deliverable.
    if (!items.empty() && holdsAll) deliverableQuestIds.insert(id);
  };
  for (const QMTableRow& row : questListRows) take(row);
  for (const QMTableRow& row : eventQuestRows) take(row);
}

// --- tabs and the page

void ZDSceneHome::setQuestListButtonState(const std::string& tab) {
  for (const auto& tabButton : kTabButtons) {
    auto* widget = zdsh_widgetAs<kit::ui::Button>(widgetNameMap, tabButton[1]);
    if (!widget) continue;
    // The current tab is highlighted and cannot be touched, so tapping it again does not start
    // another switch.
    widget->setHighlighted(tab == tabButton[0]);
    widget->setTouchEnabled(tab != tabButton[0]);
  }
}

// Switches tabs in a fixed chain: the old list's closing animation, then the new state and
// onSwitched, then the opening animation, then onShown. Normal and event quests share one frame
// and its animations; daily quests have their own.
void ZDSceneHome::showQuestList(const std::string& tab, Callback onSwitched, Callback onShown) {
  // Chosen now, while currentQuestTab still names the tab being left; the callback below
  // overwrites it.
  const std::string hiding = currentQuestTab == "daily" ? "デイリークエスト一覧消える" : "クエスト一覧消える";
  const std::string showing = tab == "daily" ? "デイリークエスト一覧出現" : "クエスト一覧出現";
  qm_playAndSafeStop(UIFILE, hiding, whileAlive([this, tab, onSwitched, onShown, showing] {
                       currentQuestTab = tab;
                       qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_quest_questlistframe"), tab != "daily");
                       qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_dailylist_frame"), tab == "daily");
                       if (onSwitched) onSwitched();
                       qm_playAndSafeStop(UIFILE, showing, whileAlive(onShown));
                     }));
}

// Draws the normal or event tab from the rows already collected; it does not refresh them itself.
// The filter boxes call it again for the same tab.
void ZDSceneHome::drawQuestPage(const std::string& tab) {
  const int64_t started = qm_millisecondNow();
  QMAnalytics::logScreen("クエスト一覧:" + tab);
  drawGMenuQuestBadge();
  if (kit::ui::Widget* bg = page("bgimg_quest")) {
    bg->setVisible(true);
    // The child's name tells whether the background was already made, so redrawing the page
    // neither adds a second picture nor repeats the fade.
    if (!bg->getChildByName("img")) {
      if (kit::Sprite* img = kit::Sprite::create("img_bg_home.png")) {
        img->setName("img");
        img->setOpacity(0);
        img->setAnchorPoint(kit::Vec2(0, 0));
        bg->addChild(img);
        img->runAction(kit::FadeIn::create(0.3f));
      }
    }
  }
  QMUserConfig* config = QMUserConfig::getInstance();
  // Without a config both filters count as off and every candidate is listed.
  const bool deliverableOnly = config && config->getBool("questlist_delivable_only");
  const bool unclearedOnly = config && config->getBool("questlist_uncleared_only");
  const std::pair<const char*, const char*> filters[] = {
      {"g_home_questlist_chkbtn_delivable", "questlist_delivable_only"},
      {"g_home_questlist_chkbtn_uncleared", "questlist_uncleared_only"}};
  for (const auto& [boxName, key] : filters) {
    auto* box = zdsh_widgetAs<kit::ui::CheckBox>(widgetNameMap, boxName);
    if (!box) continue;
    box->setSelected(config && config->getBool(key));
    const std::string setting = key;
    // The listener keeps the tab it was drawn for, so changing a filter redraws that same tab.
    box->addEventListener([this, tab, setting](kit::Ref*, kit::ui::CheckBox::EventType type) {
      const bool selected = type == kit::ui::CheckBox::EventType::SELECTED;
      zdquest_sendEvent("GAME_EVENT_HIDE_QUEST_LIST");
      showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
      qm_playAndSafeStop(UIFILE, "クエスト一覧下部のみ消える", whileAlive([this, tab, setting, selected] {
                           // The setting is stored before drawQuestPage is called, because the
                           // page reads its filters from the config and not from the boxes.
                           if (QMUserConfig* settings = QMUserConfig::getInstance()) {
                             settings->setBool(setting, selected);
                             settings->save();
                           }
                           drawQuestPage(tab);
                           qm_playAndSafeStop(UIFILE, "クエスト一覧下部のみ出現", whileAlive([this] {
                                                hideWidget(page("タッチフィルタ"), "タッチフィルタ消える");
                                              }));
                         }));
    });
  }

  // Has to come before the filtering below, which asks deliverableQuestIds, and before
  // drawQuestList.
  updateDelivableQuestIdSetsAndQuestIdAndDelivsMap();
  ZDUserData* user = ZDUserData::getInstance();
  const std::vector<std::string> cleared = user ? user->getClearedQuestIds() : std::vector<std::string>();
  std::vector<std::string> candidates;
  if (tab == "normal") {
    const QMCSVData* mainTable = mstQuest ? mstQuest->getMstByType(ZDMstQuest::QUEST_TYPE_MAIN) : nullptr;
    for (const QMTableRow& row : questListRows) {
      const std::string id = zdquest_cell(row, "id");
      // A quest counts as main when the main table has a row for its id. Without that table
      // nothing can be told apart, and all rows stay.
      if (!mainTable || mainTable->getDataById(id).empty()) candidates.push_back(id);
    }
  } else if (tab == "event") {
    for (const QMTableRow& row : eventQuestRows) candidates.push_back(zdquest_cell(row, "id"));
  } else {
    // The other tabs have no rows to draw here. By this point the background, the filter boxes and
    // the delivery data have been brought up to date all the same.
    return;
  }
  std::vector<std::string> taken;
  for (const std::string& id : candidates) {
    // With both filters on, a quest has to pass both: one that is deliverable but already cleared
    // is dropped by the second.
    if (deliverableOnly && deliverableQuestIds.count(id) == 0) continue;
    if (unclearedOnly && qm_vector_contains(cleared, id)) continue;
    taken.push_back(id);
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_questlist_message"), taken.empty());
  drawQuestList(taken, [this](const std::string& id, kit::ui::Widget*) { showDeliveryConfirm(id); });

  if (kit::Node* badge = zdsh_widget(widgetNameMap, "g_home_quest_frame_daily_rewards")) {
    // Counted against the server's time, not the device's clock; without a user the count is 0.
    const int count = user ? zddh_getNumUnacquiredQuestDailyRewards(mstQuestDaily.get(), user->getDailyQuestData(),
                                                                     static_cast<time_t>(serverTimestamp))
                           : 0;
    zdsh_setupBadgeIcon(badge, count, true, kit::Vec2(330, 894));
  }
  QMAnalytics::logTiming("読み込み", qm_millisecondNow() - started, "クエスト一覧",
                         "QLv:" + qm_itos(user ? user->getUserQuestLevel() : 0));
}

// --- owned minerals

void ZDSceneHome::createInventory() {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_list_inventory");
  ZDUserData* user = ZDUserData::getInstance();
  if (!list || !user) return;
  list->removeAllItems();
  const auto minerals = user->getUserMineralList();
  kit::ui::ListView* line = nullptr;
  for (size_t i = 0; i < minerals.size(); ++i) {
    // Every even index opens a line, so 5 minerals make three lines, the last with one entry.
    if (i % 2 == 0) {
      list->pushBackDefaultItem();
      line = list->getItems().empty() ? nullptr : dynamic_cast<kit::ui::ListView*>(list->getItems().back());
      // Whatever entries the default line brings are dropped, so that it holds only those added
      // below and back() is the new one.
      if (line) line->removeAllItems();
    }
    if (!line) continue;
    line->pushBackDefaultItem();
    if (line->getItems().empty()) continue;
    kit::ui::Widget* entry = line->getItems().back();
    const auto& [id, count] = minerals[i];
    zdsh_setImage(entry->getChildByName("icon"), zddh_getPlayerItemIconImageName(id),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    zdsh_setNodeText(entry->getChildByName("name"), zddh_getMineralNameByPlayerItemId(mstBlock.get(), id));
    zdsh_setNodeText(entry->getChildByName("num"), "x" + count);
  }
  const int lines = static_cast<int>(list->getItems().size());
  // Rounded up to whole windows: 14 lines are 560 high and make 1 page, 15 lines are 600 high and
  // make 2, a height of 1120. An empty list gives 0 pages, which the next line raises to one
  // window.
  const int pages = static_cast<int>(std::ceil(static_cast<double>(lines) * kInventoryLine / kInventoryPage));
  const int height = std::max(kInventoryPage, pages * kInventoryPage);
  list->setContentSize(kit::Size(list->getContentSize().width, static_cast<float>(height)));
  // Hung by its top left corner at the window's height, the list shows its first page, and further
  // pages reach down below the window.
  list->setAnchorPoint(kit::Vec2(0, 1));
  list->setPosition(kit::Vec2(0, kInventoryPage));
  // The director is a child of the scene, not of the list, so it outlives the page. Without this
  // each opening would add another one moving the same list.
  qm_safeRemoveChildByTag(this, kInventoryDirectorTag);
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setTag(kInventoryDirectorTag);
  addChild(director);
  director->setup(list, QMPositionSwitchingMotionDirector::VERTICAL, kInventoryPage);
}

// --- the new-quests panel

void ZDSceneHome::effectNewUnlockedQuest(const std::string& text, Callback onDone) {
  // With nothing to announce, onDone runs at once, so a caller that continues in it is not left
  // waiting for a tap.
  if (text.empty()) {
    if (onDone) onDone();
    return;
  }
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_home_unlocked_quest_qname"), text);
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_quest_unlocked_panel"), [this, onDone] {
    // The flag is set while the opening or the closing animation runs. A tap in that time is
    // ignored, so one closing cannot start twice and onDone runs once for it.
    if (isNewQuestPanelBusy) return;
    isNewQuestPanelBusy = true;
    qm_playAndSafeStop(UIFILE, "新しいクエスト消える(背景維持)", whileAlive([this, onDone] {
                         // The flag is lowered and the page hidden before onDone runs. If onDone
                         // opens the panel again, these lines would otherwise undo the new
                         // opening.
                         isNewQuestPanelBusy = false;
                         qm_safeSetVisible(page("新しいクエスト"), false);
                         if (onDone) onDone();
                       }));
    zdquest_sendEvent("GAME_EVENT_BTN_OK");
  });
  qm_safeSetVisible(page("新しいクエスト"), true);
  // Set before the animation starts, so the panel can be tapped away only after it has opened
  // fully.
  isNewQuestPanelBusy = true;
  qm_playAndSafeStop(UIFILE, "新しいクエスト", whileAlive([this] { isNewQuestPanelBusy = false; }));
  zdquest_sendEvent("GAME_EVENT_NEW_UNLOCK_QUEST");
}
