/*
 * Computes the pit's numbers and lists from the tables and the player's stored maps, keeping no
 * state of its own. The steps of a dig build on one another: rankLevel gives the level, baseYield
 * reads that level's column, drawYield picks a count around it and cutIntoPieces splits that
 * count. An absent table gives 0 or an empty list, which the later steps accept.
 */
#include "mines/ZDPitRules.h"

#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

const char* const ZDPitRules::PIT_RANK_LETTERS[kTopRank + 1] = {"E", "D", "C", "B", "A", "S"};

int ZDPitRules::rankLevel(const StringMap& ranks, const std::string& itemId) {
  auto entry = ranks.find(itemId);
  if (entry == ranks.end()) return 0;
  return std::clamp(qm_stoir(entry->second, 0), 0, kTopRank);
}

const char* ZDPitRules::rankLetter(int level) { return PIT_RANK_LETTERS[std::clamp(level, 0, kTopRank)]; }

std::string ZDPitRules::yieldColumn(int level) { return std::string(rankLetter(level)) + "取得"; }

std::string ZDPitRules::costColumn(int level) { return std::string(rankLetter(level)) + "_lvup_coin"; }

int ZDPitRules::baseYield(const QMCSVData* pitTable, const std::string& itemId, int level) {
  return pitTable ? qm_stoir(pitTable->getVal(itemId, yieldColumn(level)), 0) : 0;
}

std::pair<int, int> ZDPitRules::yieldBounds(int base) {
  // A base of 5 gives 3 and 8, so drawYield returns 3 to 7; a base of 1 gives 1 and 2, so it
  // returns 1.
  return {static_cast<int>(std::ceil(base * 0.5)), static_cast<int>(std::ceil(base * 1.5))};
}

int ZDPitRules::drawYield(int base, std::mt19937& random) {
  const auto [low, high] = yieldBounds(base);
  // The distribution needs a lower bound that is not above the upper one; a base of 0 gives two
  // zeros, and a negative base would reverse them.
  if (high <= low) return low;
  const double drawn = std::uniform_real_distribution<double>(low, high)(random);
  // The distribution may round up to its upper end; the count stays below it.
  return std::min(static_cast<int>(drawn), high - 1);
}

std::vector<int> ZDPitRules::cutIntoPieces(int count, std::mt19937& random) {
  static const int sizes[] = {1, 3, 5};
  std::vector<int> pieces;
  for (int remaining = count; remaining > 0;) {
    // Limiting the choices keeps a piece from exceeding the remainder, so the loop ends at exactly
    // 0: after a 5 out of 7, only 1 and 1 can follow.
    const int choices = remaining >= 5 ? 3 : remaining >= 3 ? 2 : 1;
    const int size = sizes[std::uniform_int_distribution<int>(0, choices - 1)(random)];
    pieces.push_back(size);
    remaining -= size;
  }
  return pieces;
}

std::vector<std::string> ZDPitRules::pitMineralIds(const QMCSVData* blockTable) {
  std::vector<std::string> ids;
  if (!blockTable) return ids;
  for (const QMCSVData::Row& row : blockTable->getDataAll()) {
    const std::string id = qm_mvss(row, "id", "");
    const int number = qm_stoir(id, 0);
    if (ZDFieldObjectIds::isKouseki(number) && !ZDFieldObjectIds::isKyoukaSeki(number)) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> ZDPitRules::listedTargets(const QMCSVData* blockTable, const QMCSVData* pitTable) {
  std::vector<std::string> ids;
  if (!pitTable) return ids;
  const std::vector<std::string> minerals = pitMineralIds(blockTable);
  // Quality is the outer loop, so the ids ending in 0 come before those ending in 1; mineral "100"
  // with quality 2 becomes "1002".
  for (int quality = 0; quality <= 2; ++quality)
    for (const std::string& mineral : minerals) {
      const std::string id = mineral + qm_itos(quality);
      if (!pitTable->getDataById(id).empty()) ids.push_back(id);
    }
  return ids;
}

bool ZDPitRules::hasNewTarget(const StringMap& items, const StringMap& uses, const QMCSVData* pitTable) {
  if (!pitTable) return false;
  for (const auto& [id, count] : items) {
    (void)count;
    // Four characters are a three-digit mineral and its quality digit, as in listedTargets, so
    // "1002" is tested as mineral 100.
    if (id.size() != 4 || pitTable->getDataById(id).empty() || uses.count(id)) continue;
    const int mineral = qm_stoir(id.substr(0, 3), 0);
    if (ZDFieldObjectIds::isKouseki(mineral) && !ZDFieldObjectIds::isKyoukaSeki(mineral)) return true;
  }
  return false;
}

int ZDPitRules::reminderDelaySeconds(int available) {
  const int missing = std::max(0, ZDGameCommon::MAX_NUM_PIT_AVL - available);
  if (missing <= 5) return 0;
  return missing * ZDGameCommon::PIT_RECOVERY_INTERVAL_MIN * 60;
}
