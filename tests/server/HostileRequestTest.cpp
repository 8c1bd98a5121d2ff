// Requests an attacker or a broken client sends: numbers past 64 bits,
// texts that are not UTF-8, bodies of every size, a failed write, links
// planted among the assets.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <mutex>

#include "ServerTestFixture.h"
#include "kit/JsonText.h"
#include "server/Endpoints.h"
#include "server/Utf8Text.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::ElementsAre;

namespace {

TEST(ServerNumbersTest, IntegersAreReadOnlyWithinSixtyFourBits) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
    bool outOfRange;
  } cases[] = {
      {"0", 0, false},
      {"-0", 0, false},
      {"+7", 7, false},
      {"9223372036854775807", INT64_MAX, false},
      {"-9223372036854775808", INT64_MIN, false},
      {"0009223372036854775807", INT64_MAX, false},
      {"9223372036854775808", std::nullopt, true},
      {"-9223372036854775809", std::nullopt, true},
      {"18446744073709551616", std::nullopt, true},
      {"99999999999999999999999999", std::nullopt, true},
      {"", std::nullopt, false},
      {"-", std::nullopt, false},
      {"1x", std::nullopt, false},
      {" 1", std::nullopt, false},
      {"1.0", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qmserver::parseInteger(c.text), c.value) << c.text;
    EXPECT_EQ(qmserver::isOutOfRangeInteger(c.text), c.outOfRange) << c.text;
  }
}

TEST(ServerUtf8Test, OnlyWellFormedUtf8IsText) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"たろう", true},
      {"\xC2\xA9 \xF0\x9F\x98\x80", true},     // two and four bytes
      {std::string("a\0b", 3), true},          // NUL is a character
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},  // U+FFFF, U+10FFFF
      {"\xFF", false},
      {"\x80", false},                         // a stray continuation
      {"\xC0\xAF", false},                     // over-long "/"
      {"\xE0\x80\xAF", false},                 // over-long, three bytes
      {"\xF0\x80\x80\xAF", false},             // over-long, four bytes
      {"\xED\xA0\x80", false},                 // a surrogate half
      {"\xF4\x90\x80\x80", false},             // past U+10FFFF
      {"\xE3\x81", false},                     // cut short
      {"\xE3\x81\x41", false},                 // a continuation that is none
      {"ok\xC3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(qmserver::isValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

class HostileRequestTest : public GameServerTest {};

// A number past 64 bits is refused with 400 once the request is signed,
// and an unsigned one is refused (403) before anything reads it.
TEST_F(HostileRequestTest, NumbersPastSixtyFourBitsAreRefused) {
  auto p = registerPlayer("p", 10, 0);
  const std::string huge = "9223372036854775808";
  const std::string path = "/usr/appver/do/debug_ts/" + huge + commonPath("", -1);
  EXPECT_EQ(raw("GET", path, "", nullptr).status, 403);
  const std::string forged = "0123";
  EXPECT_EQ(raw("GET", "/dia/dec/do" + commonPath(p.uuid, 0) + "/type/modefy/num/" + huge + "/ts/1", "", &forged)
                .status,
            403);

  struct Case {
    const char* what;
    std::function<ServerReply()> send;
  } cases[] = {
      {"debug_ts", [&] { return get("/usr/appver/do", {{"debug_ts", huge}}, "", -1); }},
      {"num", [&] { return get("/dia/dec/do", {}, p.uuid, 0, {{"type", "modefy"}, {"num", huge}, {"ts", "1"}}); }},
      {"negative num",
       [&] {
         return get("/dia/dec/do", {}, p.uuid, 0,
                    {{"type", "checkonly"}, {"num", "-9223372036854775809"}, {"ts", "1"}});
       }},
      {"present_id", [&] { return get("/dia/inc/do", {}, p.uuid, 0, {{"present_id", "1" + huge}}); }},
      {"seq", [&] { return get("/usr/add/do", {{"name", "n"}}, "", -1, {{"seq", "18446744073709551616"}}); }},
      {"form id", [&] { return post("/usr/applies/do", {{"id", huge}}, p.uuid, 0); }},
  };
  for (const Case& c : cases) {
    ServerReply r = c.send();
    EXPECT_EQ(r.status, 400) << c.what;
  }
  const qmserver::Player after = player(p.uuid);
  EXPECT_EQ(after.dia, 10);
  EXPECT_EQ(after.conSeq, 0);
  server->withStore([](qmserver::PlayerStore& s) { EXPECT_EQ(s.players().size(), 1u); });
  // The largest number that fits is read: not enough crystals.
  EXPECT_THAT(get("/dia/dec/do", {}, p.uuid, 0,
                  {{"type", "checkonly"}, {"num", "9223372036854775807"}, {"ts", "2"}})
                  .list(),
              ElementsAre("1", "0", "0", "10"));
}

// Names and every other stored text must be UTF-8; what is stored comes
// back in answers that are JSON.
TEST_F(HostileRequestTest, TextsThatAreNotUtf8AreRefusedAndAnswersStayJson) {
  for (const std::string name : {"\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xE3\x81"}) {
    EXPECT_EQ(get("/usr/add/do", {{"name", name}}, "", 0).status, 400) << ::testing::PrintToString(name);
  }
  server->withStore([](qmserver::PlayerStore& s) { EXPECT_TRUE(s.players().empty()); });

  auto p = registerPlayer("たろう\xF0\x9F\x98\x80");
  auto q = registerPlayer("q");
  for (const qmtest::Pieces& fields :
       {qmtest::Pieces{{"score", "1\xFF"}}, qmtest::Pieces{{"data", "{\"t\":\"\xC3\"}"}},
        qmtest::Pieces{{"sco\xFE", "1"}}}) {
    EXPECT_EQ(post("/usr/update/do", fields, p.uuid, 0).status, 400);
  }
  EXPECT_EQ(post("/usr/sync/do", {{"s", "\xF8\x88\x80\x80\x80"}}, p.uuid, 0).status, 400);
  EXPECT_EQ(player(p.uuid).score, "0");
  ASSERT_EQ(post("/usr/update/do", {{"score", "12"}, {"leader_pet_data", "{\"n\":\"ポチ\"}"}}, p.uuid, 0).status, 200);

  ServerReply info = get("/fri/getinfo/do", {{"user_id", std::to_string(p.number)}}, q.uuid, 0);
  picojson::value v;
  ASSERT_TRUE(kit::parseJsonText(info.body, v)) << info.body;
  EXPECT_EQ(v.get("data").get("name").to_str(), "たろう\xF0\x9F\x98\x80");
  EXPECT_EQ(v.get("data").get("leader_pet_data").to_str(), "{\"n\":\"ポチ\"}");
}

// Form bodies are read up to the body limit (cpp-httplib alone stops at
// 8,192 bytes; larger bodies are the limits test's).
TEST_F(HostileRequestTest, FormBodiesAreReadUpToTheLimit) {
  auto p = registerPlayer("p");
  std::string document;
  for (size_t i = 0; document.size() < 300 * 1024; ++i) document += "AB+/cd=" + std::to_string(i);

  ServerReply up = post("/usr/odud/do", {{"d", document}}, p.uuid, 0);
  ASSERT_EQ(up.status, 200);
  const std::string password = up.json()["password"].to_str();
  ServerReply back = post("/usr/getodud/do", {{"p", password}}, "", 0);
  ASSERT_EQ(back.status, 200);
  EXPECT_TRUE(back.json()["data"].to_str() == document);
  EXPECT_EQ(post("/usr/udbk/do", {{"data", document}}, p.uuid, 0).status, 200);
  EXPECT_TRUE(dailyBackup(p.uuid) == document);
  // The sync's play information is read whole too, and refused past its
  // own limit (see the stored sizes test).
  EXPECT_EQ(post("/usr/sync/do", {{"data", document}}, p.uuid, 0).status, 400);
  EXPECT_EQ(player(p.uuid).playData, "");

  // An unknown endpoint is refused without its body being read.
  EXPECT_EQ(raw("POST", "/usr/nothing/do" + commonPath(p.uuid, 0), "a=b", nullptr).status, 404);
}

// A request whose write fails keeps none of its writes and is not answered
// as done.
TEST(PlayerStoreTransactionTest, AFailedStatementUndoesTheWholeTransaction) {
  qmserver::PlayerStore store;
  ASSERT_TRUE(store.open(":memory:"));
  qmserver::Player p = store.addPlayer("p", 0);
  store.addBackup("1234567890", {p.number, "first", false});

  ASSERT_TRUE(store.begin());
  p.dia = 50;
  store.savePlayer(p);
  store.addPresent(p.number, {0, "item", "10", "crystals", 5});
  store.addBackup("1234567890", {p.number, "second", false});  // the password is taken
  EXPECT_TRUE(store.failed());
  EXPECT_THAT(store.lastError(), ::testing::HasSubstr("UNIQUE constraint failed"));
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.playerByNumber(p.number)->dia, 0);
  EXPECT_TRUE(store.presents(p.number).empty());
  EXPECT_EQ(store.backup("1234567890")->data, "first");

  ASSERT_TRUE(store.begin());
  EXPECT_FALSE(store.failed()) << "a new transaction starts clean";
  EXPECT_EQ(store.lastError(), "");
  store.savePlayer(p);
  EXPECT_TRUE(store.commit());
  EXPECT_EQ(store.playerByNumber(p.number)->dia, 50);
}

