#pragma once
// The rules of the pit, apart from its screens: the rank letters and levels
// of a target, the base yield of a dig and its range, the draw of a dig's
// count, its cut into the pieces of the burst, the minerals the pit offers
// and the order of the target list, the pit corner's NEW mark and the delay
// of the reminder that digs have refilled.
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QMCSVData;

class ZDPitRules {
 public:
  using StringMap = std::unordered_map<std::string, std::string>;

  static constexpr int kTopRank = 5;
  // "E" to "S" by rank level 0 to 5.
  static const char* const PIT_RANK_LETTERS[kTopRank + 1];

  // A stored level clamped into 0..5; a missing or unreadable entry is 0.
  static int rankLevel(const StringMap& ranks, const std::string& itemId);
  static const char* rankLetter(int level);
  // The column of the letter's base yield ("E取得") and of the coins that
  // raise a target to the letter ("E_lvup_coin").
  static std::string yieldColumn(int level);
  static std::string costColumn(int level);
  // The base yield b of a dig at the level (0 when missing).
  static int baseYield(const QMCSVData* pitTable, const std::string& itemId, int level);
  // ceil(b x 0.5) and ceil(b x 1.5).
  static std::pair<int, int> yieldBounds(int base);
  // A real number drawn uniformly in [low, high), cut toward zero: low to
  // high - 1, or low when both bounds are equal.
  static int drawYield(int base, std::mt19937& random);
  // The piece sizes of a burst, in order: 1 below a remainder of 3, 1 or 3
  // at 3 and 4, 1, 3 or 5 from 5 on; they add up to the count (none for a
  // count of 0 or less).
  static std::vector<int> cutIntoPieces(int count, std::mt19937& random);

  // The pit's minerals: the ore ids of the block table in file order,
  // strengthening stones left out.
  static std::vector<std::string> pitMineralIds(const QMCSVData* blockTable);
  // The target list: for the quality digits 0, 1, 2 in turn, each pit
  // mineral's item id that the pit table has.
  static std::vector<std::string> listedTargets(const QMCSVData* blockTable, const QMCSVData* pitTable);
  // Whether the player owns a target of the pit never seen in the target
  // list (no entry in the uses).
  static bool hasNewTarget(const StringMap& items, const StringMap& uses, const QMCSVData* pitTable);

  // The reminder after a dig: the seconds until every dig has refilled when
  // more than 5 are missing, else 0 (no reminder).
  static int reminderDelaySeconds(int available);
};
