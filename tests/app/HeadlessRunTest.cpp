// The run command's road end to end: the server program on a free loopback
// port and the headless game program, twice in one run folder. Every wait is
// bounded.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "HeadlessRun.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;

namespace {

TEST(HeadlessRunTest, TheFirstRunRegistersDigsTheTutorialFieldAndGoesThroughTheHome) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first, {"scene: ZDSceneSplashScreen", "request: GET /usr/appver/do -> 200",
                        "message: " /* the archive copy */, "download: 100%", "scene: ZDSceneTitle", "tap: start",
                        "player: no saved player found in " + runs.runFolder.string() + ": registering a new one", "name: テスト", "terms: agreed", "request: GET /usr/add/do -> 200", "scene: ZDSceneBridge",
                        "scene: ZDScenePrologue", "scene: ZDSceneBridge",
                        "timing: 読み込み プレイ", "scene: ZDScenePlay",
                        "dig: field はじまりの穴 (100001), 3 floors, tools いつものつるはし",
                        "floor B1: ", "floor B2: ", "floor B3: ", "start display: START",
                        "dig open: B1/3, stamina 200/200", "route: column 0, 6 cells, confirmed",
                        "tutorial: ようこそ！ マスを下へなぞって掘り進もう", "floor: B2/3",
                        "route: column 0, 6 cells, confirmed", "floor: B3/3", "route: column 0, 5 cells, confirmed",
                        "finish: ", " minerals dug, stamina left ", "tap: clear display",
                        // The tutorial's chest holds an experience bonus.
                        "result: floor B3/3, 126pt of experience (126 in all), treasure 経験値5%アップ",
                        "user data: exp 126, coins 0, last cleared field はじまりの穴, minerals 銅鉱石 x", "tap: OK",
                        "scene: ZDSceneBridge", "scene: ZDSceneHome",
                        // The first visit's tutorial (the refresh's sync is
                        // answered before, while or after it), then the
                        // refresh's windows it held back.
                        "home: tutorial ようこそ、ホームへ！ ここがあなたの家です。",
                        "home: tutorial 下のメニューから採掘やペット、 クエストに出かけましょう。",
                        "login bonus window: 1日連続ログイン中！",
                        "reward: [毎日のボーナス] コイン x100",
                        "PR: はじめての採掘を応援します。", "ranking: テスト", "news page: [ようこそ]",
                        // A present taken from the server, then the settings.
                        "tap: presents", "request: POST /usr/sync/do -> 200", "present list: [はじめてのコイン]",
                        "tap: take the present", "request: POST /usr/applies/do -> 200",
                        "message: プレゼントを受け取りました",
                        "coins: ", "tap: menu", "tap: settings", "settings: music on, effects on",
                        "gacha terms: in force いつものガチャ, 星のガチャ; ended 準備中のガチャ", "home page: ホーム", "tap: mines",
                        // The tool screen's own tutorial, read there.
                        "tap: tools", "tools: tutorial 採掘具をえらびましょう。", "tap: tool slot 1", "tap: tool slot 2",
                        "tool set: [鉄のつるはし] [いつものつるはし] [empty] [empty]", "tap: enhancement",
                        "tap: enhance いつものつるはし[+1]", "confirm: 強化しますか？ -> 強化する", "tool levels: いつものつるはし Lv1, 鉄のつるはし Lv0",
                        "tap: gacha", "gacha select page: 2 gachas",
                        "gacha detail: medals 71, crystals 30" /* 50 at the start, 21 from the main quests */, "tap: rare-up ticket レアアップ券N", "confirm: レアアップ券を使いますか？ -> 使う",
                        "message: レアアップ券を使いました", "rare-up counters: normal 2, great 0",
                        "tap: draw 11 with medals", "confirm: ガチャを引きますか？ -> 引く", "super-rare: ひかりどり",
                        "pets drawn: ひかりどり, ", "rare-up counters: normal 1, great 0", "tap: draw 11 with crystals",
                        "confirm: ガチャを引きますか？ -> 引く", "request: GET /dia/dec/do -> 200",
                        "request: GET /dia/dec/do -> 200", "super-rare: ひかりどり", "pets drawn: ひかりどり, ",
                        "rare-up counters: normal 0, great 0", "tap: home", "every global-menu button answered"});
  EXPECT_THAT(runs.first, ::testing::Not(HasSubstr("gacha: tutorial 採掘具")));
  // The counters once before the draws and once after each.
  size_t counters = 0;
  for (size_t at = runs.first.find("rare-up counters: "); at != std::string::npos;
       at = runs.first.find("rare-up counters: ", at + 1))
    ++counters;
  EXPECT_EQ(counters, 3u);
  // Each draw has a seed of its own: the second draw follows the first by
  // at least the second its seed is counted in, as a player's would.
  {
    const std::regex drawn("pets drawn: [^\n]*");
    std::vector<std::string> draws;
    for (auto it = std::sregex_iterator(runs.first.begin(), runs.first.end(), drawn); it != std::sregex_iterator(); ++it)
      draws.push_back(it->str());
    ASSERT_EQ(draws.size(), 2u) << runs.first;
    EXPECT_NE(draws[0], draws[1]);
  }
  // The refresh: no backup for a new player, nothing to confirm, the sync.
  expectInOrder(runs.first, {"scene: ZDSceneHome", "request: POST /usr/sync/do -> 200", "login bonus window: "});
  EXPECT_THAT(runs.first, ::testing::Not(HasSubstr("request: POST /usr/udbk/do")));
  // The physics library's notes on how it was itself compiled stay out of
  // the run's lines.
  EXPECT_THAT(runs.first, ::testing::Not(HasSubstr("Chipmunk")));
  {
    std::smatch coins;
    ASSERT_TRUE(std::regex_search(runs.first, coins, std::regex("coins: ([0-9]+) -> ([0-9]+)"))) << runs.first;
    EXPECT_EQ(std::stoi(coins[2]) - std::stoi(coins[1]), 300);
  }
  EXPECT_TRUE(std::filesystem::exists(runs.runFolder / "arc" / "extra" / "news.txt"));
  // The load times of the dig and of the home reach the analytics plugin
  // as milliseconds.
  for (const char* name : {"プレイ", "ホーム"}) {
    std::smatch timing;
    EXPECT_TRUE(std::regex_search(runs.first, timing, std::regex(std::string("timing: 読み込み ") + name + " [0-9]+ ms\n")))
        << name;
  }
}

