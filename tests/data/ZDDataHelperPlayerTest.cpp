/*
 * Checks the rules that turn a player's record into levels, scores and titles. The mineral score
 * is tested alone first, then as one part of the total score, which also adds statues, cleared
 * quests and beaten bosses from the user document. Titles and their colours are looked up from a
 * score at the exact thresholds. Scores and experience are 64-bit, and some cases go beyond the
 * 32-bit range.
 */
#include "data/ZDDataHelperPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DataRulesFixture.h"
#include "ZDGameCommon.h"
#include "data/ZDMstQuest.h"

namespace {

class ZDDataHelperPlayerTest : public qmtest::DataRulesTest {};

TEST_F(ZDDataHelperPlayerTest, PlayerLevelAtTheBounds) {
  // level 4 has no total and is skipped
  auto levels = table("MstPlayerLevel.csv", "id,経験値合計\n1,100\n2,300\n3,600\n4,\n5,1000\n");
  const struct {
    int64_t exp;
    int level;
  } cases[] = {{0, 1}, {99, 1}, {100, 2}, {299, 2}, {300, 3}, {599, 3}, {600, 5}, {999, 5}, {1000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    // A row's total is where its level ends: 99 is level 1 and 100 is level 2. At 600 level 3 is
    // over and row 4 has no total, so the result is 5. Past the last total the result is 100.
    EXPECT_EQ(zddh_getPlayerLevel(levels.get(), c.exp), c.level);
  }
  EXPECT_EQ(zddh_getPlayerLevel(nullptr, 5000), 1);

  EXPECT_EQ(zddh_getMaxExp(levels.get(), 1), 99);
  // The largest experience within level 3 is one below its total, 600 - 1 = 599; a level without a
  // row gives -1.
  EXPECT_EQ(zddh_getMaxExp(levels.get(), 3), 599);
  EXPECT_EQ(zddh_getMaxExp(levels.get(), 9), -1);
  EXPECT_EQ(zddh_getMaxExp(nullptr, 1), -1);
}

TEST_F(ZDDataHelperPlayerTest, MineralScoreByQuality) {
  auto blocks = table("MstBlock.csv", "id,価値\n105,1.5\n200,10\n201,abc\n");
  // Quality 2 counts tenfold and quality 1 double: 1.5 * 10 * 3 = 45 and 1.5 * 2 * 3 = 9. Other
  // qualities count once. The fraction is cut only after multiplying, so 1.5 * 3 = 4.5 gives 4.
  const struct {
    const char* mineral;
    int quality, count;
    int64_t score;
  } cases[] = {{"105", 2, 3, 45}, {"105", 1, 3, 9},    {"105", 0, 3, 4},  {"105", 7, 3, 4},
               {"200", 0, 1, 10}, {"200", 2, 0, 0},    {"201", 2, 9, 0},  {"999", 0, 9, 0},
               {"105", 2, 1000000, 15000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mineral << "/" << c.quality << "/" << c.count);
    EXPECT_EQ(zddh_calcMineralScore(blocks.get(), c.mineral, c.quality, c.count), c.score);
  }
  EXPECT_EQ(zddh_calcMineralScore(nullptr, "105", 0, 3), 0);
}

TEST_F(ZDDataHelperPlayerTest, ScoreSumsMineralsStatuesQuestsAndBosses) {
  auto blocks = table("MstBlock.csv", "id,価値\n105,1.5\n200,10\n300,1000\n");
  auto symbols = table("MstSymbol.csv", "id,累計,Score_Lv1,Score_Lv2,Score_Lv3\n105,0,100,500,900\n");
  table("MstQuestMain.csv",
        "id,QLv,ClearQLv,報酬ID0,報酬数0,報酬ID1,報酬数1,報酬ID2,報酬数2,報酬ID3,報酬数3\n"
        "100001,0,1,30,1000,20,7,,,30,3\n100002,1,2,30,5000,,,,,,\n");
  table("MstQuestNormal.csv", "id,QLv\n");
  table("MstQuestDaily.csv", "id\n");
  table("MstQuestEvent.csv", "id\n");
  // The quest master is built without arguments, so the four quest tables have to be written
  // before it.
  const ZDMstQuest quests;
  auto bosses = table("MstBoss.csv", "id,名声スコア\n1,300\n2,400\n3,\n");
  // Items 3000, 105 and 7010 add nothing to the mineral part. Statue 10502 is symbol 105 at level
  // 2, hence 500. Only rewards with id 30 count for the quest, so the 7 of id 20 are left out.
  // Boss 1 counts once although it was beaten twice.
  document(R"({"total_num":{"1050":"10","1051":"2","2002":"1","3000":"99","105":"5","7010":"4"},)"
           R"("symbols":{"10502":"1","20001":"1"},"clearedQuestIds":{"100001":"1"},)"
           R"("numClearBossId":{"1":"2","2":"0","3":"4"}})");

  // minerals 15 + 6 + 100, statue 500, quest 1000 + 3, boss 300
  EXPECT_EQ(zddh_calcScore(blocks.get(), symbols.get(), &quests, bosses.get()), 1924);
  EXPECT_EQ(zddh_calcScore(blocks.get(), symbols.get(), &quests, nullptr), 1624);
  EXPECT_EQ(zddh_calcScore(blocks.get(), symbols.get(), nullptr, nullptr), 621);
  // Without the block or the symbol table the whole score is 0, whereas a missing quest or boss
  // table only drops its own part.
  EXPECT_EQ(zddh_calcScore(nullptr, symbols.get(), &quests, bosses.get()), 0);
  EXPECT_EQ(zddh_calcScore(blocks.get(), nullptr, &quests, bosses.get()), 0);
}

TEST_F(ZDDataHelperPlayerTest, TitlesReachedByScore) {
  auto titles = table("MstTitle.csv", "id,名前,スコア\n1,見習い,0\n2,職人,1000\n3,名人,5000000000\n");
  const struct {
    int64_t score;
    const char* title;
  } cases[] = {{0, "見習い"}, {999, "見習い"}, {1000, "職人"}, {4999999999, "職人"}, {5000000000, "名人"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(zddh_getTitleOfHonor(titles.get(), c.score), c.title);
  }
  auto highOnly = table("MstTitleHigh.csv", "id,名前,スコア\n1,見習い,10\n");
  EXPECT_EQ(zddh_getTitleOfHonor(highOnly.get(), 9), "");
  EXPECT_EQ(zddh_getTitleOfHonor(nullptr, 9), "");

  document(R"({"titles":{"1":"1700000000"}})");
  EXPECT_EQ(zddh_getNewTitleIds(titles.get(), 999), std::vector<std::string>{});
  // Title 1 is already held, so only the other two reached titles are new.
  EXPECT_EQ(zddh_getNewTitleIds(titles.get(), 6000000000), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(zddh_getNewTitleIds(nullptr, 6000000000).empty());
}

TEST_F(ZDDataHelperPlayerTest, TitleColourThresholds) {
  const struct {
    int64_t score;
    kit::Color4B colour;
  } cases[] = {{0, ZDGameCommon::COLOR_TEXT_BRONZE_1},         {1169999, ZDGameCommon::COLOR_TEXT_BRONZE_1},
               {1170000, ZDGameCommon::COLOR_TEXT_SILVER_1},   {149999999, ZDGameCommon::COLOR_TEXT_SILVER_1},
               {150000000, ZDGameCommon::COLOR_TEXT_GOLD_1},   {9000000000, ZDGameCommon::COLOR_TEXT_GOLD_1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    const kit::Color4B colour = zddh_getTitleOfHonorColor(c.score);
    EXPECT_TRUE(colour.r == c.colour.r && colour.g == c.colour.g && colour.b == c.colour.b &&
                colour.a == c.colour.a);
  }
}

}  // namespace
