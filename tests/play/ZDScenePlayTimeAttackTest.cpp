/*
 * Runs the dig on a field with a 60 s limit and checks how its clock counts down, holds and ends.
 * openTimed() writes the tables, registers listeners, opens the scene and passes the start
 * display; the listeners then fill remaining and timeOvers. Tests set elapsedTime by hand to land
 * just before the limit instead of waiting a minute. An idle or tracing dig gets the time over
 * from the clock itself, while a route being dug gets it after the cell in hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;
using qmtest::writeFile;

class ZDScenePlayTimeAttackTest : public qmtest::ScenePlayTest {
 protected:
  // The fixture's ordinary field turned into a time-attack field of 60 s:
  // ten floors of grass (one stroke a cell) but for sand in column 4.
  void openTimed(bool timed = true) {
    std::string fields = qmtest::readFile(qmtest::fixturesDir() / "play" / "MstField.csv");
    if (timed) {
      // The row is matched as exact text, so a changed fixture row stops the set-up here and does
      // not leave the field silently untimed.
      const std::string row = "100101,砂の坑道,10,,301,暗さ2,,BGM_102,,,";
      const size_t at = fields.find(row);
      ASSERT_NE(at, std::string::npos);
      // Fills the fourth column with the timer kind and the tenth with 60 s. Both texts hold ten
      // commas, so the columns behind them do not shift.
      fields.replace(at, row.size(), "100101,砂の坑道,10,タイマー,301,暗さ2,,BGM_102,,60,");
    }
    writeFile(tempDir() / "MstField.csv", fields);
    std::string map;
    for (int row = 0; row < 50; ++row) map += "300,300,300,300,301\n";
    writeFile(tempDir() / "ObjectMap100101.csv", map);
    writeFile(tempDir() / "MstBlock.csv", "id,名前,耐久度,スタミナ消費\n300,草,1,1\n301,砂,30,1\n");
    tuning("基本ディグ時間[ms],100\n基本ディグ速度値,100\n階層移動_速度[ms],300\n");
    QMGameEvent* bus = QMGameEvent::getInstance();
    bus->addListener("GAME_EVENT_ELAPSED_TIME_CHANGED", "Test",
                     [this](void* data) { remaining.push_back(*static_cast<int*>(data)); });
    bus->addListener("GAME_EVENT_TIME_OVER", "Test", [this](void*) { ++timeOvers; });
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    ASSERT_FALSE(dig->isBusy);
    // The clock already runs once the start display has ended, so whatever it has reported by now
    // is dropped.
    remaining.clear();
  }
  // The centre of a cell: cells are 96 wide, half of that is 48, and rows go downwards from the
  // field's corner at (30, 634). Column 0, row 2 gives (78, 394).
  static kit::Vec2 at(int column, int row) { return kit::Vec2(30 + 48 + 96 * column, 634 - 48 - 96 * row); }

  ZDScenePlay* dig = nullptr;
  std::vector<int> remaining;
  int timeOvers = 0;
};

TEST_F(ZDScenePlayTimeAttackTest, TheClockCountsWholeSecondsDownToTheTimeOver) {
  openTimed();
  ASSERT_TRUE(dig->isTimeAttack);
  EXPECT_GT(dig->elapsedTime, 0.0f) << "the clock runs once the dig has started";
  dig->elapsedTime = 0;

  // One event per whole second, not one per frame.
  advance(2.5);
  // The remainder is rounded up. After 2.5 s there are 57.5 s left, shown as 58, so the only
  // changes so far are 60 to 59 and 59 to 58.
  EXPECT_EQ(remaining, (std::vector<int>{59, 58}));
  EXPECT_EQ(text("g_label_time"), "00:58");

  // 59.6 s used of 60: one second left, shown as such.
  dig->elapsedTime = 59.6f;
  dig->drawTimerTime();
  EXPECT_EQ(dig->getRemainingTime(), 1);
  EXPECT_EQ(text("g_label_time"), "00:01");
  remaining.clear();
  // Quarters are exact in a float: 59.5 + 0.25 = 59.75 still rounds up to 1 and raises nothing,
  // and the second step lands exactly on 60.
  dig->elapsedTime = 59.5f;
  dig->doTimer(0.25f);
  EXPECT_TRUE(remaining.empty());
  EXPECT_EQ(timeOvers, 0);
  dig->doTimer(0.25f);
  EXPECT_EQ(remaining, std::vector<int>{0});
  EXPECT_EQ(timeOvers, 1);
  EXPECT_TRUE(dig->isBusy);
  EXPECT_EQ(text("g_label_time"), "00:00");

  // The held clock stands still and raises nothing more.
  advance(1.0);
  EXPECT_EQ(dig->elapsedTime, 60.0f);
  EXPECT_EQ(timeOvers, 1);
}

TEST_F(ZDScenePlayTimeAttackTest, ABusyDigHoldsTheClockAndTheRemainderNeverGoesBelowZero) {
  openTimed();
  dig->isBusy = true;
  const float used = dig->elapsedTime;
  dig->doTimer(5.0f);
  EXPECT_EQ(dig->elapsedTime, used);
  EXPECT_TRUE(remaining.empty());

  // A time trap pushed the used time past the limit.
  dig->elapsedTime = 100;
  // 60 - 100 would be -40; the result stops at 0, and so does the label.
  EXPECT_EQ(dig->getRemainingTime(), 0);
  dig->drawTimerTime();
  EXPECT_EQ(text("g_label_time"), "00:00");

  // The time bonus of the skill raises the limit and redraws the label.
  dig->elapsedTime = 50;
  dig->timeLimit = 60;
  dig->field->currentFloor = 0;
  dig->doSkill("10000", "1800", [this] { dig->doActiveSkill({}); });
  advance(1.5);
  // The skill adds 30 s to the limit, not to the used time: 60 + 30 = 90, and 90 - 50 leaves the
  // 40 s on the label.
  EXPECT_EQ(dig->timeLimit, 90.0f);
  EXPECT_EQ(text("g_label_time"), "00:40");
}

TEST_F(ZDScenePlayTimeAttackTest, ATimeOverWhileTracingReleasesTheRoute) {
  openTimed();
  touchDown(at(0, 0));
  touchMove(at(0, 2));
  ASSERT_EQ(dig->cursors.size(), 3u);
  // Only 0.01 s is left, so the two frames below cross the limit while the finger is still down.
  dig->elapsedTime = 59.99f;
  frames(2);
  EXPECT_EQ(timeOvers, 1);
  EXPECT_TRUE(dig->cursors.empty());
  EXPECT_TRUE(dig->routeObjects.empty());
  EXPECT_TRUE(dig->isBusy);
  touchUp(at(0, 2));
  EXPECT_FALSE(dig->isMining) << "the held dig takes no route";
}

TEST_F(ZDScenePlayTimeAttackTest, ATimeOverWhileDiggingWaitsForTheCellInHand) {
  openTimed();
  touchDown(at(0, 0));
  touchMove(at(0, 5));
  touchUp(at(0, 5));
  ASSERT_TRUE(dig->isMining);
  // The time runs out during the first cell's stroke.
  dig->elapsedTime = 59.99f;
  frames(2);
  EXPECT_EQ(timeOvers, 0) << "the clock leaves a route being dug to the walker";
  // Half a second is several times the 100 ms base dig time set in openTimed(), but the walker
  // stops after the first cell.
  advance(0.5);
  EXPECT_EQ(timeOvers, 1);
  EXPECT_TRUE(dig->field->getFieldObjectByPoint(0, 0)->isDugOut) << "the cell in hand is finished";
  EXPECT_FALSE(dig->field->getFieldObjectByPoint(0, 1)->isDugOut) << "the next waits for the recover chance";
  EXPECT_EQ(dig->cursors.size(), 6u) << "the route is kept";
  EXPECT_TRUE(dig->isBusy);
  const int stamina = dig->getStamina();
  // Unchanged stamina over another second shows that no further cell is being dug.
  advance(1.0);
  EXPECT_EQ(dig->getStamina(), stamina);
  EXPECT_EQ(timeOvers, 1);
}

TEST_F(ZDScenePlayTimeAttackTest, AnOrdinaryFieldHasNoClock) {
  openTimed(false);
  EXPECT_FALSE(dig->isTimeAttack);
  advance(2.0);
  EXPECT_EQ(dig->elapsedTime, 0.0f);
  EXPECT_TRUE(remaining.empty());
  EXPECT_FALSE(visible("g_label_time"));
}

}  // namespace
