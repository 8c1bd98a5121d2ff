/*
 * The home scene is brought up whole, over a sample archive and a test server, and then watched
 * through its public state, its game events and the recorders for sound, log and analytics. The
 * tests follow its life in order: the set-up and what it leaves behind, registration and stored
 * receipts, menu switches with their history and callbacks, purchases, sounds, and what ends with
 * the scene. A menu switch takes time and blocks a second one, so a test must let it finish before
 * it starts the next. Whatever the set-up reads, such as saved data, clock, tuning or debug
 * switches, has to be in place before enterHome().
 */
#include <algorithm>
#include <functional>

#include "data/ZDMstField.h"
#include "data/ZDPlayData.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "kit/SpriteFrameCache.h"
#include "kit/armature/Armature.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/ui/QMUIWindow.h"
#include "kit/Log.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/physics/PhysicsWorld.h"
#include "platform/HostJavaSide.h"
#include "tests/support/foundation/AnalyticsRecorder.h"
#include "HomeSceneFixture.h"
#include "ZDGameCommon.h"
#include "tests/support/TexturePurgeProbe.h"
#include "tests/support/foundation/DebugSwitchSupport.h"
#include "tests/support/foundation/TuningSupport.h"

namespace qmtest {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The loop flag is folded into the text, so one comparison such as "BGM_301.aac:loop" checks both
// the file and that it repeats.
std::vector<std::string> musicCalls() {
  std::vector<std::string> names;
  for (const auto& call : kit::SimpleAudioEngine::getInstance()->calls(kit::SimpleAudioEngine::Call::PlayMusic))
    names.push_back(call.file + (call.loop ? ":loop" : ""));
  return names;
}

class ZDSceneHomeEntryTest : public HomeSceneTest {};

TEST_F(ZDSceneHomeEntryTest, TheSceneHasAPhysicsWorldAndTheSetUpMakesPagesHoldersAndStatics) {
  registerPlayer();
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  kit::PhysicsWorld* world = home->getScene()->getPhysicsWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->getGravity().y, -980);
  EXPECT_EQ(home->mstToolLevel, nullptr);
  ASSERT_NE(home->windowManager, nullptr);
  // count() asks for a page without creating it; operator[] would add an empty entry and make a
  // later count() true.
  for (const char* name : {"ホーム", "採掘", "クエスト", "タッチフィルタ", "g_home_buydia", "Ui_FriendMenu", "Ui_HomePR"})
    EXPECT_TRUE(home->pageMap.count(name)) << name;
  EXPECT_FALSE(home->pageMap.count("dummy"));
  EXPECT_TRUE(home->pageMap["bgimg"]->isVisible());
  EXPECT_TRUE(home->pageMap["Ui_HomePR"]->isVisible());
  EXPECT_FALSE(home->pageMap["Ui_FriendMenu"]->isVisible());
  EXPECT_EQ(home->windowPageStyles.size(), 4u);
  EXPECT_EQ(home->windowPageStyles["Ui_FriendList"], "SlideFromBottom");
  // What the set-up read from the sample archive.
  ASSERT_NE(home->playerArmature, nullptr);
  EXPECT_FALSE(home->playerArmature->isVisible());
  EXPECT_FLOAT_EQ(home->playerArmature->getScaleX(), 0.7f);
  ASSERT_NE(home->gachaArmature, nullptr);
  // The armature must hang under the gacha page, so that it shows and hides together with it.
  EXPECT_EQ(home->gachaArmature->getParent(), home->pageMap["ガチャ演出"]);
  EXPECT_EQ(home->mstBlock->getDataAll().size(), 3u);
  EXPECT_EQ(home->mstField->getCategoryData()->getDataById("301").at("種類"), "battle");
  ASSERT_NE(home->actionReader, nullptr);
  // The sample's actions, read from the archive.
  EXPECT_NE(home->actionReader->getAction("home_fade_in"), nullptr);
  EXPECT_NE(kit::SpriteFrameCache::getInstance()->getSpriteFrameByName("planet101.png"), nullptr);

  // A second visit keeps the first visit's boot time.
  const int boot = ZDSceneHome::bootTimestamp;
  EXPECT_EQ(boot, kStart);
  // A minute passes between the visits, so a boot time written anew would differ. After the second
  // entry only the static value is read, as the first scene has been replaced.
  clock.advanceSeconds(60);
  ASSERT_NE(enterHome(), nullptr);
  EXPECT_EQ(ZDSceneHome::bootTimestamp, boot);
}

