/*
 * Checks how mined totals turn into mineral statues and how owned statues speed up tools. Counts
 * are kept per mineral and quality, their sum is compared with the statue thresholds, and the
 * level reached becomes the end of the statue id. The bonus tests go the other way, from a tool id
 * to its mineral and on to the best statue owned. Player data comes from document() and master
 * tables from table(), both supplied by the fixture.
 */
#include "data/ZDDataHelperSymbol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DataRulesFixture.h"

namespace {

using Ids = std::set<std::string>;

class ZDDataHelperSymbolTest : public qmtest::DataRulesTest {};

TEST_F(ZDDataHelperSymbolTest, TotalCountsAddTheThreeQualities) {
  // A total is looked up under the block id followed by a quality digit 0 to 2, so block 100 gives
  // 5 + 3 + 2 = 10. The keys "1003" and "100" must not be added.
  document(R"({"total_num":{"1000":"5","1001":"3","1002":"2","1003":"100","100":"7","1010":"1"}})");
  EXPECT_EQ(zddh_getTotalNum("100"), 10);
  EXPECT_EQ(zddh_getTotalNum("101"), 1);
  EXPECT_EQ(zddh_getTotalNum("102"), 0);
}

TEST_F(ZDDataHelperSymbolTest, StatueSetHoldsTheHighestLevelOfEachOre) {
  auto blocks = table("MstBlock.csv", "id,名前\n100,a\n101,b\n102,c\n103,d\n104,e\n200,jewel\n");
  // Levels begin at exactly 2000, 10000 and 50000. Block 101 has 40000 + 9999 = 49999 and stays at
  // level 2, block 104 reaches 10000 exactly, and 1999 earns nothing. Jewel 200 gets no statue
  // however high its total.
  document(R"({"total_num":{"1000":"2000","1010":"40000","1012":"9999","1020":"50000","1030":"1999",)"
           R"("1040":"9000","1041":"1000","2000":"100000"}})");
  // Bound by reference on purpose: the next call changes what this name shows, so a caller that
  // needs the old ids must copy them first.
  const std::set<std::string>& statues = zddh_getSymbolIdSets(blocks.get());
  EXPECT_EQ(statues, (Ids{"10001", "10102", "10203", "10402"}));

  document(R"({"total_num":{"1030":"50000"}})");
  zddh_getSymbolIdSets(blocks.get());
  EXPECT_EQ(statues, (Ids{"10303"}));  // the same set, refilled
  EXPECT_TRUE(zddh_getSymbolIdSets(nullptr).empty());
}

TEST_F(ZDDataHelperSymbolTest, NewStatuesAreThoseReachedAndNotBuilt) {
  // Block 100 totals 10000, which reaches 10001 and 10002, but 10001 is already built. A threshold
  // of 0 or an empty one yields no statue, even with 99999 collected.
  auto symbols = table("MstSymbol.csv",
                       "id,累計\n10001,2000\n10002,10000\n10003,50000\n10101,0\n105,1\n10201,\n10301,2000\n");
  document(R"({"total_num":{"1000":"9000","1002":"1000","1010":"99999","1020":"99999","1030":"1999"},)"
           R"("symbols":{"10001":"1"}})");
  EXPECT_EQ(zddh_getNewSymbolIds(symbols.get()), std::vector<std::string>{"10002"});
  EXPECT_TRUE(zddh_getNewSymbolIds(nullptr).empty());
}

TEST_F(ZDDataHelperSymbolTest, HighestStatueOwnedOfAMineral) {
  const struct {
    std::unordered_map<std::string, std::string> owned;
    std::pair<std::string, int> best;
  } cases[] = {
      {{{"10002", "1"}}, {"10002", 2}},
      {{{"10001", "1"}, {"10003", "1"}}, {"10003", 3}},
      {{{"10101", "1"}}, {"10000", 0}},
      {{}, {"10000", 0}},
  };
  // Statues of another mineral are ignored. With none owned, the id still comes back, ending in
  // level "00", beside the level 0.
  for (const auto& c : cases) {
    EXPECT_EQ(zddh_getMaxLvOfUserSymbol(c.owned, "100"), c.best);
  }
}

TEST_F(ZDDataHelperSymbolTest, ToolSpeedBonusFromTheStatuesOfItsMineral) {
  // The first digit of a tool id is its kind and the next two are its index, with index 1 for
  // mineral 100. When several levels are owned, only the highest counts: 10001 with 10003 gives
  // 15, not 20.
  const struct {
    const char* tool;
    const char* statues;
    int percent;
  } cases[] = {
      {"7010", R"({"10002":"1"})", 10},
      {"7010", R"({"10001":"1","10003":"1"})", 15},
      {"7010", R"({"10101":"1"})", 0},
      {"8010", R"({"10001":"1"})", 5},
      {"9010", R"({"10003":"1"})", 20},
      {"7120", R"({"11101":"1"})", 5},   // index 12 belongs to mineral 111
      {"7000", R"({"10002":"1"})", 10},  // index 0 counts as mineral 100
      {"6010", R"({"10003":"1"})", 0},   // no such tool kind
      {"701", R"({"10003":"1"})", 0},
      {"70100", R"({"10003":"1"})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.statues);
    document(std::string(R"({"symbols":)") + c.statues + "}");
    EXPECT_EQ(zddh_getToolSpdPerupBySymbol(c.tool), c.percent);
  }
}

TEST_F(ZDDataHelperSymbolTest, ToolSpeedBonusOfAStatueLevel) {
  using Bonus = std::unordered_map<std::string, int>;
  // Levels outside 1 to 3 are clamped, so 0 gives the level 1 bonus and 9 the level 3 bonus. A
  // caller therefore cannot pass 0 to mean that no statue is owned.
  EXPECT_EQ(zddh_getToolSpdPerupByKousekiIdAndLv(0), (Bonus{{"tsuruhashi", 5}, {"fork", 5}, {"spoon", 10}}));
  EXPECT_EQ(zddh_getToolSpdPerupByKousekiIdAndLv(2), (Bonus{{"tsuruhashi", 10}, {"fork", 10}, {"spoon", 15}}));
  EXPECT_EQ(zddh_getToolSpdPerupByKousekiIdAndLv(9), (Bonus{{"tsuruhashi", 15}, {"fork", 15}, {"spoon", 20}}));
}

TEST_F(ZDDataHelperSymbolTest, MineralsHeld) {
  // Quality digits are dropped, so 1050 becomes 105, and a count of 0 adds nothing. The result can
  // also hold an empty text, which code walking the set must expect.
  document(R"({"items":{"1050":"1","1051":"0","2002":"3","5000":"2","7010":"1"}})");
  EXPECT_EQ(zddh_getMineralIdSetsHaveGot(), (Ids{"", "105", "200"}));
}

}  // namespace
