// The run's statue errand: the first run builds the iron statue the sample
// minerals allow and follows the title rank-up; the second finds it built.
#include <gtest/gtest.h>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessSymbolRunTest, TheFirstRunBuildsAStatueAndRisesATitleTheSecondKeepsThem) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first, {"score: 0, titles: 1, statues: (none)", "tap: build statue 10101", "title rank-up: ",
                             "title list: [ベテラン] [一人前 登録した日に獲得] [見習い 登録した日に獲得]",
                             "title of honour: 一人前", "score: 1500, titles: 1 2, statues: 10101"});
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  expectInOrder(runs.second, {"score: 1500, titles: 1 2, statues: 10101", "statues: nothing to build"});
}

}  // namespace
