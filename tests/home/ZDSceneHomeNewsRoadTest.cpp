/*
 * These tests run getNewsAndDraw() against a test server and watch which requests go out, what the
 * answer changes and which windows follow. A full run sends a backup when one is due, then the
 * confirmation of received presents, then the sync; its answer is applied and leads through the
 * login window, its rewards and the PR to the news page, where the callback runs. An HTTP observer
 * lists the endpoints in order, and enter() empties that list so that it holds the run's own
 * requests. Players and news are put in the server's store before the run that should see them.
 * Failures clear the news and, depending on their code, retry, point to the store or leave the
 * scene.
 */
#include <algorithm>

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ui/ListView.h"
#include "shell/ZDServerRequest.h"
#include "shell/ZDServerSync.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// The server's news: a plain news, a PR linking to it and a banner.
const char* const kNews[] = {
    R"({"id":"1","title":"welcome","body":"b","input_date":"2026-12-01","present_id":"0","banner_imagenames":""})",
    R"({"id":"2","title":"HOMEPR_spring","body":"pr","present_id":"0","banner_imagenames":"img_ODlogo.png:NEWS_1"})",
    R"({"id":"3","title":"banner","body":"","present_id":"0","banner_imagenames":"img_bg_pet2.png:NEWS_1"})",
};

class ZDSceneHomeNewsRoadTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s001", "s013", "s020", "s054", "s143", "s144", "s151", "s172", "s193", "s003", "s278", "s279",
                 "s280", "s281", "s282", "s072", "s074", "s308", "s310"});
    QMGameParameter::createInstance(archive, "GameParameter.csv", password());
    // The observer captures this test object, so TearDown() replaces it with an empty one before
    // the object goes away.
    zdsh_setHttpObserver([this](const std::string&, const std::string& endpoint, long) { requests.push_back(endpoint); });
    clearStatics();
  }
  void TearDown() override {
    zdsh_setHttpObserver({});
    zdsh_setGameDataVersionReader({});
    QMGameParameter::createInstance("", "", "");
    clearStatics();
    HomeSceneTest::TearDown();
  }
  // These lists belong to the class and outlive a scene, so they are emptied on both sides of a
  // test.
  static void clearStatics() {
    ZDSceneHome::newsData.clear();
    ZDSceneHome::appliesData.clear();
    ZDSceneHome::homePRDataList.clear();
    ZDSceneHome::bannerImagenames.clear();
    ZDSceneHome::termData.clear();
    ZDSceneHome::friendData.clear();
    ZDSceneHome::followData.clear();
  }
  void seedNews() {
    server->withStore([](qmserver::PlayerStore& store) {
      for (const char* json : kNews) store.addNotice("news", json);
    });
  }
  void enter() {
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
    requests.clear();
  }
  // Starts a road and waits for its answer.
  void road(const std::string& kind) {
    // Both are reset here, so a test can call this repeatedly and read the results of the latest
    // run alone.
    done = 0;
    requests.clear();
    home->getNewsAndDraw(kind, [this] { ++done; });
    ASSERT_TRUE(waitUntil([this] { return !pending(); }));
    // The sync being listed does not mean its windows are open yet; this gives the scene time to
    // apply the answer and show them.
    advance(0.5);
  }
  // The callback cannot serve as the end of a run: a failed run does not call it, and a good one
  // may call it only after windows are closed. So the end is the sync in the list, or a box on
  // screen for a run that stopped there.
  bool pending() {
    return std::find(requests.begin(), requests.end(), "/usr/sync/do") == requests.end() && !boxShown(home) &&
           !largeBoxShown();
  }
  kit::ui::Widget* widget(const std::string& name) { return home->widgetNameMap[name]; }
  bool shown(const std::string& page) { return home->pageMap[page] && home->pageMap[page]->isVisible(); }
  bool largeBoxShown() { return widget("g_message_box_large") && widget("g_message_box_large")->isVisible(); }
  std::string largeBoxText() { return widget("g_message_box_large")->getChildByName<kit::ui::Text>("label")->getString(); }
  void closeLargeBox() {
    tap(widget("g_message_box_large")->getChildByName<kit::ui::Button>("stso_btn_ok"));
    advance(0.3);
  }
  // The bridge replaces itself at once by the splash or the title.
  static std::string runningLayerName() {
    kit::Scene* running = kit::Director::getInstance()->getRunningScene();
    // The name of the scene's first child tells which screen is running; "" means no scene or an
    // empty one.
    return running && !running->getChildren().empty() ? running->getChildren().front()->getName() : "";
  }
  // The page being visible is not enough: the parent of the ok button has to be visible as well.
  bool prShown() {
    kit::Node* ok = home->windowNodeNameMap["g_homepr_btn_ok"];
    return shown("Ui_HomePR") && ok && ok->getParent()->isVisible();
  }

  ZDSceneHome* home = nullptr;
  std::vector<std::string> requests;
  int done = 0;
};