TEST_F(ZDSceneHomeEntryTest, ANormalEntryShowsTheHomeAndLaunchesItsMusicAfterATenthOfASecond) {
  registerPlayer();
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->currentMenuName, "ホーム");
  EXPECT_EQ(home->menuHistory, std::vector<std::string>({"ホーム"}));
  // Entering shows the page at once but holds the launch event back: it is absent at 0 s and at
  // 0.05 s, and present at 0.15 s.
  EXPECT_FALSE(contains(homeEvents, "GAME_EVENT_HOME_LAUNCHED"));
  advance(0.05);
  EXPECT_FALSE(contains(homeEvents, "GAME_EVENT_HOME_LAUNCHED"));
  advance(0.1);
  EXPECT_TRUE(contains(homeEvents, "GAME_EVENT_HOME_LAUNCHED"));
  EXPECT_TRUE(contains(homeEvents, "GAME_EVENT_SHOW_MENU_FINISHED:ホーム"));
  EXPECT_TRUE(contains(musicCalls(), "BGM_301.aac:loop"));
  EXPECT_FALSE(home->isMenuSwitching);
  EXPECT_TRUE(home->pageMap["ホーム"]->isVisible());
  // The filter that blocks touches goes a little later than the switch ends, so it gets its own
  // wait.
  advance(0.2);
  EXPECT_FALSE(home->pageMap["タッチフィルタ"]->isVisible());
}

TEST_F(ZDSceneHomeEntryTest, TheEntryReportsTheHomeScreenAndTheSetUpsLoadTimeInMilliseconds) {
  registerPlayer();
  // The recorder has to exist before the home is entered, because the reports are made during the
  // entry.
  AnalyticsRecorder analytics;
  // The game clock moves 7 ms at each reading: the load time is the set-up's
  // span in those milliseconds (the fixture's clock comes back after).
  static int64_t millis;
  // A static needs no capture and outlives this function, so the clock source can read it for as
  // long as it is installed.
  millis = clock.millis();
  kit::clock::setSource([] { return millis += 7; });
  ZDSceneHome* home = enterHome();
  // Put back before the first assertion: a failing ASSERT leaves the test at once and would leave
  // the stepping clock in place.
  kit::clock::setSource([this] { return clock.millis(); });
  ASSERT_NE(home, nullptr);
  const auto timings = analytics.timings("読み込み", "ホーム");
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_EQ(timings[0].label, "");
  EXPECT_GT(timings[0].value, 0);
  // Each reading adds 7, so a span of three readings is 21. A remainder would mean that the value
  // was converted or measured with another clock.
  EXPECT_EQ(timings[0].value % 7, 0);
  EXPECT_TRUE(contains(analytics.screens(), "ホーム"));
}

TEST_F(ZDSceneHomeEntryTest, AnUnregisteredPlayerIsRegisteredWithARetryAfterEachFailure) {
  // The first two registration requests answer with status 500 and the third gets through, which
  // matches the two rounds of the loop below.
  server->switches().set(qmserver::Fault::Status500, {"/usr/add/do", 2});
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  for (int failure = 0; failure < 2; ++failure) {
    ASSERT_TRUE(waitUntil([&] { return boxShown(home); })) << failure;
    EXPECT_EQ(boxText(home), "s013");
    EXPECT_TRUE(user->getUserIdentifier().empty());
    // Closing the message sends the next attempt; without it the player would stay unregistered.
    closeBox(home);
  }
  ASSERT_TRUE(waitUntil([&] { return !user->getUserIdentifier().empty(); }));
  EXPECT_FALSE(user->getUserNumber().empty());
  // Two more frames give a late message the chance to appear before its absence is checked.
  frames(2);
  EXPECT_FALSE(boxShown(home));
}

TEST_F(ZDSceneHomeEntryTest, AStoredReceiptKeepsTheOverlayUpUntilItsResendAnswers) {
  registerPlayer();
  // The receipt is stored before the home exists, as if an earlier session had ended between the
  // purchase and its report to the server.
  user->addReceipt("{\"orderId\":\"x\"},c2ln");
  user->saveInBackground([] {});
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  kit::ui::Widget* overlay = home->widgetNameMap["g_home_con"];
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  // First the request must have arrived, then the overlay may go. Checked the other way round, an
  // overlay that hid too early would pass.
  ASSERT_TRUE(waitUntil([&] { return server->requestCount("/dia/purchaseandroid/do") > 0; }));
  ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }));
}

