// The pet errand of the run command: the party sets, the pet list and its
// orders, feeding to a level-up, fusion, a sale, the pet lent to friends and
// the collection book, played through the home's pet pages on both runs.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

// The new player holds its three first pets, all in the first set: there
// is no pet to change to, to fuse or to sell; the first feed levels the
// leader up.
TEST(HeadlessPetRunTest, TheFirstRunFeedsTheLeaderToALevelUpAndLendsItToFriends) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.first,
                {"tap: party", "pets: 3 pets, coins", "pets: party set 1: [ころもぐら Lv1] [ほしねずみ Lv1] [ひかりどり Lv1]",
                 "tap: place 2 of the set (ほしねずみ Lv1)", "pet change: 0 pets to choose from", "tap: pet list",
                 "pet list: 3/99, order 入手が新しい順: ひかりどり Lv1, ほしねずみ Lv1, ころもぐら Lv1\n",
                 "tap: level, high first", "pet list: order レベルが高い順:", "tap: ころもぐら Lv1",
                 "pet detail: ころもぐら Lv 1/10", "tap: feed", "level up: Lv 1/10 -> 2",
                 "feed: ころもぐら Lv2 after 1 jewel (Lv1 -> Lv2)", "fusion: no two pets of one species",
                 "pet sale: 3/99 pets, none outside the party sets", "friend pet: (none)",
                 "request: POST /usr/update/do -> 200",
                 "friend pet: (none) -> ころもぐら Lv2", "tap: collection book", "collection book: 全体 50%",
                 "collection book: ノーマルのペット 33%", "every global-menu button answered"});
  EXPECT_EQ(runs.first.find("failed: "), std::string::npos) << runs.first;
}

// The gacha's draws of the first run filled the pet list: the second run
// changes a pet of the set, fuses two of one species and sells one. How
// many pets there are depends on the digs' yields (a quest that rewards a
// pet is delivered once its ores were dug), so the counts are read from
// the run and followed from there.
TEST(HeadlessPetRunTest, TheSecondRunChangesASetPetFusesAndSells) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(runs.second, found, std::regex("pets: ([0-9]+) pets, coins"))) << runs.second;
  const int pets = std::stoi(found[1]);
  EXPECT_GE(pets, 25) << "the first three, the eleven drawn and those of the first run's quests";
  const auto count = [](int n) { return std::to_string(n); };
  expectInOrder(runs.second,
                {"pets: " + count(pets) + " pets", "pets: party set 1: [ころもぐら Lv2] [ほしねずみ Lv1] [ひかりどり Lv1]",
                 "tap: change", "pets: place 2 ほしねずみ Lv1 -> " /* the first pet the change lists, by the draws */,
                 // Five pets of the list shown, and how many more follow.
                 "pet list: " + count(pets) + "/99, order レベルが高い順: ", " and " + count(pets - 5) + " more\n",
                 "tap: rarity, high first", "pet list: order レアが高い順: ひかりどり Lv1",
                 " and " + count(pets - 5) + " more\n", "tap: fusion", "max Lv 10 → 15", "tap: fuse",
                 "pets " + count(pets) + " -> " + count(pets - 1), "tap: sell them", "message: 売却しました",
                 "pet sale: sold ", ", pets " + count(pets - 1) + " -> " + count(pets - 2) + ", ",
                 "friend pet: ころもぐら Lv2 ->",
                 "collection book: 全体", "every global-menu button answered"});
  EXPECT_EQ(runs.second.find("failed: "), std::string::npos) << runs.second;
}

}  // namespace
