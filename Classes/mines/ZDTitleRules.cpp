/*
 * Title lookups share one backward search over the threshold column, and the next threshold is
 * read from the row after its result. They rely on the table's rising order and do not sort it.
 */
#include "mines/ZDTitleRules.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"

namespace {

int64_t threshold(const QMCSVData::Row& row) { return qm_stoi64r(qm_mvss(row, "スコア", ""), 0); }

}  // namespace

int ZDTitleRules::titleIndex(const QMCSVData* titleTable, int64_t score) {
  if (!titleTable) return -1;
  const auto& rows = titleTable->getDataAll();
  // With thresholds 0, 100 and 500, a score of 120 stops at row 1. The signed counter lets an
  // empty table start at -1 and skip the loop.
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
    if (threshold(rows[static_cast<size_t>(i)]) <= score) return i;
  }
  return -1;
}

int64_t ZDTitleRules::nextRankupScore(const QMCSVData* titleTable, int64_t score) {
  const int index = titleIndex(titleTable, score);
  if (index < 0) return 0;
  const auto& rows = titleTable->getDataAll();
  if (static_cast<size_t>(index) + 1 >= rows.size()) return kNoNextTitle;
  return threshold(rows[static_cast<size_t>(index) + 1]);
}

std::string ZDTitleRules::daysText(int64_t reachedAt, int64_t registeredAt) {
  // A gap of 90000 seconds divides to 1 and is shown as 2.
  const int64_t days = (reachedAt - registeredAt) / 86400;
  if (days < 1) return QMStrings::getString("s230");
  return QMStrings::getString("s231", {"__days__", qm_i64tos(days + 1)});
}
