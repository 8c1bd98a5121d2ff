// The sync answer and what the sync stores.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "ServerTestFixture.h"
#include "server/Endpoints.h"

using namespace qmtest;
using qmserver::Fault;

namespace {

// Each test goes through a real request and then looks at two places: the signed JSON answer, and
// the Player record read back from the store. Setup that no request can do, such as paid crystals
// or notices, is written straight into the store.
class SyncTest : public GameServerTest {
 protected:
  // The sequence sent is read from the store just before posting, so repeated calls stay in step
  // with the server. An empty field list is replaced by a full default report, so a test that
  // wants a field left out must pass at least one other field.
  ServerReply sync(const Registered& p, Pieces fields = {}) {
    if (fields.empty())
      fields = {{"q", "3"}, {"s", "1200"}, {"f", ""}, {"p", "10001"}, {"pd", "{\"e\":5}"},
                {"t", "7010"}, {"td", "{}"},
                {"data", "{\"created_ts\":\"1\",\"symbols\":{},\"titles\":{}}"}};
    return post("/usr/sync/do", fields, p.uuid, player(p.uuid).conSeq);
  }
};

TEST_F(SyncTest, AnswersThePlayersViewAndStoresWhatTheClientReports) {
  // A fixed clock lets the Timestamp header be compared with an exact value.
  server->setClock([] { return int64_t{1767000000}; });
  auto p = registerPlayer("me", 9);
  server->withStore([&](qmserver::PlayerStore& s) {
    // The record is copied, changed and saved back; the changes to the copy reach the store
    // through savePlayer.
    auto pl = *s.playerByUuid(p.uuid);
    pl.diaPaid = 4;
    pl.invite = true;
    pl.inviteData = "{\"code\":\"ab\"}";
    s.savePlayer(pl);
    s.addNotice("news", "{\"id\":\"1\",\"title\":\"hello\",\"present_id\":\"0\"}");
    s.addNotice("term", "{\"type\":\"event\",\"mst_id\":\"3\"}");
    s.addPresent(pl.number, {0, "item", "1001", "ore", 2});
  });
  ServerReply r = sync(p);
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.header("Timestamp"), "1767000000");
  picojson::object o = r.json();
  EXPECT_EQ(o["res_code"].to_str(), "0");
  // The quest level and score are the ones this same request carried, so they are stored before
  // the answer is built. They come back as JSON strings, while the player number and the two
  // crystal counts, 9 and the paid 4, are numbers.
  EXPECT_EQ(o["data"].serialize(), "[" + std::to_string(p.number) + ",\"3\",\"1200\",9,4]");
  // picojson keeps object keys in a sorted map, so present_id comes before title although the
  // notice was stored the other way round.
  EXPECT_EQ(o["news"].serialize(), "[{\"id\":\"1\",\"present_id\":\"0\",\"title\":\"hello\"}]");
  EXPECT_EQ(o["term"].serialize(), "[{\"mst_id\":\"3\",\"type\":\"event\"}]");
  EXPECT_EQ(o["applies"].get<picojson::array>().size(), 1u);
  EXPECT_EQ(o["applies"].get<picojson::array>()[0].get("t_id").to_str(), "1001");
  EXPECT_EQ(o["login"].to_str(), "1");
  EXPECT_EQ(o["ei"].to_str(), "1");
  EXPECT_EQ(o["eiData"].serialize(), "{\"code\":\"ab\"}");
  // count() looks without touching the map, whereas o["appversion"] would insert a null entry.
  EXPECT_EQ(o.count("appversion"), 0u) << "no minimums, no appversion";

  qmserver::Player stored = player(p.uuid);
  EXPECT_EQ(stored.questLevel, "3");
  EXPECT_EQ(stored.score, "1200");
  EXPECT_EQ(stored.leaderPetId, "10001");
  EXPECT_EQ(stored.leaderPetData, "{\"e\":5}");
  EXPECT_EQ(stored.playData, "{\"created_ts\":\"1\",\"symbols\":{},\"titles\":{}}");
  EXPECT_EQ(stored.conSeq, 0) << "the sync does not touch the sequence";
}

