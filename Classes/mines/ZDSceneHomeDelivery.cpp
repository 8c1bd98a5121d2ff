// Deliveries of the quest list (the confirmation, the warning before a main
// quest closes normal quests, the delivery and the windows that follow) and
// the one road through which every reward reaches the user data: quests,
// the UFO, daily quests, news and fields.
#include <algorithm>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "home/ZDSceneHome.h"
#include "mines/ZDQuestScreens.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

// The one normal quest whose closing by a main quest needs no warning.
const char* const kQuestClosedWithoutWarning = "201001";
// The daily quests that count deliveries.
const char* const kDailyDeliveryQuests[] = {"170", "190"};

}  // namespace

// Sorts the id by kind, in the order coin, tool, pet, plain item, and hands it to the matching
// store of the user data. An empty id or absent user data ends the call before the save, so
// nothing is written. The save runs in the background and nobody waits for it here.
void ZDSceneHome::addPlayerItemToUserData(const std::string& playerItemId, int count) {
  ZDUserData* user = ZDUserData::getInstance();
  if (playerItemId.empty() || !user) return;
  if (playerItemId == qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN)) {
    user->increaseCoin(count);
  } else if (zddh_isPlayerItemTool(playerItemId)) {
    // A tool is given once, and only one the tool table knows.
    const bool known = mstTool && !mstTool->getDataById(playerItemId).empty();
    // The test against the owned ids turns a repeated grant of the same tool into nothing. The
    // number of owned tools then stays the same, and finishDelivery relies on that number to tell
    // whether a tool was gained.
    if (known && !qm_vector_contains(user->getToolIds(), playerItemId)) user->addTool(playerItemId);
  } else if (zddh_isPlayerItemPet(playerItemId)) {
    user->addPet(playerItemId, "normal");
    preloadPetSmallImages();
  } else {
    user->increasePlayerItem(playerItemId, count);
  }
  user->saveInBackground([] {});
}

void ZDSceneHome::showDeliveryConfirm(const std::string& questId) {
  const QMCSVData::Row quest = mstQuest ? mstQuest->getDataById(questId) : QMCSVData::Row();
  std::vector<std::pair<std::string, int>> items;
  // Reads up to four pairs of item and count columns. An empty item column is skipped, so gaps
  // between the pairs do no harm, and a count that cannot be read is taken as 1.
  for (int n = 1; n <= 4; ++n) {
    const std::string item = zdquest_cell(quest, "納品" + qm_itos(n));
    if (!item.empty()) items.emplace_back(item, qm_stoir(zdquest_cell(quest, "数" + qm_itos(n)), 1));
  }
  const bool holds = zddh_isDeliveryCondition(questId, mstQuest.get());
  showPlayerItemUseConfirm(
      QMStrings::getString(holds ? "s012" : "s106"), QMStrings::getString("s022"), false, QMStrings::getString("s023"),
      items,
      [this, questId] {
        // The quest type decides the road: only a main quest goes on to the search for normal
        // quests that its clearing would close, while other types are delivered at once.
        if (ZDMstQuest::getQuestType(questId) != ZDMstQuest::QUEST_TYPE_MAIN) {
          doDelivery(questId);
          return;
        }
        ZDUserData* user = ZDUserData::getInstance();
        const std::vector<std::string> cleared = user ? user->getClearedQuestIds() : std::vector<std::string>();
        // The normal quests excluded at the level in ClearQLv are collected without those already
        // cleared. If A, B and C are excluded and B is cleared, closed holds A and C, and the
        // player is asked once more before the delivery.
        const int closesAt = qm_stoir(zdquest_cell(mstQuest->getDataById(questId), "ClearQLv"), 0);
        std::vector<std::string> closed;
        for (const std::string& id : zddh_getExcludedQuestNormal(mstQuest.get(), closesAt))
          if (!qm_vector_contains(cleared, id)) closed.push_back(id);
        if (closed.empty() || closed.front() == kQuestClosedWithoutWarning) {
          doDelivery(questId);
          return;
        }
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s119"), QMStrings::getString("s120"),
                            ZDGameCommon::COLOR_TEXT_DARK_BROWN_1, QMStrings::getString("s022"), true,
                            QMStrings::getString("s023"), whileAlive([this, questId] { doDelivery(questId); }),
                            nullptr, nullptr);
      },
      nullptr, nullptr);
  // The event carries a raw pointer into questId, so it is good for no longer than the caller's
  // string lives.
  if (QMGameEvent::isInstanceCreated())
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_QUEST_SELECTED", const_cast<char*>(questId.c_str()));
}

