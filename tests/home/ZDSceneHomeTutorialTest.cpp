/*
 * Runs the home scene's tutorials from scripts in an archive and checks when each one starts, what
 * it shows and what it leaves behind. A case shapes the user data, enters the home, then calls a
 * trigger or sends a game event, and lets time pass between taps. Results are read from user
 * flags, from runningTutorialKeys for tutorials tracked while they run, and from tutorialManagers,
 * which keeps a manager after its script has ended. Later cases skip the triggers and run small
 * scripts directly to check the touch filter, the highlight frame and two scripts side by side.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HomeSceneFixture.h"
#include "server/ServerSwitches.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "tests/support/SceneTestFixture.h"

namespace qmtest {
namespace {

class ZDSceneHomeTutorialTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    // Scripts of the cases beside the sample's tutorial scripts.
    extraEntries = {
        // A short home tutorial in place of the sample's: one message that
        // waits for a tap.
        {"ScenarioHome_01.xml", "<custom_showMessage x=\"20\" y=\"600\" val=\"ようこそ\\nホームです\"/>\n"
                                "<custom_setFlag name=\"tutorial_home_01_finished\"/>\n"},
        {"TestHole.xml", "<custom_setTouchArea x=\"100\" y=\"300\" w=\"60\" h=\"60\"/>\n"
                         "<custom_waitGameEvent event=\"GAME_EVENT_TEST_OPEN\"/>\n<custom_disableTouchArea/>\n"},
        {"TestSlow.xml", "<wait msec=\"1000\"/>\n<custom_setFlag name=\"tutorial_tool_finished\"/>\n"},
        {"TestQuad.xml",
         "<custom_addQuad parent=\"g_frame_tutorial\" name=\"quad1\" ax=\"0.5\" ay=\"0.5\" w=\"40\" h=\"20\" "
         "x=\"100\" y=\"200\" op=\"384\" c=\"#FF0000\"/>\n"
         "<custom_drawRectAndTouchArea tg=\"quad1\" padding=\"10\" fill=\"1\"/>\n"
         "<custom_runAction tg=\"nothing\" action=\"none\" nowait=\"0\"/>\n"
         "<custom_setFlag name=\"tutorial_pit_finished\"/>\n"},
        {"TestFast.xml", "<wait msec=\"500\"/>\n<custom_setFlag name=\"tutorial_pit_finished\"/>\n"
                         "<custom_setFlag name=\"tutorial_home_battle02_finished\"/>\n"},
    };
    // The extra scripts are assigned before the base set-up runs, so they are already in place for
    // whatever it prepares.
    HomeSceneTest::SetUp();
    // Counts the tools event on the test's side. This listener has its own tag and is not tied to
    // a home, so it still hears events after the scene is gone, which the page switch case relies
    // on.
    QMGameEvent::getInstance()->addListener("GAME_EVENT_SHOW_TOOLS_FINISHED", "TutorialTest",
                                            [this](void*) { toolEvents++; });
  }
  // A home of the player as the case left the user data, after its entry.
  ZDSceneHome* open() {
    // The home before is gone first, as the bridge scene sees to in the game
    // (its end removes the home's listeners by their tags).
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    // The scene change gets two frames to take effect before the next home is entered.
    frames(2);
    // User data has to be prepared before open() is called, because the save and the entry both
    // happen in here. The second that follows lets the entry play out, so a case that expects no
    // managers afterwards also proves that the entry started none.
    user->saveInBackground([] {});
    ZDSceneHome* home = enterHome();
    advance(1.0);
    return home;
  }
  // A missing frame widget counts as no message, so callers need no null check of their own.
  static bool messageShown(ZDSceneHome* home) {
    kit::ui::Widget* frame = zdsh_widget(home->widgetNameMap, "g_msg_frame");
    return frame && frame->isVisible();
  }
  // Closes the script's message: its flag is set and the script ends.
  void closeMessage(ZDSceneHome* home) {
    tap(zdsh_widget(home->widgetNameMap, "g_msg_frame_touch"));
    advance(0.5);
  }
  // Starts a script without passing any of the doTutorial conditions. The manager is put into the
  // home's own list before it loads and runs, like those of the real tutorials. Commands at the
  // head of the script take effect within run(), so a caller can look at their result without
  // letting time pass.
  void runScript(ZDSceneHome* home, const std::string& file, std::function<void()> onEnd) {
    ZDScenarioManager* manager = home->createHomeTutorialCommonSenarioManager();
    home->tutorialManagers.push_back(manager);
    manager->loadFromXMLFileOfZip(archive, file, password());
    manager->run(std::move(onEnd));
  }
  int toolEvents = 0;
};

TEST_F(ZDSceneHomeTutorialTest, EachTutorialStartsOnItsTriggerUntilItsScriptSetsItsFlag) {
  // tracked tells whether the key must be in runningTutorialKeys while the script runs; untracked
  // tutorials must stay out of it from start to end. prepare may be null and runs before the home
  // is entered, trigger runs on the open home.
  struct Case {
    const char* flag;
    bool tracked;
    std::function<void(ZDUserData*)> prepare;
    std::function<bool(ZDSceneHome*)> trigger;
  };
  auto medals = [](ZDUserData* u) { u->increasePlayerItem("5000", 5); };
  // The party is judged by its first three slots. The case's document holds only pet 1, so slots
  // naming pets 2 and 3 are enough even though the player does not own them.
  auto fullParty = [](ZDUserData* u) {
    u->getData()->setArray("petSets", {"1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", ""});
  };
  const Case cases[] = {
      {"tutorial_gacha_finished", true, medals, [](ZDSceneHome* h) { return h->doTutorialGachaIfNeeded(); }},
      {"tutorial_gacha_rareup_finished", true,
       [](ZDUserData* u) {
         u->increasePlayerItem("5000", 5);
         u->increasePlayerItem("6000", 1);
       },
       [](ZDSceneHome* h) { return h->doTutorialRareupIfNeeded(); }},
      {"tutorial_pet_feed_finished", false, [](ZDUserData* u) { u->increasePlayerItem("2000", 1); },
       [](ZDSceneHome* h) { return h->doTutorialPetFeedIfNeeded("1"); }},
      {"tutorial_pet_gousei_finished", false,
       [](ZDUserData* u) {
         // Needs the feeding tutorial done and a second pet beside pet 1.
         u->setFlag("tutorial_pet_feed_finished", true);
         u->addPet("10000", "");
       },
       [](ZDSceneHome* h) { return h->doTutorialPetGouseiIfNeeded("1"); }},
      {"tutorial_grow_and_kakusei_finished", false,
       [](ZDUserData* u) {
         // Two pets on top of the document's one make three, the number that starts this tutorial.
         // The refusal case below adds one, giving two, and nothing starts.
         u->addPet("10000", "");
         u->addPet("10000", "");
       },
       [](ZDSceneHome* h) { return h->doTutorialGrowAndKakuseiIfNeeded(); }},
      {"tutorial_pit_finished", false, nullptr, [](ZDSceneHome* h) { return h->doTutorialPitIfNeeded(); }},
      {"tutorial_pit02_finished", false,
       [](ZDUserData* u) {
         // The same method serves both pit tutorials. Without the first flag it starts the first
         // one; with that flag set and a total of 2 for 1010 it starts the second.
         u->setFlag("tutorial_pit_finished", true);
         u->getData()->setDictionary("total_num", {{"1010", "2"}});
       },
       [](ZDSceneHome* h) { return h->doTutorialPitIfNeeded(); }},
      {"tutorial_pit_select_finished", false,
       [](ZDUserData* u) { u->getData()->setDictionary("total_num", {{"1010", "1"}}); },
       [](ZDSceneHome* h) { return h->doTutorialPitSelectIfNeeded(); }},
      {"tutorial_tool_02_finished", false,
       [](ZDUserData* u) {
         u->setFlag("tutorial_tool_finished", true);
         u->addTool("8010");
       },
       [](ZDSceneHome* h) {
         // Goes the long way round: the menu event names the tools page, the home re-posts it as
         // the tools event, and that starts the tutorial. sendEvent gives no answer to use, so the
         // start is read from the manager list, which is empty until then.
         QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>("採掘具選択"));
         return !h->tutorialManagers.empty();
       }},
      {"tutorial_tool_03_finished", false,
       [](ZDUserData* u) {
         u->setFlag("tutorial_tool_finished", true);
         u->setFlag("tutorial_tool_02_finished", true);
         u->addTool("9010");
       },
       [](ZDSceneHome* h) {
         QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_TOOLS_FINISHED");
         return !h->tutorialManagers.empty();
       }},
      {"tutorial_timeattack_finished", false, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialTimeAttackIfNeeded(); }},
      {"tutorial_event_planet_finished", true, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialEventPlanetIfNeeded(); }},
      {"tutorial_home_battle_finished", true, fullParty,
       [](ZDSceneHome* h) {
         // The level is set on the open home, just before the call that reads it. 70 is enough to
         // start the tutorial, while 69 is refused in the next test.
         ZDUserData::getInstance()->setUserQuestLevel(70);
         return h->doTutorialBattleIfNeeded();
       }},
      {"tutorial_home_helper01_finished", true, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialHelper01IfNeeded(); }},
      {"tutorial_friend_request_01_finished", true, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialFriendRequest01IfNeeded(); }},
      {"tutorial_arigataito_by_finished", true, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialArigataitoIfNeeded("by"); }},
      {"tutorial_arigataito_to_finished", true, nullptr,
       [](ZDSceneHome* h) { return h->doTutorialArigataitoIfNeeded("give"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // Each case begins from this document again: one pet with no experience, so feeding is still
    // open and the pet counts above can be worked out from one.
    document(R"({"petIds":{"1":"10000"},"petExp":{"1":"0"},"petNumFeed":{"1":"10"}})");
    if (c.prepare) c.prepare(user);
    ZDSceneHome* home = open();
    ASSERT_TRUE(home);
    EXPECT_TRUE(c.trigger(home));
    // Checked before any time passes, since a tracked key has to be there as soon as the trigger
    // returns.
    EXPECT_EQ(home->runningTutorialKeys.count(c.flag), c.tracked ? 1u : 0u);
    advance(0.5);
    EXPECT_TRUE(messageShown(home));
    closeMessage(home);
    EXPECT_TRUE(user->isFlag(c.flag));
    EXPECT_EQ(home->runningTutorialKeys.count(c.flag), 0u);
    // Its flag set, it does not start again.
    const size_t managers = home->tutorialManagers.size();
    // The return value is ignored on purpose. The finished manager stays in the list, so the
    // triggers that test for a non-empty list would answer true again; only an unchanged size
    // shows that nothing new started.
    c.trigger(home);
    EXPECT_EQ(home->tutorialManagers.size(), managers);
  }
}

// Most cases sit one step short of a starting case above, such as four medals instead of five,
// which pins the limit from both sides.
TEST_F(ZDSceneHomeTutorialTest, ConditionsThatKeepATutorialFromStarting) {
  struct Case {
    const char* what;
    std::function<void(ZDUserData*)> prepare;
    std::function<bool(ZDSceneHome*)> trigger;
  };
  const Case cases[] = {
      {"four medals", [](ZDUserData* u) { u->increasePlayerItem("5000", 4); },
       [](ZDSceneHome* h) { return h->doTutorialGachaIfNeeded(); }},
      {"rare-up already chosen",
       [](ZDUserData* u) {
         u->increasePlayerItem("5000", 5);
         u->increasePlayerItem("6000", 1);
         // Same items as the starting case; the one difference is a stored rare-up choice, and
         // that alone must hold the tutorial back.
         u->getData()->setDictionary("gacha_perup_n", {{"1", "1"}});
       },
       [](ZDSceneHome* h) { return h->doTutorialRareupIfNeeded(); }},
      {"a fed pet",
       [](ZDUserData* u) {
         u->increasePlayerItem("2000", 1);
         // Any experience marks the pet as fed here: 5 points are enough to refuse, although the
         // item for feeding is there.
         u->increasePetExp("1", 5);
       },
       [](ZDSceneHome* h) { return h->doTutorialPetFeedIfNeeded("1"); }},
      {"two pets", [](ZDUserData* u) { u->addPet("10000", ""); },
       [](ZDSceneHome* h) { return h->doTutorialGrowAndKakuseiIfNeeded(); }},
      {"quest level 69",
       [](ZDUserData* u) {
         u->getData()->setArray("petSets", {"1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", ""});
       },
       [](ZDSceneHome* h) {
         ZDUserData::getInstance()->setUserQuestLevel(69);
         return h->doTutorialBattleIfNeeded();
       }},
      {"a party without its third pet",
       [](ZDUserData* u) {
         // A "0" in the third slot counts as no pet, just as an empty slot would be no pet. The
         // level is 70 in this case, so the party is the sole reason for the refusal.
         u->getData()->setArray("petSets", {"1", "2", "0", "", "", "", "", "", "", "", "", "", "", "", ""});
       },
       [](ZDSceneHome* h) {
         ZDUserData::getInstance()->setUserQuestLevel(70);
         return h->doTutorialBattleIfNeeded();
       }},
      {"another field's helpers", nullptr, [](ZDSceneHome* h) { return h->doTutorialBattle02IfNeeded("100101"); }},
      {"no second pit tutorial after the selection",
       [](ZDUserData* u) {
         u->setFlag("tutorial_pit_finished", true);
         u->setFlag("tutorial_pit_select_finished", true);
         u->getData()->setDictionary("total_num", {{"1010", "2"}});
       },
       [](ZDSceneHome* h) { return h->doTutorialPitIfNeeded(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document(R"({"petIds":{"1":"10000"},"petExp":{"1":"0"},"petNumFeed":{"1":"10"}})");
    if (c.prepare) c.prepare(user);
    ZDSceneHome* home = open();
    ASSERT_TRUE(home);
    // The battle tutorial gives a heart when it starts, so a refused one must leave the count as
    // it was.
    const int hearts = user->getNumHeart();
    EXPECT_FALSE(c.trigger(home));
    EXPECT_TRUE(home->tutorialManagers.empty());
    EXPECT_TRUE(home->runningTutorialKeys.empty());
    EXPECT_EQ(user->getNumHeart(), hearts);
  }
}

TEST_F(ZDSceneHomeTutorialTest, TheBattleTutorialGivesAHeartAndTheSecondOneStartsEveryTime) {
  user->getData()->setArray("petSets", {"1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", ""});
  QMUserConfig::getInstance()->setString("field_id_last_went_battle", "200000");
  ZDSceneHome* home = open();
  ASSERT_TRUE(home);
  user->setUserQuestLevel(70);
  user->increaseHeart(-2);
  // Read after two hearts are taken away, so the expected value is this count plus one: with 5
  // hearts at first, 3 are left here and 4 after the start.
  const int hearts = user->getNumHeart();
  EXPECT_TRUE(home->doTutorialBattleIfNeeded());
  EXPECT_EQ(user->getNumHeart(), hearts + 1);
  // Starting the first battle tutorial clears the stored field. The second one still starts below,
  // because it goes by the field passed to it.
  EXPECT_EQ(QMUserConfig::getInstance()->getString("field_id_last_went_battle"), "");
  // Its key is no user flag: its script cannot set it, so it starts again.
  EXPECT_TRUE(home->doTutorialBattle02IfNeeded("200000"));
  advance(0.5);
  closeMessage(home);
  EXPECT_FALSE(user->isFlag("tutorial_home_battle02_finished"));
  // The key leaves the set when the script ends, not when a flag is set. Were it tied to the flag,
  // it would stay here forever and block the restart that follows.
  EXPECT_EQ(home->runningTutorialKeys.count("tutorial_home_battle02_finished"), 0u);
  EXPECT_TRUE(home->doTutorialBattle02IfNeeded("200000"));
  EXPECT_EQ(home->runningTutorialKeys.count("tutorial_home_battle02_finished"), 1u);
}

TEST_F(ZDSceneHomeTutorialTest, TheHomeTutorialIsTrackedFromSetUpAndStartsWhenTheHomeIsShown) {
  user->setFlag("tutorial_field_clear_100001", true);
  // Uses enterHome() instead of open(), because the key has to be seen before any time passes.
  // That shows the tutorial is announced during set-up, ahead of its manager, which is only looked
  // for after the wait.
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->runningTutorialKeys.count("tutorial_home_01_finished"), 1u);
  advance(1.5);
  ASSERT_EQ(home->tutorialManagers.size(), 1u);
  EXPECT_TRUE(messageShown(home));
  auto* text = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "msg");
  // The script writes the line break as a backslash and an n, and the text must hold a real
  // newline in its place. A home without this widget is accepted.
  ASSERT_TRUE(text == nullptr || text->getString().find('\n') != std::string::npos);
  closeMessage(home);
  EXPECT_TRUE(user->isFlag("tutorial_home_01_finished"));
  EXPECT_TRUE(home->runningTutorialKeys.empty());
  // The next showing of the home starts nothing.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>("ホーム"));
  // Still 1: the ended manager is kept and no second one has joined it.
  EXPECT_EQ(home->tutorialManagers.size(), 1u);
}

// The first visit's tutorial holds the refresh's windows back and its end
// lets them come. The sync's answer comes before the player reads the
// tutorial's message, while it is up or after the tutorial ended: each time
// the news page and the start-up ranking come after the tutorial, never
// during it.
TEST_F(ZDSceneHomeTutorialTest, TheFirstHomeTutorialHoldsTheNewsWindowsUntilItEnds) {
  seedServerPlayer(5);
  newsOnEntry = true;
  // The server's clock is the device's (a tutorial checks them against each other).
  const int64_t now = qm_getTimestamp();
  server->setClock([now] { return now; });
  const int answerDelays[] = {0, 150, 800};  // milliseconds of real time
  for (int round = 0; round < 12; ++round) {
    // Twelve rounds go through the three delays four times; round 4, for example, takes index 1
    // and so 150 ms.
    const int delay = answerDelays[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", answer after " + std::to_string(delay) + " ms");
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    // The user data lives on from round to round, so the finished flag of the round before has to
    // be taken back or the tutorial would not start again.
    user->setFlag("tutorial_field_clear_100001", true);
    user->setFlag("tutorial_home_01_finished", false);
    user->saveInBackground([] {});
    server->switches().setDelayMillis(delay);
    server->switches().set(qmserver::Fault::Delay, {"/usr/sync/do", 1});
    // Taken before the entry, so that exactly one sync per visit can be checked at the end, held
    // windows or not.
    const int64_t syncs = server->requestCount("/usr/sync/do");
    ZDSceneHome* home = enterHome();
    ASSERT_TRUE(home);
    auto shown = [home](const char* page) { return home->pageMap[page] && home->pageMap[page]->isVisible(); };
    auto widget = [home](const char* name) { return zdsh_widget(home->widgetNameMap, name); };
    bool newsDuringTutorial = false;
    int readFor = 0;  // frames the message has been read
    int sinceTap = 0;
    // The player reads the message a second, taps it away, then takes the
    // windows as they come until the news page.
    ASSERT_TRUE(waitUntil([&] {
      const bool tutorial = home->runningTutorialKeys.count("tutorial_home_01_finished") > 0;
      // Remembered rather than asserted on the spot: an early window may be gone again by the time
      // the wait ends, and this keeps the sighting.
      if (tutorial && (shown("ニュース") || shown("名声ランキング"))) newsDuringTutorial = true;
      kit::ui::Widget* message = widget("g_msg_frame");
      // Only polls with the message fully faded in are counted, as the increment comes last in the
      // condition. Comparing for equality with 60 gives a single tap; later polls go on counting
      // without tapping again.
      if (message && message->isVisible() && message->getOpacity() == 255 && ++readFor == 60) {
        tap(widget("g_msg_frame_touch"));
      } else if (!tutorial && ++sinceTap % 30 == 0) {  // a window, half a second after the last
        // At most one window is tapped per 30 polls, and the reward window goes before the login
        // page. If neither is up, the turn passes and the next try comes 30 polls later.
        if (widget("g_reward_window") && widget("g_reward_window")->isVisible()) {
          tap(widget("g_reward_window_bg"));
        } else if (shown("連ログ")) {
          tap(widget("g_stso_renzoku_btn_ok"));
        }
      }
      // The tutorial must be over and both pages up in the same poll.
      return !tutorial && shown("ニュース") && shown("名声ランキング");
    })) << "read " << readFor << ", tutorial " << home->runningTutorialKeys.size() << ", held "
        << bool(home->heldNewsWindows) << ", shown " << home->isNewsShown << ", syncs "
        << server->requestCount("/usr/sync/do") - syncs << ", login " << shown("連ログ") << ", box " << boxText(home);
    EXPECT_FALSE(newsDuringTutorial);
    EXPECT_TRUE(user->isFlag("tutorial_home_01_finished"));
    EXPECT_EQ(server->requestCount("/usr/sync/do"), syncs + 1);
    EXPECT_FALSE(home->heldNewsWindows) << "nothing is left held";
    EXPECT_TRUE(home->isNewsShown);
  }
  server->switches().setDelayMillis(0);
}

TEST_F(ZDSceneHomeTutorialTest, PageSwitchesRepostTheirPageEvents) {
  ZDSceneHome* home = open();
  ASSERT_TRUE(home);
  // Whatever arrived during the entry is dropped, so the counts below come from the events sent
  // here.
  toolEvents = 0;
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>("ガチャ"));
  EXPECT_EQ(toolEvents, 0);
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>("採掘具選択"));
  EXPECT_EQ(toolEvents, 1);
  // The scene gone, nothing is re-posted.
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // The test's own listener is still registered, so a count that stays at 1 means the home's
  // re-posting listener went with its scene.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>("採掘具選択"));
  EXPECT_EQ(toolEvents, 1);
}

TEST_F(ZDSceneHomeTutorialTest, TheTouchFilterLetsTouchesThroughItsHoleOnly) {
  ZDSceneHome* home = open();
  ASSERT_TRUE(home);
  int inside = 0, outside = 0;
  // Buttons under the filter, in the frame the hole is given in.
  kit::ui::Widget* frame = zdsh_widget(home->widgetNameMap, "g_frame_tutorial");
  ASSERT_TRUE(frame);
  // The first button spans 80 to 120 by 280 to 320 and its middle is the script's hole point, 100,
  // 300. The second starts at x 300, far beyond a hole 60 wide.
  kit::ui::Button* inHole = addButtonAt(frame, kit::Vec2(80, 280), kit::Size(40, 40));
  kit::ui::Button* beside = addButtonAt(frame, kit::Vec2(300, 280), kit::Size(40, 40));
  qm_setTapCallback(inHole, [&inside] { ++inside; });
  qm_setTapCallback(beside, [&outside] { ++outside; });
  bool ended = false;
  runScript(home, "TestHole.xml", [&ended] { ended = true; });
  tapAt(kit::Vec2(100, 300));
  tapAt(kit::Vec2(320, 300));
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(outside, 0);
  // The script waits for this event. The rest of it runs within the send, so the filter is gone
  // and the end reported without any time passing, and the same tap beside the hole now gets
  // through.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_TEST_OPEN");
  EXPECT_TRUE(ended);
  tapAt(kit::Vec2(320, 300));
  EXPECT_EQ(outside, 1);
}

TEST_F(ZDSceneHomeTutorialTest, AQuadIsHighlightedWithItsHoleAndAMissingActionTargetWaits) {
  ZDSceneHome* home = open();
  ASSERT_TRUE(home);
  int inside = 0, outside = 0;
  kit::ui::Widget* frame = zdsh_widget(home->widgetNameMap, "g_frame_tutorial");
  ASSERT_TRUE(frame);
  qm_setTapCallback(addButtonAt(frame, kit::Vec2(90, 190), kit::Size(20, 20)), [&inside] { ++inside; });
  qm_setTapCallback(addButtonAt(frame, kit::Vec2(200, 190), kit::Size(20, 20)), [&outside] { ++outside; });
  bool ended = false;
  runScript(home, "TestQuad.xml", [&ended] { ended = true; });
  kit::Node* quad = frame->getChildByName("quad1");
  ASSERT_TRUE(quad);
  // The script gives 384 and the node keeps eight bits of it: 384 - 256 = 128.
  EXPECT_EQ(quad->getOpacity(), 128);
  EXPECT_EQ(quad->getColor(), kit::Color3B(255, 0, 0));
  EXPECT_EQ(quad->getContentSize(), kit::Size(40, 20));
  // fill="1" picks this frame and leaves the other one hidden.
  kit::ui::Widget* filled = zdsh_widget(home->widgetNameMap, "g_frame_ui_fl");
  EXPECT_TRUE(filled->isVisible());
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_frame_ui_fk")->isVisible());
  EXPECT_EQ(filled->getPosition(), kit::Vec2(100, 200));
  // The padding is added once to each dimension, not once per side: 40 + 10 = 50 and 20 + 10 = 30.
  EXPECT_EQ(filled->getContentSize(), kit::Size(50, 30));
  tapAt(kit::Vec2(100, 200));
  tapAt(kit::Vec2(210, 200));
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(outside, 0);
  // No node is called "nothing", and with nowait="0" the script stays at that action. The flag
  // command behind it is therefore not reached, even after a second.
  advance(1.0);
  EXPECT_FALSE(ended);
  EXPECT_FALSE(user->isFlag("tutorial_pit_finished"));
}

TEST_F(ZDSceneHomeTutorialTest, TwoScriptsAtOnceEachAdvanceOnlyTheirOwn) {
  ZDSceneHome* home = open();
  ASSERT_TRUE(home);
  bool slowEnded = false, fastEnded = false;
  runScript(home, "TestSlow.xml", [&slowEnded] { slowEnded = true; });
  runScript(home, "TestFast.xml", [&fastEnded] { fastEnded = true; });
  // At 0.6 s the 500 ms wait is over and the 1000 ms wait is not. The slow script was started
  // first, so if one script's progress moved the other on, its flag would show up here.
  advance(0.6);
  EXPECT_TRUE(user->isFlag("tutorial_pit_finished"));
  EXPECT_TRUE(fastEnded);
  EXPECT_FALSE(user->isFlag("tutorial_tool_finished"));
  EXPECT_FALSE(slowEnded);
  // A name outside the user flags sets nothing and the script went on.
  EXPECT_FALSE(user->isFlag("tutorial_home_battle02_finished"));
  // Brings the total to 1.1 s, past the slow script's own wait.
  advance(0.5);
  EXPECT_TRUE(user->isFlag("tutorial_tool_finished"));
  EXPECT_TRUE(slowEnded);
}

}  // namespace
}  // namespace qmtest
