// The friendship requests against the loopback server: the outcome of each
// result code, the lists taken over in every case, onDone after the box,
// the deny list as one request and the failures that call nothing.
#include <gmock/gmock.h>

#include "ZDGameCommon.h"
#include "FriendSceneFixture.h"

namespace qmtest {
namespace {

// Prepares players, requests and friendships directly in the server's store, runs one scene
// operation at a time and compares the box, the onDone calls, the scene's static lists and the
// store. The scene starts without these relations and learns of them from the answers.
class ZDSceneHomeFriendRequestsTest : public FriendSceneTest {
 protected:
  void SetUp() override {
    FriendSceneTest::SetUp();
    loadIdTexts({"s003", "s013", "s151", "s175", "s177", "s178", "s181", "s182", "s185", "s186", "s189"},
                {{"s184", "s184 __n__"}});
  }
  static void clearStatics() { clearFriendStatics(); }

  int64_t other(const std::string& name) { return seedOtherPlayer(name); }
  // Returns the id the store gave the request, which accepting and denying need; sending and
  // removing take player ids instead.
  int64_t request(int64_t from, int64_t to) {
    int64_t id = 0;
    server->withStore([&](qmserver::PlayerStore& store) { id = store.addFriendRequest(from, to, "2026-12-01 00:00:00"); });
    return id;
  }
  void befriend(int64_t a, int64_t b) {
    server->withStore([&](qmserver::PlayerStore& store) { store.addFriends(a, b, "2026-12-01 00:00:00"); });
  }
  // Reads the store and not the scene, to tell what the server kept from what the device shows.
  std::vector<int64_t> serverRequestsTo(int64_t player) {
    std::vector<int64_t> ids;
    server->withStore([&](qmserver::PlayerStore& store) {
      for (const auto& r : store.friendRequestsTo(player)) ids.push_back(r.id);
    });
    return ids;
  }

