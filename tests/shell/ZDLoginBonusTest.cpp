/*
 * Checks which login bonuses are due for a given login day count, using a small parameter table
 * and the user's record of bonuses already received. A check reads both, returns the rewards and
 * writes the day into the record, so calls in a row build on each other. Basic row n is recorded
 * under the key 100 + n and extra row n under 1000 + n. In the table, value0 is the interval or
 * the day, followed by pairs of item and amount.
 */
#include <gtest/gtest.h>

#include "foundation/services/QMGameParameter.h"
#include "shell/ZDLoginBonus.h"
#include "ServerClientFixture.h"

namespace {

using qmtest::ServerClientTest;
using namespace qmtest;

// Basic bonuses every 1 and 7 days, extra bonuses on day 10 and day 3.
const char* const kTable =
    "キー,value0,value1,value2,value3,value4,value5\n"
    "ログボ基本ボーナス_0,1,20,100,,\n"
    "ログボ基本ボーナス_2,7,10,5,5000,2\n"
    "ログボ基本ボーナス_3,,10,5\n"
    "ログボ追加_0,10,10,30,,\n"
    "ログボ追加_50,3,5000,1,6000,x\n";

class ZDLoginBonusTest : public ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    qmtest::writeFile(tempDir() / "GameParameter.csv", kTable);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }
  void TearDown() override {
    // Replaces the shared instance, which would otherwise keep this test's table for the tests
    // that follow.
    QMGameParameter::createInstance("", "", "");
    ServerClientTest::TearDown();
  }
  // Replaces the whole record, so keys left out count as never received.
  void received(const ZDUserData::StringMap& map) { user->getData()->setDictionary("login_bonus_received", map); }
  std::string receivedAt(const std::string& key) {
    return qm_mapAt(user->getData()->getDictionary("login_bonus_received"), key);
  }
  // "b7:10x5" for a basic reward of interval 7, "e10:10x30" for an extra one.
  static std::vector<std::string> names(const std::vector<zdsh_LoginBonusData>& rewards) {
    std::vector<std::string> out;
    for (const auto& r : rewards)
      out.push_back(std::string(r.isBasic ? "b" : "") + (r.isExtra ? "e" : "") + std::to_string(r.days) + ":" +
                    r.itemId + "x" + std::to_string(r.amount));
    return out;
  }
};

TEST_F(ZDLoginBonusTest, BasicBonusesAtTheBoundsOfTheirInterval) {
  received({{"100", "4"}, {"102", "30"}, {"1000", "1"}, {"1050", "1"}});
  // Interval 1: 5 - 4 reaches it; interval 7: the count fell below 30, so it starts over at 0.
  EXPECT_EQ(names(zdsh_checkLoginBonus(5)), (std::vector<std::string>{"b1:20x100"}));
  EXPECT_EQ(receivedAt("100"), "5");
  // Starting over at 0 is not written back: 5 - 0 is less than 7, so no bonus is given and the old
  // 30 stays.
  EXPECT_EQ(receivedAt("102"), "30");
  // The first check stored day 5, and 5 - 5 is below the interval of 1, so the same day pays once.
  EXPECT_TRUE(zdsh_checkLoginBonus(5).empty());

  received({{"100", "5"}, {"102", "3"}, {"1000", "1"}, {"1050", "1"}});
  EXPECT_EQ(names(zdsh_checkLoginBonus(9)), (std::vector<std::string>{"b1:20x100"}));  // 9 - 3 < 7
  // The check on day 9 moved key 100 to 9, so 10 - 9 = 1 is due again, and 10 - 3 = 7 just reaches
  // the weekly interval. That row holds two item pairs and so yields two rewards.
  EXPECT_EQ(names(zdsh_checkLoginBonus(10)), (std::vector<std::string>{"b1:20x100", "b7:10x5", "b7:5000x2"}));
  EXPECT_EQ(receivedAt("102"), "10");
  EXPECT_EQ(receivedAt("103"), "");  // a row without interval is no bonus
}

TEST_F(ZDLoginBonusTest, ExtraBonusesComeOnceFromTheirDayOn) {
  // Without the keys 1000 and 1050 both extra bonuses are still open.
  received({{"100", "0"}, {"102", "0"}});
  EXPECT_EQ(names(zdsh_checkLoginBonus(2)), (std::vector<std::string>{"b1:20x100"}));
  // Day 3: the extra bonus of day 3, its second reward amount not a number.
  EXPECT_EQ(names(zdsh_checkLoginBonus(3)), (std::vector<std::string>{"b1:20x100", "e3:5000x1", "e3:6000x0"}));
  EXPECT_EQ(receivedAt("1050"), "3");
  std::vector<std::string> day10 = names(zdsh_checkLoginBonus(10));
  // Key 1050 already holds 3, so the extra bonus of day 3 stays away, while the one of day 10
  // comes after the basic rewards.
  EXPECT_EQ(day10, (std::vector<std::string>{"b1:20x100", "b7:10x5", "b7:5000x2", "e10:10x30"}));
  EXPECT_EQ(names(zdsh_checkLoginBonus(11)), (std::vector<std::string>{"b1:20x100"}));
  // Day 1 is below the stored 11, so the daily count starts from 0 and 1 - 0 is due. The weekly
  // one is not, as 1 - 0 < 7.
  EXPECT_EQ(names(zdsh_checkLoginBonus(1)), (std::vector<std::string>{"b1:20x100"}));  // restarted count
}

TEST_F(ZDLoginBonusTest, NothingIsDueWithoutTheTable) {
  // Day 100 would reach the interval and day of each valid row in kTable, so the empty result
  // comes from the missing file.
  QMGameParameter::createInstance("", (tempDir() / "missing.csv").string(), "");
  EXPECT_TRUE(zdsh_checkLoginBonus(100).empty());
}

}  // namespace
