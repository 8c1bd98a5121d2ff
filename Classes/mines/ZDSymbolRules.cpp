/*
 * Pure lookups and arithmetic for the statue grid and its detail, with no state kept between
 * calls. The ids are composed text: a statue id is the mineral id plus a two-digit level, and a
 * tool id is cut and rebuilt from a mineral id. Percentages and required totals come from shared
 * constant tables, where an unfit key or level yields 0.
 */
#include "mines/ZDSymbolRules.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "mines/ZDPitRules.h"

std::vector<std::string> ZDSymbolRules::gridMinerals(const QMCSVData* blockTable) {
  // The ores the pit digs, in id order.
  std::vector<std::string> ids = ZDPitRules::pitMineralIds(blockTable);
  std::sort(ids.begin(), ids.end());
  return ids;
}

kit::Vec2 ZDSymbolRules::gridPlace(size_t index) {
  // Index 7 gives column 2 and row 1, so (220, -104). The row is divided as an integer before the
  // cast, and negated only as a float, since an unsigned negation would wrap.
  return kit::Vec2(static_cast<float>(index % 5) * 110, -static_cast<float>(index / 5) * 104);
}

std::string ZDSymbolRules::nextSymbolId(const std::string& mineralId, int builtLevel,
                                        const std::set<std::string>& constructible) {
  // Counting down makes the highest match win: for "101" built to level 1, "10103" is tried before
  // "10102". At level 3 the loop never runs.
  for (int level = 3; level > builtLevel; --level) {
    const std::string id = mineralId + qm_zerofill(2, level);
    if (constructible.count(id)) return id;
  }
  return "";
}

std::string ZDSymbolRules::toolOfMineral(const std::string& mineralId, const std::string& kind) {
  if (mineralId.size() != 3 || mineralId[0] != '1' || kind.empty() || !qm_is_numeric(mineralId)) return "";
  return kind.substr(0, 1) + qm_zerofill(2, qm_stoir(mineralId.substr(1), 0) + 1) + "0";
}

int ZDSymbolRules::bonusPercent(const std::string& kind, int level) {
  const auto& perKind = ZDGameCommon::SYMBOLS_TOOLS_SPEED_UP_PER;
  const auto found = perKind.find(kind);
  // Levels count from 1 but the list from 0, hence the range test before the subtraction.
  if (found == perKind.end() || level < 1 || level > static_cast<int>(found->second.size())) return 0;
  return found->second[static_cast<size_t>(level - 1)];
}

int ZDSymbolRules::requiredForNextLevel(int level) {
  const auto& steps = ZDGameCommon::SYMBOLS_REQUIRED_STEPS;
  const auto base = steps.find("base");
  // Here the level is itself the index: entry 0 holds what level 1 needs.
  if (base == steps.end() || level < 0 || level > 2 || level >= static_cast<int>(base->second.size())) return 0;
  return base->second[static_cast<size_t>(level)];
}