  struct Outcome {
    std::string box;
    // The -1 means that no box appeared, which differs from a box with zero onDone calls.
    int doneBeforeClose = -1;
    int doneAfterClose = -1;
  };
  // Runs one operation until its box shows, closes the box and counts the
  // onDone calls on both sides of the close.
  Outcome run(const std::function<void(ZDSceneHome::Callback)>& start) {
    int done = 0;
    start([&done] { ++done; });
    Outcome o;
    // If the wait runs out, the untouched defaults are returned and the caller's comparison of the
    // box text fails.
    if (!waitUntil([this] { return boxShown(home); })) return o;
    o.box = boxText(home);
    // Counted while the box is still open; a 0 here and a 1 after closing show that onDone waits
    // for the player.
    o.doneBeforeClose = done;
    closeBox(home);
    o.doneAfterClose = done;
    return o;
  }
  static std::vector<std::string> requestUsers() {
    std::vector<std::string> ids;
    for (const auto& r : ZDSceneHome::friendRequestData) ids.push_back(r.at("user_id"));
    return ids;
  }
};

TEST_F(ZDSceneHomeFriendRequestsTest, SendTellsEachResultAndTakesTheListsOver) {
  const int64_t asker = other("asker");
  request(asker, me);  // every answer lists it
  const int64_t full = other("full");
  // Each sender is a different player, and together they fill the receiver's request list to its
  // limit of 20.
  for (int i = 0; i < ZDGameCommon::MAX_NUM_FRIEND_REQUESTS; ++i) request(other("a" + std::to_string(i)), full);
  const int64_t pal = other("pal");
  befriend(me, pal);
  const int64_t stranger = other("stranger");

  // Each case has its own receiver, except that the stranger is used twice: first with the result
  // code missing, then for the success.
  struct Case {
    const char* name;
    int64_t to;
    qmserver::Fault fault;
    bool withFault;
    const char* box;
  } cases[] = {
      {"countover", full, {}, false, "s184 20"},
      {"is_friend", pal, {}, false, "s189"},
      {"another code", 99999, {}, false, "s175"},
      {"no res_code", stranger, qmserver::Fault::NoResultCode, true, "s175"},
      {"0", stranger, {}, false, "s181"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied before each case, so the asker and the pal found afterwards must come from this very
    // answer, even when the result is a refusal.
    clearStatics();
    if (c.withFault) server->switches().set(c.fault, {"/fri/request/do", 1});
    Outcome o = run([&](auto onDone) { home->sendFriendRequest(std::to_string(c.to), onDone); });
    EXPECT_EQ(o.box, c.box);
    EXPECT_EQ(o.doneBeforeClose, 0);
    EXPECT_EQ(o.doneAfterClose, 1);
    EXPECT_THAT(requestUsers(), ::testing::ElementsAre(std::to_string(asker)));
    EXPECT_THAT(ZDSceneHome::friendUserIdOrderByCreated, ::testing::ElementsAre(std::to_string(pal)));
  }
  // Two sends went to the stranger, yet one request is stored.
  EXPECT_EQ(serverRequestsTo(stranger).size(), 1u);
}

TEST_F(ZDSceneHomeFriendRequestsTest, AcceptTellsEachResultAndOnDoneFollowsTheBox) {
  const int64_t a = other("a"), b = other("b"), busy = other("busy");
  const int64_t first = request(a, me), second = request(b, me), third = request(busy, me);
  // Brings the asking player, not the own one, to the friend limit, which leads to the separate
  // message s186.
  for (int i = 0; i < ZDGameCommon::MAX_NUM_FRIENDS; ++i) befriend(busy, other("f" + std::to_string(i)));

  // The first case makes a friend and removes its request. The other two change nothing, so a
  // stays the one friend and the requests of b and busy remain after every case.
  struct Case {
    const char* name;
    std::string id;
    const char* box;
    std::vector<std::string> friends;
  } cases[] = {
      {"0", std::to_string(first), "s177", {std::to_string(a)}},
      {"friend_countover", std::to_string(third), "s186", {std::to_string(a)}},
      {"another code", "424242", "s185", {std::to_string(a)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run([&](auto onDone) { home->acceptFriendRequest(c.id, onDone); });
    EXPECT_EQ(o.box, c.box);
    EXPECT_EQ(o.doneBeforeClose, 0);
    EXPECT_EQ(o.doneAfterClose, 1);
    EXPECT_EQ(ZDSceneHome::friendUserIdOrderByCreated, c.friends);
    EXPECT_THAT(requestUsers(), ::testing::ElementsAre(std::to_string(b), std::to_string(busy)));
  }
  // A refused accept leaves the request on the server, so the third can be tried again later.
  EXPECT_THAT(serverRequestsTo(me), ::testing::ElementsAre(second, third));
}

TEST_F(ZDSceneHomeFriendRequestsTest, DenySendsTheIdsAsOneRequestAndRemoveReadsOnlyFriends) {
  const int64_t a = other("a"), b = other("b"), c = other("c");
  const int64_t ra = request(a, me), rb = request(b, me), rc = request(c, me);
  (void)rb;
  // Two ids go into one call and one request; b's request is left out and must survive.
  Outcome denied = run([&](auto onDone) { home->denyFriendRequest({std::to_string(ra), std::to_string(rc)}, onDone); });
  EXPECT_EQ(denied.box, "s182");
  EXPECT_EQ(denied.doneAfterClose, 1);
  EXPECT_EQ(server->requestCount("/fri/deny/do"), 1);
  EXPECT_THAT(requestUsers(), ::testing::ElementsAre(std::to_string(b)));

  Outcome none = run([&](auto onDone) { home->denyFriendRequest({}, onDone); });
  EXPECT_EQ(none.box, "s182");
  // The count rises from 1 to 2 and b's request is still listed, so an empty list denies nothing.
  EXPECT_EQ(server->requestCount("/fri/deny/do"), 2) << "an empty list still asks";
  EXPECT_THAT(requestUsers(), ::testing::ElementsAre(std::to_string(b)));

  befriend(me, a);
  befriend(me, c);
  // The server still holds b's request. With the local list emptied, any request read from the
  // remove answer would show up below.
  ZDSceneHome::friendRequestData.clear();
  Outcome removed = run([&](auto onDone) { home->removeFriend(std::to_string(a), onDone); });
  EXPECT_EQ(removed.box, "s178");
  EXPECT_EQ(removed.doneAfterClose, 1);
  EXPECT_THAT(ZDSceneHome::friendUserIdOrderByCreated, ::testing::ElementsAre(std::to_string(c)));
  EXPECT_TRUE(ZDSceneHome::friendRequestData.empty()) << "the requests of a remove answer are not read";
}

TEST_F(ZDSceneHomeFriendRequestsTest, AFailureShowsTheErrorOnlyAndCallsNothing) {
  const int64_t a = other("a");
  request(a, me);
  // This entry exists on the device but not on the server, whose list holds a's request. It would
  // be replaced if a failed answer were taken over.
  ZDSceneHome::friendRequestData.push_back({{"user_id", "kept"}});
  // The first two cases fail after sending. The last id is refused on the device, so it shows the
  // same box while its request count does not move.
  struct Case {
    const char* name;
    qmserver::Fault fault;
    std::string id;
    bool sent;
  } cases[] = {
      {"status 500", qmserver::Fault::Status500, std::to_string(a), true},
      {"wrong signature", qmserver::Fault::WrongSignature, std::to_string(a), true},
      {"not a decimal id", qmserver::Fault::Status500, "1/../2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count runs on across the cases, so each is compared with its own starting value.
    const int64_t sent = server->requestCount("/fri/request/do");
    server->switches().set(c.fault, {"/fri/", 1});
    Outcome o = run([&](auto onDone) { home->sendFriendRequest(c.id, onDone); });
    // The malformed id sends nothing and leaves its fault unused, so the switches are cleared
    // after each case.
    server->switches().clearAll();
    EXPECT_EQ(o.box, "s013");
    // The box has been closed by now, so onDone is left out altogether and not merely delayed.
    EXPECT_EQ(o.doneAfterClose, 0);
    EXPECT_THAT(requestUsers(), ::testing::ElementsAre("kept"));
    EXPECT_EQ(server->requestCount("/fri/request/do"), sent + (c.sent ? 1 : 0));
  }
}

}  // namespace
}  // namespace qmtest
