/*
 * Checks the quest master: how an id maps to a quest type, how a type or an id selects its CSV
 * table, and which quests are open, newly opened or next for a quest level and a list of cleared
 * ids. The fixture packs four small quest tables before it builds the master, so each expected id
 * can be traced to a row in SetUp. Id lists are compared as vectors, so their order is checked
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataArchiveFixture.h"
#include "data/ZDMstQuest.h"

namespace {

using Ids = std::vector<std::string>;

TEST(ZDMstQuestTypeTest, TypeByIdRange) {
  // The cases sit on the edges of the ranges: 99 and 200 give 2 while 100 and 199 give 3. Ids
  // outside the ranges, negative ids and text that is no number fall back to 2, the type of the
  // normal quests.
  const struct {
    const char* id;
    int type;
  } cases[] = {
      {"99", 2},     {"100", 3},    {"150", 3},    {"199", 3},    {"200", 2},    {"100000", 1},
      {"150000", 1}, {"199999", 1}, {"250000", 2}, {"300000", 4}, {"350000", 4}, {"399999", 4},
      {"400000", 2}, {"0", 2},      {"-150", 2},   {"abc", 2},    {"", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ZDMstQuest::getQuestType(c.id), c.type) << c.id;
}

class ZDMstQuestTest : public qmtest::GameDataArchiveTest {
 protected:
  void SetUp() override {
    GameDataArchiveTest::SetUp();
    // Some rows must stay out of the results: 100005 opens at -1, 100006 has a level that is no
    // number, and 200004 has an empty level. An empty level is not the same as 0, since 200003
    // with its 0 is open from the start.
    packTables({
        // Two main quests open at 2: only the first row counts for the level.
        {"MstQuestMain.csv",
         "id,QLv,ClearQLv\n100001,0,1\n100002,1,2\n100003,2,3\n100004,2,9\n100005,-1,5\n100006,x,6\n"},
        {"MstQuestNormal.csv",
         "id,QLv,QLv終了,クリアで除外,納品1,数1,納品2,数2,納品3,数3,納品4,数4\n"
         "200001,3,5,,1000,10,1010,0,,5,1000,7\n"
         "200002,1,,1,20,500,,,,,,\n"
         "200003,0,,,\n"
         "200004,,,,\n"},
        {"MstQuestDaily.csv", "id,QLv\n101,0\n102,0\n"},
        {"MstQuestEvent.csv", "id,QLv\n300001,4\n"},
    });
    // Built only after packTables, so the archive already holds the four tables when the master
    // reads them.
    master = std::make_unique<ZDMstQuest>();
  }

  std::unique_ptr<ZDMstQuest> master;
};

TEST_F(ZDMstQuestTest, TablesByTypeAndId) {
  EXPECT_EQ(master->getMstByType(ZDMstQuest::QUEST_TYPE_MAIN)->getVal("100001", "ClearQLv"), "1");
  // Types without a table of their own, such as 0 and 7, share the normal table; the pointers
  // themselves are compared.
  EXPECT_EQ(master->getMstByType(0), master->getMstByType(ZDMstQuest::QUEST_TYPE_NORMAL));
  EXPECT_EQ(master->getMstByType(7), master->getMstByType(ZDMstQuest::QUEST_TYPE_NORMAL));
  EXPECT_EQ(master->getMstById("101"), master->getMstByType(ZDMstQuest::QUEST_TYPE_DAILY));
  EXPECT_EQ(master->getDataById("300001").at("QLv"), "4");
  EXPECT_TRUE(master->getDataById("300002").empty());
}

TEST_F(ZDMstQuestTest, NormalQuestsOpenAtLeastAndCloseAtTheirEnd) {
  // A normal quest is open from its QLv up to, but not including, its QLv終了. 200001 has 3 and 5,
  // so it is listed at 3 and 4 and gone at 5. Quests with an empty end are still open at 5, but
  // closed at 9999.
  const struct {
    int questLevel;
    Ids cleared;
    Ids available;
  } cases[] = {
      {0, {}, {"200003"}},
      {1, {}, {"200002", "200003"}},
      {3, {}, {"200001", "200002", "200003"}},
      {4, {}, {"200001", "200002", "200003"}},
      {5, {}, {"200002", "200003"}},
      // Removed once cleared only when marked; an unmarked cleared quest stays.
      {3, {"200002", "200003"}, {"200001", "200003"}},
      {9999, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.questLevel);
    EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_NORMAL, c.questLevel, c.cleared), c.available);
  }
  // Same level and cleared ids as a case above, but here a cleared quest drops out whether it is
  // marked or not, so 200003 goes too.
  EXPECT_EQ(master->getNonClearedQuests(ZDMstQuest::QUEST_TYPE_NORMAL, 3, {"200002", "200003"}), (Ids{"200001"}));
}

TEST_F(ZDMstQuestTest, MainAndEventQuestsHaveNoEnd) {
  // 100001 is cleared and still listed, as the main table has no column that would exclude it.
  EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_MAIN, 1, {"100001"}), (Ids{"100001", "100002"}));
  EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_MAIN, 100000, {}),
            (Ids{"100001", "100002", "100003", "100004"}));
  EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_EVENT, 3, {}), Ids{});
  EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_EVENT, 4, {}), (Ids{"300001"}));
  EXPECT_EQ(master->getAvailableQuests(ZDMstQuest::QUEST_TYPE_DAILY, 0, {}), (Ids{"101", "102"}));
}

TEST_F(ZDMstQuestTest, NextMainQuestAndNewlyOpenedQuests) {
  // 100001 to 100004 are open at level 2, and the first that is not cleared is 100002. At level 1
  // just the two cleared ones are open, so the result is an empty id.
  EXPECT_EQ(master->getNextMainQuestId(2, {"100001"}), "100002");
  EXPECT_EQ(master->getNextMainQuestId(1, {"100001", "100002"}), "");
  // The lower level is left out and the upper one included: going from 1 to 2 opens the quests
  // with QLv 2, but not 100002, which opened at 1. Hence a start of -1 is needed to get 200003,
  // which opens at 0.
  EXPECT_EQ(master->getQuestsByQLv(ZDMstQuest::QUEST_TYPE_MAIN, 1, 2, {}), (Ids{"100003", "100004"}));
  EXPECT_EQ(master->getQuestsByQLv(ZDMstQuest::QUEST_TYPE_NORMAL, 0, 3, {}), (Ids{"200001", "200002"}));
  EXPECT_EQ(master->getQuestsByQLv(ZDMstQuest::QUEST_TYPE_NORMAL, -1, 3, {}),
            (Ids{"200001", "200002", "200003"}));
}

TEST_F(ZDMstQuestTest, DeliveriesKeepPositiveCountsAndTheFirstOfAnItem) {
  // Quest 200001 asks for 1000 with 10, 1010 with 0, an empty item with 5 and 1000 again with 7.
  // The zero count and the empty item are dropped, and the later 7 does not replace the 10.
  const std::unordered_map<std::string, int> expected = {{"1000", 10}};
  EXPECT_EQ(master->getDeliveryDataById("200001"), expected);
  EXPECT_EQ(master->getDeliveryDataById("200002"), (std::unordered_map<std::string, int>{{"20", 500}}));
  EXPECT_TRUE(master->getDeliveryDataById("200009").empty());
}

TEST_F(ZDMstQuestTest, QuestLevelFromTheHighestClearedMainQuest) {
  // The level is the ClearQLv of the highest cleared quest, and the earlier ones need not be
  // cleared: {100002, 100003} gives 3 without 100001. An id without a row counts for nothing.
  const struct {
    Ids cleared;
    int level;
  } cases[] = {
      {{}, 0},
      {{"100001"}, 1},
      {{"100001", "100002"}, 2},
      {{"100002", "100003"}, 3},
      // 100004 opens at 2 like 100003, which comes first: it is never looked at.
      {{"100001", "100004"}, 1},
      {{"999999"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cleared));
    EXPECT_EQ(master->getUserQuestLevel(c.cleared), c.level);
  }
}

}  // namespace
