/*
 * Checks the pet rules: levels and stamina from experience, feeding and selling, fusion partners,
 * awakening records and their texts, and the helper pets offered to a party. Most tests pass small
 * master tables straight to the function under test, while user pets come from a document and
 * growth or feeding rates from the tuning table. Several rules share one item id form, a block id
 * followed by one quality digit. Missing tables, rows and tuning values are tried as well as the
 * normal cases.
 */
#include "data/ZDDataHelperPet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DataRulesFixture.h"

namespace {

using Rewards = std::unordered_map<std::string, int>;

class ZDDataHelperPetTest : public qmtest::DataRulesTest {};

TEST_F(ZDDataHelperPetTest, LevelFromExperienceAtTheBounds) {
  const struct {
    int exp, level;
  } cases[] = {{-5, 1}, {0, 1}, {19, 1}, {20, 2}, {59, 2}, {60, 3}, {37479, 29}, {37480, 30}, {1000000, 30}};
  // A level begins exactly at its total: 19 is still level 1 and 20 is level 2. Negative
  // experience counts as level 1, and anything from 37480 up stays at level 30.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    EXPECT_EQ(zddh_getPetLv(c.exp), c.level);
  }
}

TEST_F(ZDDataHelperPetTest, ExperienceOfLevelsAndProgressWithinALevel) {
  // These are running totals from zero, not the step from one level to the next: level 2 ends at
  // 60, not at 40. Levels outside the table use its nearest end.
  const struct {
    int level, nextExp;
  } next[] = {{-3, 20}, {1, 20}, {2, 60}, {29, 37480}, {30, 37480}, {99, 37480}};
  for (const auto& c : next) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(zddh_getPetNextLvExp(c.level), c.nextExp);
  }
  EXPECT_EQ(zddh_getPetMaxExp(), 37480);

  // Progress is measured inside the current level: 40 lies between 20 and 60, so (40 - 20) / (60 -
  // 20) is 50 percent. At the highest level there is no next step, and the result is 0.
  const struct {
    int exp;
    float percent;
  } progress[] = {{0, 0.0f}, {10, 50.0f}, {20, 0.0f}, {40, 50.0f}, {33580, 0.0f}, {35530, 50.0f}, {37480, 0.0f}};
  for (const auto& c : progress) {
    SCOPED_TRACE(c.exp);
    EXPECT_FLOAT_EQ(zddh_getPerPetExp(c.exp), c.percent);
  }
}

TEST_F(ZDDataHelperPetTest, StaminaGrowsByTheGrowRanksTuning) {
  // Ranks 1, 2, 4 and 6 read the rows for E, D, B and S. The row for C is left out on purpose to
  // see a known rank without a rate.
  tuning("スタミナ成長率_E,1\nスタミナ成長率_D,2\nスタミナ成長率_B,5\nスタミナ成長率_S,10\n");
  const struct {
    int level, base, rank, stamina;
  } cases[] = {
      {1, 100, 6, 100},   // no growth at level 1
      {11, 80, 4, 208},   // 80 * (210 + 10 * 5) / 100
      {11, 80, 6, 248},   // 80 * (210 + 10 * 10) / 100
      {11, 80, 1, 176},   // 80 * (210 + 10 * 1) / 100
      {11, 80, 0, 176},   // unknown ranks use E
      {11, 80, 7, 176},
      {11, 80, 3, 168},   // C has no tuning row: no growth
      {2, 33, 2, 37},     // 33 * (110 + 2) / 100 = 36.96 rounds up
      {30, 10, 6, 111},   // 10 * (815 + 29 * 10) / 100 = 110.5 rounds up
      {45, 10, 1, 86},    // above the table: its last entry, growth by the level
      {0, 50, 6, 50},     // below the table: its first entry, no growth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.base << "/" << c.rank);
    // Growth counts levels above the first, even past the table's end: level 45 at rank 1 uses the
    // last entry, 815, plus 44 * 1, so 10 * 859 / 100 = 85.9 rounds up to 86.
    EXPECT_EQ(zddh_getPetStaminaByLevel(c.level, c.base, c.rank), c.stamina);
  }
  EXPECT_EQ(zddh_getPetStamina(1980, 80, 4), 208);  // 1980 experience is level 11
}

