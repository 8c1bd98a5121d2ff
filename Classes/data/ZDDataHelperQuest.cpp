/*
 * Derives answers about the UFO, daily quests and deliveries from master tables and the player's
 * saved state, changing neither. The daily functions build on each other: the day's quests are
 * picked from the table, each one's stored progress is compared with its target, and cleared
 * quests whose reward is still open are counted. The delivery functions share one check of a quest
 * against held items and coins, applied to the next main quest or to the open normal ones. Tables
 * and daily progress arrive as arguments, while the player's items, coins and cleared quests come
 * from the ZDUserData singleton.
 */
#include "data/ZDDataHelperQuest.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDMstQuest.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"

namespace {

std::string today() { return qm_getYYYYMMDDFromTimestamp(qm_getTimestamp()); }

// Whole pieces are compared, so "1" is not found in "10:21".
bool listHolds(const std::string& list, const std::string& wanted) {
  if (list.empty()) return false;
  return qm_vector_contains(qm_split(list, ':'), wanted);
}

// Today's progress of a daily quest and its target; target -1 without a row.
std::pair<int, int> dailyProgress(const QMCSVData* dailyTable, const std::string& questId,
                                  const ZDDailyQuestData& daily) {
  if (!dailyTable) return {0, -1};
  const QMCSVData::Row& row = dailyTable->getDataById(questId);
  if (row.empty()) return {0, -1};
  // A target cell that is no number also gives -1, so such a quest is treated like one without a
  // row.
  const int target = qm_stoir(qm_mvss(row, "値1", ""), -1);
  // The stored value counts only while its stored date is today. Yesterday's count therefore reads
  // as 0 without anything having to reset it.
  const int progress =
      qm_mvss(daily, questId + "_date", "") == today() ? qm_stoir(qm_mvss(daily, questId + "_val", ""), 0) : 0;
  return {progress, target};
}

}  // namespace

// --- UFO --------------------------------------------------------------------------------

std::string zddh_getUFOId(const QMCSVData* ufoTable, int questLevel) {
  if (ufoTable) {
    const auto& rows = ufoTable->getDataAll();
    // Searching from the end finds the highest reached row first, provided the table ascends by
    // "QLv": with rows at 1, 10 and 20, level 15 gives the row at 10.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      if (qm_stoir(qm_mvss(*row, "QLv", ""), 0) <= questLevel) return qm_mvss(*row, "id", "");
    }
  }
  return "101";
}

int zddh_getUFOLevel(const ZDMstQuest* questMaster, int questLevel) {
  int level = 1;
  if (!questMaster) return level;
  for (const QMCSVData::Row& row : questMaster->getMstByType(ZDMstQuest::QUEST_TYPE_MAIN)->getDataAll()) {
    // Stops at the first quest out of reach, so later rows are not looked at. With "ClearQLv" 2, 5
    // and 9, quest level 6 gives 3.
    if (qm_stoir(qm_mvss(row, "ClearQLv", ""), 0) > questLevel) break;
    ++level;
  }
  return level;
}

// --- daily quests -----------------------------------------------------------------------

std::vector<QMCSVData::Row> zddh_getAvailableQuestDailyList(const QMCSVData* dailyTable, time_t time) {
  std::vector<QMCSVData::Row> chosen;
  struct tm local {};
  if (!dailyTable || !localtime_r(&time, &local)) return chosen;
  const std::string weekday = qm_getDayStrOfWeek(time);
  // The slot loop is the outer one, so the result is ordered by slot whatever the order of the
  // table, with at most one quest per slot.
  for (int slot = 1; slot <= 6; ++slot) {
    const QMCSVData::Row* byDate = nullptr;
    const QMCSVData::Row* byWeekday = nullptr;
    for (const QMCSVData::Row& row : dailyTable->getDataAll()) {
      if (qm_mvss(row, "出現枠", "") != qm_itos(slot)) continue;
      for (const std::string& day : qm_split(qm_mvss(row, "日付", ""), ':')) {
        // There is no break here, so a later matching row replaces an earlier one. A piece that is
        // no number becomes -1, which matches no day of the month.
        if (qm_stoir(day, -1) == local.tm_mday) byDate = &row;
      }
      const std::string weekdays = qm_mvss(row, "曜日", "");  // a copy: the default is a temporary
      if (!byWeekday && !weekday.empty() && listHolds(weekdays, weekday)) byWeekday = &row;
    }
    if (byDate) {
      chosen.push_back(*byDate);
    } else if (byWeekday) {
      chosen.push_back(*byWeekday);
    }
  }
  return chosen;
}

bool zddh_isClearedQuestDaily(const QMCSVData* dailyTable, const std::string& questId,
                              const ZDDailyQuestData& daily) {
  if (QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("デイリークエを強制的に達成済みにする")) {
    return true;
  }
  const auto [progress, target] = dailyProgress(dailyTable, questId, daily);
  // Without the test for -1, a quest with no row would count as cleared, because its progress 0 is
  // above -1.
  return target != -1 && progress >= target;
}

