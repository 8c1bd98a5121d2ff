// The quest errand of the run command: on the quest page the player
// delivers a normal quest, claims a finished daily quest and buys a daily
// slot with crystals from the loopback server; the quest level, the rewards
// and the crystals are printed.
#include <gtest/gtest.h>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessQuestRunTest, ThePlayerDeliversClaimsADailyRewardAndBuysADailySlot) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  // The first run delivers a normal quest, claims a daily reward and buys
  // the first locked daily slot with 3 of its 33 crystals.
  expectInOrder(runs.first, {"tap: quests", "quests: quest level 1, listed", "tap: quest ", "quest reward: ",
                             "quests: delivered ", "tap: daily quests", "daily quests: [100 ", "daily reward: ",
                             "tap: unlock daily slot 3", "daily slot 3 bought, crystals 33 -> 30"});
  // The second delivers the main quest the UFO opened and finds the next
  // slot too dear.
  expectInOrder(runs.second, {"tap: quests", "quests: quest level 3, listed", "quests: delivered ",
                              "daily slot 4: 7 crystals, 0 held", "daily quests: too few crystals for a slot"});
}

}  // namespace
