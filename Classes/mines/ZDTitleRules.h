#pragma once
// The rules of the titles of honour over the title table ("MstTitle.csv",
// rows in table order, lowest threshold "スコア" first): a score's row index,
// the next threshold to reach, and the days text of a title reached.
#include <cstdint>
#include <string>

class QMCSVData;

class ZDTitleRules {
 public:
  // The threshold shown when the last title is held.
  static constexpr int64_t kNoNextTitle = 9999999999LL;

  // The 0-based row of the highest threshold at or below the score; -1 when
  // none (or without a table).
  static int titleIndex(const QMCSVData* titleTable, int64_t score);
  // The threshold of the row after the score's title; kNoNextTitle when the
  // last title is held, 0 when the score holds none.
  static int64_t nextRankupScore(const QMCSVData* titleTable, int64_t score);
  // Whole days from the registration to the moment reached: "s230" within
  // the first day (or before it), else "s231" counting the days from 1.
  static std::string daysText(int64_t reachedAt, int64_t registeredAt);
};
