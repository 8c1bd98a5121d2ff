// The run's road to a dig from the mine page and back to its field list.
#include <gmock/gmock.h>

#include "HeadlessRun.h"

using namespace qmtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each fragment is searched for after the end of the one before it, so the list fixes the order of
// the road. A varying value is left out by splitting the line around it: "mine: helper " and "
// from the visitor tab" match with whichever helper's name stands between them.
TEST(HeadlessMineRunTest, TheFirstRunDepartsFromTheMinePageAndComesBackToTheFieldList) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first,
                {"mine: planet 砂の星", "mine: fields 砂の坑道; field 砂の坑道 (制限時間　なし)",
                 "request: GET /fri/vstlist/do -> 200", "mine: helper ", " from the visitor tab",
                 "mine: party confirmed, departing with hearts 5 -> 4", "request: POST /fri/otomo/do -> 200",
                 "scene: ZDSceneBridge", "scene: ZDScenePlay", "dig: field 砂の坑道 (100101), 10 floors",
                 "finish: ", " minerals dug", "result: floor B10/10, ", "user data: ", "last cleared field 砂の坑道",
                 "scene: ZDSceneHome",
                 // The record as the dig handed it back: the party's pet, then the helper's.
                 "mine: back on the field list of 砂の星; the dig handed back field 砂の坑道, tools いつものつるはし",
                 ", pets ころもぐら Lv1 grow rank 0, ", ", deliverable quests ", "mine: no new rewards",
                 "home page: ホーム", "tap: mines"});
}

// The second run starts from the run folder and player database the first one left, so it depends
// on the dig recorded there.
TEST(HeadlessMineRunTest, TheSecondRunDoesNotDepart) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  EXPECT_THAT(runs.second, HasSubstr("mine: played on an earlier run (the saved player has been to 砂の坑道 before), "
                                     "so it is skipped"));
  // The first run prints this on departing, so its absence shows that no second dig began.
  EXPECT_THAT(runs.second, Not(HasSubstr("mine: party confirmed")));
}

}  // namespace
