// Friend requests and friendships, look-ups, visitor lists and companions.
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/QMUtils.h"
#include "server/Endpoints.h"
#include "server/SeedPlayers.h"
#include "ServerTestFixture.h"

using namespace qmtest;

namespace {

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next call reads it; an earlier text is replaced.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class FriendTest : public GameServerTest {
 protected:
  // The map comes back by value, so tests can index it directly. A missing key yields a null
  // value, which prints as "null" and fails the comparison rather than crashing; absence itself is
  // tested with count().
  picojson::object call(const Registered& p, const std::string& endpoint, const Pieces& pieces) {
    ServerReply r = get(endpoint, pieces, p.uuid, 0);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(signedCorrectly(r));
    return r.json();
  }
  static std::vector<std::string> ids(const picojson::value& list, const char* key) {
    std::vector<std::string> out;
    for (const auto& e : list.get<picojson::array>()) out.push_back(e.get(key).to_str());
    return out;
  }
};

TEST_F(FriendTest, ARequestAcceptedMakesFriendsOnBothSides) {
  auto a = registerPlayer("a"), b = registerPlayer("b");
  const std::string an = std::to_string(a.number), bn = std::to_string(b.number);
  EXPECT_EQ(call(a, "/fri/request/do", {{"to_user_id", bn}})["res_code"].to_str(), "0");
  EXPECT_EQ(call(a, "/fri/request/do", {{"to_user_id", bn}})["res_code"].to_str(), "0")
      << "a repeated request is not stored twice";
  // No player has the number 999, so this adds no request; it is sent to read b's pending list,
  // which a refused answer carries too.
  picojson::object pending = call(b, "/fri/request/do", {{"to_user_id", "999"}});
  EXPECT_EQ(pending["res_code"].to_str(), "not_found");
  ASSERT_THAT(ids(pending["requests"], "user_id"), ::testing::ElementsAre(an));
  const std::string requestId = pending["requests"].get<picojson::array>()[0].get("id").to_str();

  picojson::object accepted = call(b, "/fri/accept/do", {{"id", requestId}});
  EXPECT_EQ(accepted["res_code"].to_str(), "0");
  EXPECT_THAT(ids(accepted["friends"], "user_id"), ::testing::ElementsAre(an));
  EXPECT_TRUE(accepted["requests"].get<picojson::array>().empty());
  EXPECT_EQ(accepted["friends"].get<picojson::array>()[0].get("uf_created").to_str().size(), 19u);
  EXPECT_EQ(call(a, "/fri/request/do", {{"to_user_id", bn}})["res_code"].to_str(), "is_friend");
  EXPECT_EQ(call(a, "/fri/accept/do", {{"id", requestId}})["res_code"].to_str(), "not_found");

  picojson::object removed = call(a, "/fri/remove/do", {{"friend_user_id", bn}});
  EXPECT_TRUE(removed["friends"].get<picojson::array>().empty());
  // An accept answers with both lists, a removal with the friends alone.
  EXPECT_EQ(removed.count("requests"), 0u);
  EXPECT_TRUE(call(b, "/fri/remove/do", {{"friend_user_id", an}})["friends"].get<picojson::array>().empty());
}

// Twenty is the limit twice over: for requests waiting at one player and for that player's
// friends.
TEST_F(FriendTest, CountLimitsAndDenial) {
  auto target = registerPlayer("t");
  const std::string tn = std::to_string(target.number);
  std::vector<Registered> askers;
  for (int i = 0; i < 20; ++i) {
    askers.push_back(registerPlayer("a" + std::to_string(i)));
    ASSERT_EQ(call(askers.back(), "/fri/request/do", {{"to_user_id", tn}})["res_code"].to_str(), "0");
  }
  auto late = registerPlayer("late");
  EXPECT_EQ(call(late, "/fri/request/do", {{"to_user_id", tn}})["res_code"].to_str(), "countover");

  // An empty id denies nothing and serves to read the pending list.
  picojson::object before = call(target, "/fri/deny/do", {{"id", ""}});
  auto requestIds = ids(before["requests"], "id");
  ASSERT_EQ(requestIds.size(), 20u);
  // The ids are separated by commas. The first is denied and the x, which is no id, is passed
  // over: 20 - 1 = 19.
  picojson::object denied = call(target, "/fri/deny/do", {{"id", requestIds[0] + ",x"}});
  EXPECT_EQ(denied["requests"].get<picojson::array>().size(), 19u);
  EXPECT_EQ(denied.count("friends"), 0u);

  // Starts at 1 because request 0 was denied; the target ends up with 19 friends and no pending
  // requests.
  for (size_t i = 1; i < 20; ++i)
    ASSERT_EQ(call(target, "/fri/accept/do", {{"id", requestIds[i]}})["res_code"].to_str(), "0");
  // The denied asker may ask again, and the late one now finds room. The first accept brings the
  // friends to 19 + 1 = 20, so the second is over the limit.
  call(askers[0], "/fri/request/do", {{"to_user_id", tn}});
  call(late, "/fri/request/do", {{"to_user_id", tn}});
  auto more = ids(call(target, "/fri/deny/do", {{"id", ""}})["requests"], "id");
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(call(target, "/fri/accept/do", {{"id", more[0]}})["res_code"].to_str(), "0");
  EXPECT_EQ(call(target, "/fri/accept/do", {{"id", more[1]}})["res_code"].to_str(), "friend_countover");
}

// The requester takes effect when a player registers, so the order of registrations and switch
// settings here is what is being tested.
TEST_F(FriendTest, SampleModeSendsARequestToEachNewPlayer) {
  auto sample = registerPlayer("sample");
  auto before = registerPlayer("before");
  server->switches().setSampleRequester(sample.number);
  auto after = registerPlayer("after");
  server->switches().setSampleRequester(9999);  // a number that names no one
  auto unknown = registerPlayer("unknown");

  auto requestsOf = [&](const Registered& p) {
    return ids(call(p, "/fri/deny/do", {{"id", ""}})["requests"], "user_id");
  };
  EXPECT_TRUE(requestsOf(before).empty());
  EXPECT_THAT(requestsOf(after), ::testing::ElementsAre(std::to_string(sample.number)));
  EXPECT_TRUE(requestsOf(unknown).empty());
  EXPECT_TRUE(requestsOf(sample).empty());
}

TEST_F(FriendTest, LookUpsVisitorListsAndCompanions) {
  auto me = registerPlayer("me");
  auto pal = registerPlayer("pal");
  // Never offers a pet, so it must be missing from the visitor lists below.
  auto quiet = registerPlayer("quiet");
  (void)quiet;
  post("/usr/update/do", {{"leader_pet_id", "10001"}, {"leader_pet_data", "{\"e\":3}"}, {"score", "9"}},
       pal.uuid, 0);
  // The caller offers a pet too, so its absence from the list can only come from being the caller.
  post("/usr/update/do", {{"leader_pet_id", "10002"}, {"leader_pet_data", "{\"e\":1}"}}, me.uuid, 0);

  picojson::object info = call(me, "/fri/getinfo/do", {{"user_id", std::to_string(pal.number)}});
  EXPECT_EQ(info["res_code"].to_str(), "0");
  EXPECT_EQ(info["data"].get("name").to_str(), "pal");
  EXPECT_EQ(info["data"].get("leader_pet_data").to_str(), "{\"e\":3}");
  EXPECT_EQ(call(me, "/fri/getinfo/do", {{"user_id", "x"}})["res_code"].to_str(), "not_found");

  // Only players offering a pet, never the caller.
  for (const char* listId : {"0", "7"}) {
    SCOPED_TRACE(listId);
    EXPECT_THAT(ids(call(me, "/fri/vstlist/do", {{"listid", listId}})["list"], "name"),
                ::testing::ElementsAre("pal"));
  }

  server->setClock([] { return int64_t{1767000000}; });
  // Taking pal along stores the caller's score and leaves a companion record with pal, which pal's
  // next sync delivers under the caller's number.
  ServerReply r = post("/fri/otomo/do",
                       {{"friend_user_id", std::to_string(pal.number)}, {"field_id", "100001"},
                        {"score", "12"}},
                       me.uuid, 0);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.header("Timestamp"), "1767000000");
  EXPECT_EQ(player(me.uuid).score, "12");
  ServerReply palSync = post("/usr/sync/do", {{"q", "1"}}, pal.uuid, 0);
  picojson::array otomo = palSync.json()["otomo"].get<picojson::array>();
  ASSERT_EQ(otomo.size(), 1u);
  EXPECT_EQ(otomo[0].get("to_user_id").to_str(), std::to_string(me.number));
  EXPECT_EQ(otomo[0].get("datestr").to_str(), qmserver::dayKey(1767000000));
  EXPECT_EQ(post("/fri/otomo/do", {{"friend_user_id", ""}}, me.uuid, 0).status, 200);
}