TEST_F(ZDDataHelperPetTest, FeedingExperienceByMineralQuality) {
  tuning("HQのえさやり経験値倍率,1.5\nPQのえさやり経験値倍率,3\n");
  auto blocks = table("MstBlock.csv", "id,名前,ペット経験値\n105,銅,10\n106,鉄,\n");
  // The last digit is the quality and the rest the block: 1051 is block 105 at 10 * 1.5 = 15, and
  // 1052 is 10 * 3 = 30. Quality 3 has no multiplier and gives the plain 10. Block 106 has a blank
  // experience cell and gives 0.
  const struct {
    const char* itemId;
    float exp;
  } cases[] = {{"1050", 10}, {"1051", 15}, {"1052", 30}, {"1053", 10}, {"1060", 0},
               {"1990", 0},  {"5000", 0},  {"105", 0},   {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itemId);
    EXPECT_FLOAT_EQ(zddh_getPetExpByPlayerItemId(blocks.get(), c.itemId), c.exp);
  }
  EXPECT_FLOAT_EQ(zddh_getPetExpByPlayerItemId(nullptr, "1050"), 0);

  tuning("");  // multipliers missing: higher qualities give nothing
  EXPECT_FLOAT_EQ(zddh_getPetExpByPlayerItemId(blocks.get(), "1052"), 0);
  EXPECT_FLOAT_EQ(zddh_getPetExpByPlayerItemId(blocks.get(), "1050"), 10);
}

TEST_F(ZDDataHelperPetTest, FusionCandidatesAreSameSpeciesAndUniversalPets) {
  document(R"({"petIds":{"1":"10000","2":"10000","3":"14000","4":"10001","5":"14000","6":"10002"}})");
  // Puts the wanted ids into the order in which the user model lists them, so the checks do not
  // depend on what that order is.
  const auto expected = [&](const std::vector<std::string>& wanted) {
    std::vector<std::string> inOrder;
    for (const std::string& id : user->getUserPetIdsAll()) {
      if (std::find(wanted.begin(), wanted.end(), id) != wanted.end()) inOrder.push_back(id);
    }
    return inOrder;
  };
  // Pet 1 is species 10000, so pet 2 matches by species, and pets 3 and 5 match as 14000, which
  // goes with any species tried here. The pet itself is left out.
  EXPECT_EQ(zddh_getPetGouseiAvailableUserPetIds("1"), expected({"2", "3", "5"}));
  // A universal pet as the base accepts only its own species, so pets 1 and 2 are not offered.
  EXPECT_EQ(zddh_getPetGouseiAvailableUserPetIds("3"), expected({"5"}));
  EXPECT_EQ(zddh_getPetGouseiAvailableUserPetIds("6"), expected({"3", "5"}));
}

