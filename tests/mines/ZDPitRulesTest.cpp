/*
 * Checks the static rules of the pit on their own, without a home scene: ranks and their columns,
 * yields, the cutting of a yield into pieces, the target list, the new-target check and the
 * reminder delay. The fixture writes two small tables to the temporary folder, loads them afresh
 * for each test and hands them to the rules as plain pointers. The rules that draw take their
 * generator from the caller, so the fixed seeds make their results repeatable.
 */
#include "mines/ZDPitRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace {

class ZDPitRulesTest : public qmtest::KitTest {
 protected:
  // The search path has to point at the temporary folder before table() runs, because QMCSVData is
  // given a bare file name.
  void SetUp() override {
    KitTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    QMCSVData::setZipInfo("", "");
    // Ores 101 and 100 in that order, a strengthening stone and a jewel.
    blocks = table("MstBlock.csv", "id,名前\n101,鉄鉱石\n100,銅鉱石\n190,強化石\n200,ルビー\n");
    // 1900 and 2000 have rows here, so leaving them out of the targets shows that a pit row alone
    // is not enough. The empty cells, such as D取得 of 1001, are the missing values.
    pit = table("MstPit.csv",
                "id,E取得,D取得,S取得\n1000,10,20,60\n1001,3,,\n1002,1,,\n1010,1,,\n1011,2,,\n1012,4,,\n"
                "1900,5,,\n2000,5,,\n");
  }

  std::unique_ptr<QMCSVData> table(const std::string& name, const std::string& content) {
    qmtest::writeFile(tempDir() / name, content);
    auto data = std::make_unique<QMCSVData>(name);
    EXPECT_FALSE(data->loadFailed) << name;
    return data;
  }

  std::unique_ptr<QMCSVData> blocks, pit;
};

TEST_F(ZDPitRulesTest, RankLevelsAreClampedAndNameTheirColumns) {
  // Levels run from 0 to 5: 9 drops to 5, -2 rises to 0, and both a text that is no number and an
  // id without a rank count as 0.
  const ZDPitRules::StringMap ranks = {{"1000", "3"}, {"1001", "9"}, {"1002", "-2"}, {"1010", "x"}};
  const struct {
    const char* id;
    int level;
  } cases[] = {{"1000", 3}, {"1001", 5}, {"1002", 0}, {"1010", 0}, {"1011", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ZDPitRules::rankLevel(ranks, c.id), c.level);
  }
  EXPECT_STREQ(ZDPitRules::rankLetter(0), "E");
  EXPECT_STREQ(ZDPitRules::rankLetter(5), "S");
  EXPECT_EQ(ZDPitRules::yieldColumn(1), "D取得");
  EXPECT_EQ(ZDPitRules::costColumn(5), "S_lvup_coin");

  EXPECT_EQ(ZDPitRules::baseYield(pit.get(), "1000", 0), 10);
  EXPECT_EQ(ZDPitRules::baseYield(pit.get(), "1000", 5), 60);
  // A missing value yields nothing.
  EXPECT_EQ(ZDPitRules::baseYield(pit.get(), "1001", 1), 0);
  EXPECT_EQ(ZDPitRules::baseYield(pit.get(), "1999", 0), 0);
  EXPECT_EQ(ZDPitRules::baseYield(nullptr, "1000", 0), 0);
}

TEST_F(ZDPitRulesTest, YieldStaysFromTheLowerBoundBelowTheUpper) {
  // The bounds fit half and one and a half times the base, halves rounded up: 3 gives 1.5 and 4.5,
  // so 2 and 5.
  EXPECT_EQ(ZDPitRules::yieldBounds(10), std::make_pair(5, 15));
  EXPECT_EQ(ZDPitRules::yieldBounds(1), std::make_pair(1, 2));
  EXPECT_EQ(ZDPitRules::yieldBounds(3), std::make_pair(2, 5));
  EXPECT_EQ(ZDPitRules::yieldBounds(0), std::make_pair(0, 0));

  std::mt19937 random(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(ZDPitRules::drawYield(10, random));
  // The upper bound is exclusive: bounds of 5 and 15 allow the ten values 5 to 14.
  EXPECT_EQ(*seen.begin(), 5);
  EXPECT_EQ(*seen.rbegin(), 14);
  EXPECT_EQ(seen.size(), 10u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(ZDPitRules::drawYield(1, random), 1);
    EXPECT_EQ(ZDPitRules::drawYield(0, random), 0);
  }
}

TEST_F(ZDPitRulesTest, PiecesAddUpToTheCountInSizesTheRemainderAllows) {
  std::mt19937 random(11);
  for (int count = -1; count <= 60; ++count) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(count);
      const std::vector<int> pieces = ZDPitRules::cutIntoPieces(count, random);
      EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), 0), count > 0 ? count : 0);
      // Replays the cut, since the sizes allowed depend on what is left before each piece: after a
      // 5 out of 7, the remaining 2 can only go as 1 and 1.
      int remaining = count;
      for (int size : pieces) {
        if (remaining < 3) {
          EXPECT_EQ(size, 1);
        } else if (remaining < 5) {
          EXPECT_TRUE(size == 1 || size == 3) << size;
        } else {
          EXPECT_TRUE(size == 1 || size == 3 || size == 5) << size;
        }
        remaining -= size;
      }
    }
  }
  EXPECT_EQ(ZDPitRules::cutIntoPieces(2, random), (std::vector<int>{1, 1}));
}

TEST_F(ZDPitRulesTest, TargetsListQualityByQualityInBlockOrder) {
  EXPECT_EQ(ZDPitRules::pitMineralIds(blocks.get()), (std::vector<std::string>{"101", "100"}));
  // A target id is the block id plus a quality digit, so 1010 and 1000 come before 1011 and 1001.
  EXPECT_EQ(ZDPitRules::listedTargets(blocks.get(), pit.get()),
            (std::vector<std::string>{"1010", "1000", "1011", "1001", "1012", "1002"}));
  EXPECT_TRUE(ZDPitRules::listedTargets(blocks.get(), nullptr).empty());
}

TEST_F(ZDPitRulesTest, NewTargetIsAnOwnedOreOfThePitNeverSeen) {
  // A use entry marks a target as seen even with a count of 0. One unseen ore is enough, as 1011
  // in the last case.
  const struct {
    ZDPitRules::StringMap items, uses;
    bool fresh;
  } cases[] = {
      {{{"1000", "3"}}, {}, true},
      {{{"1000", "3"}}, {{"1000", "0"}}, false},
      // not in the pit table, a strengthening stone, a jewel, not four characters
      {{{"1020", "3"}, {"1900", "1"}, {"2000", "1"}, {"20", "500"}}, {}, false},
      {{{"1000", "1"}, {"1011", "1"}}, {{"1000", "4"}}, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ZDPitRules::hasNewTarget(cases[i].items, cases[i].uses, pit.get()), cases[i].fresh);
  }
}

TEST_F(ZDPitRulesTest, ReminderOnlyWhenAtMostFourDigsAreLeft) {
  // The delays fit six minutes for each dig short of ten: 4 left gives 6 * 360 = 2160 seconds.
  const struct {
    int available, seconds;
  } cases[] = {{10, 0}, {6, 0}, {5, 0}, {4, 6 * 6 * 60}, {0, 10 * 6 * 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.available);
    EXPECT_EQ(ZDPitRules::reminderDelaySeconds(c.available), c.seconds);
  }
}

}  // namespace
