// The UFO errand of the run command: the first run levels the UFO up with
// the next main quest from the home page; the levels are printed before and
// after.
#include <gtest/gtest.h>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessUFORunTest, TheFirstRunLevelsTheUFOUpWithTheNextMainQuest) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.first, {"ufo: quest level 0, UFO level 1, next main quest 100001", "tap: ufo",
                             "ufo detail: Lv1, asks", "tap: level up",
                             "ufo: quest level 0, UFO level 1 -> quest level 1, UFO level 2",
                             "every global-menu button answered"});
}

TEST(HeadlessUFORunTest, TheSecondRunFindsNoMainQuestToDeliver) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  expectInOrder(runs.second, {"ufo: quest level 0, UFO level 3, next main quest (none)", "tap: ufo",
                              "ufo: the next main quest cannot be delivered", "every global-menu button answered"});
}

}  // namespace