std::pair<int, int> zddh_getQuestDailyProgress(const QMCSVData* dailyTable, const std::string& questId,
                                               const ZDDailyQuestData& daily) {
  const auto progress = dailyProgress(dailyTable, questId, daily);
  // Callers get (0, 0) instead of the internal -1. Otherwise the progress is not capped: a count
  // of 7 for a target of 5 comes back as (7, 5).
  if (progress.second == -1) return {0, 0};
  return progress;
}

bool zddh_isGainedQuestDailyRewards(const std::string& questId, const ZDDailyQuestData& daily) {
  const auto date = daily.find(questId + "_date");
  if (date == daily.end()) return false;
  // Dates are compared as YYYYMMDD numbers, so a larger number is a later day.
  const int todayNumber = qm_stoir(today(), 0);
  if (qm_stoir(date->second, 0) > todayNumber) return true;
  const auto gained = daily.find(questId + "_gained");
  return gained != daily.end() && qm_stoir(gained->second, 0) >= todayNumber;
}

// The time only selects the quests; progress and collection are still judged against today's date.
int zddh_getNumUnacquiredQuestDailyRewards(const QMCSVData* dailyTable, const ZDDailyQuestData& daily,
                                           time_t time) {
  ZDUserData* user = ZDUserData::getInstance();
  const IQMUserData::StringMap opened = user ? user->getEnabledExtraDailyIdx() : IQMUserData::StringMap{};
  const std::vector<QMCSVData::Row> quests = zddh_getAvailableQuestDailyList(dailyTable, time);
  int count = 0;
  for (size_t i = 0; i < quests.size(); ++i) {
    const int position = static_cast<int>(i);
    // The position is the index in the returned list, from 0, not the slot number. If
    // NUM_FREE_DAILY_IDX were 2, positions 0 to 2 would be free and position 3 would need the key
    // "3".
    if (position > ZDGameCommon::NUM_FREE_DAILY_IDX && opened.count(qm_itos(position)) == 0) continue;
    const std::string id = qm_mvss(quests[i], "id", "");
    if (zddh_isClearedQuestDaily(dailyTable, id, daily) && !zddh_isGainedQuestDailyRewards(id, daily)) ++count;
  }
  return count;
}

// --- deliveries -------------------------------------------------------------------------

bool zddh_isDeliveryCondition(const std::string& questId, const ZDMstQuest* questMaster) {
  ZDUserData* user = ZDUserData::getInstance();
  if (questId.empty() || !questMaster || !user) return false;
  const ZDMstQuest::Row row = questMaster->getDataById(questId);
  // An unknown quest has to be refused here, since a quest without any delivery entry passes the
  // loop below and counts as deliverable.
  if (row.count("id") == 0) return false;
  const auto& items = user->getData()->getDictionary("items");
  for (const auto& [itemId, count] : questMaster->getDeliveryDataById(questId)) {
    // Coins are compared with the player's coin balance, not with an entry in the item dictionary.
    if (itemId == qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN)) {
      if (user->getCoin() < count) return false;
      continue;
    }
    const auto held = items.find(itemId);
    if (held == items.end() || qm_stoir(held->second, 0) < count) return false;
  }
  return true;
}

bool zddh_isDeliverableMainQuest(const ZDMstQuest* questMaster) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!questMaster || !user) return false;
  return zddh_isDeliveryCondition(
      questMaster->getNextMainQuestId(user->getUserQuestLevel(), user->getClearedQuestIds()), questMaster);
}

int zddh_getNumNormalQuestDeliverable(const ZDMstQuest* questMaster) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!questMaster || !user) return 0;
  int count = 0;
  for (const std::string& id : questMaster->getNonClearedQuests(ZDMstQuest::QUEST_TYPE_NORMAL,
                                                                user->getUserQuestLevel(), user->getClearedQuestIds())) {
    if (zddh_isDeliveryCondition(id, questMaster)) ++count;
  }
  return count;
}

std::vector<std::string> zddh_getExcludedQuestNormal(const ZDMstQuest* questMaster, int questLevel) {
  std::vector<std::string> ids;
  if (!questMaster) return ids;
  for (const QMCSVData::Row& row : questMaster->getMstByType(ZDMstQuest::QUEST_TYPE_NORMAL)->getDataAll()) {
    // The cells are compared as text and for equality, so a quest is listed at its closing level
    // only, not at the levels above it.
    if (qm_mvss(row, "QLv終了", "") == qm_itos(questLevel)) ids.push_back(qm_mvss(row, "id", ""));
  }
  // Text order puts "1000" before "200".
  std::sort(ids.begin(), ids.end());
  return ids;
}
