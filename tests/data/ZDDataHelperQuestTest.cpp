/*
 * Checks the quest rules: the UFO's look and level, the daily quests of a date with their progress
 * and rewards, and which deliveries the user can make. The daily table from SetUp is shared by the
 * daily tests, while main and normal quests are written by each test through quests(). Daily
 * progress is kept as text entries under the quest id with _date, _val and _gained, and those
 * dates decide whether an entry still counts. Deliveries compare quest rows with the coins and
 * items in the user document.
 */
#include "data/ZDDataHelperQuest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataRulesFixture.h"
#include "data/ZDMstQuest.h"
#include "foundation/QMUtils.h"

namespace {

// The fixture's clock stands on Wednesday 2023-11-15 (local time).
class ZDDataHelperQuestTest : public qmtest::DataRulesTest {
 protected:
  void SetUp() override {
    DataRulesTest::SetUp();
    // Each row belongs to a slot (出現枠) and opens by day of the month or by weekday, with several
    // values separated by colons. 値1 is the count needed to clear the quest.
    daily = table("MstQuestDaily.csv",
                  "id,出現枠,日付,曜日,値1\n"
                  "101,1,,水,3\n"
                  "102,1,15,,5\n"
                  "103,1,15:20,,5\n"  // the last row of the date wins
                  "201,2,,月:金,1\n"  // nothing for slot 2 today
                  "301,3,,水:木,2\n"
                  "302,3,,水,2\n"     // the first row of the weekday wins
                  "401,4,14,水,1\n"
                  "501,5,1:15,,4\n"
                  "601,6,x:15,,1\n"
                  "701,7,15,水,1\n"   // no seventh slot
                  "901,1,,,\n");
  }

  // The quest tables of a quest master; the daily table above stays.
  std::unique_ptr<ZDMstQuest> quests(const std::string& main, const std::string& normal) {
    table("MstQuestMain.csv", main);
    table("MstQuestNormal.csv", normal);
    table("MstQuestEvent.csv", "id\n");
    // The master is built without arguments, so it must come after its tables are written.
    return std::make_unique<ZDMstQuest>();
  }

  static std::vector<std::string> ids(const std::vector<QMCSVData::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(qm_mvss(row, "id", ""));
    return out;
  }

  // Dates are written as year, month and day, the form in which daily progress keeps them.
  std::string day(int offsetDays) const { return qm_getYYYYMMDDFromTimestamp(now() + offsetDays * 86400); }

