// The run's road to a dig from the mine page and back to its field list.
#include <gmock/gmock.h>

#include "HeadlessRun.h"

using namespace qmtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(HeadlessMineRunTest, TheFirstRunDepartsFromTheMinePageAndComesBackToTheFieldList) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first,
                {"mine: planet 砂の星", "mine: fields 砂の坑道; field 砂の坑道 (制限時間　なし)",
                 "request: GET /fri/vstlist/do -> 200", "mine: helper ", " from the visitor tab",
                 "mine: party confirmed, departing with hearts 5 -> 4", "request: POST /fri/otomo/do -> 200",
                 "scene: ZDSceneBridge", "scene: ZDScenePlay", "dig: field 100101, floors 10",
                 "finish: minerals ", "user data: ", "last cleared 100101", "scene: ZDSceneHome",
                 // The record as the dig handed it back: the party's pet, the helper's, padded to four.
                 "mine: back on the field list of 砂の星; record field 100101 planet 201 tools ",
                 " pets 10000,", ",0,0 levels ", "mine: rewards ", "home page: ホーム", "tap: mines"});
}

TEST(HeadlessMineRunTest, TheSecondRunDoesNotDepart) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  EXPECT_THAT(runs.second, Not(HasSubstr("mine: party confirmed")));
}

}  // namespace
