#pragma once
// Field rules: the chance to capture a field's boss, the fields open on a
// weekday and the tutorial fields. The field table is "MstField.csv", the
// boss table "MstBoss.csv".
#include <ctime>
#include <string>
#include <vector>

class QMCSVData;
class ZDMstField;

// The capture chance in percent: the boss's "獲得率" column 1 to 5, one
// column further for each successful capture in the field; 0 for a field
// without a boss.
int zddh_getCaptureablePer(const std::string& fieldId, const QMCSVData* fieldTable, const QMCSVData* bossTable);
// In table order, the fields open on the weekday of the time: "曜日" empty or
// listing the weekday's kanji (":"-separated).
std::vector<std::string> zddh_getAvailableMineAll(const ZDMstField* fieldMaster, time_t time);
// Whether the field is open today; false for a missing row.
bool zddh_isAvailableMine(const ZDMstField* fieldMaster, const std::string& fieldId);
// "100001" to "100004".
bool zddh_isTutorialField(const std::string& fieldId);