// Takes the payment, books the rewards, marks the quest cleared, saves, and leaves the drawing to
// finishDelivery in the next frame. The state before the delivery (owned tools, first delivery,
// quest level) must be read before the step that changes it, because the later windows are chosen
// by comparing before with after.
void ZDSceneHome::doDelivery(const std::string& questId) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  const std::vector<std::string> toolsBefore = user->getToolIds();
  // Holdings are not tested here: the confirmation's OK is dark while
  // anything is short.
  const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
  // Payment comes before the rewards. Coins are kept apart from the other items, so they need
  // their own call; a negative count takes away.
  for (const auto& [item, count] : mstQuest->getDeliveryDataById(questId)) {
    if (item == coin) {
      user->increaseCoin(-count);
    } else {
      user->increasePlayerItem(item, -count);
    }
  }
  // Must be read before addClearedQuestId below, or each delivery would look like a repeated one.
  const bool firstDelivery = !qm_vector_contains(user->getClearedQuestIds(), questId);

  const QMCSVData::Row quest = mstQuest->getDataById(questId);
  std::vector<std::vector<std::string>> rewards;
  // Reward column 0 belongs to the first delivery alone: that one reads columns 0 to 3, a repeated
  // one 1 to 3.
  for (int n = firstDelivery ? 0 : 1; n <= 3; ++n) {
    const std::string item = zdquest_cell(quest, "報酬ID" + qm_itos(n));
    if (item.empty()) continue;
    const int count = qm_stoir(zdquest_cell(quest, "報酬数" + qm_itos(n)), 1);
    // A field reward is shown to the player but not booked as an item.
    if (!zddh_isPlayerItemField(item)) addPlayerItemToUserData(item, count);
    std::string name, countText;
    if (item == coin) {
      name = qm_itos(count) + QMStrings::getString("s060");
    } else {
      name = questItemName(item);
      if (!zddh_isPlayerItemTool(item) && !zddh_isPlayerItemPet(item) && !zddh_isPlayerItemField(item))
        countText = qm_itos(count);
    }
    // The row is icon, name, count text and a mark, "1" for the first-delivery reward. Coins carry
    // their number inside the name, so their count text stays empty, as it does for tools, pets
    // and fields.
    rewards.push_back({zddh_getPlayerItemIconImageName(item), name, countText, n == 0 ? "1" : ""});
  }

  // Taken before the quest is marked cleared, so that newQuestsText can compare it with the level
  // after.
  const int oldLevel = user->getUserQuestLevel();
  user->addClearedQuestId(questId);
  std::vector<std::string> today;
  for (const QMCSVData::Row& row :
       zddh_getAvailableQuestDailyList(mstQuestDaily.get(), static_cast<time_t>(serverTimestamp)))
    today.push_back(zdquest_cell(row, "id"));
  // A counting daily quest moves on by one only when it is in today's list for the server's time,
  // not the device's.
  for (const char* daily : kDailyDeliveryQuests)
    if (qm_vector_contains(today, daily)) user->increaseQuestDailyValue(daily, 1);
  user->saveInBackground([] {});

  // drawField compares this text with the level column of the fields to decide which rows blink as
  // new.
  if (ZDMstQuest::getQuestType(questId) == ZDMstQuest::QUEST_TYPE_MAIN)
    newQuestLevel = qm_itos(mstQuest->getUserQuestLevel(user->getClearedQuestIds()));
  zdsh_drawStatusbar(widgetNameMap);
  if (kit::ui::Widget* delivering = page("納品中")) {
    delivering->setPosition(kit::Vec2(0, 0));
    delivering->setVisible(true);
  }
  drawGMenuHomeBadge();
  drawGMenuGachaBadge();
  // The wait of one frame lets the "納品中" page appear before the heavier redrawing starts. The
  // values are copied, as this method has returned by then.
  qm_doNextFrame(whileAlive([this, rewards, questId, oldLevel, firstDelivery, toolsBefore] {
    finishDelivery(rewards, questId, oldLevel, firstDelivery, toolsBefore.size());
  }));
  zdquest_sendEvent("GAME_EVENT_DID_DELIVERY");
}

