/*
 * Checks how a finger's path over the dig field turns into a route of cells, first through
 * createTileRoute() alone and then on a running ZDScenePlay. The fixture writes a small map, opens
 * the scene on it and records game events; the tests send touches and read back routeObjects and
 * cursors, which run in parallel with one arrow per cell. Touching down or moving starts, extends
 * or shortens the route, and lifting the finger confirms it at the goal row or cancels it short of
 * that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/Sprite.h"
#include "play/ZDCursor.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;
using qmtest::writeFile;

// The walk changes one column or one row at a time, so a diagonal becomes a staircase whose
// neighbouring cells share an edge. The start cell belongs to the result. The last case runs
// upwards, from row 3 to row 1, and has to give an empty route.
TEST(ZDScenePlayTileRoute, StraightWalksBetweenCells) {
  struct Case {
    kit::Vec2 from, to;
    std::vector<kit::Vec2> cells;
  } cases[] = {
      {{0, 0}, {1, 1}, {{0, 0}, {1, 0}, {1, 1}}},
      {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}}},  // one short of the end
      {{2, 0}, {0, 3}, {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 3}}},
      {{0, 4}, {4, 5}, {{0, 4}, {1, 4}, {2, 4}, {2, 5}, {3, 5}, {4, 5}}},
      {{4, 2}, {0, 2}, {{4, 2}, {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
      {{1, 1}, {1, 4}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {{1, 3}, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.from.x)) + "," + std::to_string(int(c.from.y)) + " to " +
                 std::to_string(int(c.to.x)) + "," + std::to_string(int(c.to.y)));
    EXPECT_EQ(ZDScenePlay::createTileRoute(c.from, c.to), c.cells);
  }
}

class ZDScenePlayRouteTest : public qmtest::ScenePlayTest {
 protected:
  // Order matters: the base set-up runs first, the map is on disk before open() builds the scene,
  // and the listeners are in place before a test sends its touches.
  void SetUp() override {
    ScenePlayTest::SetUp();
    // Ten floors of sand with a rock in column 3, row 2, and a water trap in
    // column 2, row 1.
    std::string map;
    // Fifty lines make ten floors of five rows, so row 5 is already the top row of floor 1.
    for (int row = 0; row < 50; ++row)
      map += row == 2 ? "301,301,301,700,301\n" : row == 1 ? "301,301,600,301,301\n" : "301,301,301,301,301\n";
    writeFile(tempDir() / "ObjectMap100101.csv", map);
    QMGameEvent::getInstance()->addListener("GAME_EVENT_CURSOR_SELECTED", "Test",
                                            [this](void* data) { selected.push_back(*static_cast<int*>(data)); });
    for (const char* name : {"GAME_EVENT_ROUTE_CONFIRMED", "GAME_EVENT_ROUTE_CANCELED"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { routeEvents.push_back(name); });
    dig = open();
    ASSERT_NE(dig, nullptr);
    // The scene takes no touches while it is busy, so its opening has to be over before a test
    // starts.
    advance(1.2);
    ASSERT_FALSE(dig->isBusy);
  }

  // The centre of a cell of floor 0 (or the next floor's first row) on screen.
  static kit::Vec2 at(int column, int row) { return kit::Vec2(30 + 48 + 96 * column, 634 - 48 - 96 * row); }

  std::vector<std::pair<int, int>> route() const {
    std::vector<std::pair<int, int>> cells;
    for (ZDFieldObject* cell : dig->routeObjects) cells.emplace_back(cell->column, cell->row);
    return cells;
  }
  std::vector<std::string> arrows() const {
    std::vector<std::string> names;
    for (ZDCursor* cursor : dig->cursors) names.push_back(cursor->spriteName());
    return names;
  }

  ZDScenePlay* dig = nullptr;
  // Positions in the route, counted from 1, in the order the event announced them.
  std::vector<int> selected;
  std::vector<std::string> routeEvents;
};

TEST_F(ZDScenePlayRouteTest, ARouteDownAColumnIsTracedAndConfirmed) {
  touchDown(at(1, 0));
  touchMove(at(1, 5));
  // The touch down gives row 0; the single move then fills in rows 1 to 5, though no touch was
  // sent in between.
  EXPECT_EQ(route(), (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}));
  ASSERT_EQ(dig->cursors.size(), 6u);
  EXPECT_TRUE(dig->isLastCursorObjectOn()) << "row 5 is the goal on floor 0";
  EXPECT_EQ(arrows(), (std::vector<std::string>{"img_arwB2.png", "img_arwB2.png", "img_arwB2.png", "img_arwB2.png",
                                                "img_arwB2.png", "img_arwB3.png"}));
  for (size_t i = 0; i < dig->cursors.size(); ++i) {
    EXPECT_EQ(dig->cursors[i]->getDrawable()->getParent(), dig->fieldNode);
    EXPECT_EQ(dig->cursors[i]->getDrawable()->getPosition(), ZDPlayField::cellPosition(1, int(i)));
  }
  EXPECT_FALSE(dig->buttonTool->isBright()) << "the HUD is dimmed while tracing";
  // The preview shows the route's cost against the maximum of 150.
  std::vector<int> ids;
  // Sums the cost cell by cell as a cross-check of the gauge: a cost of 6, for instance, would
  // fill 6 x 100 / 150 = 4 percent.
  int cost = 0;
  for (size_t i = 0; i < dig->routeObjects.size(); ++i)
    cost += dig->getRequiredStaminaTotal(dig->routeObjects[i], int(i), ids);
  EXPECT_GE(cost, 6);
  EXPECT_FLOAT_EQ(dig->gaugeStaminaRed->getPercent(), float(cost) * 100.0f / 150.0f);
  EXPECT_TRUE(dig->gaugeStaminaRed->isVisible());
  EXPECT_FALSE(dig->gaugeStaminaBlue->isVisible());
  EXPECT_EQ(dig->getStamina(), 150) << "the preview spends nothing";

  // The first cell of each touch event on the next frame, the others 0.05 s apart.
  frames(1);
  // The touch down announces position 1 and the move starts its own series at 2, so both arrive
  // together; 3 to 6 follow after 0.05, 0.10, 0.15 and 0.20 s.
  EXPECT_EQ(selected, (std::vector<int>{1, 2}));
  advance(0.05);
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 3}));
  advance(0.3);
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  // Further moves below the threshold add nothing to a complete route.
  touchMove(at(2, 5));
  EXPECT_EQ(dig->cursors.size(), 6u);
  // A recognisable value, to show that confirming the route copies the current points to
  // lastSkillPoints.
  dig->skillPoints = 7;
  touchUp(at(2, 5));
  EXPECT_EQ(routeEvents, std::vector<std::string>{"GAME_EVENT_ROUTE_CONFIRMED"});
  EXPECT_EQ(dig->routeStep, 0);
  EXPECT_EQ(dig->lastSkillPoints, 7);
  EXPECT_FALSE(dig->buttonSkill->isBright());
  EXPECT_FALSE(dig->isRouteTouchActive);
  EXPECT_TRUE(dig->isMining) << "mining takes the route up";
  EXPECT_FALSE(dig->buttonTool->isBright());
}

TEST_F(ZDScenePlayRouteTest, WhereARouteMayStartAndWhereItStops) {
  // On floor 0 a route starts on the top row only.
  touchDown(at(0, 1));
  EXPECT_TRUE(dig->routeObjects.empty());
  touchMove(at(0, 0));
  EXPECT_EQ(route(), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(arrows(), std::vector<std::string>{"img_arw1.png"}) << "a red start marker";
  // Upwards never adds; sideways adds the row's cells; the rock stops a line.
  touchMove(at(3, 0));
  EXPECT_EQ(route(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // From (3, 0) the line down is cut at the rock in row 2, which leaves (3, 1) as the end although
  // the finger is further down.
  touchMove(at(3, 4));
  EXPECT_EQ(route(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}})) << "stops at the rock";
  EXPECT_EQ(arrows().back(), "img_arw3.png");
  EXPECT_EQ(dig->cursors[3]->spriteName(), std::string("img_arw4.png")) << "the corner from right to down";
  EXPECT_FLOAT_EQ(dig->cursors[3]->spriteRotation(), -270.0f);
  // (2, 0) lies above the end (3, 1) and is not the cell before it, so this move neither adds nor
  // takes back.
  touchMove(at(2, 0));
  EXPECT_EQ(route().size(), 5u) << "upwards from the end";
  // Back onto the cell before the last takes the last back, one per move.
  touchMove(at(3, 0));
  EXPECT_EQ(route().size(), 4u);
  touchMove(at(2, 0));
  EXPECT_EQ(route(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));

  // An incomplete route is dropped when the finger lifts.
  touchUp(at(2, 0));
  EXPECT_EQ(routeEvents, std::vector<std::string>{"GAME_EVENT_ROUTE_CANCELED"});
  EXPECT_TRUE(dig->routeObjects.empty());
  EXPECT_TRUE(dig->cursors.empty());
  EXPECT_FALSE(dig->gaugeStaminaRed->isVisible());
}

TEST_F(ZDScenePlayRouteTest, ACompleteRouteGivesBackItsLastCellUpwards) {
  touchDown(at(4, 0));
  touchMove(at(4, 5));
  ASSERT_TRUE(dig->isLastCursorObjectOn());
  // Row 4 is centred on y 202 and reaches down to 154, so y 171 lies in it, just above the limit
  // of 170.
  touchMove(kit::Vec2(at(4, 5).x, 171));
  EXPECT_EQ(route().size(), 5u) << "above y 170 one cell per move";
  EXPECT_FALSE(dig->isLastCursorObjectOn());
  EXPECT_EQ(arrows().back(), "img_arw3.png") << "red again";
  touchMove(kit::Vec2(at(4, 5).x, 171));
  EXPECT_EQ(route().size(), 5u) << "incomplete: nothing more is given back";
}

TEST_F(ZDScenePlayRouteTest, ThePreviewSpendsTheWardsOfACopyOnly) {
  // One ward is enough for the single trap on this route, the cell at index 1.
  dig->trapAvoidRemaining.water = 1;
  touchDown(at(2, 0));
  touchMove(at(2, 5));
  ASSERT_EQ(dig->routeObjects.size(), 6u);
  ASSERT_TRUE(ZDFieldObject::isTrap(dig->routeObjects[1]->objectId));
  // The ward takes the trap: the preview shows the sand alone.
  std::vector<int> ids;
  int cost = 0;
  for (size_t i = 0; i < dig->routeObjects.size(); ++i)
    if (i != 1) cost += dig->getRequiredStaminaTotal(dig->routeObjects[i], int(i), ids);
  EXPECT_FLOAT_EQ(dig->gaugeStaminaRed->getPercent(), float(cost) * 100.0f / 150.0f);
  EXPECT_EQ(dig->trapAvoidRemaining.water, 1) << "the scene's wards are untouched";
  EXPECT_EQ(dig->getStamina(), 150);
  // Without the ward the trap costs ceil(150 x 5 / 100) more.
  dig->trapAvoidRemaining.water = 0;
  // Writing the field redraws nothing, so the preview is called directly. The trap's 7.5 is
  // rounded up, which gives the 8 below.
  dig->drawStaminaSimulation();
  EXPECT_FLOAT_EQ(dig->gaugeStaminaRed->getPercent(), float(cost + 8) * 100.0f / 150.0f);
}

TEST_F(ZDScenePlayRouteTest, TouchesWaitWhileTheDigIsHeld) {
  // The whole gesture, from down to up, is dropped: it leaves no route, no event and no active
  // touch behind.
  dig->isBusy = true;
  touchDown(at(1, 0));
  touchMove(at(1, 5));
  touchUp(at(1, 5));
  EXPECT_TRUE(dig->routeObjects.empty());
  EXPECT_TRUE(routeEvents.empty());
  EXPECT_FALSE(dig->isRouteTouchActive);
}

}  // namespace
