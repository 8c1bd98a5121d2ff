/*
 * Traces routes over a grid of drops and then has the drops on the route taken. Touches, given as
 * column and row, grow or shrink the cursors; a release on the grid cancels the route, and one
 * below it confirms the route and locks further tracing. Rows count upwards from 0, so a route
 * starts on row 4 and leaves at row -1. After a confirmed route, destroyRouteDrops() walks the
 * cursors in order and changes the dig's stamina and skill points, which the tests read between
 * steps of the virtual clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "BattleFixture.h"
#include "foundation/services/QMGameEvent.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

using ZDScenePlayBattleRouteTest = qmtest::BattleGridTest;

TEST_F(ZDScenePlayBattleRouteTest, ARouteStartsOnTheTopRowAndRunsDownOrSideways) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  touch(battle, "began", 2, 3);
  EXPECT_TRUE(battle->cursors.empty()) << "row 3 starts nothing";
  // A route may also start with a move: the finger went down on row 3 and reaches the top row only
  // now.
  touch(battle, "moved", 2, 4);
  EXPECT_EQ(route(battle), (Cells{{2, 4}}));
  EXPECT_TRUE(battle->isRouteStarted);
  // The finger skips row 3, and the cell between is filled in, so a fast swipe leaves no gap.
  touch(battle, "moved", 2, 2);
  EXPECT_EQ(route(battle), (Cells{{2, 4}, {2, 3}, {2, 2}}));
  touch(battle, "moved", 3, 4);
  EXPECT_EQ(route(battle).size(), 3u) << "moving up adds nothing";
  touch(battle, "moved", 0, 2);
  EXPECT_EQ(route(battle), (Cells{{2, 4}, {2, 3}, {2, 2}, {1, 2}, {0, 2}}));
  touch(battle, "moved", 1, 2);
  EXPECT_EQ(route(battle).size(), 4u) << "back onto the second-to-last cell steps back";
  touch(battle, "moved", 1, 3);
  EXPECT_EQ(route(battle).size(), 4u) << "up again adds nothing";
  touch(battle, "moved", 3, 2);
  EXPECT_EQ(route(battle).size(), 4u) << "the path from (1, 2) meets (2, 2) on the route at once";
  // Each cursor has its drop at the same index, after steps back too.
  EXPECT_EQ(battle->routeDrops.size(), battle->cursors.size());
  // The cursors stay red until the route reaches the exit.
  EXPECT_TRUE(battle->cursors.back()->isRed);
  EXPECT_EQ(battle->cursors[0]->getDrawable()->getParent(), battle->dropLayer);
  EXPECT_FALSE(dig->buttonTool->isBright()) << "the buttons dim while tracing";
}

TEST_F(ZDScenePlayBattleRouteTest, TheExitOnlyUnderRowZeroAndTheEndOfTheTouch) {
  tuning("bp004,0.1\n");
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  touch(battle, "began", 0, 4);
  touch(battle, "moved", 0, 1);
  // The exit is joined only from row 0. Here the last cell is (0, 1), so the touch below the grid
  // adds nothing.
  touch(battle, "moved", 0, -1);
  EXPECT_FALSE(battle->isLastCursorObjectOn()) << "the route ends on row 1";
  touch(battle, "moved", 0, 0);
  touch(battle, "moved", 0, -1);
  ASSERT_TRUE(battle->isLastCursorObjectOn());
  for (ZDCursor* cursor : battle->cursors) EXPECT_FALSE(cursor->isRed);
  // Coming back over the grid removes the exit again and turns the cells red.
  touch(battle, "moved", 0, 0);
  EXPECT_FALSE(battle->isLastCursorObjectOn()) << "back over the grid";
  EXPECT_TRUE(battle->cursors.back()->isRed);
  advance(0.5);
  // Cells added by one move are sent "bp004" apart, each with its own length.
  EXPECT_EQ(lengths, (std::vector<int>{1, 2, 5, 6, 3, 4}));

  // Released on a grid cell: cancelled.
  touch(battle, "ended", 0, 0);
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_ROUTE_CANCELED"});
  EXPECT_TRUE(battle->cursors.empty());
  // A cancelled route leaves tracing open, so the next touch can start a new one.
  EXPECT_TRUE(battle->isRouteEnabled);
  EXPECT_TRUE(dig->buttonTool->isBright());

  // Released under the grid: confirmed.
  int confirmed = 0;
  battle->afterRouteConfirmed = [&] { ++confirmed; };
  // Confirming copies the current skill points into lastSkillPoints; 33 is there to be recognised.
  dig->skillPoints = 33;
  touch(battle, "began", 0, 4);
  touch(battle, "moved", 0, 0);
  touch(battle, "moved", 0, -1);
  touch(battle, "ended", 0, -1);
  EXPECT_EQ(events.back(), "GAME_EVENT_ROUTE_CONFIRMED");
  EXPECT_EQ(confirmed, 1);
  EXPECT_FALSE(battle->isRouteEnabled);
  EXPECT_EQ(dig->lastSkillPoints, 33);
  touch(battle, "began", 1, 4);
  // Five cells and the exit make six; the new touch neither adds to them nor clears them.
  EXPECT_EQ(battle->cursors.size(), 6u) << "no tracing once confirmed";
}

TEST_F(ZDScenePlayBattleRouteTest, TheDigForwardsItsTouchesWhileTheBattleRuns) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  advance(1.0);
  // Centre of a cell in window coordinates, with 96-point cells: column 1, row 4 is (29 + 96 + 48,
  // 154 + 384 + 48) = (173, 586).
  auto at = [](int c, int r) { return kit::Vec2(29.0f + float(c) * 96 + 48, 154.0f + float(r) * 96 + 48); };
  qmtest::touchDown(at(1, 4));
  qmtest::touchUp(at(1, 4));
  EXPECT_TRUE(battle->cursors.empty()) << "the dig's own route while no battle runs";
  events.clear();
  // This flag decides who gets the dig's touches; the same tap before it left the battle's cursors
  // empty.
  dig->isBattleRunning = true;
  qmtest::touchDown(at(1, 4));
  qmtest::touchMove(at(1, 2));
  EXPECT_EQ(route(battle), (Cells{{1, 4}, {1, 3}, {1, 2}}));
  qmtest::touchUp(at(1, 2));
  EXPECT_TRUE(battle->cursors.empty());
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_ROUTE_CANCELED"});
}

TEST_F(ZDScenePlayBattleRouteTest, TheTutorialAllowsOnlyItsCells) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  battle->isDTREnabled = true;
  battle->dtrCells = {kit::Vec2(1, 4), kit::Vec2(1, 3)};
  touch(battle, "began", 0, 4);
  EXPECT_TRUE(battle->cursors.empty());
  touch(battle, "moved", 1, 4);
  // The target (1, 2) is not in the list, so the whole path is refused, even the allowed (1, 3) on
  // the way.
  touch(battle, "moved", 1, 2);
  EXPECT_EQ(route(battle), (Cells{{1, 4}}));
  touch(battle, "moved", 1, 3);
  EXPECT_EQ(route(battle), (Cells{{1, 4}, {1, 3}}));
}

TEST_F(ZDScenePlayBattleRouteTest, TheConfirmedRoutesDropsAreTakenOneAfterTheOther) {
  tuning("bp002,0.1\nbp003,0.2\nbp017,1\nドロップ係数値,10\n");
  // Each entry is column, row and drop id. Column 0 holds the meat, the bottle and 842 from the
  // top, and colour drops in rows 1 and 0; the fourth entry lies off the route.
  Battle* battle = openGrid({{0, 4, 400}, {0, 3, 410}, {0, 2, 842}, {3, 2, 400}});
  ASSERT_NE(battle, nullptr);
  dig->fieldRow["ドロップ消費スタミナ"] = "10";
  const int maximum = dig->getMaxStamina();
  // The gaps of 10 and 5 are small, so that the gains run into their caps.
  dig->setStamina(maximum - 10);
  dig->skillPoints = dig->maxSkillPoints - 5;
  touch(battle, "began", 0, 4);
  touch(battle, "moved", 0, 0);
  touch(battle, "moved", 0, -1);
  touch(battle, "ended", 0, -1);
  ASSERT_EQ(battle->cursors.size(), 6u);
  bool done = false;
  battle->destroyRouteDrops([&] { done = true; });
  // Drops go 0.1 s apart, starting at once. The clock stops between steps: the meat is gone at
  // 0.05 s, the bottle at 0.15 s and 842 at 0.25 s.
  advance(0.05);
  EXPECT_EQ(dig->getStamina(), maximum) << "the meat's gain is capped at the maximum";
  advance(0.1);
  EXPECT_EQ(dig->skillPoints, dig->maxSkillPoints) << "the bottle's too";
  advance(0.1);
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[842], 10);
  EXPECT_EQ(dig->getStamina(), maximum - 10);
  advance(0.3);
  EXPECT_EQ(dig->getStamina(), maximum - 30) << "three colour drops of 10";
  EXPECT_EQ(battle->field.dropIds[3][2], 0) << "an item off the route vanishes at the exit step";
  EXPECT_TRUE(battle->cursors.empty());
  // The cursors are cleared at the exit step, but the callback comes only after a further pause.
  EXPECT_FALSE(done);
  advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_EQ(events.back(), "GAME_EVENT_ROUTE_DROP_DESTROYED");
}

TEST_F(ZDScenePlayBattleRouteTest, WithoutStaminaTheColoursStayWithTheAlertAndItemsAreTaken) {
  tuning("bp002,0.1\nbp003,0.1\n");
  Battle* battle = openGrid({{0, 0, 400}});
  ASSERT_NE(battle, nullptr);
  kit::ui::Layout* alert = kit::ui::Layout::create();
  alert->setName("g_alert_stamina");
  // The alert is put both in the tree and in widgetMap, so that it can be found by name.
  dig->uiRoots["ScenePlayUi_001"]->addChild(alert);
  dig->widgetMap["g_alert_stamina"] = alert;
  // With no stamina the colour drops in rows 4 to 1 are refused one by one. The walk still goes
  // on, and the meat in row 0 is reached at about 0.4 s.
  dig->setStamina(0);
  touch(battle, "began", 0, 4);
  touch(battle, "moved", 0, 0);
  touch(battle, "moved", 0, -1);
  touch(battle, "ended", 0, -1);
  const Battle::DropPtr top = battle->field.drops[0][4];
  bool done = false;
  battle->destroyRouteDrops([&] { done = true; });
  advance(0.05);
  EXPECT_EQ(battle->field.drops[0][4], top) << "the colour drop stays";
  EXPECT_EQ(top->armature->getChildByName("g_alert_stamina")->getLocalZOrder(), 100);
  advance(0.4);
  EXPECT_EQ(battle->field.dropIds[0][0], 0) << "the meat is taken";
  EXPECT_GT(dig->getStamina(), 0);
  advance(0.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(top->armature->getChildByName("g_alert_stamina"), nullptr) << "the alert fades and goes";
}

}  // namespace
