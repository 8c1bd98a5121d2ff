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
  expectInOrder(runs.second, {"tap: quests", "quests: quest level 1, listed", "tap: quest ", "quest reward: ",
                              "quests: delivered ", "tap: daily quests", "daily quests: [100 ", "daily reward: ",
                              "tap: unlock daily slot 3", "daily slot 3 bought, crystals "});
}

}  // namespace
