/*
 * Converts between clock readings, struct tm, date texts and weekdays. Each "now" comes from
 * kit::clock, while the calendar fields come from localtime_r, so dates follow the process's time
 * zone. Parsed texts become timestamps through mktime.
 */
#include <ctime>

#include "foundation/utils/QMUtilsText.h"
#include "foundation/utils/QMUtilsTime.h"
#include "kit/Clock.h"

namespace {

time_t nowTime() { return static_cast<time_t>(kit::clock::nowSeconds()); }

bool localTime(time_t time, struct tm& out) { return localtime_r(&time, &out) != nullptr; }

const char* const kDayKanji[] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

int qm_getTimestamp() { return static_cast<int>(kit::clock::nowSeconds()); }

int64_t qm_millisecondNow() { return kit::clock::nowMillis(); }

int64_t qm_microsecondNow() { return kit::clock::nowMicros(); }

// Short texts count as midnight: "20240115" is padded to "20240115000000". The defaults serve only
// unreadable fields; "00" reads as 0.
struct tm qm_getTimeFromYYYYMMDDHHMISS(const std::string& text) {
  std::string padded = text;
  if (padded.size() < 14) padded.append(14 - padded.size(), '0');
  struct tm t {};
  if (!localTime(nowTime(), t)) return tm{};
  int year = qm_stoir(padded.substr(0, 4), 1900);
  // The cap keeps the result inside a 32-bit time_t, whose range ends in January 2038.
  if (year > 2037) year = 2037;
  t.tm_year = year - 1900;
  t.tm_mon = qm_stoir(padded.substr(4, 2), 1) - 1;
  t.tm_mday = qm_stoir(padded.substr(6, 2), 1);
  t.tm_hour = qm_stoir(padded.substr(8, 2), 0);
  t.tm_min = qm_stoir(padded.substr(10, 2), 0);
  t.tm_sec = qm_stoir(padded.substr(12, 2), 0);
  t.tm_isdst = 0;
  return t;
}

bool qm_isOlderThanNow(const std::string& text) {
  struct tm t = qm_getTimeFromYYYYMMDDHHMISS(text);
  return nowTime() >= mktime(&t);
}

std::string qm_getYYYYMMDDFromTimestamp(time_t time) {
  struct tm t {};
  if (!localTime(time, t)) return "";
  return qm_itos(t.tm_year + 1900) + qm_zerofill(2, t.tm_mon + 1) + qm_zerofill(2, t.tm_mday);
}

std::string qm_getDateStrByFormat(time_t time, const std::string& format) {
  struct tm t {};
  if (!localTime(time, t)) return "";
  char buf[100];
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the length
  // must come from n.
  const size_t n = strftime(buf, sizeof buf, format.c_str(), &t);
  return std::string(buf, n);
}

time_t qm_getTimestampFromStrByFormat(const std::string& text, const std::string& format) {
  struct tm t {};
  if (!strptime(text.c_str(), format.c_str(), &t)) return 0;
  t.tm_isdst = 0;
  return mktime(&t);
}

int qm_getDayOfWeek(int year, int month, int day) {
  // 64-bit sums: the years localtime gives for far times reach the int range.
  int64_t y = year, m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day
  // last. 29 February 2024 becomes y 2023, m 14: 2023 + 505 - 20 + 5 + 29 + 38 = 2580, and 2580 %
  // 7 = 4, Thursday.
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  return static_cast<int>((y + y / 4 - y / 100 + y / 400 + day + (13 * m + 8) / 5) % 7);
}

std::string qm_getDayStrOfWeek(int year, int month, int day) {
  const int w = qm_getDayOfWeek(year, month, day);
  // A negative sum leaves a negative remainder, which must not index the table.
  return w >= 0 && w < 7 ? kDayKanji[w] : "";
}

std::string qm_getDayStrOfWeek(time_t time) {
  struct tm t {};
  if (!localTime(time, t)) return "";
  return qm_getDayStrOfWeek(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

bool qm_isOneDayCourse(time_t time) {
  struct tm then {}, today {};
  if (!localTime(time, then) || !localTime(nowTime(), today)) return false;
  // Compares calendar dates, not elapsed hours: 23:59 yesterday already differs at 00:00, and so
  // does a future date.
  return then.tm_mday != today.tm_mday || then.tm_mon != today.tm_mon || then.tm_year != today.tm_year;
}
