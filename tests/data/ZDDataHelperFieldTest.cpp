/*
 * Checks the field rules against small field and boss tables: the chance to capture a field's
 * boss, the fields open on a given weekday, and which ids are tutorial fields. Capture chances
 * join the field row, its boss row and the success count in the user document. Opening days are
 * asked either for an explicit time or for the fixture's clock, which one test moves forward.
 */
#include "data/ZDDataHelperField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataRulesFixture.h"
#include "data/ZDMstField.h"

namespace {

using Ids = std::vector<std::string>;

// The fixture's clock stands on Wednesday 2023-11-15 (local time).
class ZDDataHelperFieldTest : public qmtest::DataRulesTest {
 protected:
  void SetUp() override {
    DataRulesTest::SetUp();
    fields = table("MstField.csv",
                   "id,ボスID,曜日\n100101,1,\n100102,,月:水\n100103,2,火\n100104,9,\n");
    bosses = table("MstBoss.csv", "id,獲得率1,獲得率2,獲得率3,獲得率4,獲得率5\n1,10,20,30,40,50\n2,5,,,,\n");
  }
  std::unique_ptr<QMCSVData> fields;
  std::unique_ptr<QMCSVData> bosses;
};

TEST_F(ZDDataHelperFieldTest, CaptureChanceRisesWithEachSuccess) {
  // The success count picks the column: 0 reads 獲得率1 (10) and 3 reads 獲得率4 (40). Counts past the
  // fifth column stay at 50, and negative or unreadable counts are taken as 0.
  const struct {
    const char* successes;
    int percent;
  } cases[] = {{nullptr, 10}, {"0", 10}, {"1", 20}, {"3", 40}, {"4", 50}, {"7", 50}, {"-3", 10}, {"x", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.successes ? c.successes : "-");
    document(c.successes ? std::string(R"({"numCaptureSuccess":{"100101":")") + c.successes + "\"}}"
                         : std::string(R"({"numCaptureSuccess":{}})"));
    EXPECT_EQ(zddh_getCaptureablePer("100101", fields.get(), bosses.get()), c.percent);
  }
  document(R"({"numCaptureSuccess":{"100103":"1"}})");
  // Field 100103 has boss 2, and one success points at 獲得率2, which that boss leaves blank.
  EXPECT_EQ(zddh_getCaptureablePer("100103", fields.get(), bosses.get()), 0);  // empty column
  EXPECT_EQ(zddh_getCaptureablePer("100104", fields.get(), bosses.get()), 0);  // boss not in the table
  EXPECT_EQ(zddh_getCaptureablePer("100102", fields.get(), bosses.get()), 0);  // no boss
  EXPECT_EQ(zddh_getCaptureablePer("", fields.get(), bosses.get()), 0);
  EXPECT_EQ(zddh_getCaptureablePer("100101", nullptr, bosses.get()), 0);
  EXPECT_EQ(zddh_getCaptureablePer("100101", fields.get(), nullptr), 0);
}

TEST_F(ZDDataHelperFieldTest, FieldsOpenByWeekday) {
  // The master is built without arguments, so its tables must be in the temporary folder before
  // the next line.
  table("MstFieldCategory.csv", "id,種類,QLv\n");
  const ZDMstField master;
  const struct {
    int offsetDays;
    Ids open;
  } cases[] = {
      {0, {"100101", "100102", "100104"}},            // Wednesday
      {1, {"100101", "100104"}},                      // Thursday
      {5, {"100101", "100102", "100104"}},            // Monday
      {6, {"100101", "100103", "100104"}},            // Tuesday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offsetDays);
    // Weekdays are separated by colons, so 月:水 opens 100102 on Monday and Wednesday. A blank
    // weekday opens a field on all of the days tried here.
    EXPECT_EQ(zddh_getAvailableMineAll(&master, now() + c.offsetDays * 86400), c.open);
  }
  EXPECT_TRUE(zddh_getAvailableMineAll(nullptr, now()).empty());

  // These calls take no time and go by the clock, which still stands on Wednesday.
  EXPECT_TRUE(zddh_isAvailableMine(&master, "100101"));
  EXPECT_TRUE(zddh_isAvailableMine(&master, "100102"));
  EXPECT_FALSE(zddh_isAvailableMine(&master, "100103"));
  EXPECT_FALSE(zddh_isAvailableMine(&master, "100199"));
  EXPECT_FALSE(zddh_isAvailableMine(nullptr, "100101"));
  // Six days on it is Tuesday, so 100103 opens and 100102 closes.
  clock.setSeconds(kStart + 6 * 86400);
  EXPECT_TRUE(zddh_isAvailableMine(&master, "100103"));
  EXPECT_FALSE(zddh_isAvailableMine(&master, "100102"));
}

TEST_F(ZDDataHelperFieldTest, TutorialFields) {
  for (const char* id : {"100001", "100002", "100003", "100004"}) EXPECT_TRUE(zddh_isTutorialField(id)) << id;
  // "1000010" begins with a tutorial id but is refused, so the whole id has to match.
  for (const char* id : {"100000", "100005", "100101", "", "1000010"}) EXPECT_FALSE(zddh_isTutorialField(id)) << id;
}

}  // namespace
