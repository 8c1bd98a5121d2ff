// A server that asks for newer game data than the sample's ("2" once its
// download is in): the first sync at the home is answered with the minimum,
// the game says new data is there and starts over from its splash, where
// the run ends as failed. Every wait is bounded.
#include <gmock/gmock.h>

#include <memory>

#include "HeadlessRun.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;

namespace {

class HeadlessGameDataRunTest : public KitTest {};

TEST_F(HeadlessGameDataRunTest, GameDataBelowTheServersMinimumTakesTheGameBackToItsSplash) {
  const std::string sample = std::string(QM_SOURCE_DIR_PATH) + "/sample";
  const auto serverOut = tempDir() / "server.out";
  Program server(QM_SERVER_EXE,
                 {"0", (tempDir() / "players.sqlite").string(), sampleKeys(), "--assets", sample + "/remote", "--seed",
                  sample + "/server/seed.json", "--min-gamedata-version", "3"},
                 serverOut);
  ASSERT_TRUE(server.started());
  const int port = announcedPort(serverOut);
  ASSERT_NE(port, 0) << readFile(serverOut);

  std::string out;
  const int status = playGame(tempDir() / "run", port, "テスト", out);
  server.stop();
  server.wait(std::chrono::seconds(10));
  EXPECT_EQ(status, 1) << out;
  expectInOrder(out, {"scene: ZDSceneSplashScreen", "download: 100%", "scene: ZDSceneTitle", "scene: ZDSceneHome",
                      "request: POST /usr/sync/do -> 200", "message: 新しいデータがあります。更新します",
                      "scene: ZDSceneBridge", "scene: ZDSceneSplashScreen",
                      "failed: the game went back to its start"});
  EXPECT_THAT(out, ::testing::Not(HasSubstr("login bonus window:"))) << "the answer is not taken in";
}

}  // namespace
