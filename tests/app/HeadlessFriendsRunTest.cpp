// The friends errand of the run command: on the run that registers the
// player, the sample player's request is accepted, a sample player is looked
// up by id and sent a request, the lent tool changes, and a followed player
// is unfollowed and followed again by id; the second run leaves friends be.
#include <gmock/gmock.h>

#include "HeadlessRun.h"

namespace qmtest {
namespace {

using ::testing::HasSubstr;

TEST(HeadlessFriendsRunTest, TheFirstRunMakesAFriendChangesTheLentToolAndFollowsByIdAgain) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first,
                {"tap: friends", "requests: 1/20", "request: ID:1 あかね", "message: フレンド申請を承認しますか？",
                 "request: GET /fri/accept/do -> 200", "message: フレンドになりました！", "requests: 0/20",
                 "friends: 1/20", "friend: ID:1 あかね", "type id: 2", "request: GET /fri/getinfo/do -> 200",
                 "profile: ID:2 そうた", "message: フレンド申請しますか？", "request: GET /fri/request/do -> 200",
                 "message: フレンド申請を送りました", "lent tool: なし", "choose the lent tool 7010",
                 "request: POST /usr/update/do -> 200", "lent tool: いつものつるはし",
                 "menu history: ホーム > Ui_FriendMenu > Ui_FriendPetTool", "follows: 4,3,2,1",
                 "followed profile: ID:4 れん", "message: フォローを解除しますか？", "request: POST /usr/sync/do -> 200",
                 "message: フォローを解除しました", "follows: 3,2,1", "type id: 4", "request: POST /usr/sync/do -> 200",
                 "message: フォローしました", "follows: 3,2,1,4", "friends errand done", "home page: ホーム"});
  EXPECT_THAT(runs.first, ::testing::Not(HasSubstr("friends: nothing came")));
  EXPECT_THAT(runs.second, ::testing::Not(HasSubstr("tap: friends")));
}

}  // namespace
}  // namespace qmtest
