// The friends errand of the run command: on the run that registers the
// player, the sample player's request is accepted, a sample player is looked
// up by id and sent a request, the lent tool changes, and a followed player
// (the first the follow ranking shows) is unfollowed and followed again by
// id; the second run finds the errand done and leaves friends be.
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
                {"tap: friends", "friend requests: 1/20", "friend request: ID:1 あかね",
                 "confirm: フレンド申請を承認しますか？ -> はい", "request: GET /fri/accept/do -> 200",
                 "message: フレンドになりました！", "friend requests: 0/20", "friends: 1/20", "friend: ID:1 あかね",
                 "type id: 2", "request: GET /fri/getinfo/do -> 200", "profile: ID:2 そうた",
                 "confirm: フレンド申請しますか？ -> はい", "request: GET /fri/request/do -> 200",
                 "message: フレンド申請を送りました", "lent tool: なし", "tap: lend いつものつるはし",
                 "request: POST /usr/update/do -> 200", "lent tool: いつものつるはし",
                 // The new player follows the four sample players; the
                 // ranking shows the highest score first, the player's own
                 // aside: みずき.
                 "follow ranking: フォロー: 4/20, following ID:4 れん, ID:3 みずき, ID:2 そうた, ID:1 あかね",
                 "tap: the followed みずき", "followed profile: ID:3 みずき", "confirm: フォローを解除しますか？ -> はい",
                 "request: POST /usr/sync/do -> 200", "message: フォローを解除しました",
                 "follows: ID:4 れん, ID:2 そうた, ID:1 あかね", "type id: 3", "request: POST /usr/sync/do -> 200",
                 "message: フォローしました", "follows: ID:4 れん, ID:2 そうた, ID:1 あかね, ID:3 みずき",
                 "friends: errand done", "home page: ホーム"});
  EXPECT_THAT(runs.first, ::testing::Not(HasSubstr("friends: nothing came")));
}

TEST(HeadlessFriendsRunTest, TheSecondRunFindsTheErrandDoneAndLeavesFriendsBe) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  EXPECT_THAT(runs.second, HasSubstr("friends: played on an earlier run (the saved player lends its friends a tool), "
                                     "so it is skipped"));
  EXPECT_THAT(runs.second, ::testing::Not(HasSubstr("tap: friends")));
}

}  // namespace
}  // namespace qmtest
