// Backups for a move to another device, the present box and profile uploads.
#include <gmock/gmock.h>

#include "ServerTestFixture.h"

using namespace qmtest;

namespace {

TEST_F(GameServerTest, ABackupComesBackOnceForItsPassword) {
  auto p = registerPlayer("p");
  // Holds `+`, `/` and `=`, which a form body must escape: an unescaped `+` would come back as a
  // space and the document would differ.
  const std::string document = "c2NyYW1ibGVk+Ym9keQ/==";
  ServerReply up = post("/usr/odud/do", {{"d", document}}, p.uuid, 0);
  ASSERT_EQ(up.status, 200);
  EXPECT_TRUE(signedCorrectly(up));
  picojson::object upAnswer = up.json();
  EXPECT_EQ(upAnswer["res_code"].to_str(), "0");
  const std::string password = upAnswer["password"].to_str();
  EXPECT_EQ(password.size(), 10u);

  // The new device is not registered yet.
  picojson::object restored = post("/usr/getodud/do", {{"p", password}}, "", 0).json();
  EXPECT_EQ(restored["res_code"].to_str(), "0");
  EXPECT_EQ(restored["data"].to_str(), document);
  EXPECT_EQ(post("/usr/getodud/do", {{"p", "0000000000"}}, "", 0).json()["res_code"].to_str(), "1");

  EXPECT_EQ(post("/usr/consumeodud/do", {{"p", password}}, p.uuid, 0).body, "[0]");
  EXPECT_EQ(post("/usr/consumeodud/do", {{"p", password}}, p.uuid, 0).body, "[0]")
      << "a repeat after a lost answer still clears the client's request";
  // An unknown password is told apart from one already consumed, so the server still knows the
  // used one.
  EXPECT_EQ(post("/usr/consumeodud/do", {{"p", "nothing"}}, p.uuid, 0).body, "[1]");
  EXPECT_EQ(post("/usr/getodud/do", {{"p", password}}, "", 0).json()["res_code"].to_str(), "1")
      << "a consumed backup is not given again";

  // An empty document is refused; a later backup gets a password of its own, not the consumed one
  // again.
  EXPECT_EQ(post("/usr/odud/do", {{"d", ""}}, p.uuid, 0).json()["res_code"].to_str(), "1");
  EXPECT_NE(post("/usr/odud/do", {{"d", "x"}}, p.uuid, 0).json()["password"].to_str(), password);
}

// The same grant goes to two servers: the fixture's, which runs in test mode, and one started with
// default options.
TEST_F(GameServerTest, PresentGrantsAreServedOnlyInTestMode) {
  auto p = registerPlayer("p", 0, 6);
  const qmtest::Pieces grant = {{"type", "item"}, {"t_id", "1001"}, {"num", "2"}, {"title", "ore x2"}};
  EXPECT_EQ(get("/usr/appliesupd/do", grant, p.uuid, 6).status, 200);
  // The first server stops before its replacement is built, and the player is registered again
  // because the first registration was made with the old server.
  server->stop();
  qmserver::ServerOptions options;
  options.keyFile = testKeyFile();
  server = std::make_unique<qmserver::GameServer>(options);
  ASSERT_TRUE(server->start());
  p = registerPlayer("p", 0, 6);
  EXPECT_EQ(get("/usr/appliesupd/do", grant, p.uuid, 6).status, 404);
  // The refused request is not even counted for the endpoint, and the empty box shows it changed
  // nothing.
  EXPECT_EQ(server->requestCount("/usr/appliesupd/do"), 0);
  std::vector<qmserver::Present> presents;
  server->withStore([&](qmserver::PlayerStore& s) { presents = s.presents(p.number); });
  EXPECT_TRUE(presents.empty());
}

TEST_F(GameServerTest, PresentConfirmationEchoesAndAdvancesTheSequence) {
  auto p = registerPlayer("p", 0, 6);
  auto grant = [&](const Pieces& pieces) {
    return get("/usr/appliesupd/do", pieces, p.uuid, 6).json()["res_code"].to_str();
  };
  EXPECT_EQ(grant({{"type", "item"}, {"t_id", "1001"}, {"num", "2"}, {"title", "ore x2"}}), "0");
  EXPECT_EQ(grant({{"type", "pet"}, {"t_id", "10003"}, {"num", "1"}, {"title", "pet, new"}}), "0");
  // A count of 0 is refused with `1` and stores nothing, which is why two presents are expected,
  // not three.
  EXPECT_EQ(grant({{"type", "item"}, {"t_id", "1001"}, {"num", "0"}, {"title", ""}}), "1");
  std::vector<qmserver::Present> presents;
  server->withStore([&](qmserver::PlayerStore& s) { presents = s.presents(p.number); });
  ASSERT_EQ(presents.size(), 2u);
  EXPECT_EQ(presents[1].title, "pet, new");

  // One request confirms both presents, their ids joined by a comma. The answer and the stored
  // player both carry 6, the sequence the request was sent with, and the box is empty afterwards.
  ServerReply r = post("/usr/applies/do",
                       {{"ids", std::to_string(presents[0].id) + "," + std::to_string(presents[1].id)},
                        {"c", "1"}},
                       p.uuid, 6);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.json()["con_seq"].to_str(), "6");
  EXPECT_EQ(player(p.uuid).conSeq, 6);
  server->withStore([&](qmserver::PlayerStore& s) { EXPECT_TRUE(s.presents(p.number).empty()); });
}

TEST_F(GameServerTest, ProfileUploadsAreStored) {
  auto p = registerPlayer("p");
  EXPECT_EQ(post("/usr/update/do",
                 {{"score", "55"}, {"qlv", "4"}, {"follow", "1,2"}, {"leader_pet_id", "10001"},
                  {"leader_pet_data", "{\"e\":1}"}, {"leader_tool_id", "7010"},
                  {"leader_tool_data", "{\"lv\":\"2\"}"}, {"data", "{\"titles\":{}}"}},
                 p.uuid, 0)
                .json()["res_code"]
                .to_str(),
            "0");
  // Read back from the store rather than from an answer. The numbers and the follow list are kept
  // as the text that was sent.
  qmserver::Player stored = player(p.uuid);
  EXPECT_EQ(stored.score, "55");
  EXPECT_EQ(stored.questLevel, "4");
  EXPECT_EQ(stored.follows, "1,2");
  EXPECT_EQ(stored.leaderToolData, "{\"lv\":\"2\"}");
  EXPECT_EQ(post("/usr/udbk/do", {{"data", "backup+text="}}, p.uuid, 0).json()["res_code"].to_str(), "0");
  EXPECT_EQ(dailyBackup(p.uuid), "backup+text=");
  // The player's record is read and saved by every request without its
  // backup, which the requests after it leave as it was.
  EXPECT_EQ(post("/usr/update/do", {{"score", "56"}}, p.uuid, 0).status, 200);
  // Sent with the stored sequence, read just before; `s` replaces the score, so 56 becomes 57
  // while the backup stays.
  EXPECT_EQ(post("/usr/sync/do", {{"q", "4"}, {"s", "57"}}, p.uuid, player(p.uuid).conSeq).status, 200);
  EXPECT_EQ(player(p.uuid).score, "57");
  EXPECT_EQ(dailyBackup(p.uuid), "backup+text=");
  // A new backup replaces the old one whole; nothing of the first text remains.
  EXPECT_EQ(post("/usr/udbk/do", {{"data", "second"}}, p.uuid, 0).status, 200);
  EXPECT_EQ(dailyBackup(p.uuid), "second");
}

}  // namespace
