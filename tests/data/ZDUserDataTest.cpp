/*
 * Checks the basic rules of the player model: ranges of currencies and items, hearts, tools and
 * their slots, id lists, and the store file. Most cases put a starting state into store, make one
 * change through user and compare the result. Large deltas such as INT_MAX and INT_MIN show that
 * sums are clamped and do not wrap. The list tests fix order, duplicates and size limits, which
 * differ from list to list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "kit/Log.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Items = ZDUserData::ItemList;

class ZDUserDataTest : public qmtest::UserDataStoreTest {};

TEST_F(ZDUserDataTest, CoinsAreClampedAfterA64BitSum) {
  struct Case {
    int held;
    int delta;
    int expected;
  };
  // 10 + INT_MAX would wrap to a negative number in 32 bits and be clamped to 0. Summed in 64 bits
  // it ends at the upper limit, 9999999.
  const Case cases[] = {
      {9999998, 5, 9999999}, {3, -10, 0},        {100, 250, 350},
      {10, INT_MAX, 9999999}, {9999999, INT_MAX, 9999999}, {5, INT_MIN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " + " + std::to_string(c.delta));
    store->setInt("coin", c.held);
    user->increaseCoin(c.delta);
    EXPECT_EQ(user->getCoin(), c.expected);
  }
}

TEST_F(ZDUserDataTest, CrystalsAndPitDigsAreClampedToTheirRanges) {
  // The range is 0 to 999999, so 1000000 is the first value that gets cut.
  const std::pair<int, int> dia[] = {{-5, 0}, {500, 500}, {1000000, 999999}, {INT_MAX, 999999}};
  for (const auto& [value, expected] : dia) {
    user->setDia(value);
    EXPECT_EQ(user->getDia(), expected) << value;
  }
  const std::pair<int, int> pit[] = {{-1, 0}, {7, 7}, {11, 10}};
  for (const auto& [value, expected] : pit) {
    user->setNumPitAvailable(value);
    EXPECT_EQ(user->getNumPitAvailable(), expected) << value;
  }
}

TEST_F(ZDUserDataTest, ItemCountsAreClampedAndGainsAddToTheTotalEvenWhenCapped) {
  struct Case {
    const char* held;  // nullptr: no entry
    int delta;
    std::string expected;
    const char* totalBefore;
    std::string totalAfter;  // "" : no entry
  };
  // In the first row 99998 + 5 stops at 99999, but the total still gains all 5. Totals go past 32
  // bits: 4000000000 + 2147483647 = 6147483647. Losses never touch the total, and a loss without
  // an entry stores a count of "0".
  const Case cases[] = {
      {"99998", 5, "99999", "10", "15"},
      {nullptr, -5, "0", nullptr, ""},
      {"7", 3, "10", nullptr, "3"},
      {"99999", INT_MAX, "99999", "4000000000", "6147483647"},
      {"3", INT_MIN, "0", "3", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.delta));
    ZDUserData::StringMap items, totals;
    if (c.held) items["1051"] = c.held;
    if (c.totalBefore) totals["1051"] = c.totalBefore;
    store->setDictionary("items", items);
    store->setDictionary("total_num", totals);
    user->increasePlayerItem("1051", c.delta);
    EXPECT_EQ(store->getDictionary("items").at("1051"), c.expected);
    // Holds even for the row that ends at "0" with no total: having an entry is enough.
    EXPECT_TRUE(user->isGainedOnce("1051"));
    EXPECT_EQ(user->getNumPlayerItem("1051"), std::stoi(c.expected));
    const auto& after = store->getDictionary("total_num");
    if (c.totalAfter.empty()) {
      EXPECT_EQ(after.count("1051"), 0u);
    } else {
      EXPECT_EQ(after.at("1051"), c.totalAfter);
    }
  }
}

TEST_F(ZDUserDataTest, HeartsAreClampedAndTheRefillClockStartsWhenSpendingFromFull) {
  // An old time that has to be replaced once a heart is spent from the full stock.
  store->setString("last_heart_recovered_ts", "123");
  user->increaseHeart(-1);  // 5 -> 4: the first heart spent from a full stock
  EXPECT_EQ(user->getNumHeart(), 4);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText());

  clock.advanceSeconds(60);
  user->increaseHeart(-1);  // 4 -> 3
  EXPECT_EQ(user->getNumHeart(), 3);
  // The stock was already below full, so the clock keeps its start of 60 seconds ago. Restarting
  // it would cost the player the time already waited.
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText(-60));

  clock.advanceSeconds(60);
  user->increaseHeart(1);  // gains restart the clock
  EXPECT_EQ(user->getNumHeart(), 4);
  EXPECT_EQ(store->getString("last_heart_recovered_ts"), nowText());

  // From 4 hearts this sum is past the int range, and must end at the limit of 5 rather than wrap.
  user->increaseHeart(INT_MAX);
  EXPECT_EQ(user->getNumHeart(), 5);
  user->increaseHeart(INT_MIN);
  EXPECT_EQ(user->getNumHeart(), 0);
}

TEST_F(ZDUserDataTest, ConnectionSequenceCountsUpAndStartsAgainPastTheIntRange) {
  store->setInt("connection_seq", 41);
  user->updateConnectionSequence();
  EXPECT_EQ(user->getConnectionSequence(), 42);
  // Adding one to INT_MAX would overflow an int, so the counter goes back to 0.
  store->setInt("connection_seq", INT_MAX);
  user->updateConnectionSequence();
  EXPECT_EQ(user->getConnectionSequence(), 0);
}

TEST_F(ZDUserDataTest, GachaSeedReadsOneUntilItIsStamped) {
  EXPECT_EQ(user->getGachaSeed(), 1);
  // Text that is no number reads like a missing seed and gives 1.
  store->setString("gacha_seed", "abc");
  EXPECT_EQ(user->getGachaSeed(), 1);
  // Larger than 32 bits can hold, so the seed has to be stored and read back as a 64-bit value.
  clock.setSeconds(5000000000LL);
  user->updateGachaSeed();
  EXPECT_EQ(store->getString("gacha_seed"), "5000000000");
  EXPECT_EQ(user->getGachaSeed(), 5000000000LL);
}

TEST_F(ZDUserDataTest, ItemListsAreOrderedByIdAndFilteredByRange) {
  // Ids sort as text, which puts "20" between "1100" and "2000". The zero count of "1050" does not
  // hide it from the lists.
  store->setDictionary("items", {{"2000", "1"}, {"1100", "4"}, {"1051", "2"}, {"1050", "0"},
                                 {"20", "9"}, {"4000", "1"}, {"7010", "1"}});
  EXPECT_EQ(user->getPlayerItemsOrderedById(),
            (Items{{"1050", "0"}, {"1051", "2"}, {"1100", "4"}, {"20", "9"}, {"2000", "1"}, {"4000", "1"},
                   {"7010", "1"}}));
  EXPECT_EQ(user->getUserKousekiList(), (Items{{"1050", "0"}, {"1051", "2"}, {"1100", "4"}}));
  EXPECT_EQ(user->getUserMineralList(), (Items{{"1050", "0"}, {"1051", "2"}, {"1100", "4"}, {"2000", "1"}}));
  // The last digit is dropped and repeats are merged: "1050" and "1051" both become "105". Passing
  // true also takes in "2000" as "200".
  EXPECT_EQ(user->getKousekiIdsGainedOnce(false), (Strings{"105", "110"}));
  EXPECT_EQ(user->getKousekiIdsGainedOnce(true), (Strings{"105", "110", "200"}));
}

TEST_F(ZDUserDataTest, AddToolFillsTheFirstEmptySlotWhileAtMostFourToolsAreOwned) {
  // None of these is a nonzero number, so no tool is added.
  for (const char* id : {"0", "abc", ""}) user->addTool(id);
  EXPECT_TRUE(user->getToolIds().empty());

  store->setArray("toolSets", {"7010", "", "", ""});
  store->setArray("tools", {"7010"});
  user->addTool("8010");
  // A tool already owned is not added again and takes no second slot.
  user->addTool("8010");
  user->addTool("9010");
  user->addTool("7020");
  user->addTool("7030");  // the fifth tool stays out of the set
  EXPECT_EQ(user->getToolIds(), (Strings{"7010", "8010", "9010", "7020", "7030"}));
  // Index 3 returns the same four slots that index 0 does below.
  EXPECT_EQ(user->getToolSetIds(3), (Strings{"7010", "8010", "9010", "7020"}));

  // Slots run from 0 to 3. Calls with 4 and -1 change nothing.
  user->setToolIdToToolSet("7030", 0, 4);
  user->setToolIdToToolSet("7030", 0, -1);
  EXPECT_EQ(user->getToolSetIds(0), (Strings{"7010", "8010", "9010", "7020"}));
  user->setToolIdToToolSet("7030", 0, 1);
  EXPECT_EQ(user->getToolSetIds(0), (Strings{"7010", "7030", "9010", "7020"}));
}

TEST_F(ZDUserDataTest, RemoveToolTakesItOutOfTheListTheLevelsAndEverySlot) {
  // The id appears twice in the list and twice in the slots, to show that removal does not stop at
  // the first match.
  store->setArray("tools", {"7010", "8010", "7010"});
  store->setArray("toolSets", {"8010", "7010", "", "7010"});
  store->setDictionary("toolLv", {{"7010", "3"}, {"8010", "2"}});
  EXPECT_EQ(user->getToolLv("7010"), 3);
  user->removeTool("7010");
  EXPECT_EQ(user->getToolIds(), (Strings{"8010"}));
  // Emptied slots become "" and the set keeps its length of four.
  EXPECT_EQ(user->getToolSetIds(0), (Strings{"8010", "", "", ""}));
  // A tool without a level entry reads as level 0.
  EXPECT_EQ(user->getToolLv("7010"), 0);
  EXPECT_EQ(user->getToolLv("8010"), 2);
}

TEST_F(ZDUserDataTest, ReadNewsKeepsTheLatestHundredInTextOrder) {
  Strings news;
  for (int i = 100; i < 200; ++i) news.push_back(std::to_string(i));
  store->setArray("news", news);
  // The list is full with 100 to 199. The first id in text order, "100", goes out to make room for
  // "500".
  user->addReadNews("500");
  Strings kept = user->getReadNews();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front(), "101");
  EXPECT_EQ(kept.back(), "500");
  // A full list drops its oldest id even when the new id is already read.
  user->addReadNews("500");
  kept = user->getReadNews();
  // "101" was dropped but nothing was added, which leaves 99.
  ASSERT_EQ(kept.size(), 99u);
  EXPECT_EQ(kept.front(), "102");
}

TEST_F(ZDUserDataTest, ReceiptsFollowsAndUncommitsKeepTheirListRules) {
  // Receipts ignore empty and repeated ids and come back in text order.
  user->addReceipt("b");
  user->addReceipt("");
  user->addReceipt("a");
  user->addReceipt("b");
  EXPECT_EQ(user->getReceipts(), (Strings{"a", "b"}));
  user->removeReceipt("a");
  EXPECT_EQ(user->getReceipts(), (Strings{"b"}));

  // Follows keep the order of adding and allow repeats, and removing an id takes out every copy.
  user->addFollow("12");
  user->addFollow("34");
  user->addFollow("12");
  EXPECT_EQ(user->getFollow(), (Strings{"12", "34", "12"}));
  user->removeFollow("12");
  EXPECT_EQ(user->getFollow(), (Strings{"34"}));

  // The amount is kept as signed text, so a negative one survives.
  user->addUncommit("dia", -30);
  EXPECT_EQ(user->getUncommits().at("dia"), "-30");
  user->removeUncommit("dia");
  user->removeUncommit("missing");
  EXPECT_TRUE(user->getUncommits().empty());
}

TEST_F(ZDUserDataTest, OverrideDictionaryValueReplacesOneEntry) {
  store->setDictionary("titles", {{"1", "100"}, {"2", "200"}});
  // An existing key is replaced and a new one is added, while "2" stays as it was.
  user->overrideDictonaryValue("titles", "1", "150");
  user->overrideDictonaryValue("titles", "3", "300");
  EXPECT_EQ(store->getDictionary("titles"),
            (ZDUserData::StringMap{{"1", "150"}, {"2", "200"}, {"3", "300"}}));
}

TEST_F(ZDUserDataTest, SavingWritesTheStoreFileThatGetFileDataReturns) {
  // Starts at 1 so that the 0 below proves the call sets the size even when there is no file.
  size_t size = 1;
  EXPECT_EQ(user->getFileData(&size), nullptr);
  EXPECT_EQ(size, 0u);
  user->setName("ほり");
  bool called = false;
  user->saveInBackground([&] { called = true; });
  // The callback has already run when saveInBackground returns here, so the file can be read at
  // once.
  EXPECT_TRUE(called);
  unsigned char* bytes = user->getFileData(&size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), qmtest::readFile(tempDir() / "ODUD"));
  // The caller owns the returned array and must free it with delete[].
  delete[] bytes;

  const unsigned char other[] = {'x', 'y'};
  // The bytes go to the file as given, without encryption, and replace its whole content.
  EXPECT_TRUE(user->writeToFile(other, 2));
  EXPECT_EQ(qmtest::readFile(tempDir() / "ODUD"), "xy");
}

TEST_F(ZDUserDataTest, GetInstanceIsTheLastCreatedModel) {
  // The fixture's model is the one created last, so the shared instance is that same pointer.
  EXPECT_EQ(ZDUserData::getInstance(), user);
  EXPECT_EQ(user->getData(), store);
  EXPECT_TRUE(zdsh_checkNGWord("なまえ"));
}

}  // namespace