TEST_F(SyncTest, AnEmptyOrMissingLentPetOrToolLeavesTheLentOnes) {
  auto p = registerPlayer("me");
  // The lent pet and tool are first set through the profile upload, with data that differs from
  // the "{}" sent below, so an overwrite by a sync would show.
  ASSERT_EQ(post("/usr/update/do",
                 {{"leader_pet_id", "10001"}, {"leader_pet_data", "{\"e\":5}"}, {"leader_tool_id", "7020"},
                  {"leader_tool_data", "{\"lv\":2}"}},
                 p.uuid, 0)
                .status,
            200);
  const Pieces common = {{"q", "3"}, {"s", "1200"}, {"f", ""}, {"data", "{}"}};
  struct Case {
    const char* what;
    Pieces lent;
  } cases[] = {
      {"empty, as the follow sync sends them", {{"p", ""}, {"t", ""}}},
      {"missing", {}},
      {"empty with data", {{"p", ""}, {"pd", "{}"}, {"t", ""}, {"td", "{}"}}},
  };
  // The cases share one player and run in turn; none may change the lent values, so the same
  // expectations hold after each.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pieces fields = common;
    // In the "missing" case nothing is appended, but the common fields keep the list non-empty, so
    // sync() does not put its default pet and tool back in.
    fields.insert(fields.end(), c.lent.begin(), c.lent.end());
    ASSERT_EQ(sync(p, fields).status, 200);
    qmserver::Player stored = player(p.uuid);
    EXPECT_EQ(stored.leaderPetId, "10001");
    EXPECT_EQ(stored.leaderPetData, "{\"e\":5}");
    EXPECT_EQ(stored.leaderToolId, "7020");
    EXPECT_EQ(stored.leaderToolData, "{\"lv\":2}");
  }
  // A sync that names a pet or tool still sets it.
  Pieces fields = common;
  // This tool comes without its data field, and its id is still stored.
  fields.insert(fields.end(), {{"p", "10002"}, {"pd", "{}"}, {"t", "8010"}});
  ASSERT_EQ(sync(p, fields).status, 200);
  EXPECT_EQ(player(p.uuid).leaderPetId, "10002");
  EXPECT_EQ(player(p.uuid).leaderPetData, "{}");
  EXPECT_EQ(player(p.uuid).leaderToolId, "8010");
}

TEST_F(SyncTest, CountsOneLoginADay) {
  int64_t now = 1767000000;
  // The clock captures now by reference, so the additions below move the server's time without
  // setting the clock again.
  server->setClock([&] { return now; });
  auto p = registerPlayer("me");
  // Each call is a complete sync and may therefore raise the count; it is not a mere read of it.
  auto login = [&] { return sync(p).json()["login"].to_str(); };
  EXPECT_EQ(login(), "1");
  EXPECT_EQ(login(), "1");
  now += 86400;
  EXPECT_EQ(login(), "2");
  // After a gap of three days the count goes from 2 to 3, not to 5: it counts days with a sync,
  // not days elapsed, and a gap does not reset it.
  now += 3 * 86400;
  EXPECT_EQ(login(), "3");
}

