#pragma once
// The rules of tool enhancement: a tool rises one level a step up to the
// tuned maximum, each step spending the items that the level table
// ("MstToolLevel.csv", row tool id + the target level in two digits) names.
#include <string>
#include <utility>
#include <vector>

class QMCSVData;

class ZDToolEnhance {
 public:
  using Items = std::vector<std::pair<std::string, int>>;

  // The tuning value "採掘具最大強化レベル" (0 when missing).
  static int maxLevel();
  // The level-table row id of the tool's target level: "7010" + "01".
  static std::string levelRowId(const std::string& toolId, int level);
  // The items of the next level's row (empty positions and counts of 0
  // left out); empty at the maximum level or without a row.
  static Items requiredItems(const std::string& toolId, const QMCSVData* levelTable);
  // Whether the player owns every count of the items.
  static bool ownsAll(const Items& items);
  // The owned tools that can still rise, in stored order; with availableOnly
  // only those whose next items are all owned.
  static std::vector<std::string> listedTools(bool availableOnly, const QMCSVData* levelTable);
  // Raises the level by one (at least 1, at most the maximum), spends the
  // next level's items and saves; the new level. Counts are not compared:
  // the caller offers the step only when every count is owned.
  static int enhance(const std::string& toolId, const QMCSVData* levelTable);
};
