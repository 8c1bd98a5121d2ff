// The UFO errand of the run command: each run levels the UFO up with the
// next main quest from the home page when its deliveries are held, and
// prints the levels before and after.
#include <gtest/gtest.h>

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

// The first run's road to the battle delivered every main quest.
TEST(HeadlessUFORunTest, TheSecondRunFindsTheUFOAtItsTopLevel) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.second, {"ufo: quest level 70, UFO level 9, next main quest (none)", "tap: ufo",
                              "ufo detail: Lv9, asks for nothing", "ufo: the next main quest cannot be delivered",
                              "every global-menu button answered"});
}

}  // namespace