TEST_F(ZDSceneHomeNewsRoadTest, TheBackupGoesFirstWhenDueThenTheConfirmationThenTheSync) {
  // A backup is due from quest level 10, and when more than 86400 seconds have passed since the
  // last one: 86400 is not enough, 86401 is. A last time of 0 means never and is due at once, but
  // level 9 still holds it back.
  struct Case {
    const char* what;
    int questLevel;
    int64_t lastBackupAgo;  // seconds; 0 for never
    bool pendingIds;
    std::vector<std::string> expected;
  } cases[] = {
      {"a new player never backs up", 9, 0, false, {"/usr/sync/do"}},
      {"quest level 10, never backed up", 10, 0, false, {"/usr/udbk/do", "/usr/sync/do"}},
      {"backed up a day ago exactly", 10, 86400, false, {"/usr/sync/do"}},
      {"more than a day, with presents to confirm", 12, 86401, true,
       {"/usr/udbk/do", "/usr/applies/do", "/usr/sync/do"}},
  };
  seedServerPlayer(3);
  enter();
  for (const Case& c : cases) {
    user->setUserQuestLevel(c.questLevel);
    // "Never" must stay 0 here; subtracting 0 from the present time would mean a backup made just
    // now.
    const int64_t last = c.lastBackupAgo ? qm_getTimestamp() - c.lastBackupAgo : 0;
    user->getData()->setInt64("last_remote_backup_ts", last);
    user->getData()->setArray("uncommit_apply_ids", c.pendingIds ? std::vector<std::string>{"77"} : std::vector<std::string>{});
    requests.clear();
    road("present");
    EXPECT_EQ(requests, c.expected) << c.what;
    // The expected list itself tells whether the case backs up, since a backup comes first.
    const bool backedUp = c.expected.front() == "/usr/udbk/do";
    if (backedUp) {
      // The backup stores its own time while the run goes on, so up to five seconds are allowed
      // for.
      EXPECT_GE(user->getData()->getInt64("last_remote_backup_ts"), qm_getTimestamp() - 5) << c.what;
    } else {
      EXPECT_EQ(user->getData()->getInt64("last_remote_backup_ts"), last) << c.what;
    }
    EXPECT_TRUE(user->getData()->getArray("uncommit_apply_ids").empty()) << c.what;
    EXPECT_EQ(done, 1) << c.what;
  }
  // The server keeps the uploaded document.
  server->withStore([](qmserver::PlayerStore& store) {
    EXPECT_FALSE(store.dailyBackup(store.players().front().number).empty());
  });
}

TEST_F(ZDSceneHomeNewsRoadTest, ABackupRefusedLeavesItsTimeToTryAgain) {
  seedServerPlayer(0);
  enter();
  user->setUserQuestLevel(10);
  // The server refuses one backup request. The sync still follows and the callback still runs, so
  // a failed backup does not hold up the news.
  server->switches().set(qmserver::Fault::Status500, {"/usr/udbk/do", 1});
  road("present");
  EXPECT_EQ(requests, (std::vector<std::string>{"/usr/udbk/do", "/usr/sync/do"}));
  // The time stays 0, so the backup is due again on the next run.
  EXPECT_EQ(user->getData()->getInt64("last_remote_backup_ts"), 0);
  EXPECT_EQ(done, 1);
}

