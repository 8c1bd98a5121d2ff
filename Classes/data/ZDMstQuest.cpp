/*
 * Routes each quest query to one of four tables, chosen by the quest type or by the numeric range
 * of the id. The list queries build on each other: the available quests are filtered first, then
 * the uncleared or newly opened ones are taken from that result. Nothing about the player is
 * stored here, so callers pass in the quest level and cleared ids each time. The quest level
 * itself can be derived from the cleared main quests.
 */
#include "data/ZDMstQuest.h"

#include <algorithm>
#include <map>

#include "foundation/QMUtils.h"

namespace {

std::string cell(const ZDMstQuest::Row& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

ZDMstQuest::ZDMstQuest()
    : mstMain(std::make_unique<QMCSVData>("MstQuestMain.csv")),
      mstNormal(std::make_unique<QMCSVData>("MstQuestNormal.csv")),
      mstDaily(std::make_unique<QMCSVData>("MstQuestDaily.csv")),
      mstEvent(std::make_unique<QMCSVData>("MstQuestEvent.csv")) {}

ZDMstQuest::~ZDMstQuest() = default;

// An id that does not read as a number counts as 0 and so falls to the normal type.
ZDMstQuest::QUEST_TYPE ZDMstQuest::getQuestType(const std::string& questId) {
  int n = qm_stoir(questId, 0);
  if (100 <= n && n <= 199) return QUEST_TYPE_DAILY;
  if (100000 <= n && n <= 199999) return QUEST_TYPE_MAIN;
  if (300000 <= n && n <= 399999) return QUEST_TYPE_EVENT;
  return QUEST_TYPE_NORMAL;
}

QMCSVData* ZDMstQuest::getMstByType(int type) const {
  switch (type) {
    case QUEST_TYPE_MAIN: return mstMain.get();
    case QUEST_TYPE_DAILY: return mstDaily.get();
    case QUEST_TYPE_EVENT: return mstEvent.get();
    default: return mstNormal.get();
  }
}

QMCSVData* ZDMstQuest::getMstById(const std::string& questId) const {
  return getMstByType(getQuestType(questId));
}

ZDMstQuest::Row ZDMstQuest::getDataById(const std::string& questId) const {
  return getMstById(questId)->getDataById(questId);
}

std::vector<std::string> ZDMstQuest::getAvailableQuests(int type, int questLevel,
                                                        const std::vector<std::string>& clearedIds) const {
  // Comparing tables instead of the type value gives the normal rules to an unknown type too,
  // since it also falls back to the normal table.
  const bool normal = getMstByType(type) == mstNormal.get();
  std::vector<std::string> ids;
  for (const auto& row : getMstByType(type)->getDataAll()) {
    const std::string id = cell(row, "id");
    if (normal) {
      if (qm_stob(cell(row, "クリアで除外")) && contains(clearedIds, id)) continue;
      // The end level is exclusive: a quest with "QLv" 5 and "QLv終了" 10 is listed at levels 5 to
      // 9.
      if (questLevel >= qm_stoir(cell(row, "QLv終了"), 9999)) continue;
    }
    int open = qm_stoir(cell(row, "QLv"), -1);
    if (open != -1 && questLevel >= open) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> ZDMstQuest::getNonClearedQuests(int type, int questLevel,
                                                         const std::vector<std::string>& clearedIds) const {
  std::vector<std::string> ids;
  // The available list can still hold cleared quests, because only normal quests marked for
  // exclusion drop out there.
  for (const auto& id : getAvailableQuests(type, questLevel, clearedIds)) {
    if (!contains(clearedIds, id)) ids.push_back(id);
  }
  return ids;
}

std::string ZDMstQuest::getNextMainQuestId(int questLevel, const std::vector<std::string>& clearedIds) const {
  // The list keeps table order, so the row order of the main table decides which open quest comes
  // next.
  auto ids = getNonClearedQuests(QUEST_TYPE_MAIN, questLevel, clearedIds);
  return ids.empty() ? std::string() : ids.front();
}

std::vector<std::string> ZDMstQuest::getQuestsByQLv(int type, int fromLevel, int questLevel,
                                                    const std::vector<std::string>& clearedIds) const {
  const QMCSVData* table = getMstByType(type);
  std::vector<std::string> ids;
  for (const auto& id : getAvailableQuests(type, questLevel, clearedIds)) {
    // Together with the availability check this selects opening levels above fromLevel up to
    // questLevel: going from 3 to 5 gives the quests that open at 4 and 5.
    if (qm_stoir(table->getVal(id, "QLv"), 0) > fromLevel) ids.push_back(id);
  }
  return ids;
}

std::unordered_map<std::string, int> ZDMstQuest::getDeliveryDataById(const std::string& questId) const {
  const QMCSVData* table = getMstById(questId);
  std::unordered_map<std::string, int> deliveries;
  for (int i = 1; i <= 4; ++i) {
    const std::string item = table->getVal(questId, "納品" + qm_itos(i));
    const int count = qm_stoir(table->getVal(questId, "数" + qm_itos(i)), 0);
    if (count > 0 && !item.empty()) deliveries.emplace(item, count);
  }
  return deliveries;
}

int ZDMstQuest::getUserQuestLevel(const std::vector<std::string>& clearedIds) const {
  if (clearedIds.empty()) return 0;
  const auto& rows = mstMain->getDataAll();
  std::map<int, size_t> rowByOpenLevel;
  // The map sorts the rows by opening level, so the table need not be sorted. emplace keeps the
  // first row of a level, and later rows with the same level are not looked at.
  for (size_t i = 0; i < rows.size(); ++i) rowByOpenLevel.emplace(qm_stoir(cell(rows[i], "QLv"), 0), i);
  // Walks from the highest level down. With rows at levels 0, 3 and 5 and only the first two
  // cleared, 5 is skipped and the row at 3 gives the result.
  for (auto it = rowByOpenLevel.rbegin(); it != rowByOpenLevel.rend(); ++it) {
    const auto& row = rows[it->second];
    if (contains(clearedIds, cell(row, "id"))) return qm_stoir(cell(row, "ClearQLv"), 0);
  }
  return 0;
}