// The list id picks where the list starts among the other players who
// lend a pet, counted round them, and the list wraps round to the first.
TEST_F(FriendTest, TheListIdPicksTheStartRoundTheLenders) {
  auto me = registerPlayer("me");
  post("/usr/update/do", {{"leader_pet_id", "10002"}, {"leader_pet_data", "{}"}}, me.uuid, 0);
  std::vector<std::string> lenders;
  for (int i = 0; i < 13; ++i) {
    auto p = registerPlayer("l" + std::to_string(i));
    // Players without a pet come after l1, l5 and l9 in number order, so a start counted over all
    // players would miss the expected one.
    if (i % 4 == 1) registerPlayer("quiet" + std::to_string(i));  // lends nothing
    post("/usr/update/do", {{"leader_pet_id", "10001"}, {"leader_pet_data", "{\"e\":1}"}}, p.uuid, 0);
    lenders.push_back("l" + std::to_string(i));
  }
  // The lenders shown, by name: lenders l0 to l12 in number order, then
  // only l0 to l3, then l0 alone.
  struct Case {
    // The start is the list id modulo the number of lenders, for example 25 mod 13 = 12, so l12
    // leads and l0 follows; a negative id starts at l0. At most ten are shown.
    int64_t listId;
    size_t lenders;  // how many of them lend at the time
    const char* shown;
  } cases[] = {
      {0, 13, "l0 l1 l2 l3 l4 l5 l6 l7 l8 l9"},
      {3, 13, "l3 l4 l5 l6 l7 l8 l9 l10 l11 l12"},
      {4, 13, "l4 l5 l6 l7 l8 l9 l10 l11 l12 l0"},
      {12, 13, "l12 l0 l1 l2 l3 l4 l5 l6 l7 l8"},
      {13, 13, "l0 l1 l2 l3 l4 l5 l6 l7 l8 l9"},
      {25, 13, "l12 l0 l1 l2 l3 l4 l5 l6 l7 l8"},
      {INT64_MAX, 13, "l7 l8 l9 l10 l11 l12 l0 l1 l2 l3"},  // 2^63 - 1 = 13 * 709490156681136600 + 7
      {-5, 13, "l0 l1 l2 l3 l4 l5 l6 l7 l8 l9"},
      {0, 4, "l0 l1 l2 l3"},
      {3, 4, "l3 l0 l1 l2"},
      {9, 4, "l1 l2 l3 l0"},
      {0, 1, "l0"},
  };
  // Carries over from case to case and only goes down, so the cases must be ordered by falling
  // lender count.
  size_t lending = 13;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.listId) + " of " + std::to_string(c.lenders));
    for (; lending > c.lenders; --lending) {
      server->withStore([&](qmserver::PlayerStore& s) {
        for (qmserver::Player p : s.players())
          if (p.name == lenders[lending - 1]) {
            // Without pet data a player no longer lends. The loop works on a copy, so the change
            // counts only once saved.
            p.leaderPetData = "";
            s.savePlayer(p);
          }
      });
    }
    EXPECT_EQ(ids(call(me, "/fri/vstlist/do", {{"listid", std::to_string(c.listId)}})["list"], "name"),
              qm_split(c.shown, ' '));
  }
}

