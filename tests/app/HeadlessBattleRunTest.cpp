// The run's road to the boss battle: the presents that fill the party, the
// main quests up to the battle's quest level, the home's battle tutorial,
// the battle field with a helper, the fight by touches to a win and the
// capture chance back home.
#include <gmock/gmock.h>

#include "HeadlessRun.h"

using namespace qmtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(HeadlessBattleRunTest, TheFirstRunReachesTheBattleWinsItAndTriesTheCapture) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first,
                {// The presents left after the first visit: two pets fill the party of three.
                 "battle: quest level 1, party ころもぐら, (none), (none)", "battle: take the present ほしねずみ",
                 "battle: take the present ひかりどり", "battle: take the present 調査のコイン",
                 "battle: presents taken, party ころもぐら, ほしねずみ, ひかりどり",
                 // The main quests delivered at the UFO, one level-up each.
                 "ufo: quest level 50, UFO level 8 -> quest level 70, UFO level 9", "battle: quest level 70",
                 // The mine page's battle tutorial gives a heart; the battle tab, planet and field.
                 "battle: tutorial ボスがまつフィールドです。", "battle: tutorial finished, hearts 5; tap: battle tab",
                 "battle: planet 試練の星", "battle: field はじめてのボス",
                 "battle: tutorial 助っ人をえらんで出発しましょう。", "battle: helper ",
                 "battle: departing to field はじめてのボス", "request: POST /fri/otomo/do -> 200",
                 "dig: field はじめてのボス (200000), 3 floors",
                 // Three pets and the helper against the boss; the tutorial
                 // limits the first route to column 0.
                 "battle: begins against boss HP 600 with 4 pets",
                 "battle: turn 1, ころもぐら (place 1) on turn, route column 0 (the tutorial's cells), boss HP 600",
                 "battle: turn 1, ほしねずみ (place 2) on turn, route column ",
                 "battle: turn 2, ころもぐら (place 1) on turn, ", "battle: over after ",
                 " turns, boss HP 0, field はじめてのボス cleared ", "result: ", " of experience (",
                 " in all), no treasure", "user data: ", "last cleared field はじめてのボス", "scene: ZDSceneHome",
                 // The capture chance of the boss, tried once; either way the field is no longer the last cleared.
                 "capture: いわもぐらを捕獲するチャンス！（成功率10%）; tap: capture", "capture: 捕獲に", ", pets ",
                 "battle: helper's profile ", "home page: ホーム",
                 "every global-menu button answered"});
  // Each route is taken by the battle: none is left hanging.
  EXPECT_THAT(runs.first, Not(HasSubstr(", not confirmed")));
  // The battle's result shows no floor count.
  const size_t over = runs.first.find("battle: over after ");
  ASSERT_NE(over, std::string::npos);
  EXPECT_THAT(runs.first.substr(over, runs.first.find("user data: ", over) - over), Not(HasSubstr("floor B")));
}

TEST(HeadlessBattleRunTest, TheSecondRunDoesNotGoToTheBattle) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  EXPECT_THAT(runs.second, HasSubstr("battle: played on an earlier run (the saved player has beaten a boss), so it is "
                                     "skipped"));
  EXPECT_THAT(runs.second, Not(HasSubstr("battle: departing")));
}

}  // namespace
