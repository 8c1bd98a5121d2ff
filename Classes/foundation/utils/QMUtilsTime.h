#pragma once
// Local time and dates; "now" is kit::clock.
#include <cstdint>
#include <ctime>
#include <string>

int qm_getTimestamp();
int64_t qm_millisecondNow();
int64_t qm_microsecondNow();
// The current local time with the fields of the "YYYYMMDDHHMISS" text
// (padded with "0" to 14 characters) put in; year capped at 2037, daylight
// saving off. Fields are not range-checked: mktime normalises them.
struct tm qm_getTimeFromYYYYMMDDHHMISS(const std::string& text);
// True when now is at or after the local time of the "YYYYMMDDHHMISS" text.
bool qm_isOlderThanNow(const std::string& text);
// "YYYYMMDD" of the local date; "" when the time cannot be converted.
std::string qm_getYYYYMMDDFromTimestamp(time_t time);
// strftime of the local time, at most 99 characters; "" when the time cannot
// be converted or the result does not fit.
std::string qm_getDateStrByFormat(time_t time, const std::string& format);
// The time of the local time that strptime reads (unset fields zero,
// daylight saving off); 0 when the text does not fit the format.
time_t qm_getTimestampFromStrByFormat(const std::string& text, const std::string& format);
// 0 for Sunday to 6 for Saturday; month 1-12.
int qm_getDayOfWeek(int year, int month, int day);
// The day's kanji, "日" to "土".
std::string qm_getDayStrOfWeek(int year, int month, int day);
std::string qm_getDayStrOfWeek(time_t time);
// True when the local date of the time is not today's.
bool qm_isOneDayCourse(time_t time);