TEST_F(SyncTest, AppversionHoldsOnlyTheMinimumsThatAreSet) {
  auto p = registerPlayer("me");
  struct Case {
    const char* app;
    const char* data;
    const char* appversion;
  } cases[] = {
      {"13", "", "{\"android_min_app_ver\":\"13\"}"},
      {"", "1.0.2", "{\"android_min_gamedata_ver\":\"1.0.2\"}"},
      {"9", "1.10", "{\"android_min_app_ver\":\"9\",\"android_min_gamedata_ver\":\"1.10\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appversion);
    // Each call replaces both minimums. The second case passes an empty app version, which removes
    // the 13 set by the first, so its answer holds the game data version alone.
    server->switches().setMinimumVersions(c.app, c.data);
    EXPECT_EQ(sync(p).json()["appversion"].serialize(), c.appversion);
  }
  // The loop ended with 9, so reading 11 from the version endpoint shows that it follows the same
  // switch as the sync and reports the present value.
  server->switches().setMinimumVersions("11", "");
  auto appver = get("/usr/appver/do", {}, "", -1).json();
  EXPECT_EQ(appver["android_min_app_ver"].to_str(), "11");
}

TEST_F(SyncTest, AShortenedDataListAndADebugTime) {
  auto p = registerPlayer("me", 5);
  // The count of 1 limits the fault to one sync: the first answer has 4 items in its data list,
  // the next the full 5.
  server->switches().set(Fault::WrongDataLength, {"/usr/sync/do", 1});
  EXPECT_EQ(sync(p).json()["data"].get<picojson::array>().size(), 4u);
  EXPECT_EQ(sync(p).json()["data"].get<picojson::array>().size(), 5u);

  const std::string path = "/usr/sync/do" + commonPath(p.uuid, 0) + "/debug_ts/1600000000";
  // The signature is made over the path with its debug_ts suffix and over the same field as the
  // body "q=1"; path and body must stay equal to what was signed.
  const std::string signature = sign(signingText("POST", path, {{"q", "1"}}));
  ServerReply r = raw("POST", path, "q=1", &signature);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Timestamp"), "1600000000");
}

TEST_F(SyncTest, FollowsNameOtherPlayersByNumber) {
  auto me = registerPlayer("me");
  auto a = registerPlayer("alice");
  auto b = registerPlayer("bob");
  sync(a, {{"s", "77"}, {"p", "10002"}, {"data", "{\"titles\":{}}"}});
  // Four numbers are sent: alice, the caller, 999, which names no one, and bob. Two entries
  // remain, for alice and bob.
  const std::string f = std::to_string(a.number) + "," + std::to_string(me.number) + ",999," +
                        std::to_string(b.number);
  picojson::object follow = sync(me, {{"f", f}}).json()["follow"].get<picojson::object>();
  ASSERT_EQ(follow.size(), 2u) << "unknown numbers and the player are left out";
  picojson::value alice = follow[std::to_string(a.number)];
  EXPECT_EQ(alice.get("n").to_str(), "alice");
  EXPECT_EQ(alice.get("s").to_str(), "77");
  EXPECT_EQ(alice.get("p").to_str(), "10002");
  EXPECT_EQ(alice.get("d").to_str(), "{\"titles\":{}}");
  // No clock is set in this test, so the time is checked by its length: 19 characters, as in
  // "2026-01-01 00:00:00".
  EXPECT_EQ(alice.get("u").to_str().size(), 19u);
}

// A follow list that names one player 2,000 times (a player with a daily
// backup of megabytes) reads that player once: it costs about what a
// list naming it once in a body of the same size costs, so it holds the
// store no longer than that; and a look-up sent while such a sync is in
// flight (held by the delay switch, before its store work) is answered
// before it, on an answering thread of its own.
TEST_F(SyncTest, AFollowListOfRepeatsIsAnsweredQuicklyAndKeepsNoOneWaiting) {
  auto me = registerPlayer("me");
  auto followed = registerPlayer("followed");
  server->withStore([&](qmserver::PlayerStore& s) {
    s.setDailyBackup(followed.number, std::string(1900 * 1000, 'B'));
  });
  const std::string once = std::to_string(followed.number);
  std::string repeats;
  for (int i = 0; i < 2000; ++i) repeats += (i ? "," : "") + once;
  using Clock = std::chrono::steady_clock;
  // The list once, with the rest of the body's bytes in a field the sync
  // does not read, costs the same reading and signing of the body.
  auto medianSeconds = [&](const Pieces& fields) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
      const auto sent = Clock::now();
      const ServerReply r = sync(me, fields);
      times.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
      // The checks are EXPECT and not ASSERT because a failing ASSERT returns without a value,
      // which does not compile in a lambda that returns a double.
      EXPECT_EQ(r.status, 200);
      EXPECT_THAT(r.json()["follow"].get<picojson::object>(), ::testing::SizeIs(1));
    }
    std::sort(times.begin(), times.end());
    // With five sorted times, index 2 is the median, so one or two slow runs do not decide the
    // result.
    return times[2];
  };
  // Both calls send the same two field names and the same two values, merely swapped, so the
  // bodies have equal length and the times differ by the handling of the list.
  const double single = medianSeconds({{"f", once}, {"other", repeats}});
  const double repeated = medianSeconds({{"f", repeats}, {"other", once}});

  // One more such sync, held in flight by the delay switch once the server
  // has it (the switch holds it before the store); a look-up sent meanwhile
  // is answered before the sync is.
  server->switches().setDelayMillis(1500);
  server->switches().set(qmserver::Fault::Delay, {"/usr/sync/do", 1});
  // The count is taken before the thread starts; taken later, it could already include the held
  // sync, and the wait below would run to its ten-second end.
  const int64_t syncsBefore = server->requestCount("/usr/sync/do");
  std::atomic<bool> syncAnswered{false};
  std::thread held([&] {
    EXPECT_EQ(sync(me, {{"f", repeats}, {"other", once}}).status, 200);
    syncAnswered = true;
  });
  const auto waitEnd = Clock::now() + std::chrono::seconds(10);
  while (server->requestCount("/usr/sync/do") == syncsBefore && Clock::now() < waitEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // From here to the join there must be no ASSERT: an early return would destroy a thread that is
  // still joinable, which ends the whole test program.
  const auto sent = Clock::now();
  const ServerReply lookUp = get("/fri/getinfo/do", {{"user_id", std::to_string(me.number)}}, followed.uuid, 0);
  const double besideSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
  // This is read before the join, since afterwards the flag is true whatever the order of the
  // answers was.
  const bool answeredFirst = !syncAnswered;
  held.join();
  std::cout << "a sync following one player 2,000 times: " << repeated << " s, once: " << single
            << " s (medians of 5); a look-up beside a sync in flight: " << besideSeconds << " s\n";
  EXPECT_LT(repeated, 2.5);
  EXPECT_LT(repeated, 10 * single);
  EXPECT_EQ(lookUp.status, 200);
  EXPECT_TRUE(answeredFirst) << "the look-up was answered while the sync was in flight";
  // The limit lies below the 1.5 s delay, so a look-up that had to wait out the held sync would
  // exceed it.
  EXPECT_LT(besideSeconds, 1.0);
}