// Today counts as the first of the three days: records 0 and 2 days old are listed, the one 3 days
// old is not.
TEST_F(FriendTest, CompanionsOfTheLastThreeDaysAndAnAnswerWithoutTimestamp) {
  auto me = registerPlayer("me");
  auto pal = registerPlayer("pal");
  constexpr int64_t now = 1767000000;
  server->setClock([] { return now; });
  server->withStore([&](qmserver::PlayerStore& store) {
    for (int daysAgo : {0, 2, 3}) store.addCompanion(me.number, {pal.number, qmserver::dayKey(now - daysAgo * 86400)});
  });
  // The empty friend id adds no companion, so the answer holds the stored records alone.
  ServerReply r = post("/fri/otomo/do", {{"friend_user_id", ""}}, me.uuid, 0);
  EXPECT_THAT(ids(r.json()["otomo"], "datestr"),
              ::testing::ElementsAre(qmserver::dayKey(now), qmserver::dayKey(now - 2 * 86400)));

  // The fault is set for one answer: that one lacks the header but is still signed correctly, and
  // the next has it again.
  server->switches().set(qmserver::Fault::MissingTimestamp, {"/fri/otomo/do", 1});
  r = post("/fri/otomo/do", {{"friend_user_id", ""}}, me.uuid, 0);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.header("Timestamp"), "");
  EXPECT_EQ(post("/fri/otomo/do", {{"friend_user_id", ""}}, me.uuid, 0).header("Timestamp"), std::to_string(now));
}