TEST_F(ZDDataHelperPetTest, SellRewardsByLevel) {
  auto pets = table("MstPet.csv", "id,鉱石_0,鉱石_1\n10000,105,106\n10001,,106\n10002,201,\n");
  const struct {
    int level;
    Rewards rewards;
  } cases[] = {
      {0, {{"1050", 2}}},   {1, {{"1050", 2}}},   {2, {{"1050", 5}}},   {5, {{"1050", 5}}},
      {6, {{"1051", 10}}},  {10, {{"1051", 10}}}, {11, {{"1051", 20}}}, {15, {{"1051", 20}}},
      {16, {{"1052", 10}}}, {20, {{"1052", 10}}}, {21, {{"1052", 20}}}, {30, {{"1052", 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // The level decides both quality and amount: level 5 pays 5 of 1050, and level 6 already pays
    // 10 of the higher quality 1051.
    EXPECT_EQ(zddh_getSellRewards(pets.get(), {{"10000", c.level}}), c.rewards);
  }

  // Equal items are added up: levels 1 and 3 give 2 + 5 = 7 of 1050, level 16 gives 10 of 1052,
  // and species 10002 at level 7 gives 10 of 2011.
  const Rewards summed = {{"1050", 7}, {"1052", 10}, {"2011", 10}};
  EXPECT_EQ(zddh_getSellRewards(pets.get(), {{"10000", 1}, {"10000", 3}, {"10000", 16}, {"10002", 7}}), summed);
}

TEST_F(ZDDataHelperPetTest, SellingASpeciesWithoutFavouriteMineralPaysNothing) {
  auto pets = table("MstPet.csv", "id,鉱石_0,鉱石_1\n10000,105,106\n10001,,106\n10004,abc,\n10005,42,\n10006,905,\n");
  for (int level : {1, 10, 25}) {
    SCOPED_TRACE(level);
    // Only 鉱石_0 counts: species 10001 has a mineral in 鉱石_1 alone and pays nothing, like a species
    // the table lacks.
    EXPECT_TRUE(zddh_getSellRewards(pets.get(), {{"10001", level}, {"19999", level}}).empty());
    EXPECT_TRUE(zddh_getSellRewards(pets.get(), {{"10004", level}, {"10005", level}, {"10006", level}}).empty());
  }
  const Rewards onlyKnown = {{"1051", 10}};
  // Species that pay nothing are passed over without spoiling the sale of the others.
  EXPECT_EQ(zddh_getSellRewards(pets.get(), {{"10001", 6}, {"10000", 6}, {"19999", 6}}), onlyKnown);
  EXPECT_TRUE(zddh_getSellRewards(nullptr, {{"10000", 6}}).empty());
}

TEST_F(ZDDataHelperPetTest, AwakeningRecordParsing) {
  const ZDPetKakuseiData parsed = zddh_createKakuseiDataFromStr("131:2,131:5,142:x,junk,150:1:2,160:3");
  // The first entry for an id wins, so 131 keeps 2 and not 5. An unreadable count becomes 0, while
  // pieces that do not split into exactly two parts are dropped.
  const ZDPetKakuseiData expected = {{"131", 2}, {"142", 0}, {"160", 3}};
  EXPECT_EQ(parsed, expected);
  EXPECT_TRUE(zddh_createKakuseiDataFromStr("").empty());
}

TEST_F(ZDDataHelperPetTest, AwakenedEffectExplanationsAndNames) {
  auto kouka = table("MstKouka.csv",
                     "id,名称,効果,戦闘効果\n131,鉱脈,鉱石が出やすい,攻撃小\n133,鉱脈強,鉱石がとても出やすい,攻撃中\n"
                     "139,固定,固定効果,固定戦闘\n");
  // The count is added to the effect id to find the explanation: 131 with 2 reads row 133. For 139
  // with 4 there is no row 143, so its own row is used.
  const ZDPetKakuseiData kakusei = {{"131", 2}, {"139", 4}, {"133", 0}};
  EXPECT_EQ(zddh_getPetKoukaExplainWithKakusei("131", kakusei, kouka.get(), false), "鉱石がとても出やすい");
  EXPECT_EQ(zddh_getPetKoukaExplainWithKakusei("131", kakusei, kouka.get(), true), "攻撃中");
  EXPECT_EQ(zddh_getPetKoukaExplainWithKakusei("131", {}, kouka.get(), false), "鉱石が出やすい");
  EXPECT_EQ(zddh_getPetKoukaExplainWithKakusei("139", kakusei, kouka.get(), true), "固定戦闘");
  EXPECT_EQ(zddh_getPetKoukaExplainWithKakusei("131", kakusei, nullptr, false), "");

  // The name stays that of the base effect, with the count put in through the fixture's text; it
  // does not move on to row 133 as the explanation does.
  EXPECT_EQ(zddh_getPetKoukaNameWithKakusei("131", kakusei, kouka.get()), "鉱脈+2");
  EXPECT_EQ(zddh_getPetKoukaNameWithKakusei("133", kakusei, kouka.get()), "鉱脈強");  // count 0
  EXPECT_EQ(zddh_getPetKoukaNameWithKakusei("133", {}, kouka.get()), "鉱脈強");
  EXPECT_EQ(zddh_getPetKoukaNameWithKakusei("131", kakusei, nullptr), "");
  EXPECT_EQ(zddh_getKakuseiKoukaName("鉱脈", 3), "鉱脈 覚醒3");
}

TEST_F(ZDDataHelperPetTest, NpcHelpersAtTheAverageLevelOfTheParty) {
  // Experience 1480 and 1980 make levels 10 and 11, and the set's empty third place counts as
  // level 1, so 22 / 3 gives 7 after rounding down.
  document(R"({"petIds":{"1":"10000","2":"10001"},"petExp":{"1":"1480","2":"1980"},"petSetIdx":1,)"
           R"("petSets":["","","","1","2","","","","","","","","","",""]})");
  auto pets = table("MstPet.csv", "id,NPC\n10000,1\n10001,0\n10002,1\n10003,\n10004,1\n");
  std::mt19937 generator(12345);
  // A second generator with the same seed replays the numbers, so the expected picks can be worked
  // out beside the real ones.
  std::mt19937 reference(12345);
  const auto helpers = zddh_pickupNpcHelperPetData(pets.get(), 8, generator);
  const std::string candidates[] = {"10000", "10002", "10004"};
  ASSERT_EQ(helpers.size(), 8u);
  for (const auto& [species, level] : helpers) {
    EXPECT_EQ(species, candidates[reference() % 3]);
    EXPECT_EQ(level, 7);  // (10 + 11 + 1) / 3
  }
  // Both generators give the same next number only if the function drew exactly as often as the
  // loop.
  EXPECT_EQ(generator(), reference());  // one output per helper

  auto noNpc = table("MstPetNone.csv", "id,NPC\n10000,0\n");
  EXPECT_TRUE(zddh_pickupNpcHelperPetData(noNpc.get(), 8, generator).empty());
  EXPECT_TRUE(zddh_pickupNpcHelperPetData(nullptr, 8, generator).empty());
}

TEST_F(ZDDataHelperPetTest, NpcHelpersOfAnEmptyPartyAreLevelOne) {
  auto pets = table("MstPet.csv", "id,NPC\n10000,1\n");
  std::mt19937 generator(1);
  const auto helpers = zddh_pickupNpcHelperPetData(pets.get(), 2, generator);
  const std::vector<std::pair<std::string, int>> expected = {{"10000", 1}, {"10000", 1}};
  EXPECT_EQ(helpers, expected);
}

TEST_F(ZDDataHelperPetTest, HelperRecordOfAnOwnPet) {
  document(R"({"petIds":{"3":"10005"},"petExp":{"3":"1480"},"petGrowRank":{"3":"5"},)"
           R"("petKakuseiRank":{"3":"2"},"petNumKakusei":{"3":"131:2,142:1"}})");
  const PetData pet = zddh_getPetDataByUserId("3");
  // The record has the shape of another player's helper, but for an own pet the player and tool
  // parts stay blank.
  EXPECT_EQ(pet.name, "");
  EXPECT_EQ(pet.userId, "");
  EXPECT_EQ(pet.leaderPetId, "10005");
  EXPECT_EQ(pet.leaderPetLv, 10);
  EXPECT_EQ(pet.leaderPetGrowRank, 5);
  EXPECT_EQ(pet.leaderPetKakuseiRank, 2);
  const ZDPetKakuseiData kakusei = {{"131", 2}, {"142", 1}};
  EXPECT_EQ(pet.kakusei, kakusei);
  EXPECT_EQ(pet.leaderToolId, "");
  EXPECT_EQ(pet.leaderToolLv, 0);

  const PetData missing = zddh_getPetDataByUserId("9");  // defaults of a pet not held
  EXPECT_EQ(missing.leaderPetId, "");
  EXPECT_EQ(missing.leaderPetLv, 1);
  EXPECT_EQ(missing.leaderPetGrowRank, 4);
}

}  // namespace