// The stored follow list holds the first 20 distinct player numbers sent
// (the game follows at most 20, each once), written plainly; repeats and
// items that are no player number are dropped, by the sync and by the
// profile upload alike, and the answer shows each followed player once.
TEST_F(SyncTest, TheFollowListKeepsTheGamesCountOfDistinctNumbers) {
  auto me = registerPlayer("me");
  std::vector<std::string> others;
  for (int i = 0; i < 25; ++i) others.push_back(std::to_string(registerPlayer("o" + std::to_string(i)).number));
  auto joined = [](const std::vector<std::string>& numbers) {
    std::string out;
    for (const std::string& n : numbers) out += (out.empty() ? "" : ",") + n;
    return out;
  };
  const std::string first20 = joined({others.begin(), others.begin() + 20});
  // In the third case "x", the empty item, "1.5", "-3" and "0" are dropped, the number with a plus
  // sign is stored without it, and the one with a leading zero counts as a repeat of others[2]. In
  // the fifth, the leading repeats use up none of the 20 places.
  struct Case {
    std::string sent;
    std::string stored;
  } cases[] = {
      {"", ""},
      {others[0] + "," + others[1] + "," + others[0] + "," + others[1], others[0] + "," + others[1]},
      {"x,," + others[2] + ",1.5,-3,0, 4,+" + others[3] + ",0" + others[2], others[2] + "," + others[3]},
      {joined(others), first20},
      {others[0] + "," + others[0] + "," + joined(others), first20},
      {"999999," + others[4], "999999," + others[4]},  // a number that names no one yet counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    ServerReply r = sync(me, {{"f", c.sent}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(player(me.uuid).follows, c.stored);
    size_t known = 0;
    // Commas around both the list and the number make it match whole items: 2 is not found inside
    // 12. The number 999999 is stored but not counted here, as the answer shows registered
    // players.
    for (const std::string& n : others) known += ("," + c.stored + ",").find("," + n + ",") != std::string::npos;
    EXPECT_EQ(r.json()["follow"].get<picojson::object>().size(), known);
    ASSERT_EQ(post("/usr/update/do", {{"follow", c.sent}}, me.uuid, 0).status, 200);
    EXPECT_EQ(player(me.uuid).follows, c.stored);
  }
  // A list stored before the server kept it so is read the same way.
  server->withStore([&](qmserver::PlayerStore& s) {
    auto p = *s.playerByUuid(me.uuid);
    // Written directly to the store, this list has 27 items: two repeats and then the 25 players.
    p.follows = others[5] + "," + others[5] + "," + joined(others);
    s.savePlayer(p);
  });
  // This sync sends no "f", so the answer is built from the stored list, cut to its first 20
  // distinct numbers.
  EXPECT_EQ(sync(me, {{"q", "1"}}).json()["follow"].get<picojson::object>().size(), 20u);
}

}  // namespace

