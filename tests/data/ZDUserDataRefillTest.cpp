/*
 * Checks how hearts, pit digs and pet feeds grow back with time. Each stock pairs a count with a
 * stored refill time: whole elapsed intervals are added up to a limit, and the stored time then
 * moves on by the intervals used, or to now when the stock is full. Tests set both values in the
 * past or future, run the recovery call and compare count, time and clock warnings. The steps seen
 * here are 720 seconds for hearts, 360 for digs and 900 for feeds.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/data/UserDataStoreFixture.h"

namespace {

using Map = ZDUserData::StringMap;

class ZDUserDataRefillTest : public qmtest::UserDataStoreTest {};

// One row of the heart table: the state before, the return value of heartRecovery, and the state
// after.
struct StockCase {
  const char* name;
  int count;
  const char* refillTime;  // offset from now in seconds; nullptr: no entry
  int added;
  int countAfter;
  const char* timeAfter;  // offset from now, or "old+N" for the stored time plus N
  size_t warnings;
};

// The stored time as text, from an offset to now.
std::string timeText(int64_t now, const char* offset) { return std::to_string(now + std::stoll(offset)); }

TEST_F(ZDUserDataRefillTest, HeartsRefillByWholeIntervalsUpToTheLimit) {
  // With 720-second intervals, 1500 seconds give 2 hearts and fill the stock, so the time becomes
  // now. 800 seconds give 1, and moving the time by 720 keeps the other 80 counting. A time
  // exactly 259200 seconds ahead is left alone; one second more pulls it back to that distance
  // with a warning.
  const StockCase cases[] = {
      {"two intervals fill up", 3, "-1500", 2, 5, "0", 0},
      {"part of the next interval counts", 3, "-800", 1, 4, "old+720", 0},
      {"less than an interval", 3, "-719", 0, 3, "old+0", 0},
      {"far past is capped", 0, "-100000", 5, 5, "0", 0},
      {"no refill time fills up", 1, nullptr, 4, 5, "0", 0},
      {"a clock set back less than three days waits", 2, "259200", 0, 2, "259200", 0},
      {"a clock set back more than three days freezes", 2, "259201", 0, 2, "259200", 1},
      {"a clock set back far freezes from now", 2, "9000000000", 0, 2, "259200", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both freezing rows expect exactly one warning, so recorded calls must not carry over between
    // rows.
    qmhost::clearRecordedCalls();
    store->setInt("heart", c.count);
    if (c.refillTime) {
      store->setString("last_heart_recovered_ts", timeText(now(), c.refillTime));
    } else {
      document(R"({"last_heart_recovered_ts":null})");
    }
    // Taken before heartRecovery, which may overwrite the stored time that the "old+" rows measure
    // from.
    const std::string before = store->getString("last_heart_recovered_ts");
    EXPECT_EQ(user->heartRecovery(), c.added);
    EXPECT_EQ(user->getNumHeart(), c.countAfter);
    const std::string timeAfter = std::string(c.timeAfter);
    // The prefix is four characters long, so substr(4) leaves the seconds to add: "old+720" gives
    // 720.
    if (timeAfter.rfind("old+", 0) == 0) {
      EXPECT_EQ(store->getString("last_heart_recovered_ts"),
                std::to_string(std::stoll(before) + std::stoll(timeAfter.substr(4))));
    } else {
      EXPECT_EQ(store->getString("last_heart_recovered_ts"), timeText(now(), c.timeAfter));
    }
    EXPECT_EQ(clockWarnings(), c.warnings);
  }
}

TEST_F(ZDUserDataRefillTest, AFullStockWritesNothing) {
  // A time this far back would refill plenty, so an unchanged "12" shows that a full stock leaves
  // the refill clock alone.
  store->setString("last_heart_recovered_ts", "12");
  EXPECT_EQ(user->heartRecovery(), 0);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), "12");
  store->setInt("maxHeart", 8);
  EXPECT_EQ(user->heartRecovery(), 3);  // the limit is read each time

  store->setString("last_pit_recovered_ts", "12");
  EXPECT_EQ(user->pitAvlRecovery(), 0);
  EXPECT_EQ(store->getString("last_pit_recovered_ts"), "12");
}

TEST_F(ZDUserDataRefillTest, PitDigsRefillEverySixMinutes) {
  user->setNumPitAvailable(0);
  store->setString("last_pit_recovered_ts", nowText(-3600));
  EXPECT_EQ(user->pitAvlRecovery(), 10);
  EXPECT_EQ(user->getNumPitAvailable(), 10);
  EXPECT_EQ(store->getString("last_pit_recovered_ts"), nowText());

  user->setNumPitAvailable(4);
  // 1000 / 360 is 2 whole intervals. The time moves by 720 and the remaining 280 seconds count
  // towards the next dig.
  store->setString("last_pit_recovered_ts", nowText(-1000));
  EXPECT_EQ(user->pitAvlRecovery(), 2);
  EXPECT_EQ(store->getString("last_pit_recovered_ts"), nowText(-1000 + 720));
}

TEST_F(ZDUserDataRefillTest, ElapsedTimesAfter2038AreCountedIn64Bits) {
  clock.setSeconds(4102444800LL);  // 2100-01-01
  store->setInt("heart", 3);
  store->setString("last_heart_recovered_ts", nowText(-800));
  EXPECT_EQ(user->heartRecovery(), 1);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText(-80));

  // A refill time from before 2038 refills in full.
  store->setString("last_heart_recovered_ts", "1700000000");
  // About 2.4 billion seconds have passed, more than a 32-bit int holds. One heart is added
  // because the stock was at 4 of 5.
  EXPECT_EQ(user->heartRecovery(), 1);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText());
}

TEST_F(ZDUserDataRefillTest, PetFeedsRefillPerPetAndWarnOnceForAClockSetBack) {
  // Pet 2 earns two feeds but has room for one. Pet 3 earns one from 1000 seconds and keeps 100.
  // Pets 4 and 5 lie more than three days ahead. Pet 7 has a count that is no number and the last
  // entry has no id, so both are skipped.
  store->setDictionary("petNumFeed", {{"1", ""},
                                      {"2", "9"},
                                      {"3", "5"},
                                      {"4", "2"},
                                      {"5", "2"},
                                      {"6", "0"},
                                      {"7", "x"},
                                      {"", "1"}});
  store->setDictionary("petLastFeed", {{"1", "5"},
                                       {"2", nowText(-1800)},
                                       {"3", nowText(-1000)},
                                       {"4", nowText(300000)},
                                       {"5", nowText(400000)},
                                       {"7", "5"},
                                       {"", "5"}});
  user->petNumFeedRecovery();

  const Map& feeds = store->getDictionary("petNumFeed");
  const Map& times = store->getDictionary("petLastFeed");
  EXPECT_EQ(feeds.at("1"), "");  // an empty count is full
  EXPECT_EQ(times.at("1"), "5");
  EXPECT_EQ(feeds.at("2"), "10");
  EXPECT_EQ(times.at("2"), nowText());
  EXPECT_EQ(feeds.at("3"), "6");
  EXPECT_EQ(times.at("3"), nowText(-1000 + 900));
  EXPECT_EQ(feeds.at("4"), "2");
  EXPECT_EQ(times.at("4"), nowText(259200));
  EXPECT_EQ(feeds.at("5"), "2");
  EXPECT_EQ(times.at("5"), nowText(259200));
  EXPECT_EQ(feeds.at("6"), "10");  // no refill time: refilled in full
  EXPECT_EQ(times.at("6"), nowText());
  EXPECT_EQ(feeds.at("7"), "x");
  EXPECT_EQ(feeds.at(""), "1");
  EXPECT_EQ(times.at(""), "5");
  // Two pets had their times pulled back, yet the whole pass warns once.
  EXPECT_EQ(clockWarnings(), 1u);
}

}  // namespace