TEST(HeadlessRunTest, TheSecondRunGoesFromTheTitleToTheHomeAndItsGlobalMenu) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  expectInOrder(runs.second, {"scene: ZDSceneSplashScreen", "scene: ZDSceneTitle", "tap: start",
                         // Another name was given: the player of the first run plays.
                         "player: saved player found in " + runs.runFolder.string() + ": テスト (ID:5), who plays this run; "
                         "the name ベツ is not used (delete " + runs.runFolder.string() + " to register a new player)",
                         "scene: ZDSceneBridge",
                         "scene: ZDSceneHome", "request: POST /usr/sync/do -> 200", "login bonus window: ",
                         "PR: ", "news page: ", "present list: (none)", "settings: ",
                         "home page: ホーム", "tap: mines", "home page: 採掘", "tap: quests",
                         "home page: クエスト", "tap: party", "home page: パーティ編成", "tap: tools",
                         "home page: 採掘具選択", "tap: tool slot 1", "tap: tool slot 2",
                         "tool set: [いつものつるはし] [鉄のつるはし] [empty] [empty]", "tap: enhancement",
                         "tap: enhance いつものつるはし[+2]", "confirm: 強化しますか？ -> 強化する", "tool levels: いつものつるはし Lv2, 鉄のつるはし Lv0",
                         "tap: gacha",
                         "gacha select page: 2 gachas", "gacha detail: medals 21, crystals 0",
                         "gacha: nothing left to draw with", "home page: ガチャ詳細", "tap: home", "home page: ホーム",
                         "every global-menu button answered"});
  EXPECT_THAT(runs.second, ::testing::Not(HasSubstr("request: GET /usr/add/do")));
  EXPECT_THAT(runs.second, ::testing::Not(HasSubstr("no saved player found")));
  // The first visit's tutorial ran once, on the first run.
  EXPECT_THAT(runs.second, ::testing::Not(HasSubstr("home: tutorial")));
  // The archive is in place: no copy, so no message on the way to the home.
  EXPECT_THAT(runs.second.substr(0, runs.second.find("scene: ZDSceneHome")), ::testing::Not(HasSubstr("message: ")));
}

// Each line a run prints starts with a prefix of one to three words and
// ": ", which says what it is about; a question the game asks is printed
// with the answer the player gives.
TEST(HeadlessRunTest, EveryLineHasAPrefixAndEveryQuestionItsAnswer) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  const std::regex prefix("[A-Za-z][A-Za-z0-9'-]*( [A-Za-z0-9'-]+){0,2}: .*");
  const std::regex question("(ますか|ですか)？");
  for (const std::string* output : {&runs.first, &runs.second}) {
    std::istringstream lines(*output);
    size_t confirmations = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(std::regex_match(line, prefix)) << "no prefix: " << line;
      if (line.rfind("message: ", 0) == 0) {
        EXPECT_FALSE(std::regex_search(line, question)) << line;
      }
      if (line.rfind("confirm: ", 0) == 0) {
        ++confirmations;
        EXPECT_TRUE(std::regex_search(line, std::regex(" -> [^ ].*$"))) << line;
        EXPECT_THAT(line, ::testing::Not(HasSubstr("(no button to answer with)")));
      }
    }
    EXPECT_GE(confirmations, 3u) << *output;
  }
}

// The gacha terms the run prints agree with the select page: the ones in
// force at the game's time are the ones it lists, the ended one is named so.
TEST(HeadlessRunTest, TheGachaTermsInForceAreTheOnesTheSelectPageLists) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  for (const std::string* output : {&runs.first, &runs.second}) {
    std::smatch terms, page;
    ASSERT_TRUE(std::regex_search(*output, terms, std::regex("gacha terms: in force ([^;\n]*)(; ended ([^\n]*))?\n")))
        << *output;
    ASSERT_TRUE(std::regex_search(*output, page, std::regex("gacha select page: ([0-9]+) gachas"))) << *output;
    const std::string inForce = terms[1];
    EXPECT_EQ(size_t(std::count(inForce.begin(), inForce.end(), ',')) + 1, size_t(std::stoul(page[1]))) << inForce;
    EXPECT_EQ(inForce, "いつものガチャ, 星のガチャ");
    // The sample term of gacha "3" ended in 2026's first half.
    EXPECT_EQ(terms[3], "準備中のガチャ");
  }
}

class HeadlessRunFailureTest : public KitTest {};

TEST_F(HeadlessRunFailureTest, AServerThatIsGoneEndsTheRunWithAFailure) {
  // A port nothing listens on: the version check cannot be answered.
  std::string out;
  EXPECT_EQ(playGame(tempDir() / "run", 1, "テスト", out), 5) << out;
  EXPECT_THAT(out, HasSubstr("request: GET /usr/appver/do -> -1"));
  EXPECT_THAT(out, HasSubstr("failed: the server at http://127.0.0.1:1 does not answer"));
}

}  // namespace