TEST_F(ZDSceneHomeEntryTest, TheReturnFromADigShowsTheMineListUnlessItWasTheTutorialDig) {
  // Field 100001 is the tutorial dig only while the tutorial flag is missing: then the home page
  // shows. With the flag set, or after another field, the mine list does.
  struct Case {
    const char* fieldId;
    bool tutorialFinished;
    const char* page;
  } cases[] = {{"200001", false, "採掘"}, {"100001", false, "ホーム"}, {"100001", true, "採掘"}};
  for (const Case& c : cases) {
    registerPlayer();
    // Set in the last row alone, so the flag cannot reach the rows that need it missing.
    if (c.tutorialFinished) user->setFlag("tutorial_home_01_finished", true);
    ZDPlayData* play = ZDPlayData::getInstance();
    // The play data is shared between scenes and tells the home where the player comes from, so it
    // is filled before the entry.
    play->isBackFromPlay = true;
    play->fieldId = c.fieldId;
    play->categoryId = "1";
    ZDSceneHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->currentMenuName, c.page) << c.fieldId;
    EXPECT_EQ(home->menuHistory, std::vector<std::string>({c.page}));
    EXPECT_TRUE(home->pageMap[c.page]->isVisible());
    advance(0.2);
    EXPECT_TRUE(contains(homeEvents, "GAME_EVENT_HOME_LAUNCHED"));
    // Cleared for the next row, whose launch check could otherwise be met by the event of this
    // one.
    homeEvents.clear();
  }
}

TEST_F(ZDSceneHomeEntryTest, AnAnswerAfterTheHomeWasReplacedTouchesNothingOfIt) {
  server->switches().setDelayMillis(300);
  server->switches().set(qmserver::Fault::Delay, {"/usr/add/do", 1});
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  // The scene goes while the registration answer is still 300 ms away. From here on home points to
  // a scene that is gone and must not be used.
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // The answer still reaches the user model, which outlives the scene. The frames after it give
  // any callback into the old home the time to run and fail.
  ASSERT_TRUE(waitUntil([&] { return !user->getUserIdentifier().empty(); }));
  frames(5);
}

class ZDSceneHomeMenuTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
    // Drops the events of the entry, so that each test sees just those it caused.
    homeEvents.clear();
  }
  // Switches and lets the switch end.
  void switchTo(const std::string& name, bool force = false) {
    home->showMenu(name, force, nullptr, nullptr);
    advance(0.5);
  }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeMenuTest, TheHistoryKeepsTheTenNewestAndAClearingPageKeepsOne) {
  const char* pets[] = {"ペット画面", "ペット合成相手一覧"};
  // The home and eleven switches make twelve entries. The two oldest, the home and the first pet
  // page, fall out, so the list begins with the second switch and ends with the eleventh.
  for (int i = 0; i < 11; ++i) switchTo(pets[i % 2]);
  ASSERT_EQ(home->menuHistory.size(), 10u);
  EXPECT_EQ(home->menuHistory.back(), "ペット画面");
  EXPECT_EQ(home->menuHistory.front(), "ペット合成相手一覧");
  for (const char* clearing : {"採掘", "クエスト", "パーティ編成", "採掘具選択", "ガチャ詳細", "ガチャ", "ホーム"}) {
    // Puts another page into the history first, so that the clearing page has something to clear.
    switchTo("ペット画面");
    switchTo(clearing);
    EXPECT_EQ(home->menuHistory, std::vector<std::string>({clearing}));
    EXPECT_FALSE(home->isMenuSwitching) << clearing;
  }
}

TEST_F(ZDSceneHomeMenuTest, TheCallbacksRunInOrderAndASecondSwitchIsIgnored) {
  std::vector<std::string> order;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_SHOW_MENU_FINISHED", "HomeSceneTest",
                                          [&](void*) { order.push_back("event"); });
  home->showMenu("クエスト", [&] { order.push_back("start"); }, [&] { order.push_back("shown"); });
  // The switch is marked and touches are blocked within the call, but the start callback waits
  // until the old page has hidden.
  EXPECT_TRUE(home->isMenuSwitching);
  EXPECT_TRUE(home->pageMap["タッチフィルタ"]->isVisible());
  EXPECT_TRUE(order.empty());  // the home page hides first
  // Dropped as a whole, callbacks included: "second" must not turn up in the order below.
  home->showMenu("採掘", [&] { order.push_back("second"); }, [&] { order.push_back("second"); });
  advance(0.5);
  EXPECT_EQ(order, std::vector<std::string>({"start", "shown", "event"}));
  EXPECT_EQ(home->currentMenuName, "クエスト");
  EXPECT_FALSE(home->pageMap["ホーム"]->isVisible());
  EXPECT_TRUE(home->pageMap["クエスト"]->isVisible());

  order.clear();
  // The page is already on show. Without force the call ends at once and its start callback does
  // not run, so the single "start" expected below belongs to the forced call.
  home->showMenu("クエスト", [&] { order.push_back("start"); }, nullptr);
  EXPECT_FALSE(home->isMenuSwitching);
  home->showMenu("クエスト", true, [&] { order.push_back("start"); }, nullptr);
  advance(0.5);
  EXPECT_EQ(order, std::vector<std::string>({"start", "event"}));
}

