#pragma once
// The quest master: the four quest tables (main, normal, daily, event), the
// quests open at a quest level, the deliveries of a quest and the player's
// quest level from the main quests cleared.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstQuest {
 public:
  using Row = QMCSVData::Row;

  enum QUEST_TYPE : int {
    QUEST_TYPE_MAIN = 1,
    QUEST_TYPE_NORMAL = 2,
    QUEST_TYPE_DAILY = 3,
    QUEST_TYPE_EVENT = 4,
  };

  // Loads "MstQuestMain.csv", "MstQuestNormal.csv", "MstQuestDaily.csv" and
  // "MstQuestEvent.csv" in this order.
  ZDMstQuest();
  ~ZDMstQuest();
  ZDMstQuest(const ZDMstQuest&) = delete;
  ZDMstQuest& operator=(const ZDMstQuest&) = delete;

  // By the id's value: 100-199 daily, 100000-199999 main, 300000-399999
  // event, anything else normal.
  static QUEST_TYPE getQuestType(const std::string& questId);
  // Main, daily or event table for those types, the normal table otherwise.
  QMCSVData* getMstByType(int type) const;
  QMCSVData* getMstById(const std::string& questId) const;
  // A copy of the quest's row; empty when missing.
  Row getDataById(const std::string& questId) const;

  // The ids of the type's quests open at the quest level, in table order: a
  // quest opens at its "QLv" (never when -1 or unreadable). Normal quests also
  // close at "QLv終了" (9999 when missing) and, when "クリアで除外" is set,
  // once cleared.
  std::vector<std::string> getAvailableQuests(int type, int questLevel,
                                              const std::vector<std::string>& clearedIds) const;
  // The same without the cleared ids.
  std::vector<std::string> getNonClearedQuests(int type, int questLevel,
                                               const std::vector<std::string>& clearedIds) const;
  // The first main quest not cleared yet, "" when there is none.
  std::string getNextMainQuestId(int questLevel, const std::vector<std::string>& clearedIds) const;
  // The available quests that opened above fromLevel ("QLv", 0 when missing,
  // greater than fromLevel).
  std::vector<std::string> getQuestsByQLv(int type, int fromLevel, int questLevel,
                                          const std::vector<std::string>& clearedIds) const;
  // Item id -> count of the quest's deliveries "納品1" to "納品4" with "数1"
  // to "数4"; only positive counts, the first count of a repeated item.
  std::unordered_map<std::string, int> getDeliveryDataById(const std::string& questId) const;
  // The "ClearQLv" of the cleared main quest with the highest opening "QLv"
  // (of equal levels the first row counts); 0 when none is cleared.
  int getUserQuestLevel(const std::vector<std::string>& clearedIds) const;

 private:
  std::unique_ptr<QMCSVData> mstMain;
  std::unique_ptr<QMCSVData> mstNormal;
  std::unique_ptr<QMCSVData> mstDaily;
  std::unique_ptr<QMCSVData> mstEvent;
};
