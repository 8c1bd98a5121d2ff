/*
 * Checks the clock, calendar and weekday helpers with the process time zone set to Japan and a
 * fake clock holding "now" at a known second. The fixture switches the zone before each test and
 * puts the old one back afterwards, because the zone is state of the whole process. Expected
 * timestamps are written out as numbers, so they hold only in that zone. One test swaps the fake
 * clock for the real one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "foundation/QMUtils.h"
#include "kit/Clock.h"

namespace {

// 2024-01-01 00:00:00 in Japan (UTC+9).
constexpr time_t kNewYear2024 = 1704034800;
// 2024-03-15 12:34:56 in Japan, a Friday.
constexpr time_t kMarch15 = 1710473696;

// Local time is Japan's, without daylight saving, and "now" is fixed.
class QMUtilsTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) savedTz = tz;
    // In a POSIX zone text the sign is what must be added to local time to reach UTC, so "JST-9"
    // means nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
    // The C library picks up a changed TZ when tzset is called.
    tzset();
    clock.setSeconds(kMarch15);
  }
  void TearDown() override {
    if (savedTz)
      setenv("TZ", savedTz->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Empty when TZ was not set at all, which TearDown must tell apart from a TZ set to an empty
  // text.
  std::optional<std::string> savedTz;
  kit::clock::FakeClock clock;
};

TEST_F(QMUtilsTimeTest, NowComesFromTheKitClock) {
  clock.setMillis(1710473696789LL);
  EXPECT_EQ(qm_getTimestamp(), 1710473696);
  EXPECT_EQ(qm_millisecondNow(), 1710473696789LL);
  EXPECT_EQ(qm_microsecondNow(), 1710473696789000LL);
}

TEST_F(QMUtilsTimeTest, RealClockMicrosecondsAgreeWithMilliseconds) {
  // An empty source drops the fake clock that SetUp installed.
  kit::clock::setSource({});
  const int64_t ms = qm_millisecondNow();
  const int64_t us = qm_microsecondNow();
  // The milliseconds are read first, so the later reading can be equal or ahead. The next line
  // allows less than a second between the two.
  EXPECT_GE(us / 1000, ms);
  EXPECT_LT(us / 1000 - ms, 1000);
}

TEST_F(QMUtilsTimeTest, CalendarRecordFromDigits) {
  // The fields follow struct tm: years count from 1900 and months from 0, so March 2024 is 124 and
  // 2, and the cap at 2037 shows as 137.
  struct Case {
    const char* text;
    int year, mon, mday, hour, min, sec;
  } cases[] = {
      {"20240315123456", 124, 2, 15, 12, 34, 56},
      {"20990401", 137, 3, 1, 0, 0, 0},   // capped at 2037, padded to midnight
      {"2024", 124, -1, 0, 0, 0, 0},      // padded "00" reads as 0, not the default
      {"abcd01xx", 0, 0, 1, 0, 0, 0},     // non-digits take the defaults (1900, January, 1)
      {"2024031", 124, 2, 10, 0, 0, 0},   // the pad "0" joins the day
  };
  for (const auto& c : cases) {
    struct tm t = qm_getTimeFromYYYYMMDDHHMISS(c.text);
    EXPECT_EQ(t.tm_year, c.year) << c.text;
    EXPECT_EQ(t.tm_mon, c.mon) << c.text;
    EXPECT_EQ(t.tm_mday, c.mday) << c.text;
    EXPECT_EQ(t.tm_hour, c.hour) << c.text;
    EXPECT_EQ(t.tm_min, c.min) << c.text;
    EXPECT_EQ(t.tm_sec, c.sec) << c.text;
    EXPECT_EQ(t.tm_isdst, 0) << c.text;
  }
  // mktime turns month -1, day 0 of 2024 into the last day of November 2023.
  struct tm yearOnly = qm_getTimeFromYYYYMMDDHHMISS("2024");
  // This is 30 November 2023, 32 days before the new year: 1704034800 - 32 * 86400. mktime
  // normalises its argument in place, so it needs a variable and not a temporary.
  EXPECT_EQ(mktime(&yearOnly), 1701270000);
  struct tm full = qm_getTimeFromYYYYMMDDHHMISS("20240315123456");
  EXPECT_EQ(mktime(&full), kMarch15);
}

TEST_F(QMUtilsTimeTest, OlderThanNowIncludesTheSameSecond) {
  EXPECT_TRUE(qm_isOlderThanNow("20240315123456"));
  // A date without a time is padded to midnight, which has already passed today.
  EXPECT_TRUE(qm_isOlderThanNow("20240315"));
  EXPECT_FALSE(qm_isOlderThanNow("20240315123457"));
  // Padding turns the bare year into 30 November 2024, which is still ahead of the fixed "now".
  EXPECT_FALSE(qm_isOlderThanNow("2025"));
}

TEST_F(QMUtilsTimeTest, LocalDateTexts) {
  EXPECT_EQ(qm_getYYYYMMDDFromTimestamp(kNewYear2024), "20240101");
  EXPECT_EQ(qm_getYYYYMMDDFromTimestamp(kNewYear2024 - 1), "20231231");
  EXPECT_EQ(qm_getYYYYMMDDFromTimestamp(kMarch15), "20240315");

  EXPECT_EQ(qm_getDateStrByFormat(kMarch15, "%y%m%d"), "240315");
  EXPECT_EQ(qm_getDateStrByFormat(kMarch15, "%y%m%d%H%M"), "2403151234");
  EXPECT_EQ(qm_getDateStrByFormat(kMarch15, "%Y-%m-%d %H:%M:%S"), "2024-03-15 12:34:56");
  // A result of 99 characters is the longest that comes back. One more gives empty text, not a cut
  // one.
  EXPECT_EQ(qm_getDateStrByFormat(kMarch15, std::string(99, 'x')), std::string(99, 'x'));
  EXPECT_EQ(qm_getDateStrByFormat(kMarch15, std::string(100, 'x')), "");
}

TEST_F(QMUtilsTimeTest, TimestampFromFormattedText) {
  EXPECT_EQ(qm_getTimestampFromStrByFormat("2024-03-15 12:34:56", "%Y-%m-%d %H:%M:%S"), kMarch15);
  // Without a time in the format the result is local midnight.
  EXPECT_EQ(qm_getTimestampFromStrByFormat("2024-01-01", "%Y-%m-%d"), kNewYear2024);
  // Text that does not fit the format gives 0, which is also the timestamp of the epoch.
  EXPECT_EQ(qm_getTimestampFromStrByFormat("March", "%Y-%m-%d"), 0);
  // Day 0 of a month that the format leaves unset normalises to the last day
  // of the month before: 2023-12-31.
  EXPECT_EQ(qm_getTimestampFromStrByFormat("2024", "%Y"), kNewYear2024 - 86400);
}

TEST_F(QMUtilsTimeTest, DaysOfTheWeek) {
  // Weekdays count from Sunday as 0. The rows include a leap day, dates in January and February,
  // and 1 March 1900, which follows a February without a 29th.
  struct Case {
    int y, m, d, weekday;
    const char* kanji;
  } cases[] = {
      {2024, 1, 1, 1, "月"},  {2024, 3, 15, 5, "金"}, {2024, 2, 29, 4, "木"}, {2000, 1, 1, 6, "土"},
      {2023, 12, 31, 0, "日"}, {1900, 3, 1, 4, "木"},  {2024, 7, 2, 2, "火"},  {2024, 7, 3, 3, "水"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qm_getDayOfWeek(c.y, c.m, c.d), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(qm_getDayStrOfWeek(c.y, c.m, c.d), c.kanji) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(qm_getDayStrOfWeek(kMarch15), "金");
  EXPECT_EQ(qm_getDayStrOfWeek(kNewYear2024 - 1), "日");
  // Weekdays repeat every 400 years (146097 days); far times and the largest
  // year keep to that instead of overflowing.
  constexpr time_t k400Years = time_t{146097} * 86400;
  EXPECT_EQ(qm_getDayStrOfWeek(kMarch15 + 4500000 * k400Years), "金");
  // 2147483647 and 2047 both leave 47 when divided by 400, so they share a calendar.
  EXPECT_EQ(qm_getDayOfWeek(2147483647, 12, 31), qm_getDayOfWeek(2047, 12, 31));
  EXPECT_EQ(qm_getDayOfWeek(2047, 12, 31), 2);
}

TEST_F(QMUtilsTimeTest, DayCourseFollowsTheLocalDate) {
  // The fixed "now" is 12:34:56, which is 45296 seconds after local midnight.
  const time_t midnight = kMarch15 - (12 * 3600 + 34 * 60 + 56);
  EXPECT_FALSE(qm_isOneDayCourse(kMarch15));
  EXPECT_FALSE(qm_isOneDayCourse(midnight));
  // One second across midnight is enough, however little time has passed. The next check shows
  // that a later date counts as well as an earlier one.
  EXPECT_TRUE(qm_isOneDayCourse(midnight - 1));
  EXPECT_TRUE(qm_isOneDayCourse(midnight + 86400));
  EXPECT_TRUE(qm_isOneDayCourse(kMarch15 - 365 * 86400));  // same day and month, another year
}

}  // namespace
