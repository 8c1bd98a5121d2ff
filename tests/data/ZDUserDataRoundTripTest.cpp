/*
 * Checks that what the model holds survives being written to its encrypted file and loaded again.
 * The first test fills every area through the setters, calls saveAndReopen and then compares each
 * value with what went in. The second saves running refill clocks, lets time pass, refills and
 * saves again. Reads after saveAndReopen see the reloaded state, so a field left out of saving or
 * loading shows up as a default.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/bridges/QMCrypto.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Map = ZDUserData::StringMap;

class ZDUserDataRoundTripTest : public qmtest::UserDataStoreTest {};

TEST_F(ZDUserDataRoundTripTest, EveryAreaSurvivesASaveAndALoadOfTheEncryptedFile) {
  const std::string flag = "tutorial_field_clear_100001";
  // The player.
  user->setScore(9007199254740993LL);
  user->increaseHeart(-1);
  // The first heart spent from a full 5 starts the refill clock, and this second one leaves it
  // running.
  user->increaseHeart(-1);
  user->increaseCoin(1234);
  user->setDia(56);
  user->updateConnectionSequence();
  user->setUserNumber("123456");
  user->setUserIdentifier("u-1");
  user->setName("ほりほり");
  user->setNumPitAvailable(3);
  user->setUserQuestLevel(7);
  user->updateGachaSeed();
  // Items, tools and lists.
  user->increasePlayerItem("1051", 5);
  user->addTool("7010");
  user->addTool("8010");
  user->addFollow("77");
  user->addReceipt("r1");
  user->addReadNews("n1");
  user->addUncommit("dia", 3);
  // Pets.
  const std::string pet = user->addPet("10000", "", 5, 2);
  user->increasePetExp(pet, 300);
  user->setPetMaxLv(pet, 15);
  user->decreaseNumFeed(pet);
  user->setPetKakuseiData(pet, {{"131", 2}});
  user->setCurrentPetSetIndex(2);
  user->setUserPetIdToPetSet(pet, 2, 1);
  // Progress records.
  user->setFlag(flag, true);
  user->addClearedQuestId("30");
  user->increaseQuestDailyValue("5", 4);
  user->setGainedQuestDailyRewards("6");
  user->addExtraDailyAvailable(3);
  user->addCollectionItem("100101", 2);
  user->addTimeAttackMedal("100201", 4);
  user->setReceivedTimeAttackMedalRewards("100201", 4);
  user->addSymbol("10501");
  user->increaseNumPitUsed("1051", 2);
  user->increaseQuantityGachaRareUpGreat("g", "1", 2);

  // Stop here on failure, as the checks below would otherwise describe a model that was not
  // reloaded.
  ASSERT_TRUE(saveAndReopen());
  // The file is encrypted: it is no JSON text.
  EXPECT_EQ(qmtest::readFile(tempDir() / "ODUD").find("ほりほり"), std::string::npos);
  // Decrypting with the key finds the name, so its absence from the raw bytes comes from
  // encryption and not from a missing field.
  EXPECT_NE(QMCrypto::getStringFromAES256File((tempDir() / "ODUD").string(), key).find("ほりほり"),
            std::string::npos);

  // This is 2^53 + 1, which a double cannot hold. A score passed through a JSON double would come
  // back as 9007199254740992.
  EXPECT_EQ(user->getScore(), 9007199254740993LL);
  EXPECT_EQ(user->getNumHeart(), 3);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText());
  EXPECT_EQ(user->getCoin(), 1234);
  EXPECT_EQ(user->getDia(), 56);
  EXPECT_EQ(user->getConnectionSequence(), 1);
  EXPECT_EQ(user->getUserNumber(), "123456");
  EXPECT_EQ(user->getUserIdentifier(), "u-1");
  EXPECT_EQ(user->getName(), "ほりほり");
  EXPECT_EQ(user->getNumPitAvailable(), 3);
  EXPECT_EQ(user->getUserQuestLevel(), 7);
  EXPECT_EQ(user->getGachaSeed(), now());

  EXPECT_EQ(user->getNumPlayerItem("1051"), 5);
  EXPECT_EQ(store->getDictionary("total_num").at("1051"), "5");
  EXPECT_EQ(user->getToolIds(), (Strings{"7010", "8010"}));
  // No slot was set by hand: addTool put both tools into the first empty ones.
  EXPECT_EQ(user->getToolSetIds(0), (Strings{"7010", "8010", "", ""}));
  EXPECT_EQ(user->getFollow(), (Strings{"77"}));
  EXPECT_EQ(user->getReceipts(), (Strings{"r1"}));
  EXPECT_EQ(user->getReadNews(), (Strings{"n1"}));
  EXPECT_EQ(user->getUncommits(), (Map{{"dia", "3"}}));

  EXPECT_EQ(user->getUserPetIdsAll(), (Strings{pet}));
  EXPECT_EQ(user->getPetIdFromUserPetId(pet), "10000");
  EXPECT_EQ(user->getPetExp(pet), 300);
  EXPECT_EQ(user->getPetMaxLv(pet), 15);
  EXPECT_EQ(user->getPetNumFeed(pet), 9);
  EXPECT_EQ(user->getPetGrowRank(pet), 5);
  EXPECT_EQ(user->getPetKakuseiRank(pet), 2);
  EXPECT_EQ(user->getPetKakuseiData(pet), (ZDPetKakuseiData{{"131", 2}}));
  EXPECT_EQ(user->getPetCurrentSetIndex(), 2);
  EXPECT_EQ(user->getCurrentPetSetIds(), (Strings{"", pet, ""}));
  // The test placed the pet in set 2, slot 1. Its place in set 0 comes from addPet.
  EXPECT_EQ(user->getPetSetIds(0), (Strings{pet, "", ""}));

  EXPECT_TRUE(user->isFlag(flag));
  EXPECT_EQ(user->getClearedQuestIds(), (Strings{"30"}));
  EXPECT_EQ(user->getDailyQuestData().at("5_val"), "4");
  EXPECT_TRUE(user->isGainedQuestDailyRewards("6"));
  EXPECT_EQ(user->getEnabledExtraDailyIdx(), (Map{{"3", "1"}}));
  EXPECT_TRUE(user->hasCollectionItem("100101", 2));
  EXPECT_TRUE(user->hasTimeAttackMedal("100201", 4));
  // The medal entry holds 4 | 32 = 36, so both the medal and its reward bit must come back.
  EXPECT_TRUE(user->isReceivedTimeAttackRewards("100201", 4));
  EXPECT_EQ(user->getSymbolData(), (Map{{"10501", nowText()}}));
  EXPECT_EQ(store->getDictionary("pit_num_used").at("1051"), "2");
  EXPECT_EQ(user->getQuantityGachaRareUpGreat("g", "1"), 2);
}

TEST_F(ZDUserDataRoundTripTest, RefillClocksSurviveAReloadAndGoOnFromTheStoredTime) {
  user->increaseHeart(-1);
  user->setNumPitAvailable(5);
  // Gives the dig clock a known start, so that the refill after the reload can be worked out.
  store->setString("last_pit_recovered_ts", nowText());
  const std::string pet = user->addPet("10000", "", 4, 4);
  user->decreaseNumFeed(pet);
  ASSERT_TRUE(saveAndReopen());

  // 900 seconds are one heart interval of 720, two dig intervals of 360 and one feed interval of
  // 900.
  clock.advanceSeconds(900);
  EXPECT_EQ(user->heartRecovery(), 1);
  EXPECT_EQ(user->pitAvlRecovery(), 2);
  user->petNumFeedRecovery();
  EXPECT_EQ(user->getPetNumFeed(pet), 10);
  ASSERT_TRUE(saveAndReopen());
  EXPECT_EQ(user->getNumHeart(), 5);
  EXPECT_EQ(user->getNumPitAvailable(), 7);
  // Two digs used up 720 of the 900 seconds. The other 180 are kept in the stored time and outlive
  // the second save.
  EXPECT_EQ(store->getString("last_pit_recovered_ts"), nowText(-900 + 720));
}

}  // namespace