TEST_F(ZDSceneHomeMenuTest, APageWithoutItsShowAnimationOrWindowStillEndsTheSwitch) {
  // "ペット図鑑" has no page in the sample layout, hence no "_show" either;
  // the window holder "Ui_FriendMenu" has no window yet.
  for (const char* name : {"ペット図鑑", "Ui_FriendMenu", "ペット画面"}) {
    home->showMenu(name);
    // Each round also depends on the one before: a switch that did not end would block the next
    // call.
    advance(0.5);
    EXPECT_FALSE(home->isMenuSwitching) << name;
    EXPECT_FALSE(home->pageMap["タッチフィルタ"]->isVisible()) << name;
    EXPECT_TRUE(contains(homeEvents, std::string("GAME_EVENT_SHOW_MENU_FINISHED:") + name)) << name;
  }
}

TEST_F(ZDSceneHomeMenuTest, TheWayBackNeedsTwoPagesAndSendsNoEvent) {
  // The history holds the home alone, so there is nothing to go back to and no switch begins.
  home->showPrevMenu();
  EXPECT_FALSE(home->isMenuSwitching);
  switchTo("ペット画面");
  homeEvents.clear();
  bool shown = false;
  home->showPrevMenu([&] { shown = true; });
  advance(0.5);
  EXPECT_TRUE(shown);
  EXPECT_EQ(home->currentMenuName, "ホーム");
  // Going back removes the page that is left and adds none: home, pets becomes home.
  EXPECT_EQ(home->menuHistory, std::vector<std::string>({"ホーム"}));
  EXPECT_TRUE(home->pageMap["ホーム"]->isVisible());
  EXPECT_TRUE(homeEvents.empty());
}

TEST_F(ZDSceneHomeMenuTest, EachGlobalMenuButtonSwitchesItsPage) {
  // The home button comes last, so the gacha press after the loop starts from the home page and
  // can be seen to stay there.
  struct Case {
    const char* button;
    const char* page;
  } cases[] = {{"g_home_globalmenu_btn_4", "採掘"},       {"g_home_globalmenu_btn_5", "クエスト"},
               {"g_home_globalmenu_btn_1", "パーティ編成"}, {"g_home_globalmenu_btn_2", "採掘具選択"},
               {"g_home_globalmenu_btn_0", "ホーム"}};
  for (const Case& c : cases) {
    // Emptied before each press, so the sound event of an earlier button cannot count for this
    // one.
    sent.clear();
    press(home->widgetNameMap[c.button]);
    advance(0.5);
    EXPECT_EQ(home->currentMenuName, c.page);
    EXPECT_TRUE(contains(sent, "GAME_EVENT_BTN_OK")) << c.button;
    EXPECT_FALSE(home->isMenuSwitching);
  }
  // No gacha is open: the gacha button only tells so.
  press(home->widgetNameMap["g_home_globalmenu_btn_3"]);
  advance(0.3);
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s046");
  EXPECT_EQ(home->currentMenuName, "ホーム");
}

TEST_F(ZDSceneHomeMenuTest, APressDuringASwitchIsIgnoredWithoutASound) {
  home->showMenu("ペット画面");
  sent.clear();
  press(home->widgetNameMap["g_home_globalmenu_btn_4"]);
  // Read before any time passes: the press is refused at once, so not even the button sound is
  // sent.
  EXPECT_TRUE(sent.empty());
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ペット画面");
}

TEST_F(ZDSceneHomeMenuTest, TheFirstPressAfterMidnightShowsTheNoticeAndThenTheHome) {
  switchTo("ペット画面");
  // A boot time exactly one day back makes the next press the first one of a new day.
  ZDSceneHome::bootTimestamp = kStart - 86400;
  press(home->widgetNameMap["g_home_globalmenu_btn_4"]);
  advance(0.3);
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s124");
  // The notice replaces the switch: the page that was pressed for does not open, and closing the
  // notice leads to the home.
  EXPECT_EQ(home->currentMenuName, "ペット画面");
  // The boot time moves on to the current day with the notice, so the second press below goes
  // through without another one.
  EXPECT_EQ(ZDSceneHome::bootTimestamp, kStart);
  closeBox(home);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ホーム");
  press(home->widgetNameMap["g_home_globalmenu_btn_4"]);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "採掘");

  // A clock set back never reports a day change.
  ZDSceneHome::bootTimestamp = kStart + 86400 * 2;
  EXPECT_FALSE(home->checkNextDay());
  // Nor does a running tutorial.
  ZDSceneHome::bootTimestamp = kStart - 86400;
  // Any key in this set stands for a tutorial in progress, and the day check then gives way to it.
  home->runningTutorialKeys.insert("tutorial");
  EXPECT_FALSE(home->checkNextDay());
}

