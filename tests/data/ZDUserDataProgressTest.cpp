/*
 * Checks how the player model records progress such as flags, cleared quests, daily quests, medals
 * and rare-up quantities. Tests change the model through user, then read it back through its
 * getters or as raw text through store, which pins the stored form as well as the answers. Some
 * states are written straight into store first, to get past the checks in the setters. Stamps can
 * be compared exactly because time moves when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Map = ZDUserData::StringMap;

// The start time sits one minute before local midnight, so a short advance changes the local date
// while the UTC date stays the same.
class ZDUserDataProgressTest : public qmtest::UserDataStoreTest {
 protected:
  // 2023-11-15 23:59:00 in UTC+9; 14:59:00 UTC.
  static constexpr int64_t kLateEvening = 1700060340;
};

TEST_F(ZDUserDataProgressTest, OnlyKnownFlagsAreSetAndReadAndZeroReadsAsUnset) {
  const std::string known = "tutorial_field_clear_100001";
  ASSERT_TRUE(ZDGameCommon::USER_FLAGS.count(known));
  EXPECT_FALSE(user->isFlag(known));
  user->setFlag(known, true);
  EXPECT_TRUE(user->isFlag(known));
  EXPECT_EQ(store->getDictionary("flags").at(known), "1");
  user->setFlag(known, false);
  EXPECT_FALSE(user->isFlag(known));
  // Clearing a flag removes its entry instead of storing "0".
  EXPECT_EQ(store->getDictionary("flags").count(known), 0u);

  user->setFlag("not_a_flag", true);
  EXPECT_TRUE(store->getDictionary("flags").empty());
  // Written past setFlag, so the read side is tested alone: an unknown name stays false even with
  // a stored "1", and a known one with "0" counts as unset.
  store->setDictionary("flags", {{"not_a_flag", "1"}, {known, "0"}});
  EXPECT_FALSE(user->isFlag("not_a_flag"));
  EXPECT_FALSE(user->isFlag(known));
}

TEST_F(ZDUserDataProgressTest, ClearedQuestsKeepTheLastClearTimeAndListInTextOrder) {
  // An id must be a nonzero number, so these three calls leave no entry.
  user->addClearedQuestId("");
  user->addClearedQuestId("abc");
  user->addClearedQuestId("0");
  EXPECT_TRUE(user->getClearedQuestIds().empty());

  user->addClearedQuestId("20");
  user->addClearedQuestId("100");
  clock.advanceSeconds(10);
  user->addClearedQuestId("20");
  // Text order puts "100" before "20", because '1' sorts before '2'.
  EXPECT_EQ(user->getClearedQuestIds(), (Strings{"100", "20"}));
  EXPECT_EQ(store->getDictionary("clearedQuestIds").at("20"), nowText());
  // Clearing "20" again moved its own stamp and left the one of "100" ten seconds back.
  EXPECT_EQ(store->getDictionary("clearedQuestIds").at("100"), nowText(-10));
}

TEST_F(ZDUserDataProgressTest, DailyProgressStartsAgainWhenTheLocalDateChanges) {
  clock.setSeconds(kLateEvening);
  user->increaseQuestDailyValue("7", 3);
  user->increaseQuestDailyValue("7", 3);
  EXPECT_EQ(user->getDailyQuestData().at("7_val"), "6");
  EXPECT_EQ(user->getDailyQuestData().at("7_date"), "20231115");

  // Two minutes later it is the next day in UTC+9, though not in UTC.
  clock.advanceSeconds(120);
  user->increaseQuestDailyValue("7", 3);
  EXPECT_EQ(user->getDailyQuestData().at("7_val"), "3");
  EXPECT_EQ(user->getDailyQuestData().at("7_date"), "20231116");

  // The stored date must be the current local day. On another date the count would restart from
  // the gain alone, which is also INT_MAX, and the capped sum would go untested.
  store->setDictionary("dailyquest", {{"8_date", "20231116"}, {"8_val", "2147483000"}});
  user->increaseQuestDailyValue("8", INT_MAX);
  EXPECT_EQ(user->getDailyQuestData().at("8_val"), std::to_string(INT_MAX));
}

TEST_F(ZDUserDataProgressTest, ADailyRewardCountsAsCollectedOnTheSameLocalDayOnly) {
  clock.setSeconds(kLateEvening);
  EXPECT_FALSE(user->isGainedQuestDailyRewards("7"));
  user->setGainedQuestDailyRewards("7");
  EXPECT_TRUE(user->isGainedQuestDailyRewards("7"));
  EXPECT_EQ(user->getDailyQuestData().at("7_gained"), "20231115");
  // 23:59:00 plus 60 seconds is exactly local midnight, which already belongs to the new day.
  clock.advanceSeconds(60);
  EXPECT_FALSE(user->isGainedQuestDailyRewards("7"));

  // Progress on the new day moves the date but not the collection.
  user->increaseQuestDailyValue("7", 1);
  // 7_date is now 20231116 but 7_gained still holds 20231115, and the collected check goes by the
  // latter.
  EXPECT_FALSE(user->isGainedQuestDailyRewards("7"));

  user->addExtraDailyAvailable(4);
  EXPECT_EQ(user->getEnabledExtraDailyIdx(), (Map{{"4", "1"}}));
}

TEST_F(ZDUserDataProgressTest, CollectionItemsAreBitsOfTheFieldEntry) {
  user->addCollectionItem("100101", 2);
  user->addCollectionItem("100101", 4);
  EXPECT_EQ(store->getDictionary("collectionItems").at("100101"), "6");
  // The entry 6 is 2 | 4, so bit 1 is the one still unknown. A field with no entry reports all
  // three bits.
  EXPECT_EQ(user->getUnknownCollectionIds("100101"), (std::vector<int>{1}));
  EXPECT_EQ(user->getUnknownCollectionIds("100102"), (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(user->hasCollectionItem("100101", 4));
  EXPECT_FALSE(user->hasCollectionItem("100101", 1));
  EXPECT_FALSE(user->isReceivedCollectionItemRewards("100101"));
  user->setReceivedCollectionItemRewards("100101");
  EXPECT_TRUE(user->isReceivedCollectionItemRewards("100101"));
  // The collected reward is kept as bit 8 in the same number: 6 | 8 = 14.
  EXPECT_EQ(store->getDictionary("collectionItems").at("100101"), "14");

  // Field ids that are no number are never written.
  user->addCollectionItem("abc", 1);
  user->setReceivedCollectionItemRewards("");
  user->addTimeAttackMedal("x1", 1);
  user->setReceivedTimeAttackMedalRewards("", 1);
  EXPECT_EQ(store->getDictionary("collectionItems").size(), 1u);
  EXPECT_TRUE(store->getDictionary("timeattackMedals").empty());
}

TEST_F(ZDUserDataProgressTest, EachMedalHasItsOwnRewardBit) {
  struct Case {
    int medal;
    int rewardBit;
  };
  // Stored results are 1|8 = 9, 2|16 = 18, 4|32 = 36 and 3|8 = 11. The value 3 is no single medal
  // bit and falls back to the reward bit of medal 1.
  const Case cases[] = {{1, 8}, {2, 16}, {4, 32}, {3, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medal);
    // Start each case empty, since the bits would otherwise pile up: after medal 1, medal 2 would
    // give 27 instead of 18.
    store->setDictionary("timeattackMedals", {});
    user->addTimeAttackMedal("100201", c.medal);
    EXPECT_TRUE(user->hasTimeAttackMedal("100201", c.medal));
    EXPECT_FALSE(user->isReceivedTimeAttackRewards("100201", c.medal));
    user->setReceivedTimeAttackMedalRewards("100201", c.medal);
    EXPECT_EQ(store->getDictionary("timeattackMedals").at("100201"), std::to_string(c.medal | c.rewardBit));
    for (int other : {1, 2, 4}) {
      // Maps each medal to its reward bit. For the case with medal 3 this makes medal 1 read as
      // received too.
      const bool sameBit = (other == 2 ? 16 : other == 4 ? 32 : 8) == c.rewardBit;
      EXPECT_EQ(user->isReceivedTimeAttackRewards("100201", other), sameBit) << other;
    }
  }
}

TEST_F(ZDUserDataProgressTest, StatuesKeepTheirFirstBuildTime) {
  user->addSymbol("10501");
  clock.advanceSeconds(100);
  user->addSymbol("10501");
  user->addSymbol("10502");
  // The second call for "10501" came 100 seconds later and did not replace the first stamp.
  EXPECT_EQ(user->getSymbolData(), (Map{{"10501", nowText(-100)}, {"10502", nowText()}}));
}

TEST_F(ZDUserDataProgressTest, PitUsesAddUpToTheIntLimit) {
  user->increaseNumPitUsed("1051", 3);
  user->increaseNumPitUsed("1051", 4);
  EXPECT_EQ(store->getDictionary("pit_num_used").at("1051"), "7");
  // 7 + INT_MAX does not fit an int, so the stored count stops at the limit instead of wrapping.
  user->increaseNumPitUsed("1051", INT_MAX);
  EXPECT_EQ(store->getDictionary("pit_num_used").at("1051"), std::to_string(INT_MAX));
}

TEST_F(ZDUserDataProgressTest, RareUpQuantitiesAreRemovedWhenUsedUp) {
  user->increaseQuantityGachaRareUpNormal("g1", "2", 2);
  user->increaseQuantityGachaRareUpGreat("g1", "2", 5);
  // The key joins both arguments with an underscore, and the normal and great quantities live in
  // separate dictionaries under that same key.
  EXPECT_EQ(store->getDictionary("gacha_perup_n").at("g1_2"), "2");
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("g1", "2"), 2);
  EXPECT_EQ(user->getQuantityGachaRareUpGreat("g1", "2"), 5);
  user->increaseQuantityGachaRareUpNormal("g1", "2", -2);
  EXPECT_EQ(store->getDictionary("gacha_perup_n").count("g1_2"), 0u);
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("g1", "2"), 0);
  user->increaseQuantityGachaRareUpGreat("g1", "2", INT_MAX);
  EXPECT_EQ(user->getQuantityGachaRareUpGreat("g1", "2"), INT_MAX);
  // INT_MAX + INT_MIN is -1, so a result below zero removes the entry just as zero does.
  user->increaseQuantityGachaRareUpGreat("g1", "2", INT_MIN);
  EXPECT_EQ(store->getDictionary("gacha_perup_g").count("g1_2"), 0u);
}

}  // namespace