TEST_F(ZDSceneHomeNewsRoadTest, ASuccessAppliesTheAnswerAndRunsTheLoginWindowThePrAndTheNewsPage) {
  seedNews();
  seedServerPlayer(42);
  // With 0 on the device and 42 on the server, a count of 42 can only come from the applied
  // answer.
  user->setDia(0);
  enter();
  const int before = qm_getTimestamp();
  // Called directly, since the test waits for the login window to appear and not just for the sync
  // to be listed.
  home->getNewsAndDraw("news", [this] { ++done; });
  ASSERT_TRUE(waitUntil([this] { return shown("連ログ"); }));
  advance(0.5);
  EXPECT_EQ(user->getDia(), 42);
  EXPECT_GE(qm_stoi64r(user->getData()->getString("last_news_ts"), 0), before);
  ASSERT_EQ(ZDSceneHome::newsData.size(), 3u);
  // A title starting with "HOMEPR_" makes news 2 a PR. It names a banner image too, yet the banner
  // is news 3 and the banner list holds one item.
  ASSERT_EQ(ZDSceneHome::homePRDataList.size(), 1u);
  EXPECT_EQ(ZDSceneHome::bannerImagenames["id"], "3");
  EXPECT_EQ(dynamic_cast<kit::ui::ListView*>(widget("g_home_banner_list"))->getItems().size(), 1u);
  // The plain news is read; the PR and the banner are not.
  EXPECT_EQ(user->getReadNews(), std::vector<std::string>{"1"});
  // The first login of the player: the daily bonus.
  EXPECT_EQ(user->getData()->getDictionary("login_bonus_received").count("100"), 1u);
  // The news page has to wait until the login window, the reward and the PR are closed one after
  // another.
  EXPECT_FALSE(shown("ニュース"));

  tap(widget("g_stso_renzoku_btn_ok"));
  advance(0.5);
  ASSERT_TRUE(widget("g_reward_window")->isVisible());
  EXPECT_EQ(widget("g_reward_window_panel")->getChildByName<kit::ui::Text>("title")->getString(), "s281");
  tap(widget("g_reward_window_bg"));
  advance(0.5);
  ASSERT_TRUE(prShown());
  // The PR is still open, so the callback has not run; it comes with the news page after the last
  // tap.
  EXPECT_EQ(done, 0);
  tap(dynamic_cast<kit::ui::Widget*>(home->windowNodeNameMap["g_homepr_btn_ok"]));
  advance(0.5);
  EXPECT_TRUE(shown("ニュース"));
  EXPECT_EQ(done, 1);

  // A second refresh of the day gives no bonus: the window shows none.
  road("news");
  ASSERT_TRUE(shown("連ログ"));
  tap(widget("g_stso_renzoku_btn_ok"));
  advance(0.5);
  EXPECT_FALSE(widget("g_reward_window")->isVisible());
}

TEST_F(ZDSceneHomeNewsRoadTest, TheSeventhLoginGivesTheBonusesOfItsIntervalsAndMilestones) {
  const int64_t number = seedServerPlayer(0);
  server->withStore([number](qmserver::PlayerStore& store) {
    // The store hands out a player that is copied here, so the change takes effect only through
    // savePlayer(). A count of 6 makes the coming login the seventh.
    qmserver::Player player = *store.playerByNumber(number);
    player.loginCount = 6;
    store.savePlayer(player);
  });
  enter();
  road("news");
  ASSERT_TRUE(shown("連ログ"));
  tap(widget("g_stso_renzoku_btn_ok"));
  advance(0.5);
  std::vector<std::string> titles;
  // The rewards come one window at a time, the next opening when one is closed. The limit of 10
  // ends the loop should a window keep coming back.
  while (widget("g_reward_window")->isVisible() && titles.size() < 10) {
    titles.push_back(widget("g_reward_window_panel")->getChildByName<kit::ui::Text>("title")->getString());
    tap(widget("g_reward_window_bg"));
    advance(0.5);
  }
  // Daily, weekly, then the milestones of days 3 and 7.
  EXPECT_EQ(titles, (std::vector<std::string>{"s281", "s280", "s282", "s282"}));
}