// Builds the text for quests opened between the old level and the present one. The ids are sorted
// as text; the first main quest is named, but the normal ones are all listed. One main quest A
// with normal quests B and C gives "[メイン]", A, a blank line, "[通常]", B, C. With nothing opened the
// text is empty.
std::string ZDSceneHome::newQuestsText(int oldLevel) const {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return "";
  const std::vector<std::string> cleared = user->getClearedQuestIds();
  const int newLevel = mstQuest->getUserQuestLevel(cleared);
  auto opened = [&](int type) {
    std::vector<std::string> ids = mstQuest->getQuestsByQLv(type, oldLevel, newLevel, cleared);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  std::string mainPart, normalPart;
  const std::vector<std::string> mains = opened(ZDMstQuest::QUEST_TYPE_MAIN);
  if (!mains.empty()) mainPart = "[メイン]\n" + zdquest_cell(mstQuest->getDataById(mains.front()), "クエスト名");
  const std::vector<std::string> normals = opened(ZDMstQuest::QUEST_TYPE_NORMAL);
  if (!normals.empty()) {
    normalPart = "[通常]";
    for (const std::string& id : normals) normalPart += "\n" + zdquest_cell(mstQuest->getDataById(id), "クエスト名");
  }
  if (!mainPart.empty() && !normalPart.empty()) return mainPart + "\n\n" + normalPart;
  return mainPart + normalPart;
}

void ZDSceneHome::finishDelivery(const std::vector<std::vector<std::string>>& rewards, const std::string& questId,
                                 int oldLevel, bool firstDelivery, size_t toolsBefore) {
  const int type = ZDMstQuest::getQuestType(questId);
  // A cleared main quest, or a normal quest that is removed on clearing, changes which rows the
  // list holds, so updating the rows in place is not enough.
  bool listChanges = type == ZDMstQuest::QUEST_TYPE_MAIN ||
                     (type == ZDMstQuest::QUEST_TYPE_NORMAL && zdquest_cell(mstQuest->getDataById(questId), "クリアで除外") == "1");
  QMUserConfig* config = QMUserConfig::getInstance();
  const bool filtered =
      config && (config->getBool("questlist_delivable_only") || config->getBool("questlist_uncleared_only"));
  // With a filter on, the delivery can change which quests pass it, so the list is rebuilt as
  // well. The flag is then raised for the callback below, which copies it; setting it after that
  // copy would have no effect there.
  if (filtered || listChanges) {
    updateQuestList();
    updateEventQuestList();
    listChanges = true;
  } else {
    drawDeliveryList();
    drawRewardList();
    qm_setCascadeOpacityEnabledRecursively(zdsh_widget(widgetNameMap, "g_quest_questlistframe_imgframe"), true);
  }
  drawGMenuQuestBadge();
  const std::string text = type == ZDMstQuest::QUEST_TYPE_MAIN ? newQuestsText(oldLevel) : "";
  qm_safeSetVisible(page("納品中"), false);

  Callback next = [this, questId, firstDelivery, toolsBefore, listChanges] {
    ZDUserData* user = ZDUserData::getInstance();
    // More tools than before means that a reward was a new tool, and the player is offered the way
    // to the tool page.
    if (user && user->getToolIds().size() > toolsBefore) {
      zdsh_showMessageBox(widgetNameMap, "", QMStrings::getString("s125"), QMStrings::getString("s035"),
                          QMStrings::getString("s023"), nullptr, nullptr,
                          [this, token = liveness.token()](bool cancelled) {
                            if (cancelled || !token.alive()) return;
                            zdsh_drawGlobalMenu(widgetNameMap, "採掘具選択");
                            showMenu(
                                "採掘具選択", [this] { drawToolPage("g_tool_frame_equip", false); }, nullptr);
                          });
    }
    if (listChanges) {
      zdquest_sendEvent("GAME_EVENT_HIDE_QUEST_LIST");
      // The lower part of the list fades out first, the page is redrawn one frame later, and then
      // it comes back, so the change of rows is not seen.
      qm_playAndSafeStop(UIFILE, "クエスト一覧下部のみ消える", whileAlive([this] {
                           qm_doNextFrame(whileAlive([this] {
                             qm_playAndSafeStop(UIFILE, "新しいクエスト消える(即時)");
                             drawQuestPage("normal");
                             qm_playAndSafeStop(UIFILE, "クエスト一覧下部のみ出現");
                           }));
                         }));
    } else {
      drawDeliverableBadge();
      // On a repeated delivery the complete badge is already due from the earlier one, so the row
      // is left alone.
      if (firstDelivery) drawCompleteBadgeInQuestList(questId);
    }
    zdquest_sendEvent("GAME_EVENT_DELIVERY_FINISHED");
  };
  // The windows are chained: the rewards from index 0, then the newly opened quests, then next
  // with the tool offer and the list.
  drawRewards(rewards, 0, whileAlive([this, text, next] {
                qm_playAndSafeStop(UIFILE, "報酬消える(即時)");
                effectNewUnlockedQuest(text, next);
              }));
}
