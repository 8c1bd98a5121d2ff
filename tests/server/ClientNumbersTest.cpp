// The numbers a client sends, signed (every app can sign): each endpoint
// under a table of hostile values computes nothing that overflows (the
// sanitized builds stop at the first undefined step), the clock switch
// "debug_ts" holds only on a server in test mode and only within its range,
// and present counts from a grant are kept within the game's limits.
#include <gmock/gmock.h>

#include <cstdint>
#include <limits>

#include "ServerTestFixture.h"
#include "foundation/QMUtils.h"
#include "server/Endpoints.h"

using namespace qmtest;

namespace {

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

class ClientNumbersTest : public GameServerTest {
 protected:
  // A request whose `after` pieces follow the common path (a later piece
  // wins, so "seq" there is the request's sequence), with form fields for a
  // POST.
  ServerReply send(const std::string& method, const std::string& endpoint, const std::string& uid,
                   const Pieces& after, const Pieces& fields = {}) {
    std::string path = endpoint + commonPath(uid, 0);
    for (const auto& [k, v] : after) path += "/" + k + "/" + qm_urlEncode(v);
    std::string body;
    for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + qm_urlEncode(v);
    const std::string signature = sign(signingText(method, path, method == "POST" ? fields : Pieces{}));
    return raw(method, path, body, &signature);
  }
  ServerReply syncAt(const Registered& p, const std::string& debugTs) {
    return send("POST", "/usr/sync/do", p.uuid, {{"debug_ts", debugTs}}, {{"q", "1"}});
  }
};

// Every endpoint, each number it reads (and the clock switch, and the
// sequence) at the edges of 64 bits and of the clock's range: each request
// is answered, 200 or 400, and the server goes on serving.
TEST_F(ClientNumbersTest, EveryEndpointTakesHostileNumbersWithoutOverflow) {
  auto me = registerPlayer("me", 50);
  auto other = registerPlayer("other", 50);
  server->withStore([&](qmserver::PlayerStore& s) {
    s.addCompanion(me.number, {other.number, qmserver::dayKey(1767000000)});
    s.addPresent(me.number, {0, "item", "10", "crystals", 5});
  });
  const std::vector<std::string> values = {
      std::to_string(kLowest),         std::to_string(kLowest + 1), std::to_string(kLowest + 2 * 86400 - 1),
      "-1",                            "0",                         "1",
      std::to_string(qmserver::kLatestTime), std::to_string(qmserver::kLatestTime + 1), std::to_string(kHighest - 1),
      std::to_string(kHighest)};
  struct Case {
    const char* method;
    const char* endpoint;
    std::vector<const char*> numbers;  // the pieces or fields it reads as numbers
    Pieces with;                        // what it needs besides
  } cases[] = {
      {"GET", "/usr/appver/do", {}, {}},
      {"GET", "/usr/add/do", {}, {{"name", "n"}}},
      {"GET", "/dia/dec/do", {"num", "ts"}, {{"type", "modefy"}, {"num", "1"}, {"ts", "1"}}},
      {"GET", "/dia/dec/do", {"num"}, {{"type", "checkonly"}, {"ts", "1"}}},
      {"GET", "/dia/inc/do", {"present_id"}, {}},
      {"GET", "/fri/request/do", {"to_user_id"}, {}},
      {"GET", "/fri/accept/do", {"id"}, {}},
      {"GET", "/fri/deny/do", {"id"}, {}},
      {"GET", "/fri/remove/do", {"friend_user_id"}, {}},
      {"GET", "/fri/getinfo/do", {"user_id"}, {}},
      {"GET", "/fri/vstlist/do", {"listid"}, {}},
      {"GET", "/usr/appliesupd/do", {"num"}, {{"t_id", "10"}, {"title", "t"}}},
      {"POST", "/usr/sync/do", {"q", "s", "f"}, {{"data", "{}"}}},
      {"POST", "/usr/update/do", {"score", "qlv", "follow"}, {}},
      {"POST", "/fri/otomo/do", {"friend_user_id", "score", "qlv", "follow"}, {}},
      {"POST", "/usr/applies/do", {"ids", "id"}, {}},
      {"POST", "/usr/udbk/do", {}, {{"data", "x"}}},
      {"POST", "/usr/odud/do", {}, {{"d", "x"}}},
      {"POST", "/usr/getodud/do", {"p"}, {}},
      {"POST", "/usr/consumeodud/do", {"p"}, {}},
      {"POST", "/dia/purchaseandroid/do", {}, {{"purchase_data", "{\"productId\":\"dia12\"}"}}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> keys = c.numbers;
    keys.push_back("debug_ts");
    keys.push_back("seq");
    for (const char* key : keys) {
      for (const std::string& value : values) {
        SCOPED_TRACE(std::string(c.method) + " " + c.endpoint + " " + key + " " + value);
        Pieces after, fields;
        const bool inPath = std::string(c.method) == "GET" || key == std::string("debug_ts") || key == std::string("seq");
        for (const auto& piece : c.with)
          if (piece.first != key) (std::string(c.method) == "GET" ? after : fields).push_back(piece);
        (inPath ? after : fields).emplace_back(key, value);
        const ServerReply r = send(c.method, c.endpoint, me.uuid, after, fields);
        ASSERT_TRUE(r.answered);
        EXPECT_THAT(r.status, ::testing::AnyOf(200, 400)) << r.body;
      }
    }
  }
  EXPECT_EQ(get("/usr/appver/do", {}, "", -1).status, 200);
  const qmserver::Player after = player(me.uuid);
  EXPECT_GE(after.dia, 0);
  EXPECT_LE(after.dia, qmserver::kMaxDia);
}

// In test mode the clock switch sets the time of a request, from the epoch
// to the end of year 9999; a time outside is refused and changes nothing.
TEST_F(ClientNumbersTest, TheClockSwitchHoldsWithinItsRangeInTestMode) {
  server->setClock([] { return int64_t{1767000000}; });
  auto p = registerPlayer("p");
  auto pal = registerPlayer("pal");
  struct Case {
    int64_t time;
    int status;
  } cases[] = {
      {kLowest, 400},
      {kLowest + 86400, 400},
      {-1, 400},
      {0, 200},
      {1600000000, 200},
      {qmserver::kLatestTime, 200},
      {qmserver::kLatestTime + 1, 400},
      {kHighest, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const std::string time = std::to_string(c.time);
    const qmserver::Player before = player(p.uuid);
    for (const ServerReply& r :
         {syncAt(p, time), send("POST", "/fri/otomo/do", p.uuid, {{"debug_ts", time}},
                                {{"friend_user_id", std::to_string(pal.number)}})}) {
      EXPECT_EQ(r.status, c.status) << r.body;
      if (c.status == 200) {
        EXPECT_EQ(r.header("Timestamp"), time);
      }
    }
    if (c.status == 400) {
      EXPECT_EQ(player(p.uuid).updated, before.updated) << "nothing changed";
    }
  }
}

// Out of test mode a signed clock switch is passed over: the server keeps
// its own clock, so syncs stamped a day apart count one login, and a time
// outside the range is no error.
TEST_F(ClientNumbersTest, OutOfTestModeTheServerKeepsItsOwnClock) {
  server->stop();
  qmserver::ServerOptions options;
  options.keyFile = testKeyFile();
  for (const bool testMode : {false, true}) {
    SCOPED_TRACE(testMode ? "test mode" : "not in test mode");
    options.testMode = testMode;
    server = std::make_unique<qmserver::GameServer>(options);
    ASSERT_TRUE(server->start());
    constexpr int64_t now = 1767000000;
    server->setClock([] { return now; });
    auto p = registerPlayer("p");
    ServerReply r;
    for (int day = 0; day < 30; ++day) {
      r = syncAt(p, std::to_string(now + day * 86400));
      ASSERT_EQ(r.status, 200);
    }
    EXPECT_EQ(r.json()["login"].to_str(), testMode ? "30" : "1");
    EXPECT_EQ(r.header("Timestamp"), std::to_string(testMode ? now + 29 * 86400 : now));
    r = syncAt(p, std::to_string(kLowest));
    EXPECT_EQ(r.status, testMode ? 400 : 200);
    if (!testMode) {
      EXPECT_EQ(r.header("Timestamp"), std::to_string(now));
    }
    server->stop();
  }
}

// A present's count is kept within the game's limits: a grant past the
// largest holding is refused, and one stored before (or seeded) adds at
// most up to the limit of what it gives.
TEST_F(ClientNumbersTest, PresentCountsStayWithinTheGamesLimits) {
  auto p = registerPlayer("p", qmserver::kMaxDia - 3);
  auto grant = [&](int64_t num) {
    return get("/usr/appliesupd/do", {{"type", "item"}, {"t_id", "10"}, {"num", std::to_string(num)}, {"title", "t"}},
               p.uuid, 0)
        .json()["res_code"]
        .to_str();
  };
  EXPECT_EQ(grant(qmserver::kMaxPresentNum + 1), "1");
  EXPECT_EQ(grant(kHighest), "1");
  EXPECT_EQ(grant(qmserver::kMaxPresentNum), "0");
  int64_t crystals = 0, medals = 0;
  server->withStore([&](qmserver::PlayerStore& s) {
    EXPECT_EQ(s.presents(p.number).size(), 1u);
    crystals = s.addPresent(p.number, {0, "item", "10", "crystals", kHighest});
    medals = s.addPresent(p.number, {0, "item", "5000", "medals", kHighest});
    qmserver::Player pl = *s.playerByUuid(p.uuid);
    pl.medals = ZDGameCommon::MAX_NUM_ITEM - 1;
    s.savePlayer(pl);
  });
  for (int64_t id : {crystals, medals}) {
    ServerReply r = get("/dia/inc/do", {}, p.uuid, 0, {{"present_id", std::to_string(id)}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.list().at(0), "0");
  }
  EXPECT_EQ(player(p.uuid).dia, qmserver::kMaxDia);
  EXPECT_EQ(player(p.uuid).medals, ZDGameCommon::MAX_NUM_ITEM);
}

}  // namespace