  std::unique_ptr<QMCSVData> daily;
};

TEST_F(ZDDataHelperQuestTest, UfoLooksAndLevels) {
  auto ufos = table("MstUFO.csv", "id,QLv\n101,0\n102,5\n103,10\n");
  const struct {
    int questLevel;
    const char* id;
  } looks[] = {{0, "101"}, {4, "101"}, {5, "102"}, {9, "102"}, {10, "103"}, {500, "103"}};
  for (const auto& c : looks) {
    SCOPED_TRACE(c.questLevel);
    // The row with the highest QLv not above the quest level is taken, so 9 still gives 102.
    EXPECT_EQ(zddh_getUFOId(ufos.get(), c.questLevel), c.id);
  }
  auto late = table("MstUFOLate.csv", "id,QLv\n105,3\n");
  // No row is reached at level 1, so the look falls back to 101, as it does without a table.
  EXPECT_EQ(zddh_getUFOId(late.get(), 1), "101");
  EXPECT_EQ(zddh_getUFOId(nullptr, 50), "101");

  auto master = quests("id,QLv,ClearQLv\n100001,0,1\n100002,1,2\n100003,2,5\n100004,5,3\n", "id,QLv\n");
  const struct {
    int questLevel, level;
  } levels[] = {{0, 1}, {1, 2}, {2, 3}, {4, 3}, {5, 5}};
  for (const auto& c : levels) {
    SCOPED_TRACE(c.questLevel);
    // The result is the position of the first main quest whose ClearQLv is above the quest level.
    // At 4 that is 100003, the third, although the later 100004 has only 3. At 5 none is left and
    // the result is one past the four quests.
    EXPECT_EQ(zddh_getUFOLevel(master.get(), c.questLevel), c.level);
  }
  EXPECT_EQ(zddh_getUFOLevel(nullptr, 5), 1);
}

TEST_F(ZDDataHelperQuestTest, DailySlotsOfTheDay) {
  // A row for the date beats one for the weekday, so slot 1 gives 103 and not 101. Slot 4 has
  // another date but matches by weekday, and the unreadable "x" does not keep 601 from matching on
  // the 15th. Slot 2 has nothing, and the list closes up without a gap.
  EXPECT_EQ(ids(zddh_getAvailableQuestDailyList(daily.get(), now())),
            (std::vector<std::string>{"103", "301", "401", "501", "601"}));
  // Thursday the 16th: slot 3 by weekday only
  EXPECT_EQ(ids(zddh_getAvailableQuestDailyList(daily.get(), now() + 86400)), std::vector<std::string>{"301"});
  // Friday the 17th: slot 2 opens, the others have nothing
  EXPECT_EQ(ids(zddh_getAvailableQuestDailyList(daily.get(), now() + 2 * 86400)), std::vector<std::string>{"201"});
  EXPECT_TRUE(zddh_getAvailableQuestDailyList(nullptr, now()).empty());
}

// A table without the weekday column (or rows cut short) still gives the
// rows chosen by date; the missing weekday reads as none.
TEST_F(ZDDataHelperQuestTest, DailyTableWithoutTheWeekdayColumn) {
  auto noWeekday = table("MstQuestDailyNoWeekday.csv", "id,出現枠,日付\n101,1,15\n201,2\n301,3,1\n");
  EXPECT_EQ(ids(zddh_getAvailableQuestDailyList(noWeekday.get(), now())), std::vector<std::string>{"101"});
}

TEST_F(ZDDataHelperQuestTest, DailyProgressCountsOnlyToday) {
  // The entries cover a finished quest of today (301), one from yesterday (501), one begun today
  // (103), and one whose row has no count to reach (901).
  const ZDDailyQuestData progress = {{"301_date", day(0)}, {"301_val", "2"}, {"501_date", day(-1)},
                                     {"501_val", "9"},     {"103_date", day(0)}, {"103_val", "1"},
                                     {"901_date", day(0)}, {"901_val", "9"}};
  const struct {
    const char* id;
    bool cleared;
    std::pair<int, int> progress;
  } cases[] = {{"301", true, {2, 2}},  {"501", false, {0, 4}}, {"103", false, {1, 5}},
               {"401", false, {0, 1}}, {"901", false, {0, 0}}, {"999", false, {0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(zddh_isClearedQuestDaily(daily.get(), c.id, progress), c.cleared);
    // The count is held to the goal only while its date is today: 501 shows 0 of 4 despite its
    // stored 9. Quest 901 has a blank 値1, so it shows 0 of 0 and is not cleared.
    EXPECT_EQ(zddh_getQuestDailyProgress(daily.get(), c.id, progress), c.progress);
  }
  EXPECT_FALSE(zddh_isClearedQuestDaily(nullptr, "301", progress));
}

TEST_F(ZDDataHelperQuestTest, DailyRewardCollected) {
  // Both columns are day offsets from today, and a null pointer leaves the entry out of the data.
  const struct {
    const char* date;
    const char* gained;
    bool collected;
  } cases[] = {
      {nullptr, nullptr, false}, {nullptr, "0", false},  // no progress date
      {"+1", nullptr, true},                             // a date in the future
      {"0", "0", true},          {"0", "+1", true},      {"0", "-1", false},
      {"0", nullptr, false},     {"-1", "-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.date ? c.date : "-") << "/" << (c.gained ? c.gained : "-"));
    ZDDailyQuestData data;
    if (c.date) data["7_date"] = day(qm_stoir(c.date, 0));
    if (c.gained) data["7_gained"] = day(qm_stoir(c.gained, 0));
    EXPECT_EQ(zddh_isGainedQuestDailyRewards("7", data), c.collected);
  }
}

TEST_F(ZDDataHelperQuestTest, UncollectedRewardsCountOpenedPositionsOnly) {
  // positions 0 to 4 hold 103, 301, 401, 501, 601; all cleared, 103 collected
  ZDDailyQuestData data;
  // A value of 5 is enough for all five quests, whose goals are 5, 2, 1, 4 and 1.
  for (const char* id : {"103", "301", "401", "501", "601"}) {
    data[std::string(id) + "_date"] = day(0);
    data[std::string(id) + "_val"] = "5";
  }
  data["103_gained"] = day(0);
  // At first the positions 0 to 2 are open; 103 is collected, which leaves 301 and 401.
  EXPECT_EQ(zddh_getNumUnacquiredQuestDailyRewards(daily.get(), data, now()), 2);
  // Opening position 3 adds 501 to the count, while 601 at position 4 stays out.
  user->addExtraDailyAvailable(3);
  EXPECT_EQ(zddh_getNumUnacquiredQuestDailyRewards(daily.get(), data, now()), 3);
  EXPECT_EQ(zddh_getNumUnacquiredQuestDailyRewards(nullptr, data, now()), 0);
}

TEST_F(ZDDataHelperQuestTest, DeliveriesNeedEveryItemHeld) {
  // Item 20 is paid from the coins, so quest 100001 needs 100 coins and 5 of item 1050 at once.
  auto master = quests("id,QLv,ClearQLv,納品1,数1,納品2,数2\n"
                       "100001,0,1,20,100,1050,5\n100002,0,1,,,,\n",
                       "id,QLv,QLv終了,納品1,数1\n1,0,,1050,5\n2,0,,1060,1\n3,99,,1050,1\n");
  const struct {
    int coins;
    const char* items;
    bool deliverable;
  } cases[] = {
      {100, R"({"1050":"5"})", true},
      {500, R"({"1050":"9","1060":"1"})", true},
      {99, R"({"1050":"5"})", false},
      {100, R"({"1050":"4"})", false},
      {100, R"({})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    document("{\"coin\":" + std::to_string(c.coins) + ",\"items\":" + c.items + "}");
    EXPECT_EQ(zddh_isDeliveryCondition("100001", master.get()), c.deliverable);
    // Quest 100001 is not cleared in these documents, so it is the next main quest and both
    // answers must agree.
    EXPECT_EQ(zddh_isDeliverableMainQuest(master.get()), c.deliverable);
  }
  EXPECT_TRUE(zddh_isDeliveryCondition("100002", master.get()));  // nothing to deliver
  EXPECT_FALSE(zddh_isDeliveryCondition("", master.get()));
  EXPECT_FALSE(zddh_isDeliveryCondition("100009", master.get()));
  EXPECT_FALSE(zddh_isDeliveryCondition("100001", nullptr));
  EXPECT_FALSE(zddh_isDeliverableMainQuest(nullptr));

  // the next main quest is the first one not cleared
  document(R"({"coin":0,"items":{},"clearedQuestIds":{"100001":"1"}})");
  // The next quest is now 100002, which asks for nothing and so can be delivered with no coins or
  // items.
  EXPECT_TRUE(zddh_isDeliverableMainQuest(master.get()));

  // normal quests: only open, uncleared ones count; 3 opens at level 99
  document(R"({"items":{"1050":"5"}})");
  // Five of 1050 are enough for quest 1, while quest 2 needs 1060. Quest 3 would be covered too
  // but is not open yet.
  EXPECT_EQ(zddh_getNumNormalQuestDeliverable(master.get()), 1);
  document(R"({"items":{"1050":"5","1060":"2"}})");
  EXPECT_EQ(zddh_getNumNormalQuestDeliverable(master.get()), 2);
  document(R"({"items":{"1050":"5","1060":"2"},"clearedQuestIds":{"2":"1"}})");
  // Quest 2 is cleared now, so its items no longer make it count.
  EXPECT_EQ(zddh_getNumNormalQuestDeliverable(master.get()), 1);
  EXPECT_EQ(zddh_getNumNormalQuestDeliverable(nullptr), 0);
}

TEST_F(ZDDataHelperQuestTest, NormalQuestsClosingAtALevel) {
  auto master = quests("id,QLv,ClearQLv\n", "id,QLv,QLv終了\n3,0,5\n20,0,5\n100,0,5\n4,0,6\n5,0,\n");
  // The ids come back in text order, where "100" stands before "20" and "3", although the table
  // lists them the other way round. Quest 5 has no closing level and turns up in none of these
  // lists.
  EXPECT_EQ(zddh_getExcludedQuestNormal(master.get(), 5), (std::vector<std::string>{"100", "20", "3"}));
  EXPECT_EQ(zddh_getExcludedQuestNormal(master.get(), 6), std::vector<std::string>{"4"});
  EXPECT_TRUE(zddh_getExcludedQuestNormal(master.get(), 7).empty());
  EXPECT_TRUE(zddh_getExcludedQuestNormal(nullptr, 5).empty());
}

}  // namespace
