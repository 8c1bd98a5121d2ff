/*
 * Checks how the user data keeps the player's pets: adding and removing them, their ranks,
 * experience, feeds, awakening records and places in the pet sets. A pet's values are spread over
 * several string dictionaries in the store, keyed by its user pet id, so adding and removing have
 * to keep them in step. Tests set up raw strings or call the user object, then compare both sides.
 * Awakening records are also handed out as parsed maps by reference, and these must follow each
 * change of the store.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "foundation/services/QMGameParameter.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Map = ZDUserData::StringMap;

class ZDUserDataPetsTest : public qmtest::UserDataStoreTest {
 protected:
  // The tuning table is process-wide, so it is created again from empty paths; otherwise the
  // weights of one test would carry over into the next.
  void TearDown() override {
    QMGameParameter::createInstance("", "", "");
    UserDataStoreTest::TearDown();
  }

  // A tuning table whose grow and awakening weights are those given, by
  // rank letter; every other weight is 0.
  void tuning(const std::string& growLetters, const std::string& kakuseiLetters) {
    // Giving a single letter makes its rank the only one that can be drawn, which lets a test of a
    // random draw expect an exact result.
    std::string csv = "key,value0\n";
    for (char letter : growLetters) csv += std::string("成長率出現確率_") + letter + ",1\n";
    for (char letter : kakuseiLetters) csv += std::string("覚醒率出現確率_") + letter + ",1\n";
    qmtest::writeFile(tempDir() / "GameParameter.csv", csv);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }

  // The dictionaries keyed by user pet id, which removal has to clean. petNumTotal is not among
  // them because its keys are species.
  static constexpr const char* kPetDictionaries[] = {"petIds",      "petExp",      "petMaxLv",
                                                     "petNumFeed",  "petLastFeed", "petGrowRank",
                                                     "petKakuseiRank", "petNumKakusei"};
};

TEST_F(ZDUserDataPetsTest, AddPetRejectsSpeciesThatAreNoNumber) {
  // All three read as 0, which is no species. The refusal is an empty id, and nothing may be
  // written, not even a total.
  for (const char* species : {"0", "abc", ""}) {
    EXPECT_EQ(user->addPet(species, "normal"), "") << species;
  }
  for (const char* key : kPetDictionaries) EXPECT_TRUE(store->getDictionary(key).empty()) << key;
  EXPECT_TRUE(store->getDictionary("petNumTotal").empty());
}

TEST_F(ZDUserDataPetsTest, AddPetNumbersAfterTheLargestIdAndWritesTheNewPet) {
  EXPECT_EQ(user->addPet("10000", "", 2, 3), "1");
  EXPECT_EQ(store->getDictionary("petNumTotal").at("10000"), "1");
  // The ids leave a gap after 2. The next pet gets 8, one above the largest, so gaps are not
  // filled.
  store->setDictionary("petIds", {{"1", "10000"}, {"2", "10010"}, {"7", "10020"}});
  store->setDictionary("petNumTotal", {{"10030", "9999999"}});
  // Moves time on, so that the stamp checked below must come from this second pet.
  clock.advanceSeconds(5);
  EXPECT_EQ(user->addPet("10030", "", 6, 1), "8");
  EXPECT_EQ(user->getPetIdFromUserPetId("8"), "10030");
  EXPECT_EQ(store->getDictionary("petExp").at("8"), "0");
  EXPECT_EQ(store->getDictionary("petNumFeed").at("8"), "10");
  EXPECT_EQ(store->getDictionary("petLastFeed").at("8"), nowText());
  // The total was already at its ceiling of 9999999, so one more pet does not raise it.
  EXPECT_EQ(store->getDictionary("petNumTotal").at("10030"), "9999999");
  EXPECT_EQ(user->getPetGrowRank("8"), 6);
  EXPECT_EQ(user->getPetKakuseiRank("8"), 1);
  EXPECT_EQ(user->getPetGrowRank("1"), 2);
  EXPECT_EQ(user->getPetKakuseiRank("1"), 3);
}

TEST_F(ZDUserDataPetsTest, RanksOutsideOneToSixAreDrawnFromTheTuningWeights) {
  struct Case {
    const char* type;
    const char* growLetters;
    const char* kakuseiLetters;
    int grow;
    int kakusei;
  };
  // Letters map to ranks from E as 1 to S as 6. In the last case C, D and E have weights too, but
  // for the grow rank only B still counts in the super-rare draw, so 4 is certain.
  const Case cases[] = {
      {"normal", "E", "S", 1, 6},
      {"", "C", "A", 3, 5},
      {"ForSuperRare", "B", "A", 4, 5},
      // The super-rare draw leaves the weights of C to E out.
      {"ForSuperRare", "BCDE", "SDE", 4, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.growLetters);
    tuning(c.growLetters, c.kakuseiLetters);
    // Values just outside 1 to 6 count as not given, so both ranks are drawn. Each round adds one
    // more pet, so its id has to come from the return value.
    for (int given : {-1, 0, 7}) {
      const std::string id = user->addPet("10000", c.type, given, given);
      EXPECT_EQ(user->getPetGrowRank(id), c.grow);
      EXPECT_EQ(user->getPetKakuseiRank(id), c.kakusei);
    }
  }
}

TEST_F(ZDUserDataPetsTest, NewPetsJoinTheFirstSetWhileTheyAreFewAndOfANewSpecies) {
  const std::string first = user->addPet("10000", "", 4, 4);
  const std::string sameSpecies = user->addPet("10000", "", 4, 4);
  const std::string second = user->addPet("10010", "", 4, 4);
  // The second pet repeats a species and is passed over, so the third takes slot 1 and slot 2
  // stays free.
  EXPECT_EQ(user->getPetSetIds(0), (Strings{first, second, ""}));
  // A fourth pet is owned now: no more placement.
  user->addPet("10020", "", 4, 4);
  // A slot is free and the species is new, yet the set does not change: the number of pets owned
  // decides.
  EXPECT_EQ(user->getPetSetIds(0), (Strings{first, second, ""}));
  EXPECT_EQ(user->getPetIdx(sameSpecies), -1);
  EXPECT_EQ(user->getPetIdx(second), 1);
}

TEST_F(ZDUserDataPetsTest, ExperienceStopsAtTheAmountOfTheLevelCap) {
  struct Case {
    const char* maxLv;  // nullptr: no entry (cap 10)
    int start;
    int delta;
    int expected;
  };
  // A cap of 1 allows 20 points, 10 allows 1480 and 30 allows 37480; a cap of 40 gives no more
  // than 30 does. Results are held between 0 and that amount, so 1000 + 1000 ends at 1480 and 100
  // - 500 at 0. INT_MAX on top of 1000 does not fit an int, so the limit must be applied without
  // letting the sum wrap.
  const Case cases[] = {
      {nullptr, 1000, 1000, 1480}, {"30", 0, 50000, 37480}, {"1", 0, 100, 20},  {"40", 0, 99999, 37480},
      {"10", 100, -500, 0},        {"10", 1000, INT_MAX, 1480}, {"10", 10, INT_MIN, 0}, {"10", 5, 7, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
    store->setDictionary("petExp", {{"1", std::to_string(c.start)}});
    store->setDictionary("petMaxLv", c.maxLv ? Map{{"1", c.maxLv}} : Map{});
    EXPECT_EQ(user->increasePetExp("1", c.delta), c.expected);
    EXPECT_EQ(user->getPetExp("1"), c.expected);
  }
  // A pet without an experience entry gives 0, and no entry is created for it.
  EXPECT_EQ(user->increasePetExp("2", 10), 0);
  EXPECT_EQ(store->getDictionary("petExp").count("2"), 0u);
}

TEST_F(ZDUserDataPetsTest, MissingValuesReadAsTheirDefaults) {
  // An empty rank counts as absent and gives the default 4, while x is read as a number and gives
  // 0.
  store->setDictionary("petGrowRank", {{"1", ""}, {"2", "x"}});
  EXPECT_EQ(user->getPetMaxLv("1"), 10);
  EXPECT_EQ(user->getPetGrowRank("1"), 4);
  EXPECT_EQ(user->getPetGrowRank("2"), 0);
  EXPECT_EQ(user->getPetGrowRank("3"), 4);
  EXPECT_EQ(user->getPetKakuseiRank("1"), 4);
  user->setPetMaxLv("1", 15);
  EXPECT_EQ(user->getPetMaxLv("1"), 15);
}

TEST_F(ZDUserDataPetsTest, FeedsAreFullUntilSpentAndTheFirstSpendStampsTheRefill) {
  // Reading is not without effect: a pet that has no entry is given the full 10, and this is
  // written to the store.
  EXPECT_EQ(user->getPetNumFeed("1"), 10);
  EXPECT_EQ(store->getDictionary("petNumFeed").at("1"), "10");

  user->decreaseNumFeed("1");
  EXPECT_EQ(user->getPetNumFeed("1"), 9);
  EXPECT_EQ(store->getDictionary("petLastFeed").at("1"), nowText());
  clock.advanceSeconds(30);
  user->decreaseNumFeed("1");
  EXPECT_EQ(user->getPetNumFeed("1"), 8);
  // The second spend lowers the count but keeps the stamp, which still shows the moment, 30
  // seconds ago, when the feeds stopped being full.
  EXPECT_EQ(store->getDictionary("petLastFeed").at("1"), nowText(-30));

  store->setDictionary("petNumFeed", {{"1", "0"}});
  user->decreaseNumFeed("1");
  EXPECT_EQ(user->getPetNumFeed("1"), 0);
  // Spending creates no entry for an unknown pet, unlike the read above.
  user->decreaseNumFeed("2");
  EXPECT_EQ(store->getDictionary("petNumFeed").count("2"), 0u);
}

TEST_F(ZDUserDataPetsTest, AwakeningRecordsParseWithTheFirstPairOfAnEffectWinning) {
  // Pairs are split at commas, and effect and count at the colon. The second 131 is ignored, x
  // counts as 0, and bad has no colon and is dropped.
  store->setDictionary("petNumKakusei", {{"1", "131:2,131:5,142:x,bad"}, {"2", ""}, {"3", "131:2,132:3"}});
  EXPECT_EQ(user->getPetKakuseiData("1"), (ZDPetKakuseiData{{"131", 2}, {"142", 0}}));
  EXPECT_EQ(user->getNumTotalKakusei("1"), 2);
  EXPECT_TRUE(user->getPetKakuseiData("2").empty());
  EXPECT_EQ(user->getNumTotalKakusei("2"), 0);
  // 131 and 132 belong to one group, and a group counts once: the first pair gives 2, not 2 + 3.
  EXPECT_EQ(user->getNumTotalKakusei("3"), 2);
  EXPECT_EQ(user->getNumTotalKakusei("9"), 0);

  // Over a map every pair uses up its group, whatever its count.
  EXPECT_EQ(ZDUserData::getNumTotalKakusei(ZDPetKakuseiData{{"131", 2}, {"142", 3}, {"150", -1}}), 4);
  const ZDPetKakuseiData sameGroup{{"131", 0}, {"132", 3}};
  // Which of the two pairs comes first depends on the order of the map, so the expected count is
  // taken from begin(). Even a first count of 0 uses up the group.
  const int firstCount = sameGroup.begin()->second;
  EXPECT_EQ(ZDUserData::getNumTotalKakusei(sameGroup), firstCount);
}

TEST_F(ZDUserDataPetsTest, WritingAwakeningDataKeepsPositiveCountsAndUpdatesHandedOutMaps) {
  // The reference is taken before there is any data; the write below must show through it.
  const ZDPetKakuseiData& data = user->getPetKakuseiData("1");
  EXPECT_TRUE(data.empty());
  // The count of 0 is left out of both the stored text and the parsed map.
  user->setPetKakuseiData("1", {{"131", 2}, {"142", 0}});
  EXPECT_EQ(store->getDictionary("petNumKakusei").at("1"), "131:2");
  EXPECT_EQ(data, (ZDPetKakuseiData{{"131", 2}}));
  EXPECT_EQ(&user->getPetKakuseiData("1"), &data);

  // Many more pets cached: the first map stays where it was.
  for (int i = 2; i < 200; ++i) user->getPetKakuseiData(std::to_string(i));
  // The reference from the start is still in use after about 200 more lookups, so the cache must
  // keep its maps in place while it grows; moving them would leave data dangling.
  user->setPetKakuseiData("1", {{"151", 1}, {"161", 2}});
  EXPECT_EQ(data, (ZDPetKakuseiData{{"151", 1}, {"161", 2}}));
}

TEST_F(ZDUserDataPetsTest, AwakeningMapsFollowARestoredOrReloadedDocument) {
  user->setPetKakuseiData("1", {{"131", 2}});
  const ZDPetKakuseiData& data = user->getPetKakuseiData("1");

  // The whole document is replaced, so the parsed map no longer matches the text and has to be
  // read again. It is refilled in the same object, which keeps earlier references valid.
  document(R"({"petNumKakusei":{"1":"142:3"}})");
  EXPECT_EQ(user->getPetKakuseiData("1"), (ZDPetKakuseiData{{"142", 3}}));
  EXPECT_EQ(&user->getPetKakuseiData("1"), &data);

  // Another document loaded from the files.
  qmtest::writeFile(tempDir() / "ODUD", "");
  qmtest::writeFile(tempDir() / "ODUDB", "");
  // Both files are empty, so the loaded document has no record for pet 1 and the old map must not
  // live on.
  store->loadInBackground([] {});
  EXPECT_TRUE(user->getPetKakuseiData("1").empty());
}

TEST_F(ZDUserDataPetsTest, RemovePetTakesThePetOutOfEveryRecord) {
  const std::string kept = user->addPet("10000", "", 4, 4);
  const std::string gone = user->addPet("10010", "", 4, 4);
  user->setPetKakuseiData(gone, {{"131", 1}});
  user->setPetMaxLv(gone, 20);
  // addPet has already placed this pet in the first set. With a second place in set 2, the removal
  // has to search all sets and not stop at the first hit.
  user->setUserPetIdToPetSet(gone, 2, 1);
  store->setString("friend_userPetId", gone);
  const ZDPetKakuseiData& data = user->getPetKakuseiData(gone);

  EXPECT_FALSE(user->removePet(""));
  // An id that no pet has is refused with false, as the empty id is.
  EXPECT_FALSE(user->removePet("99"));
  EXPECT_TRUE(user->removePet(gone));
  for (const char* key : kPetDictionaries) EXPECT_EQ(store->getDictionary(key).count(gone), 0u) << key;
  EXPECT_EQ(store->getString("friend_userPetId"), "");
  EXPECT_EQ(user->getPetIdx(gone), -1);
  EXPECT_EQ(user->getPetSetIds(0), (Strings{kept, "", ""}));
  EXPECT_EQ(user->getUserPetIdsAll(), (Strings{kept}));
  EXPECT_TRUE(data.empty());

  // The highest number is taken again by the next pet, without the old data.
  EXPECT_EQ(user->addPet("10020", "", 4, 4), gone);
  EXPECT_TRUE(user->getPetKakuseiData(gone).empty());
  EXPECT_EQ(user->getPetMaxLv(gone), 10);
}

TEST_F(ZDUserDataPetsTest, RemovePetsDropsThePetsAndEntriesOfPetsThatNoLongerExist) {
  // The pets get the ids 1 to 4, and the first three fill the first set.
  for (const char* species : {"10000", "10010", "10020", "10030"}) user->addPet(species, "", 4, 4);
  user->setPetKakuseiData("2", {{"131", 1}});
  user->setPetKakuseiData("4", {{"142", 2}});
  user->setUserPetIdToPetSet("4", 1, 0);
  store->setString("friend_userPetId", "2");
  Map exps = store->getDictionary("petExp");
  exps["50"] = "9";  // left over from a pet that is gone
  store->setDictionary("petExp", exps);
  const ZDPetKakuseiData& kept = user->getPetKakuseiData("4");
  const ZDPetKakuseiData& removed = user->getPetKakuseiData("2");

  user->removePets({"1", "2"});

  Strings ids = user->getUserPetIdsAll();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Strings{"3", "4"}));
  // The entry 50 was not in the list to remove, but it has to go too: what stays is decided by the
  // pets that still exist.
  for (const char* key : kPetDictionaries) {
    for (const auto& entry : store->getDictionary(key)) {
      EXPECT_TRUE(entry.first == "3" || entry.first == "4") << key << " " << entry.first;
    }
  }
  EXPECT_EQ(store->getString("friend_userPetId"), "");
  // Removed pets leave empty slots behind; 3 keeps slot 2 and does not move up.
  EXPECT_EQ(user->getPetSetIds(0), (Strings{"", "", "3"}));
  EXPECT_EQ(user->getPetSetIds(1), (Strings{"4", "", ""}));
  EXPECT_EQ(kept, (ZDPetKakuseiData{{"142", 2}}));
  EXPECT_TRUE(removed.empty());
}

TEST_F(ZDUserDataPetsTest, RemovePetsWritesTheFriendPetOnlyWhenItIsRemoved) {
  // The document holds no "friend_userPetId"; the store reads it as "undefined".
  for (const char* species : {"10000", "10010"}) user->addPet(species, "", 4, 4);
  user->removePets({"1"});
  EXPECT_EQ(store->getRawUserData().count("friend_userPetId"), 0u);

  store->setString("friend_userPetId", "2");
  // No pet has the id 9, so the friend entry, which names 2, must stay.
  user->removePets({"9"});
  EXPECT_EQ(store->getString("friend_userPetId"), "2");
  user->removePets({"2"});
  EXPECT_EQ(store->getString("friend_userPetId"), "");
}

TEST_F(ZDUserDataPetsTest, PetSetsOfAnotherLengthArePaddedOrCutKeepingTheirEntries) {
  // The five sets of three slots lie in one flat array, at set * 3 + slot. Twelve entries cover
  // just four sets, so set 4 reads as empty slots.
  Strings twelve(12, "");
  twelve[0] = "1";
  twelve[11] = "9";
  store->setArray("petSets", twelve);
  EXPECT_EQ(user->getPetSetIds(4), (Strings{"", "", ""}));
  // Writes entry 1 * 3 + 2 = 5 and brings the array to its full 15, with the entries 0 and 11
  // kept.
  user->setUserPetIdToPetSet("5", 1, 2);
  Strings sets = store->getArray("petSets");
  ASSERT_EQ(sets.size(), 15u);
  EXPECT_EQ(sets[0], "1");
  EXPECT_EQ(sets[5], "5");
  EXPECT_EQ(sets[11], "9");

  Strings seventeen(17, "x");
  store->setArray("petSets", seventeen);
  // Set 4, slot 2 is entry 14, the last one that remains after the cut to 15; an empty id clears
  // the slot.
  user->setUserPetIdToPetSet("", 4, 2);
  sets = store->getArray("petSets");
  ASSERT_EQ(sets.size(), 15u);
  EXPECT_EQ(sets[13], "x");
  EXPECT_EQ(sets[14], "");
}

TEST_F(ZDUserDataPetsTest, SetAndSlotIndexesOutsideTheirRangesAreIgnored) {
  // Each pair is one step outside sets 0 to 4 or slots 0 to 2. Without the slot check, {0, 3}
  // would land on entry 3, the first slot of set 1.
  const std::pair<int, int> outside[] = {{-1, 0}, {5, 0}, {0, -1}, {0, 3}};
  for (const auto& [set, slot] : outside) user->setUserPetIdToPetSet("7", set, slot);
  EXPECT_EQ(user->getPetIdx("7"), -1);
  EXPECT_EQ(user->getPetSetIds(-1), (Strings{"", "", ""}));
  EXPECT_EQ(user->getPetSetIds(5), (Strings{"", "", ""}));

  user->setUserPetIdToPetSet("7", 3, 1);
  user->setCurrentPetSetIndex(3);
  EXPECT_EQ(user->getPetCurrentSetIndex(), 3);
  EXPECT_EQ(user->getCurrentPetSetIds(), (Strings{"", "7", ""}));
  // getPetIdx gives the place in the flat array, 3 * 3 + 1 = 10, not the slot within the current
  // set.
  EXPECT_EQ(user->getPetIdx("7"), 10);
}

}  // namespace