// Another program holding the database's write lock: the request waits its
// share of the store's wait, is answered 503 naming the lock with nothing
// changed, and the server says which request it could not serve and why;
// a request for a player it does not hold is said as well.
TEST_F(HostileRequestTest, ARequestTheServerCannotServeIsRefusedAndSaid) {
  const std::string db = (makeTempDir("qmlocked") / "players.sqlite").string();
  std::mutex mutex;
  std::vector<std::string> told;
  server->stop();
  qmserver::ServerOptions options;
  options.keyFile = testKeyFile();
  options.testMode = true;
  options.database = db;
  options.onProblem = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    told.push_back(line);
  };
  server = std::make_unique<qmserver::GameServer>(options);
  ASSERT_TRUE(server->start());
  const Registered reg = registerPlayer("p", 10);
  const int64_t seq = player(reg.uuid).conSeq;
  auto spend = [&](const char* ts) {
    return get("/dia/dec/do", {}, reg.uuid, seq, {{"type", "modefy"}, {"num", "1"}, {"ts", ts}});
  };

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const ServerReply locked = spend("1");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(locked.status, 503);
  EXPECT_THAT(locked.json()["reason"].to_str(), ::testing::HasSubstr("database is locked"));
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], ::testing::StartsWith("GET /dia/dec/do answered 503: the database is locked by another "
                                               "connection (the request's transaction could not begin within "));
    EXPECT_THAT(told[0], ::testing::HasSubstr("database is locked"));
  }
  EXPECT_EQ(player(reg.uuid).dia, 10);
  EXPECT_EQ(spend("2").status, 200);
  EXPECT_EQ(player(reg.uuid).dia, 9);
  // A player the database does not hold (a game folder kept from another
  // database) is refused, and said too.
  EXPECT_EQ(post("/usr/sync/do", {{"data", "{}"}}, "no-such-player", 0).status, 400);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "POST /usr/sync/do answered 400: no player has the uid of its path (a game folder kept from another database?)");
}

}  // namespace
