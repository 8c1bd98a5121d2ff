// The UFO errand of the run command: each run levels the UFO up with the
// next main quest from the home page when its deliveries are held, and
// prints the levels before and after.
#include <gtest/gtest.h>

#include <string>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessUFORunTest, TheFirstRunLevelsTheUFOUpWithTheFirstMainQuest) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.first, {"ufo: quest level 0, UFO level 1, next main quest はじめての納品", "tap: ufo",
                             "ufo detail: Lv1, asks [銅鉱石 x", "tap: level up", "ufo reward: ガチャメダル x1",
                             "ufo new quests: ありがとうを集める 鉱石いろいろ 砂の星のおつかい",
                             "ufo: quest level 0, UFO level 1 -> quest level 1, UFO level 2",
                             // The medals won start the gacha's tutorial, read to its end.
                             "tutorial: メダルが5枚たまりました。", "every global-menu button answered"});
}

// Each reward window of the level-ups is printed once, as it comes (a
// window still shown while it hides is not a second reward): the main
// quests' medals add up to the 21 the gacha counts from them.
TEST(HeadlessUFORunTest, EachRewardWindowIsPrintedOnce) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  const char* const rewards[] = {"ufo reward: ガチャメダル x1\n", "ufo reward: ガチャメダル x2\n",
                                 "ufo reward: ガチャメダル x3\n", "ufo reward: ガチャメダル x5\n",
                                 "ufo reward: ガチャメダル x10\n", "ufo reward: 鉄のつるはし\n",
                                 "ufo reward: ペットの薬 x3\n",   "ufo reward: ペットの薬 x5\n"};
  for (const std::string reward : rewards) {
    size_t seen = 0;
    for (size_t at = runs.first.find(reward); at != std::string::npos; at = runs.first.find(reward, at + 1)) ++seen;
    EXPECT_EQ(seen, 1u) << reward << runs.first;
  }
}

// The first run's road to the battle delivered every main quest.
TEST(HeadlessUFORunTest, TheSecondRunFindsTheUFOAtItsTopLevel) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.second, {"ufo: quest level 70, UFO level 9, next main quest (none)", "tap: ufo",
                              "ufo detail: Lv9, asks for nothing", "ufo: the next main quest cannot be delivered",
                              "every global-menu button answered"});
}

}  // namespace
