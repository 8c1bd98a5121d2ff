#pragma once
// The rules of the statue grid and the statue detail: the minerals that
// own a place, where a place stands, the level waiting to be built, the
// tools made of a mineral and the dig-speed bonus a statue level gives.
#include <set>
#include <string>
#include <vector>

#include "kit/Geometry.h"

class QMCSVData;

class ZDSymbolRules {
 public:
  // The ores of the mineral table ("MstBlock.csv") that are no strengthening
  // stones, in ascending order of their id text.
  static std::vector<std::string> gridMinerals(const QMCSVData* blockTable);
  // The i-th place of the grid: five a row, rows going down.
  static kit::Vec2 gridPlace(size_t index);
  // The statue id of the highest level above the built level that the
  // constructible statues hold; "" when none.
  static std::string nextSymbolId(const std::string& mineralId, int builtLevel,
                                  const std::set<std::string>& constructible);
  // The tool of the kind ("7000", "8000", "9000") made of the mineral
  // "1" + nn: the kind's first digit, nn + 1 in two digits, "0"
  // (mineral "101", kind "7000": "7020"); "" for a mineral of another form.
  static std::string toolOfMineral(const std::string& mineralId, const std::string& kind);
  // The dig-speed bonus in percent of a tool kind at a statue level; 0 at
  // level 0 or for an unknown kind or level.
  static int bonusPercent(const std::string& kind, int level);
  // The mineral's total that the next level needs after the level (levels 0
  // to 2); 0 at level 3.
  static int requiredForNextLevel(int level);
};