TEST_F(ZDSceneHomeMenuTest, TheStoreMessageOpensTheStoreAndComesBackASecondLater) {
  // Earlier calls are dropped so that the count of opened addresses below can be exactly one.
  qmhost::clearRecordedCalls();
  home->showStoreMessage();
  advance(0.3);
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s172");
  closeBox(home);
  EXPECT_EQ(qmhost::recordedCalls("QMPlatformUtils", "openURL").size(), 1u);
  // Touches stay blocked between the opening of the store and the return of the message. Half a
  // second is too early for the message; the further 0.8 s pass the full second.
  EXPECT_TRUE(home->pageMap["タッチフィルタ"]->isVisible());
  advance(0.5);
  EXPECT_FALSE(boxShown(home));
  advance(0.8);
  EXPECT_TRUE(boxShown(home));
  EXPECT_FALSE(home->pageMap["タッチフィルタ"]->isVisible());
}

TEST_F(ZDSceneHomeMenuTest, TheStatusBarOpensTheShopsAsSoonAsItIsTouched) {
  for (const char* button : {"g_home_btn_coin_plus", "g_home_btn_dia_plus"}) {
    sent.clear();
    touchDown(centreOf(home->widgetNameMap[button]));
    // The list is compared before the finger lifts, so a button that reacted to the release would
    // fail. It also holds one event, not two.
    EXPECT_EQ(sent, std::vector<std::string>({"GAME_EVENT_BTN_OK"})) << button;
    // Ends the gesture, so that the next button starts with a fresh touch.
    touchUp(centreOf(home->widgetNameMap[button]));
  }
  EXPECT_TRUE(home->widgetNameMap["g_home_buycoin"]->isVisible());
  EXPECT_TRUE(home->widgetNameMap["g_home_buydia"]->isVisible());
}

TEST_F(ZDSceneHomeMenuTest, PurchaseEventsShowTheOverlayAndTheirBoxes) {
  kit::ui::Widget* overlay = home->widgetNameMap["g_home_con"];
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_START_PURCHASE");
  // The overlay follows the event within the same call, with no frame in between.
  EXPECT_TRUE(overlay->isVisible());
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_CANCEL_PURCHASE");
  advance(0.3);
  EXPECT_FALSE(overlay->isVisible());
  // A cancelled purchase ends silently, while an error brings up the message "s017".
  EXPECT_FALSE(boxShown(home));

  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_START_PURCHASE");
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_ERROR_PURCHASE");
  advance(0.3);
  EXPECT_FALSE(overlay->isVisible());
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s017");
  closeBox(home);

  // A receipt the server does not take: "s016", and the receipt stays for the next try.
  user->addReceipt("{\"orderId\":\"x\"},c2ln");
  user->saveInBackground([] {});
  server->switches().set(qmserver::Fault::Status500, {"/dia/purchaseandroid/do"});
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT");
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s016");
  // Kept because the server did not confirm it; had it been removed here, the purchase could not
  // be sent again.
  EXPECT_EQ(user->getReceipts().size(), 1u);
  EXPECT_FALSE(overlay->isVisible());
}

TEST_F(ZDSceneHomeMenuTest, ACreditedReceiptTellsOfThePurchase) {
  // The purchase is credited to a known account, so the player is made on the server first and the
  // local user is then registered under the same uuid.
  qmserver::Player player;
  server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("buyer", 0); });
  registerPlayer(player.uuid, 0);
  user->addReceipt("{\"orderId\":\"o-1\",\"productId\":\"dia3\"},c2ln");
  user->saveInBackground([] {});
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT");
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s015");
  EXPECT_TRUE(user->getReceipts().empty());
  // The account began with 0, and the product in the receipt adds 3.
  EXPECT_EQ(user->getDia(), 3);
}

