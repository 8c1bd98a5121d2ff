/*
 * Drives a dig scene with simulated touches and short XML scripts and checks how the scripts steer
 * it. A script starts in one of two ways: the scene finds a scenario file in the temporary folder
 * and keeps the runner in `tutorialRunners`, or a test passes steps to `runScript`, which plays
 * them on a runner the fixture owns. Steps follow one another at once until one has to wait.
 * Results are read from a user flag, `finished`, widgets and touches that get past the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDUserData.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Touch.h"
#include "kit/ui/Text.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;
using qmtest::writeFile;

// Doubles as a probe: scripts set this flag behind the step under test, so it tells whether they
// got that far.
const char* const kFlag = "tutorial_justdig_finished";

class ZDScenePlayTutorialTest : public qmtest::ScenePlayTest {
 protected:
  // The runner goes first, so a script still waiting at the end of a test is gone before the base
  // fixture takes the rest down.
  void TearDown() override {
    runner.reset();
    ScenePlayTest::TearDown();
  }

  void openSand() {
    writeSandWithOneOre();
    openAndStart();
  }
  // A dig after the one before is gone (as the bridge between them does).
  void openAndStart() {
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
  }
  // Centre of a cell: cells are 96 wide, the field starts at 30 on the left and rows count
  // downwards from 634. Cell (0, 0) is at (78, 586), cell (0, 5) at (78, 106).
  static kit::Vec2 at(int column, int row) { return kit::Vec2(30 + 48 + 96 * column, 634 - 48 - 96 * row); }
  // The finger jumps from row 0 to row 5 in one move; the scene fills in the cells between, so the
  // route has six.
  void traceColumn(int column) {
    touchDown(at(column, 0));
    touchMove(at(column, 5));
    touchUp(at(column, 5));
  }
  bool flag() { return ZDUserData::getInstance()->isFlag(kFlag); }

  // Runs the steps on a runner made by the scene; `finished` tells the end.
  void runScript(const std::string& steps, const std::function<void(ZDScenarioManager&)>& prepare = {}) {
    writeFile(tempDir() / "steps.xml", steps);
    // `runner` takes over the plain pointer. The former runner is deleted here, and the names
    // registered on it go with it.
    runner.reset(dig->createPlayTutorialCommonSenarioManager());
    if (prepare) prepare(*runner);
    runner->loadFromXMLFile((tempDir() / "steps.xml").string());
    // Nothing here sets `finished` back to false, so a test must clear it before checking the end
    // of a second script.
    runner->run([this] { finished = true; });
  }

  // Touches that reach the listeners below the scene's own (nobody swallowed them).
  void spyOnTouches() {
    auto* listener = kit::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<kit::Touch*>& t, kit::Event*) {
      for (kit::Touch* touch : t) reached.push_back(touch->getLocation());
    };
    kit::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
  }
  bool passes(const kit::Vec2& p) {
    reached.clear();
    touchDown(p);
    touchUp(p);
    return !reached.empty();
  }

  // Asks `count` first because `[]` on a missing name would insert a null entry in the scene's own
  // map.
  kit::ui::Widget* w(const std::string& name) { return dig->widgetMap.count(name) ? dig->widgetMap[name] : nullptr; }

  ZDScenePlay* dig = nullptr;
  std::unique_ptr<ZDScenarioManager> runner;
  bool finished = false;
  std::vector<kit::Vec2> reached;
};

TEST_F(ZDScenePlayTutorialTest, ATutorialFieldRunsItsScriptOnEveryVisit) {
  ZDPlayData::getInstance()->fieldId = "100001";
  writeFile(tempDir() / "ScenarioTutorial_100001.xml",
            "<custom_waitGameEvent event=\"GAME_EVENT_START_GAME\"/>"
            "<custom_setTouchArea x=\"78\" y=\"586\" w=\"96\" h=\"96\"/>");
  for (int visit = 0; visit < 2; ++visit) {
    // Opens by hand instead of through `openAndStart`, because the runner must be seen while it
    // still waits for the start event.
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    dig = open();
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(dig->tutorialRunners.size(), 1u) << "started during the set-up, visit " << visit;
    EXPECT_FALSE(w("g_tr_ptf")->isVisible());
    advance(1.2);
    EXPECT_TRUE(w("g_tr_ptf")->isVisible()) << "after the start display, visit " << visit;
    EXPECT_TRUE(dig->tutorialRunners.empty()) << "the runner is gone with its script";
  }
  EXPECT_FALSE(dig->doTutorialFieldIfNeeded("100101"));
  EXPECT_TRUE(dig->tutorialRunners.empty());
}

TEST_F(ZDScenePlayTutorialTest, ATutorialFieldWithoutItsScriptDigsOn) {
  ZDPlayData::getInstance()->fieldId = "100001";
  openAndStart();
  EXPECT_TRUE(dig->tutorialRunners.empty());
  EXPECT_FALSE(dig->doTutorialFieldIfNeeded("100001"));
  EXPECT_TRUE(dig->tutorialRunners.empty());
  EXPECT_FALSE(dig->isBusy);
}

TEST_F(ZDScenePlayTutorialTest, TheJustDigHintWaitsOnTheCellAfterAQualityCell) {
  writeFile(tempDir() / "ScenarioJustDig_01.xml",
            "<custom_waitGameEvent event=\"TEST_GO\"/><custom_setFlag name=\"tutorial_justdig_finished\"/>");
  openSand();
  traceColumn(0);
  advance(1.0);
  ASSERT_TRUE(dig->routeObjects[1]->isDugOut);
  EXPECT_TRUE(dig->routeObjects[1]->isHighQuality || dig->routeObjects[1]->isPerfectQuality);
  EXPECT_EQ(dig->tutorialRunners.size(), 1u) << "started on the cell after the ore";
  // The dig has moved on to the third cell without a stroke there: it halts between two cells, not
  // within one.
  EXPECT_EQ(dig->routeStep, 2);
  EXPECT_EQ(dig->strokesOnCell, 0) << "the dig waits for the script";
  EXPECT_FALSE(dig->routeObjects[2]->isDugOut);

  // The script finishes inside `sendEvent`: the wait ends, the flag is set and the runner is
  // removed before the call returns, without a frame.
  QMGameEvent::getInstance()->sendEvent("TEST_GO");
  EXPECT_TRUE(flag());
  EXPECT_TRUE(dig->tutorialRunners.empty());
  advance(1.5);
  EXPECT_TRUE(dig->routeObjects[2]->isDugOut) << "the stroke goes on after the script";
  for (int f = 0; f < 300 && dig->currentFloor() == 0; ++f) frames(1);
  EXPECT_EQ(dig->currentFloor(), 1);
}

TEST_F(ZDScenePlayTutorialTest, TheJustDigHintStaysAwayWhenItMayNotOrCannotRun) {
  struct Case {
    const char* name;
    bool script;
    bool timeAttack;
    bool seen;
  };
  // Each case blocks the hint by one cause alone; the other two conditions would let it start.
  const Case cases[] = {
      {"time-attack field", true, true, false},
      {"already seen", true, false, true},
      {"script missing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tempDir() / "ScenarioJustDig_01.xml");
    // Nothing sends this event, so a hint started by mistake would halt the dig and leave cell 2
    // undug.
    if (c.script) writeFile(tempDir() / "ScenarioJustDig_01.xml", "<custom_waitGameEvent event=\"TEST_GO\"/>");
    ZDUserData::getInstance()->setFlag(kFlag, c.seen);
    openSand();
    dig->isTimeAttack = c.timeAttack;
    traceColumn(0);
    ASSERT_EQ(dig->routeObjects.size(), 6u);
    advance(1.5);
    EXPECT_TRUE(dig->tutorialRunners.empty());
    EXPECT_TRUE(dig->routeObjects[2]->isDugOut) << "the dig did not stop";
    EXPECT_EQ(flag(), c.seen);
  }
  // The scene remembers that the script could not be loaded.
  EXPECT_TRUE(dig->justDigTutorialDone);
}

TEST_F(ZDScenePlayTutorialTest, TouchFOTracesARouteForThePlayer) {
  openSand();
  runScript("<custom_touchFO x=\"0\" y=\"0\" type=\"began\"/>"
            "<custom_touchFO x=\"0\" y=\"5\" type=\"moved\"/>"
            "<custom_touchFO x=\"0\" y=\"5\" type=\"end\"/>");
  EXPECT_TRUE(finished) << "each touch goes on at once";
  ASSERT_EQ(dig->routeObjects.size(), 6u);
  EXPECT_EQ(dig->routeObjects.front()->row, 0);
  EXPECT_EQ(dig->routeObjects.back()->row, 5);
  for (ZDFieldObject* cell : dig->routeObjects) EXPECT_EQ(cell->column, 0);
  EXPECT_TRUE(dig->isMining);
}

TEST_F(ZDScenePlayTutorialTest, TouchAreasLetOnlyTheirRectanglesThrough) {
  openAndStart();
  spyOnTouches();
  // `x` and `y` give the centre: 50 x 40 round (100, 200) covers 75 to 125 across and 180 to 220
  // up.
  runScript("<custom_setTouchArea x=\"100\" y=\"200\" w=\"50\" h=\"40\"/>");
  EXPECT_TRUE(finished);
  EXPECT_TRUE(passes({100, 200}));
  EXPECT_TRUE(passes({124, 219}));
  EXPECT_FALSE(passes({126, 200}));
  EXPECT_FALSE(passes({100, 221}));
  // Another runner lifts the area the first one set, so the filter belongs to the scene, not the
  // runner.
  runScript("<custom_disableTouchArea/>");
  EXPECT_TRUE(passes({126, 200}));

  // A target of 100 x 50 framed with padding 20: 120 x 70 round its centre.
  kit::ui::Widget* target = kit::ui::Widget::create();
  target->setContentSize(kit::Size(100, 50));
  target->setAnchorPoint(kit::Vec2(0, 0));
  target->setPosition(200, 300);
  dig->uiRoots["ScenePlayUi_001"]->addChild(target);
  auto named = [target](ZDScenarioManager& r) { r.addNodeName(target, "target"); };
  runScript("<custom_drawRectAndTouchArea tg=\"target\" padding=\"20\"/>", named);
  EXPECT_TRUE(finished);
  kit::ui::Widget* outline = w("g_frame_ui_fk");
  EXPECT_TRUE(outline->isVisible());
  EXPECT_FALSE(w("g_frame_ui_fl")->isVisible());
  EXPECT_EQ(outline->getPosition(), kit::Vec2(250, 325));
  EXPECT_EQ(outline->getContentSize(), kit::Size(120, 70));
  // The padding is added once to the whole width and height, 10 on each side: the area ends at 250
  // + 60 = 310 and 325 + 35 = 360.
  EXPECT_TRUE(passes({309, 325}));
  EXPECT_FALSE(passes({311, 325}));
  EXPECT_TRUE(passes({250, 359}));
  EXPECT_FALSE(passes({250, 361}));

  runScript("<custom_drawRectAndTouchArea tg=\"target\" padding=\"0\" fill=\"1\"/>", named);
  EXPECT_FALSE(outline->isVisible());
  EXPECT_TRUE(w("g_frame_ui_fl")->isVisible());

  // Without the filter widget, or with a target that does not resolve, the script goes on.
  finished = false;
  runScript("<custom_drawRectAndTouchArea tg=\"nothing\" padding=\"0\"/>");
  EXPECT_TRUE(finished);
  dig->widgetMap.erase("g_tr_ptf");
  finished = false;
  runScript("<custom_setTouchArea x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>");
  EXPECT_TRUE(finished);
}

TEST_F(ZDScenePlayTutorialTest, AMessageWaitsForItsTapAndAMissingFrameGoesOn) {
  openAndStart();
  // The literal puts a backslash and an `n`, two characters, in the XML; the step turns them into
  // a line break.
  runScript("<custom_showMessage x=\"70\" y=\"600\">上の行\\n下の行</custom_showMessage>"
            "<custom_setFlag name=\"tutorial_justdig_finished\"/>");
  kit::ui::Widget* frame = w("g_msg_frame");
  EXPECT_TRUE(frame->isVisible());
  // The message starts transparent and 10 below its place, then rises and fades in within the 0.4
  // seconds advanced below.
  EXPECT_EQ(frame->getPosition(), kit::Vec2(70, 590));
  EXPECT_EQ(frame->getOpacity(), 0);
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(frame->getChildByName("msg"))->getString(), "上の行\n下の行");
  advance(0.4);
  EXPECT_EQ(frame->getPosition(), kit::Vec2(70, 600));
  EXPECT_EQ(frame->getOpacity(), 255);
  EXPECT_FALSE(flag()) << "the step waits for the tap";
  tap(w("g_msg_frame_touch"));
  advance(0.4);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(flag());
  EXPECT_TRUE(finished);

  // Cleared because the first script set it; otherwise the last check would pass without the
  // second script running.
  ZDUserData::getInstance()->setFlag(kFlag, false);
  dig->widgetMap.erase("g_msg_frame");
  runScript("<custom_showMessage x=\"0\" y=\"0\">x</custom_showMessage><custom_setFlag name=\"tutorial_justdig_finished\"/>");
  EXPECT_TRUE(flag()) << "no frame: the script goes on";
}

TEST_F(ZDScenePlayTutorialTest, WaitingOnAnEventRemovesItsListenersWhenItComes) {
  openAndStart();
  // Both steps wait for the same event. The second begins while the first event is being sent and
  // must not be served by it.
  runScript("<custom_waitGameEvent event=\"GAME_EVENT_TEST\"/><custom_waitGameEvent event=\"GAME_EVENT_TEST\"/>"
            "<custom_setFlag name=\"tutorial_justdig_finished\"/>");
  auto tagged = [] {
    const auto tags = QMGameEvent::getInstance()->getTagNames();
    return std::count(tags.begin(), tags.end(), "custom_waitGameEventPlay");
  };
  EXPECT_EQ(tagged(), 1);
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_TEST");
  EXPECT_FALSE(flag()) << "one event moves one step";
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_TEST");
  EXPECT_TRUE(flag());
  // The listeners are counted after one more, unrelated event, which leaves room for a removal
  // that a later send completes.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_NOTHING");
  EXPECT_EQ(tagged(), 0);
}

TEST_F(ZDScenePlayTutorialTest, FlagsQuadsActionsAndUnknownCommands) {
  openAndStart();
  // The table is static and filled when a runner is made, so this check must come before the first
  // `runScript`.
  EXPECT_EQ(ZDScenePlay::actionsForPlayTutorial.size(), 0u) << "filled by the first runner made";
  runScript("<custom_setFlag name=\"not_a_user_flag\"/><custom_setFlag name=\"tutorial_justdig_finished\"/>");
  EXPECT_EQ(ZDScenePlay::actionsForPlayTutorial.size(), 11u);
  EXPECT_FALSE(ZDUserData::getInstance()->isFlag("not_a_user_flag"));
  EXPECT_TRUE(flag());
  EXPECT_TRUE(finished);

  // A quad under a resolved parent is registered and, as a touch filter,
  // swallows the touches that begin on it; an unresolved parent goes on.
  spyOnTouches();
  runScript("<custom_addQuad parent=\"nowhere\" name=\"lost\" w=\"10\" h=\"10\"/>"
            "<custom_addQuad parent=\"g_frame_tutorial\" name=\"quad\" ax=\"0\" ay=\"0\" w=\"60\" h=\"40\" x=\"300\" "
            "y=\"400\" op=\"384\" c=\"#FF0000\" touch_filter=\"1\"/>");
  EXPECT_TRUE(finished);
  kit::Node* quad = runner->getNode("quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(runner->getNode("lost"), nullptr);
  EXPECT_EQ(quad->getParent(), w("g_frame_tutorial"));
  EXPECT_EQ(quad->getOpacity(), 128) << "the low 8 bits of 384";
  EXPECT_EQ(quad->getContentSize(), kit::Size(60, 40));
  // The quad spans 300 to 360 across and 400 to 440 up, so (330, 420) lies on it and (370, 420)
  // beside it.
  EXPECT_FALSE(passes({330, 420}));
  EXPECT_TRUE(passes({370, 420}));
  quad->setVisible(false);
  EXPECT_TRUE(passes({330, 420}));

  // An action whose target does not resolve goes on, waiting or not; an
  // unknown custom command leaves the script where it is.
  finished = false;
  runScript("<custom_runAction tg=\"nowhere\" action=\"x\"/><custom_runAction tg=\"nowhere\" action=\"x\" nowait=\"1\"/>");
  EXPECT_TRUE(finished);
  finished = false;
  runScript("<custom_nothing/><custom_setFlag name=\"tutorial_justdig_finished\"/>");
  EXPECT_FALSE(finished);
  // The flag is still true from the first script, so the step index and `finished` have to show
  // that the script stays put.
  EXPECT_EQ(runner->getStepIndex(), 0);
}

}  // namespace