namespace {

TEST_F(SyncTest, CarriesTheTermsTableAndTheSwitchThatEndsGachaTermsSoon) {
  server->setClock([] { return int64_t{1767000000}; });
  auto p = registerPlayer("me", 0);
  server->withStore([&](qmserver::PlayerStore& s) {
    s.setTerm({"gacha", "1", "2026-01-01 00:00:00", "2036-12-31 23:59:59", "いつもの"});
    s.setTerm({"planet", "2", "2026-01-01 00:00:00", "2026-02-01 00:00:00", ""});
    // A term is identified by its type and mst_id together, so this call changes the end time of
    // the first one and two terms remain. The planet term's empty explain text is left out of the
    // answer.
    s.setTerm({"gacha", "1", "2026-01-01 00:00:00", "2030-12-31 23:59:59", "いつもの"});  // replaces
  });
  picojson::object o = sync(p).json();
  EXPECT_EQ(o["term"].serialize(),
            "[{\"end_time\":\"2030-12-31 23:59:59\",\"explain\":\"いつもの\",\"mst_id\":\"1\",\"start_time\":"
            "\"2026-01-01 00:00:00\",\"type\":\"gacha\"},{\"end_time\":\"2026-02-01 00:00:00\",\"mst_id\":\"2\","
            "\"start_time\":\"2026-01-01 00:00:00\",\"type\":\"planet\"}]");

  server->switches().setGachaTermsEndIn(2 * 86400);
  o = sync(p).json();
  // This refers into o, so o must not be assigned again while terms is in use; the last check
  // therefore reads a fresh answer of its own.
  const picojson::array& terms = o["term"].get<picojson::array>();
  ASSERT_EQ(terms.size(), 2u);
  // The new end is counted from the fixed clock: 1767000000 + 172800 = 1767172800.
  EXPECT_EQ(terms[0].get("end_time").to_str(), qmserver::dateTimeText(1767000000 + 2 * 86400));
  EXPECT_EQ(terms[1].get("end_time").to_str(), "2026-02-01 00:00:00") << "only the gacha terms";
  server->switches().clearAll();
  // The stored end time is back once the switches are cleared, so the switch changes the answer
  // and not the stored term.
  EXPECT_EQ(sync(p).json()["term"].get<picojson::array>()[0].get("end_time").to_str(), "2030-12-31 23:59:59");
}

}  // namespace