TEST_F(ZDSceneHomeMenuTest, AWindowPageSlidesInAndOutThroughItsWindow) {
  // The page is just a holder until its window is made, which happens on demand and not in the
  // set-up.
  home->createWindowToNodeIfEmpty(home->pageMap["Ui_FriendMenu"], "Ui_FriendMenu");
  std::shared_ptr<QMUIWindow> window = home->getUi("Ui_FriendMenu");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->getShowingActionType(), "SlideFromBottom");
  EXPECT_NE(home->windowNodeNameMap["g_friendmenu_btn_back"], nullptr);
  home->createWindowToNodeIfEmpty(home->pageMap["Ui_FriendMenu"], "Ui_FriendMenu");  // once only
  // One child after two calls: the second found the window and added nothing.
  EXPECT_EQ(home->pageMap["Ui_FriendMenu"]->getChildrenCount(), 1u);

  home->showMenu("Ui_FriendMenu");
  advance(0.1);
  // For a window page the switch lasts as long as the slide, so it is still open at 0.1 s and over
  // by 0.6 s.
  EXPECT_TRUE(home->isMenuSwitching);  // the window is still sliding in
  advance(0.5);
  EXPECT_FALSE(home->isMenuSwitching);
  EXPECT_TRUE(home->pageMap["Ui_FriendMenu"]->isVisible());
  EXPECT_TRUE(contains(homeEvents, "GAME_EVENT_SHOW_MENU_FINISHED:Ui_FriendMenu"));

  home->showPrevMenu();
  // The window slides out before the home page is back, so this wait has to cover both.
  advance(0.6);
  EXPECT_FALSE(home->isMenuSwitching);
  EXPECT_FALSE(home->pageMap["Ui_FriendMenu"]->isVisible());
  EXPECT_EQ(home->currentMenuName, "ホーム");
}

class ZDSceneHomeSoundTest : public HomeSceneTest {};

TEST_F(ZDSceneHomeSoundTest, EventsOfTheTablePlayTheirSoundsWhileTheHomeLives) {
  registerPlayer();
  ASSERT_NE(enterHome(), nullptr);
  std::vector<std::string> preloaded;
  // Read right after the entry, as the effects are loaded during the set-up. First, tenth and last
  // name together with the count of 36 pin the order of the table.
  for (const auto& call : kit::SimpleAudioEngine::getInstance()->calls(kit::SimpleAudioEngine::Call::PreloadEffect))
    preloaded.push_back(call.file);
  ASSERT_EQ(preloaded.size(), 36u);
  EXPECT_EQ(preloaded.front(), "SE_001.aac");
  EXPECT_EQ(preloaded[9], "SE_206.aac");
  EXPECT_EQ(preloaded.back(), "SE_9040.aac");
  ASSERT_EQ(kit::SimpleAudioEngine::getInstance()->calls(kit::SimpleAudioEngine::Call::PreloadMusic).size(), 1u);
  // The start music of the home sets in during this wait and is then wiped by the first reset
  // below.
  advance(0.3);
  struct Case {
    const char* event;
    const char* effect;  // "" for none
  } cases[] = {{"GAME_EVENT_BTN_CANCEL", "SE_002"},     {"GAME_EVENT_PET_GOUSEI_JUMP", "SE_2003"},
               {"GAME_EVENT_HEART_RECORVERY", "SE_802"}, {"GAME_EVENT_TITLE_RANK_UP", "SE_120"},
               {"GAME_EVENT_PET_GET_EXP", ""},          {"GAME_EVENT_PET_EXP_MAX", ""}};
  for (const Case& c : cases) {
    kit::SimpleAudioEngine::getInstance()->reset();
    QMGameEvent::getInstance()->sendEvent(c.event);
    // Effects are played with the frames that follow an event, so they are read two frames later.
    frames(2);
    const std::vector<std::string> played = effects();
    // The first character of "" is the terminating zero, so the test is false for the rows that
    // must stay silent.
    if (*c.effect) {
      EXPECT_TRUE(contains(played, std::string(c.effect) + ".aac")) << c.event;
    } else {
      EXPECT_TRUE(played.empty()) << c.event;
    }
  }
  kit::SimpleAudioEngine::getInstance()->reset();
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BGM_ON");
  // No frame passes here: the music starts within the event itself.
  EXPECT_TRUE(contains(musicCalls(), "BGM_301.aac:loop"));

  // Once the scene is gone its listeners must be gone too; one left behind would call into a
  // destroyed home.
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // Reset after the change of scene, so that sounds made while the home ended are not taken for an
  // answer to the events below.
  kit::SimpleAudioEngine::getInstance()->reset();
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_HOME_LAUNCHED");
  frames(2);
  EXPECT_TRUE(effects().empty());
  EXPECT_TRUE(musicCalls().empty());
}

class ZDSceneHomeSetUpTest : public HomeSceneTest {};

