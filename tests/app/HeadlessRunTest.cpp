// The run command's road end to end: the server program on a free loopback
// port and the headless game program, twice in one run folder. Every wait is
// bounded.
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <fcntl.h>

#include <regex>
#include <thread>

#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;

extern char** environ;

namespace {

// A program started with its standard output in a file.
class Program {
 public:
  Program(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit status; -1 when it has not ended within the time.
  int wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (status_ < 0 && std::chrono::steady_clock::now() < end) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }
  void stop() { kill(pid_, SIGTERM); }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class HeadlessRunTest : public KitTest {
 protected:
  static std::string keys() { return std::string(QM_SOURCE_DIR_PATH) + "/sample/keys/SAMPLE-ONLY-keys.json"; }

  // The port the server announces, 0 when it did not within 10 s.
  static int portOf(const std::filesystem::path& output) {
    const std::regex line("listening 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 500; ++i) {
      std::smatch m;
      const std::string text = readFile(output);
      if (std::regex_search(text, m, line)) return std::stoi(m[1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // Runs the game once; its exit status, its output in `out`.
  int play(int port, const std::string& name, std::string& out) {
    const auto output = tempDir() / "game.out";
    Program game(QM_GAME_EXE, {"--run", (tempDir() / "run").string(), "--package", QM_SAMPLE_PACKAGE_DIR, "--server",
                               "http://127.0.0.1:" + std::to_string(port), "--keys", keys(), "--name", name,
                               "--seconds", "60"},
                 output);
    EXPECT_TRUE(game.started());
    const int status = game.wait(std::chrono::seconds(90));
    out = readFile(output);
    return status;
  }
};

// The lines of text in order, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << line << "\n" << text;
    at = found + line.size();
  }
}

TEST_F(HeadlessRunTest, FirstRunRegistersAndDigsTheTutorialFieldThenTheSecondUsesTheHomesGlobalMenu) {
  const auto serverOut = tempDir() / "server.out";
  auto startServer = [&](int port) {
    return std::make_unique<Program>(QM_SERVER_EXE,
                                     std::vector<std::string>{std::to_string(port), (tempDir() / "players.sqlite").string(),
                                                              keys(), "--assets",
                                                              std::string(QM_SOURCE_DIR_PATH) + "/sample/remote",
                                                              "--starting-dia", "30", "--seed",
                                                              std::string(QM_SOURCE_DIR_PATH) +
                                                                  "/sample/server/seed.json"},
                                     serverOut);
  };
  auto server = startServer(0);
  ASSERT_TRUE(server->started());
  const int port = portOf(serverOut);
  ASSERT_GT(port, 0) << readFile(serverOut);

  std::string first;
  ASSERT_EQ(play(port, "テスト", first), 0) << first;
  expectInOrder(first, {"scene: ZDSceneSplashScreen", "request: GET /usr/appver/do -> 200",
                        "message: " /* the archive copy */, "download: 100%", "scene: ZDSceneTitle", "tap: start",
                        "name: テスト", "terms: agreed", "request: GET /usr/add/do -> 200", "scene: ZDSceneBridge",
                        "scene: ZDScenePrologue", "scene: ZDSceneBridge",
                        "timing: 読み込み プレイ", "scene: ZDScenePlay", "dig: field 100001, floors 3, tools 7010",
                        "floor B1: ", "floor B2: ", "floor B3: ", "start display: START",
                        "dig open: B1/3, stamina 200/200", "route: column 0, 6 cells, confirmed",
                        "tutorial: ようこそ！ マスを下へなぞって掘り進もう", "floor: B2/3",
                        "route: column 0, 6 cells, confirmed", "floor: B3/3", "route: column 0, 5 cells, confirmed",
                        "finish: minerals ", "treasure 3000", "tap: clear display", "result floor: B1/3",
                        "result floor: B3/3", "result experience: 126pt, shown 126",
                        "user data: exp 126, coins 0, last cleared 100001, minerals ", "tap: OK",
                        "scene: ZDSceneBridge", "scene: ZDSceneHome",
                        // The refresh: no backup for a new player, nothing to confirm, the sync.
                        "request: POST /usr/sync/do -> 200", "login bonus window: 1日連続ログイン中！",
                        "reward: [毎日のボーナス] コイン x100",
                        "PR: はじめての採掘を応援します。", "ranking: テスト", "news page: [ようこそ]",
                        // A present taken from the server, then the settings.
                        "tap: presents", "request: POST /usr/sync/do -> 200", "present list: [はじめてのコイン]",
                        "tap: take the present", "request: POST /usr/applies/do -> 200",
                        "message: プレゼントを受け取りました",
                        "coins: ", "tap: menu", "tap: settings", "settings: music on, effects on",
                        "terms: gacha 1 2 3", "home page: ホーム", "tap: mines", "tap: tools",
                        "tap: tool slot 1", "tap: tool slot 2", "tool set: [] [7010] [] []", "tap: enhancement",
                        "tap: enhance いつものつるはし[+1]", "tap: ok", "tool levels: 7010 1", "tap: gacha", "gacha select page: 2 gachas",
                        "gacha detail: medals 50, crystals 30", "tap: rare-up ticket レアアップ券N",
                        "message: レアアップ券を使いました", "rare-up counters: normal 2, great 0",
                        "tap: draw 11 with medals", "message: ガチャを引きますか？", "super-rare: ひかりどり",
                        "pets drawn: 10002", "rare-up counters: normal 1, great 0", "tap: draw 11 with crystals",
                        "message: ガチャを引きますか？", "request: GET /dia/dec/do -> 200",
                        "request: GET /dia/dec/do -> 200", "super-rare: ひかりどり", "pets drawn: 10002",
                        "rare-up counters: normal 0, great 0", "tap: home", "every global-menu button answered"});
  EXPECT_THAT(first, ::testing::Not(HasSubstr("request: POST /usr/udbk/do")));
  {
    std::smatch coins;
    ASSERT_TRUE(std::regex_search(first, coins, std::regex("coins: ([0-9]+) -> ([0-9]+)"))) << first;
    EXPECT_EQ(std::stoi(coins[2]) - std::stoi(coins[1]), 300);
  }
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "run" / "arc" / "extra" / "news.txt"));

  // As the run command does, the server is started anew on the same port.
  server->stop();
  ASSERT_EQ(server->wait(std::chrono::seconds(10)), 0);
  std::filesystem::remove(serverOut);
  server = startServer(port);
  ASSERT_EQ(portOf(serverOut), port) << readFile(serverOut);

  std::string second;
  ASSERT_EQ(play(port, "テスト", second), 0) << second;
  expectInOrder(second, {"scene: ZDSceneSplashScreen", "scene: ZDSceneTitle", "tap: start", "scene: ZDSceneBridge",
                         "scene: ZDSceneHome", "request: POST /usr/sync/do -> 200", "login bonus window: ",
                         "PR: ", "news page: ", "present list: (none)", "settings: ",
                         "home page: ホーム", "tap: mines", "home page: 採掘", "tap: quests",
                         "home page: クエスト", "tap: party", "home page: パーティ編成", "tap: tools",
                         "home page: 採掘具選択", "tap: tool slot 1", "tap: tool slot 2",
                         "tool set: [7010] [] [] []", "tap: enhancement", "tap: enhance いつものつるはし[+2]",
                         "tap: ok", "tool levels: 7010 2", "tap: gacha",
                         "gacha select page: 2 gachas", "gacha detail: medals 0, crystals 0",
                         "gacha: nothing left to draw with", "home page: ガチャ詳細", "tap: home", "home page: ホーム",
                         "every global-menu button answered"});
  EXPECT_THAT(second, ::testing::Not(HasSubstr("request: GET /usr/add/do")));
  // The archive is in place: no copy, so no message on the way to the home.
  EXPECT_THAT(second.substr(0, second.find("scene: ZDSceneHome")), ::testing::Not(HasSubstr("message: ")));

  server->stop();
  EXPECT_EQ(server->wait(std::chrono::seconds(10)), 0);
}

TEST_F(HeadlessRunTest, AServerThatIsGoneEndsTheRunWithAFailure) {
  // A port nothing listens on: the version check cannot be answered.
  std::string out;
  EXPECT_EQ(play(1, "テスト", out), 1) << out;
  EXPECT_THAT(out, HasSubstr("request: GET /usr/appver/do -> -1"));
  EXPECT_THAT(out, HasSubstr("failed:"));
}

}  // namespace