TEST_F(FriendTest, SeedPlayersFillAnEmptyStoreOnce) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("qm-seed-players-" + std::to_string(::getpid()) + ".json")).string();
  writeFile(file, R"([{"name":"あかね","leader_pet_id":"10001","leader_pet_data":{"e":"5"},"leader_tool_id":"8010"},)"
                  R"({"name":"れん","score":"300"}])");
  qmserver::PlayerStore store;
  ASSERT_TRUE(store.open(":memory:"));
  std::string error;
  ASSERT_TRUE(qmserver::seedPlayers(store, file, &error)) << error;
  ASSERT_EQ(store.players().size(), 2u);
  // The pet data is an object in the file and is stored as its JSON text.
  EXPECT_EQ(store.players()[0].leaderPetData, R"({"e":"5"})");
  EXPECT_EQ(store.players()[0].leaderToolId, "8010");
  EXPECT_EQ(store.players()[1].score, "300");
  EXPECT_TRUE(qmserver::seedPlayers(store, file, &error));
  EXPECT_EQ(store.players().size(), 2u) << "a store with players is left alone";

  // The bad files need a store without players, since seeding a filled one reports success without
  // adding any.
  qmserver::PlayerStore empty;
  ASSERT_TRUE(empty.open(":memory:"));
  const std::string tooLong =
      R"([{"name":"n","leader_pet_data":")" + std::string(qmserver::kMaxPetDataBytes + 1, 'x') + R"("}])";
  // Each fails for its own reason: not an array, a player without a name, an element that is no
  // object, no JSON at all, and pet data too long. tooLong must stay last, because the message
  // checked after the loop belongs to it.
  for (const std::string& bad : {std::string("{}"), std::string("[{\"score\":\"1\"}]"), std::string("[1]"),
                                std::string("not json"), tooLong}) {
    writeFile(file, bad);
    EXPECT_FALSE(qmserver::seedPlayers(empty, file, &error)) << bad.substr(0, 40);
  }
  EXPECT_EQ(error, "players file: the leader_pet_data of the player \"n\" is longer than 4096 bytes");
  EXPECT_FALSE(qmserver::seedPlayers(empty, file + ".missing", &error));
  std::filesystem::remove(file);
}

}  // namespace
