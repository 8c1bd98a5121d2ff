/*
 * Answers rule questions about fields from the master tables and the player's capture record. Both
 * opening checks share one weekday test: the list applies it to every row for a time the caller
 * passes, the single check to one row for the current time.
 */
#include "data/ZDDataHelperField.h"

#include <algorithm>

#include "data/ZDMstField.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

namespace {

// Whether the weekdays cell leaves the field open on the weekday's kanji.
bool openOn(const std::string& weekdays, const std::string& kanji) {
  if (weekdays.empty()) return true;
  // Whole list entries are compared. An empty kanji closes the fields that have a weekday list,
  // while those without one stay open.
  return !kanji.empty() && qm_vector_contains(qm_split(weekdays, ':'), kanji);
}

}  // namespace

int zddh_getCaptureablePer(const std::string& fieldId, const QMCSVData* fieldTable, const QMCSVData* bossTable) {
  if (fieldId.empty() || !fieldTable || !bossTable) return 0;
  const std::string bossId = fieldTable->getVal(fieldId, "ボスID");
  if (bossId.empty()) return 0;
  ZDUserData* user = ZDUserData::getInstance();
  const int successes =
      user ? qm_stoir(qm_mvss(user->getData()->getDictionary("numCaptureSuccess"), fieldId, ""), 0) : 0;
  // No success reads column 1, two read column 3, and four or more stay at column 5.
  const int column = std::clamp(successes + 1, 1, 5);
  return qm_stoir(bossTable->getVal(bossId, "獲得率" + qm_itos(column)), 0);
}

std::vector<std::string> zddh_getAvailableMineAll(const ZDMstField* fieldMaster, time_t time) {
  std::vector<std::string> ids;
  const QMCSVData* fieldTable = fieldMaster ? fieldMaster->getFieldData() : nullptr;
  if (!fieldTable) return ids;
  const std::string kanji = qm_getDayStrOfWeek(time);
  for (const QMCSVData::Row& row : fieldTable->getDataAll()) {
    if (openOn(qm_mvss(row, "曜日", ""), kanji)) ids.push_back(qm_mvss(row, "id", ""));
  }
  return ids;
}

bool zddh_isAvailableMine(const ZDMstField* fieldMaster, const std::string& fieldId) {
  const QMCSVData* fieldTable = fieldMaster ? fieldMaster->getFieldData() : nullptr;
  if (!fieldTable) return false;
  const QMCSVData::Row& row = fieldTable->getDataById(fieldId);
  // An absent row has an empty weekday cell, which openOn would take as open on any day, so it
  // must be turned away first.
  if (row.empty()) return false;
  return openOn(qm_mvss(row, "曜日", ""), qm_getDayStrOfWeek(static_cast<time_t>(qm_getTimestamp())));
}

bool zddh_isTutorialField(const std::string& fieldId) {
  return fieldId == "100001" || fieldId == "100002" || fieldId == "100003" || fieldId == "100004";
}