TEST_F(ZDSceneHomeSetUpTest, TheSetUpRunsItsStepsInTheirOrderAndEachLeavesItsWork) {
  registerPlayer();
  // The log is emptied so that the lines read below come from this entry alone.
  kit::logsink::clear();
  // A set boot time is kept by the home, so it is put back to -1 to see the first step write it.
  ZDSceneHome::bootTimestamp = -1;
  ZDSceneHome* home = enterHome();
  ASSERT_NE(home, nullptr);
  std::vector<std::string> steps;
  size_t timing = 0, lastStep = 0, line = 0;
  for (const std::string& text : kit::logsink::lines()) {
    // Counted up before use, so the first line is 1 and 0 is left to mean that nothing was found.
    ++line;
    if (text.rfind("home set-up: ", 0) == 0) {
      // "home set-up: " has 13 characters; what follows is the name of the step.
      steps.push_back(text.substr(13));
      lastStep = line;
    }
    if (text.rfind("timing 読み込み", 0) == 0) timing = line;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "boot time", "texture purge", "masters", "window manager", "debug switches", "awakening repair", "season",
                       "sprite sheets", "home layout", "window holders", "page fix-ups", "common layout", "armatures",
                       "list models", "action reader", "touch events", "sounds", "quest level", "pet pictures",
                       "heart recovery", "status bar", "purchase events", "badges", "feature hooks", "tutorials"}));
  // Without a timing line the value stays 0 and the comparison fails, so this covers a missing
  // report as well.
  EXPECT_GT(timing, lastStep) << "the load time is reported after the last step";
  // What the steps leave behind.
  EXPECT_NE(ZDSceneHome::bootTimestamp, -1);
  EXPECT_TRUE(home->mstPet && home->mstBoss && home->windowManager && home->actionReader);
  EXPECT_GT(home->actionReader->getActionCount(), 0u);
  EXPECT_TRUE(home->pageMap.count("ホーム"));
  EXPECT_TRUE(home->playerArmature);
  EXPECT_TRUE(kit::SpriteFrameCache::getInstance()->getSpriteFrameByName("fobj100.png"));
  // Tags of registered listeners: one belongs to the home itself and one to a tutorial, so both
  // had signed up by the end of the set-up.
  const std::vector<std::string> tags = QMGameEvent::getInstance()->getTagNames();
  EXPECT_TRUE(contains(tags, "ZDSceneHome"));
  EXPECT_TRUE(contains(tags, "tutorial_tool_finished")) << "the tutorials' listeners come last";
}

TEST_F(ZDSceneHomeSetUpTest, ThePurgeSwitchDropsWhatNothingUsesAndThePixelSheetsAreNotSmoothed) {
  registerPlayer();
  for (const TexturePurgeCase& c : scenePurgeCases()) {
    SCOPED_TRACE(c.tuningRows);
    // The home before is gone first, as the bridge scene sees to in the game
    // (with the switch its end empties the caches).
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    // The switch is read during the entry, so its rows are written first, and anew for each case.
    useTuningRows(tempDir(), c.tuningRows);
    TexturePurgeProbe probe;
    frames(1);
    ZDSceneHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    // Read after the set-up has run, since that is where the purge takes place; the expected
    // remainder comes with each case.
    EXPECT_EQ(TexturePurgeProbe::left(), c.left);
    // The three sheets of pixel art are drawn with nearest-neighbour
    // filtering; the home's own sheet stays smoothed.
    for (const char* frame : {"fobj100.png", "planet101.png", "img_bg_h_grass.png"}) {
      kit::SpriteFrame* found = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
      ASSERT_NE(found, nullptr) << frame;
      EXPECT_FALSE(found->getTexture()->isAntiAliased()) << frame;
    }
    kit::SpriteFrame* own = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName("img_home_icon.png");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->getTexture()->isAntiAliased());
  }
  dropTuning(tempDir());
}

// From the first second with snow to the first without it are 3,024,000 s, or 35 whole days: 18 in
// December and 17 in January.
TEST_F(ZDSceneHomeSetUpTest, TheSnowDecorationCoversTheSeasonDaysInclusive) {
  struct Case {
    int64_t seconds;  // local time UTC+9
    const char* decoration;
  } cases[] = {{1450018800 - 1, ""},      // 2015-12-13 23:59:59
               {1450018800, "snow"},      // 2015-12-14 00:00:00
               {1453042800 - 1, "snow"},  // 2016-01-17 23:59:59
               {1453042800, ""}};         // 2016-01-18 00:00:00
  registerPlayer();
  for (const Case& c : cases) {
    clock.setSeconds(c.seconds);
    // The season is settled during the set-up, so each moment needs an entry of its own.
    ZDSceneHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->seasonDecoration, c.decoration) << c.seconds;
  }
}

