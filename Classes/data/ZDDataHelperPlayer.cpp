/*
 * Derives the player's level, score and title from stored progress and the master tables. The
 * score is recomputed in full from the user data on each call and not stored here; the title
 * functions take such a score as an argument, so a caller computes it first and passes it on.
 * Reporting new titles does not record them.
 */
#include "data/ZDDataHelperPlayer.h"

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

// --- player level -----------------------------------------------------------------------

int zddh_getPlayerLevel(const QMCSVData* levelTable, int64_t exp) {
  if (!levelTable) return 1;
  for (int level = 1; level <= ZDGameCommon::MAX_PLAYER_LEVEL; ++level) {
    const QMCSVData::Row& row = levelTable->getDataById(qm_itos(level));
    const auto total = row.find("経験値合計");
    if (total == row.end() || total->second.empty()) continue;
    // The total is the first experience that no longer belongs to the level: with totals 100 and
    // 250 for levels 1 and 2, 99 is level 1 and 100 is level 2, which is why zddh_getMaxExp
    // subtracts 1.
    if (qm_stoi64r(total->second, 0) > exp) return level;
  }
  return ZDGameCommon::MAX_PLAYER_LEVEL;
}

int64_t zddh_getMaxExp(const QMCSVData* levelTable, int level) {
  if (!levelTable) return -1;
  const QMCSVData::Row& row = levelTable->getDataById(qm_itos(level));
  if (row.empty()) return -1;
  return qm_stoi64r(qm_mvss(row, "経験値合計", ""), 0) - 1;
}

// --- score ------------------------------------------------------------------------------

int64_t zddh_calcMineralScore(const QMCSVData* mineralTable, const std::string& mineralId, int quality,
                              int count) {
  if (!mineralTable) return 0;
  const int64_t multiplier = quality == 1 ? 2 : quality == 2 ? 10 : 1;
  const float value = qm_stofr(mineralTable->getVal(mineralId, "価値"), 0.0f);
  const auto milli = static_cast<int64_t>(static_cast<float>(value * 1000));
  // Dividing last keeps the fractions of single units: a value of 0.25 with count 5 gives 250 * 5
  // / 1000 = 1, where cutting each unit first would give 0. The 64-bit multiplier keeps the
  // product in 64 bits.
  return milli * multiplier * count / 1000;
}

int64_t zddh_calcScore(const QMCSVData* mineralTable, const QMCSVData* symbolTable, const ZDMstQuest* questMaster,
                       const QMCSVData* bossTable) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!mineralTable || !symbolTable || !user) return 0;
  IQMUserData* store = user->getData();
  int64_t score = 0;

  for (const auto& [itemId, count] : store->getDictionary("total_num")) {
    // The first three characters are the mineral id and the fourth is the quality, so shorter ids
    // cannot be split: "0152" reads as mineral "015" in quality 2.
    if (itemId.size() <= 3) continue;
    const std::string mineral = itemId.substr(0, 3);
    const int n = qm_stoir(mineral, 0);
    if (!ZDFieldObjectIds::isKouseki(n) && !ZDFieldObjectIds::isJewel(n)) continue;
    score += zddh_calcMineralScore(mineralTable, mineral, qm_stoir(itemId.substr(3, 1), 0), qm_stoir(count, 0));
  }

  for (const auto& entry : store->getDictionary("symbols")) {
    // The key holds both the mineral and the level; the level picks the column, so level 3 reads
    // "Score_Lv3".
    const auto [mineral, level] = zddh_getKousekiIdAndLvFromSymbolId(entry.first);
    const QMCSVData::Row& row = symbolTable->getDataById(mineral);
    if (row.empty()) continue;
    score += qm_stoi64r(qm_mvss(row, "Score_Lv" + qm_itos(level), ""), 0);
  }

  if (questMaster) {
    const std::vector<std::string> cleared = user->getClearedQuestIds();
    for (const QMCSVData::Row& row : questMaster->getMstByType(ZDMstQuest::QUEST_TYPE_MAIN)->getDataAll()) {
      // The fallback "-1" keeps a row without an id from matching an empty entry among the cleared
      // ids.
      if (!qm_vector_contains(cleared, qm_mvss(row, "id", "-1"))) continue;
      // All four reward slots are read, and each one of type "30" adds its amount.
      for (int i = 0; i <= 3; ++i) {
        if (qm_mvss(row, "報酬ID" + qm_itos(i), "") != "30") continue;
        score += qm_stoi64r(qm_mvss(row, "報酬数" + qm_itos(i), ""), 0);
      }
    }
  }

  if (bossTable) {
    for (const auto& [bossId, times] : store->getDictionary("numClearBossId")) {
      // The number of wins only decides whether the boss counts; its fame is added once, however
      // often it was beaten.
      if (qm_stoir(times, 0) <= 0) continue;
      score += qm_stoi64r(bossTable->getVal(bossId, "名声スコア"), 0);
    }
  }
  return score;
}

// --- titles -----------------------------------------------------------------------------

namespace {

int64_t titleScore(const QMCSVData::Row& row) { return qm_stoi64r(qm_mvss(row, "スコア", ""), 0); }

}  // namespace

std::string zddh_getTitleOfHonor(const QMCSVData* titleTable, int64_t score) {
  if (!titleTable) return "";
  const auto& rows = titleTable->getDataAll();
  // Walking from the end returns the highest title reached only while the table is sorted by
  // rising score.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (titleScore(*row) <= score) return qm_mvss(*row, "名前", "");
  }
  return "";
}

std::vector<std::string> zddh_getNewTitleIds(const QMCSVData* titleTable, int64_t score) {
  std::vector<std::string> ids;
  ZDUserData* user = ZDUserData::getInstance();
  if (!titleTable || !user) return ids;
  const auto& titles = user->getData()->getDictionary("titles");
  for (const QMCSVData::Row& row : titleTable->getDataAll()) {
    const std::string id = qm_mvss(row, "id", "");
    // An id keeps being returned on later calls until it is entered in "titles". An empty score
    // cell counts as 0.
    if (titles.count(id) == 0 && titleScore(row) <= score) ids.push_back(id);
  }
  return ids;
}

kit::Color4B zddh_getTitleOfHonorColor(int64_t score) {
  // The higher bound has to be tested first, since a gold score also passes the silver test.
  if (score >= 150000000) return ZDGameCommon::COLOR_TEXT_GOLD_1;
  if (score >= 1170000) return ZDGameCommon::COLOR_TEXT_SILVER_1;
  return ZDGameCommon::COLOR_TEXT_BRONZE_1;
}
