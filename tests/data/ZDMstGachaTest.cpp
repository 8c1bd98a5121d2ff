#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GameDataArchiveFixture.h"
#include "data/ZDMstGacha.h"

namespace {

using Ids = std::vector<std::string>;

class ZDMstGachaTest : public qmtest::GameDataArchiveTest {
 protected:
  void SetUp() override {
    GameDataArchiveTest::SetUp();
    packTables({
        {"MstGacha.csv", "id,gacha_item_id\n1,A\n2,A\n3,B\n4,C\n5,D\n6,E\n7,F\n8,G\n"},
        {"MstGachaItem.csv",
         "id,gacha_item_id,item_id,ratio,rare\n"
         // A: one normal and one rare item, 90 to 10
         "1,A,10000,90,1\n2,A,10001,10,3\n"
         // B: broken rows
         "3,B,abc,5,1\n4,B,,5,1\n5,B,10002,abc,1\n6,B,10003,-5,1\n7,B,10004,0,1\n"
         "8,B,10005,20,1\n9,B,10005,30,2\n10,B,10006,-1,1\n"
         // C: nothing to draw
         "11,C,10000,0,1\n12,C,10001,0,3\n"
         // D: no rare rows
         "13,D,10000,5,1\n14,D,10001,5,2\n"
         // E: three normal and two rare items, not in id order
         "15,E,10030,30,1\n16,E,10010,10,1\n17,E,10020,20,2\n18,E,10200,6,3\n19,E,10100,4,3\n"
         // F: A with a negative rare row; G: a negative row beside a positive one
         "20,F,10000,90,1\n21,F,10001,10,3\n22,F,10002,-10,3\n"
         "23,G,10000,5,1\n24,G,10001,-5,1\n"},
    });
    master = std::make_unique<ZDMstGacha>();
  }

  std::unique_ptr<ZDMstGacha> master;
};

TEST_F(ZDMstGachaTest, ItemListsAreSharedByGachas) {
  auto one = master->getItemDataList("1");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].at("item_id"), "10000");
  EXPECT_EQ(one[1].at("item_id"), "10001");
  EXPECT_EQ(master->getItemDataList("2"), one);
  EXPECT_TRUE(master->getItemDataList("9").empty());
  EXPECT_EQ(master->getItems("9"), Ids{});
  EXPECT_EQ(master->getTotalRatioVal("9"), 0);
  EXPECT_EQ(master->getItems("6"), (Ids{"10030", "10010", "10020", "10200", "10100"}));
}

TEST_F(ZDMstGachaTest, NegativeRatiosWeighNothing) {
  EXPECT_EQ(master->getTotalRatioVal("3"), 60);
  EXPECT_EQ(master->getItems("3"), (Ids{"10005", "10005"}));
  // A negative ratio would be a huge weight if it were taken as it reads.
  for (uint32_t seed = 0; seed < 50; ++seed) EXPECT_EQ(master->makeResult("3", 100, false, seed), "10005") << seed;

  // Neither the total nor the rare share shrinks by a negative row: F draws
  // exactly like A, and G still draws its one positive item.
  EXPECT_EQ(master->getTotalRatioVal("7"), 100);
  for (uint32_t seed = 0; seed < 300; ++seed) {
    EXPECT_EQ(master->makeResult("7", 100, false, seed), master->makeResult("1", 100, false, seed)) << seed;
  }
  EXPECT_EQ(master->makeResult("8", 100, false, 3), "10000");
}

TEST_F(ZDMstGachaTest, ValidationReportsBadIdsRepeatsAndBadRatios) {
  EXPECT_EQ(master->validateItems("3"), (Ids{
                                            "item値が不正です。item_id:abc gacheId:3",
                                            "ratio値が不正です。ratio:abc gacheId:3",
                                            "ratio値が不正です。ratio:-5 gacheId:3",
                                            "item値が重複しています。item:10005",
                                            "ratio値が不正です。ratio:-1 gacheId:3",
                                        }));
  EXPECT_TRUE(master->validateItems("1").empty());
  EXPECT_TRUE(master->validateItems("9").empty());
}

TEST_F(ZDMstGachaTest, RareTierChanceScalesWithTheRate) {
  // Ratios 90 and 10: the rare tier is taken when the first output modulo
  // 100000 is below rate x 100.
  for (int rate : {100, 150, 450}) {
    int rare = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
      std::mt19937 generator(seed);
      const bool expectRare = generator() % 100000 < uint64_t(rate) * 100;
      const std::string result = master->makeResult("1", rate, false, seed);
      EXPECT_EQ(result, expectRare ? "10001" : "10000") << "rate " << rate << " seed " << seed;
      rare += expectRare;
    }
    EXPECT_GT(rare, 0) << rate;
  }
  for (uint32_t seed = 0; seed < 20; ++seed) {
    EXPECT_EQ(master->makeResult("1", 0, false, seed), "10000");
    EXPECT_EQ(master->makeResult("1", -100, false, seed), "10000");
    EXPECT_EQ(master->makeResult("1", 100000, false, seed), "10001");
    EXPECT_EQ(master->makeResult("1", 100, true, seed), "10001");
  }
}

TEST_F(ZDMstGachaTest, SeededDrawsAreFixed) {
  // An 11-draw from the seed 7: seeds 1000 apart, the first forced rare. The
  // pick walks the tier's item ids in ascending order.
  const struct {
    int rate;
    Ids results;
  } cases[] = {
      {100, {"10100", "10020", "10030", "10010", "10200", "10200", "10020", "10030", "10030", "10020", "10020"}},
      {150, {"10100", "10020", "10030", "10010", "10200", "10200", "10020", "10030", "10030", "10020", "10100"}},
      {450, {"10100", "10020", "10100", "10200", "10200", "10200", "10100", "10030", "10200", "10100", "10100"}},
  };
  for (const auto& c : cases) {
    Ids results;
    for (uint32_t i = 0; i < 11; ++i) results.push_back(master->makeResult("6", c.rate, i == 0, 7 + 1000 * i));
    EXPECT_EQ(results, c.results) << "rate " << c.rate;
  }
  EXPECT_EQ(master->makeResult("6", 100, false, 0), "10030");
  EXPECT_EQ(master->makeResult("6", 100, false, 4294967295u), "10020");
  EXPECT_EQ(master->makeResult("6", 100, false, 4294967295u), master->makeResult("6", 100, false, 4294967295u));
}

TEST_F(ZDMstGachaTest, EmptyTiersAndEmptyGachas) {
  EXPECT_EQ(master->makeResult("5", 100, true, 1), "0");
  EXPECT_EQ(master->makeResult("4", 100, true, 1), "");
  EXPECT_EQ(master->makeResult("4", 100, false, 1), "");
  EXPECT_EQ(master->makeResult("9", 100, true, 1), "");
}

}  // namespace