TEST_F(ZDSceneHomeNewsRoadTest, ThePresentKindSkipsTheWindowsAndTheReadMarks) {
  seedNews();
  seedServerPlayer(0);
  enter();
  road("present");
  EXPECT_FALSE(shown("連ログ"));
  EXPECT_FALSE(prShown());
  EXPECT_TRUE(shown("ニュース"));
  EXPECT_TRUE(user->getReadNews().empty());
  // The bonus is still recorded as received although this kind shows no login window.
  EXPECT_TRUE(user->getData()->getDictionary("login_bonus_received").count("100"));
  EXPECT_EQ(done, 1);
}

TEST_F(ZDSceneHomeNewsRoadTest, EachFailureClearsTheNewsAndReactsByItsCode) {
  seedServerPlayer(0);
  enter();
  // A leftover entry, so that an empty list after a failure proves the clearing and not just that
  // nothing arrived.
  const ZDSceneHome::TextMap stale = {{"id", "9"}};

  // Any other failure: "s013", and a new road when the box closes.
  ZDSceneHome::newsData = {stale};
  // One failure only, so the new run after the box succeeds and can reach the callback of the
  // first call.
  server->switches().set(qmserver::Fault::Status500, {"/usr/sync/do", 1});
  road("present");
  EXPECT_TRUE(ZDSceneHome::newsData.empty());
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s013");
  EXPECT_EQ(done, 0);
  // Emptied before the box is closed, so the list holds just what the retry sends.
  requests.clear();
  closeBox(home);
  ASSERT_TRUE(waitUntil([this] { return done == 1; }));
  EXPECT_EQ(requests, std::vector<std::string>{"/usr/sync/do"});

  // Maintenance: "s003"/"s151", and a new road 3 s after the box closes.
  ZDSceneHome::newsData = {stale};
  server->switches().setMaintenanceTimes("2026-12-28 01:00:00", "2026-12-28 03:00:00");
  server->switches().set(qmserver::Fault::Maintenance, {"/usr/sync/do", 1});
  road("present");
  EXPECT_TRUE(ZDSceneHome::newsData.empty());
  ASSERT_TRUE(largeBoxShown());
  EXPECT_EQ(largeBoxText(), "s151");
  requests.clear();
  closeLargeBox();
  // Closing the box already took 0.3 s, so this makes 2.8 s, still short of the 3 s wait. The next
  // 0.6 s bring it to 3.4 s and the new run starts.
  advance(2.5);
  EXPECT_TRUE(requests.empty());
  advance(0.6);
  ASSERT_TRUE(waitUntil([this] { return done == 1; }));
  EXPECT_EQ(requests, std::vector<std::string>{"/usr/sync/do"});
}

TEST_F(ZDSceneHomeNewsRoadTest, AnOldAppGoesToTheStoreAgainAndAgain) {
  seedServerPlayer(0);
  enter();
  ZDSceneHome::newsData = {{{"id", "9"}}};
  // The first value is the lowest app version the server accepts, set beyond the app's own; the
  // second is for the game data and stays empty.
  server->switches().setMinimumVersions("99999999", "");
  road("present");
  EXPECT_TRUE(ZDSceneHome::newsData.empty());
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s172");
  closeBox(home);
  advance(1.2);
  // The store message comes back after each visit to the store.
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(done, 0);

}

TEST_F(ZDSceneHomeNewsRoadTest, OldGameDataGoesBackToTheSplash) {
  seedServerPlayer(0);
  enter();
  server->switches().setMinimumVersions("", "2.0");
  // The device reports game data 1.0 while the server asks for 2.0. TearDown() removes this reader
  // again.
  zdsh_setGameDataVersionReader([](std::string& version) {
    version = "1.0";
    return true;
  });
  home->getNewsAndDraw("present", [this] { ++done; });
  ASSERT_TRUE(waitUntil([this] { return boxShown(home) && boxText(home) == "s193"; }));
  advance(0.5);
  closeBox(home);
  // The change of scene needs frames to take effect before the running screen can be read.
  frames(2);
  EXPECT_EQ(runningLayerName(), "ZDSceneSplashScreen");
  EXPECT_EQ(done, 0);
}

