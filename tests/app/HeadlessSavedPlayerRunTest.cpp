// A saved player's later run: a first run stopped before its errands (as
// Ctrl-C stops it) leaves a registered player; the next run, under another
// name, says which player it found and plays the errands the player has not
// done. The server holds seven players before, so the new player follows
// seven from the start, and its friends errand takes the follow ranking as
// it shows them.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "HeadlessRun.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class HeadlessSavedPlayerRunTest : public KitTest {};

TEST_F(HeadlessSavedPlayerRunTest, TheNextRunPlaysTheErrandsAnInterruptedFirstRunLeftAndFollowsWhatTheRankingShows) {
  // The four sample players and three more: the new player is the eighth.
  std::string players = readFile(std::string(QM_SOURCE_DIR_PATH) + "/sample/server/SamplePlayers.json");
  players = players.substr(0, players.rfind(']'));
  for (const char* name : {"ゆう", "さき", "こう"})
    players += std::string(", {\"name\": \"") + name + "\", \"score\": \"100\", \"qlv\": \"1\", \"leader_pet_id\": \"10000\"}";
  writeFile(tempDir() / "players.json", players + "]\n");
  const auto serverOut = tempDir() / "server.out";
  auto server = startRunServer(tempDir(), 0, serverOut, (tempDir() / "players.json").string());
  ASSERT_TRUE(server->started());
  const int port = announcedPort(serverOut);
  ASSERT_NE(port, 0) << readFile(serverOut);
  const auto run = tempDir() / "run";

  std::string first;
  // Stopped as it asks for the mine's visitor list, before its departure.
  const int firstStatus = playGameUntilRequest(run, port, "テスト", "/fri/vstlist/do", first);
  ASSERT_NE(firstStatus, -1) << first;
  EXPECT_NE(firstStatus, 0) << "stopped before its end";
  expectInOrder(first, {"player: no saved player found in " + run.string(), "request: GET /usr/add/do -> 200",
                        "scene: ZDSceneHome", "gacha terms: ", "mine: planet 砂の星"});
  EXPECT_THAT(first, Not(HasSubstr("mine: party confirmed")));

  std::string second;
  const int secondStatus = playGame(run, port, "ベツ", second);
  server->stop();
  server->wait(std::chrono::seconds(10));
  ASSERT_EQ(secondStatus, 0) << second;
  expectInOrder(second,
                {"player: saved player found in " + run.string() + ": テスト (ID:8), who plays this run; the name ベツ is "
                     "not used (delete " + run.string() + " to register a new player)",
                 "scene: ZDSceneHome",
                 // The errands the first run did not reach.
                 "mine: planet 砂の星", "mine: party confirmed", "mine: back on the field list of 砂の星",
                 "tap: friends", "friend requests: 1/20", "tap: accept the first request", "friend requests: 0/20",
                 "profile: ID:2 そうた", "message: フレンド申請を送りました", "tap: lend いつものつるはし",
                 // Seven followed on registration, the highest score first.
                 "follow ranking: フォロー: 7/20, following ID:7 こう, ID:6 さき, ID:5 ゆう, ID:4 れん, ID:3 みずき, "
                 "ID:2 そうた, ID:1 あかね",
                 "tap: the followed ", "followed profile: ID:", "message: フォローを解除しました", "type id: ",
                 "message: フォローしました", "friends: errand done", "battle: presents taken",
                 "battle: over after ", "every global-menu button answered"});
  EXPECT_THAT(second, Not(HasSubstr("played on an earlier run")));
  EXPECT_THAT(second, Not(HasSubstr("nothing came of step")));
  EXPECT_THAT(second, Not(HasSubstr("no saved player found")));
  // The follow given up is followed again: seven again at the end.
  const size_t done = second.find("friends: errand done");
  const size_t last = second.rfind("follows: ", done);
  ASSERT_NE(last, std::string::npos);
  const std::string follows = second.substr(last, second.find('\n', last) - last);
  EXPECT_EQ(std::count(follows.begin(), follows.end(), ','), 6) << follows;
}

}  // namespace