TEST_F(ZDSceneHomeSetUpTest, TheAwakeningRepairFillsTheGroupsOfAnAwakenedEffectOncePerSave) {
  registerPlayer();
  // Two pets of one species: one will hold an effect with a count above 0, the other none, so that
  // the repair can be seen to leave the second alone.
  const std::string awakened = user->addPet("10000", "normal");
  const std::string plain = user->addPet("10000", "normal");
  // Records as older saves hold them, with effects of count 0.
  auto storeRecords = [&](const std::string& first) {
    user->getData()->setDictionary("petNumKakusei", {{awakened, first}, {plain, "101:0,102:0"}});
    user->saveInBackground([] {});
  };
  storeRecords("101:2,102:0,201:0,3:0");
  ASSERT_NE(enterHome(), nullptr);
  // Effect 102 rises from 0 to 1 because 101, in its group, is awakened with 2. Effects 201 and 3
  // have no awakened partner and are gone from the result.
  EXPECT_EQ(user->getPetKakuseiData(awakened), ZDPetKakuseiData({{"101", 2}, {"102", 1}}));
  EXPECT_EQ(user->getPetKakuseiData(plain), ZDPetKakuseiData({{"101", 0}, {"102", 0}}));
  EXPECT_EQ(user->getData()->getInt("did_pet_kakusei_data_recovery"), 1);

  // The same kind of record is stored again. As the mark in the save is now set, 102 stays at 0.
  storeRecords("101:2,102:0");
  ASSERT_NE(enterHome(), nullptr);
  EXPECT_EQ(user->getPetKakuseiData(awakened), ZDPetKakuseiData({{"101", 2}, {"102", 0}}));
}

// The home's development switches change the player's data at each set-up
// and save it; each is turned on through the debug property lists. A
// production build reads the same lists and changes nothing.
class ZDSceneHomeDevelopmentTest : public HomeSceneTest {
 protected:
  void TearDown() override {
    dropDebugSwitches(tempDir());
    HomeSceneTest::TearDown();
  }
};

TEST_F(ZDSceneHomeDevelopmentTest, EachSwitchChangesThePlayersDataAtTheSetUp) {
  struct Case {
    const char* name;
    const char* value;
    // Takes the user as an argument and does not capture it, because the check runs twice: on the
    // model in use, and on the new one made by opening the store again.
    std::function<bool(ZDUserData*)> changed;
  };
  const Case cases[] = {
      {"コインを最大にする", "1", [](ZDUserData* u) { return u->getCoin() == ZDGameCommon::MAX_COIN; }},
      {"クリスタルを最大にする", "1", [](ZDUserData* u) { return u->getDia() == ZDGameCommon::MAX_DIA; }},
      {"ハートを上書き", "7", [](ZDUserData* u) { return u->getData()->getInt("heart") == 7; }},
      {"全てのアイテムを最大にする", "1",
       [](ZDUserData* u) { return u->getNumPlayerItem("5000") == ZDGameCommon::MAX_NUM_ITEM; }},
      {"クリアしたデイリークエストをリセットする", "1",
       [](ZDUserData* u) { return u->getData()->getDictionary("dailyquest").empty(); }},
      {"クリアしたクエストをリセットする", "1",
       [](ZDUserData* u) { return u->getData()->getDictionary("clearedQuestIds").empty(); }},
      {"所有採掘具を上書き", "7010,7020",
       [](ZDUserData* u) { return u->getData()->getArray("tools") == std::vector<std::string>{"7010", "7020"}; }},
      {"全ての採掘具を入手", "1", [](ZDUserData* u) { return u->getData()->getArray("tools").size() > 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous home ends before the store is opened again, so that it does not outlive the
    // user model it worked on.
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    useDebugSwitches(tempDir(), {{c.name, c.value}});
    ASSERT_TRUE(openStore());
    // Each starting value fails its check: heart is 2 and not 7, there is one tool and not more,
    // both quest lists hold an entry. A check that holds afterwards is therefore the work of the
    // switch.
    document(R"({"coin":10,"dia":1,"heart":2,"items":{},"tools":["7010"],)"
             R"("dailyquest":{"170_val":"1"},"clearedQuestIds":{"1":"100"}})");
    registerPlayer();
    ZDSceneHome* home = enterHome();
    ASSERT_NE(home, nullptr);
#ifdef QM_DEVELOPMENT_BUILD
    EXPECT_TRUE(c.changed(user));
    // Saved: a new model over the files reads the change.
    ASSERT_TRUE(openStore());
    EXPECT_TRUE(c.changed(user));
#else
    // Other builds read the same list, so the starting values must come through unchanged.
    EXPECT_FALSE(c.changed(user));
#endif
  }
}

}  // namespace
}  // namespace qmtest