TEST_F(ZDSceneHomeNewsRoadTest, DuringATutorialTheDeviceClockMayBeOffBy1799SecondsButNot1800) {
  seedNews();
  seedServerPlayer(5);
  enter();
  // Any entry in this set counts as a running tutorial, which brings in the clock check tested
  // here.
  home->runningTutorialKeys.insert("tutorial");
  const int64_t now = qm_getTimestamp();
  server->setClock([now] { return now + 1799; });
  road("news");
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ZDSceneHome::newsData.size(), 3u);
  // A running tutorial skips the login window, the PRs and the news page.
  EXPECT_FALSE(shown("連ログ"));
  EXPECT_FALSE(shown("ニュース"));

  ZDSceneHome::newsData.clear();
  // The server's player has 5, so a count still at 0 shows that the refused answer changed
  // nothing, as does the empty news list.
  user->setDia(0);
  server->setClock([now] { return now + 1800; });
  road("news");
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(ZDSceneHome::newsData.empty());
  EXPECT_EQ(user->getDia(), 0);
  ASSERT_TRUE(largeBoxShown());
  EXPECT_EQ(largeBoxText(), "s143");
  // Closing the first message brings up a second, and closing that one leads to the title screen.
  closeLargeBox();
  ASSERT_TRUE(largeBoxShown());
  EXPECT_EQ(largeBoxText(), "s144");
  closeLargeBox();
  advance(1.0);
  frames(2);
  EXPECT_EQ(runningLayerName(), "ZDSceneTitle");
}

TEST_F(ZDSceneHomeNewsRoadTest, AnAnswerOlderThanOneAppliedIsDropped) {
  seedServerPlayer(10);
  enter();
  // The first road's answer waits on the server; the second overtakes it.
  server->switches().setDelayMillis(400);
  server->switches().set(qmserver::Fault::Delay, {"/usr/sync/do", 1});
  int first = 0;
  int second = 0;
  home->getNewsAndDraw("present", [&first] { ++first; });
  // The delay applies to one request. Waiting until the first has reached the server makes sure
  // that it takes the delay and the second does not.
  ASSERT_TRUE(waitUntil([this] { return server->requestCount("/usr/sync/do") == 1; }));
  home->getNewsAndDraw("present", [&second] { ++second; });
  ASSERT_TRUE(waitUntil([&second] { return second == 1; }));
  // Spent on the device after the newer answer: the older one must not undo it.
  user->setDia(3);
  // Both answers are in once two requests are listed, and the extra half second gives the older
  // one time to do harm if it were applied.
  ASSERT_TRUE(waitUntil([this] { return requests.size() >= 2; }));
  advance(0.5);
  // The dropped answer does not run its callback either. It carried the server's count of 10, so 3
  // shows that it was not applied.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(user->getDia(), 3);
}

TEST_F(ZDSceneHomeNewsRoadTest, TheSyncOffersThePlayersChosenPetAndTool) {
  const int64_t number = seedServerPlayer(0);
  user->addPet("10000", "normal");
  // addPet() returns the id of this one pet in the player's box, which is what the choice stores;
  // the server is told the kind, "10001".
  const std::string chosen = user->addPet("10001", "normal");
  user->addTool("7010");
  user->setToolIdToToolSet("7010", 0, 0);
  enter();
  struct Case {
    const char* what;
    std::string friendPet;  // the user-data choice, "" for none
    std::string expectedPet;
  } cases[] = {
      {"the chosen pet", chosen, "10001"},
      {"without a choice, the first of all pets", "", "10000"},
  };
  // The choice is changed before each run, and the server's player is read afterwards to see what
  // the sync sent. With an empty choice the pet added first, "10000", is offered.
  for (const Case& c : cases) {
    user->getData()->setString("friend_userPetId", c.friendPet);
    road("present");
    server->withStore([&](qmserver::PlayerStore& store) {
      const qmserver::Player player = *store.playerByNumber(number);
      EXPECT_EQ(player.leaderPetId, c.expectedPet) << c.what;
      EXPECT_FALSE(player.leaderPetData.empty()) << c.what;
      EXPECT_EQ(player.leaderToolId, "7010") << c.what;
    });
  }
}

}  // namespace
}  // namespace qmtest
