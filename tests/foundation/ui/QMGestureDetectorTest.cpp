/*
 * Feeds touch positions straight into a gesture detector and compares the gestures it reports with
 * expected text. The callbacks write into one log, so a test sees kind, order and position
 * together, and an unwanted gesture shows up as an extra entry. A fake clock sets how long a touch
 * lasts, while scene time lets the detector decide on taps it is holding back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/QMGestureDetector.h"
#include "kit/Clock.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

class QMGestureDetectorTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    detector = QMGestureDetector::create();
    scene->addChild(detector);
    // Coordinates are cut to whole numbers for the log. Speed is kept apart in lastSpeed because
    // it needs a tolerance.
    detector->onTap = [this](const Vec2& p) { log.push_back("tap " + pt(p)); };
    detector->onDoubleTap = [this](const Vec2& p) { log.push_back("double " + pt(p)); };
    detector->onLongTap = [this](const Vec2& p) { log.push_back("long " + pt(p)); };
    detector->onSwipe = [this](XTTouchDirection d, float distance, float speed) {
      log.push_back("swipe " + std::to_string(int(d)) + " " + std::to_string(int(distance)));
      lastSpeed = speed;
    };
  }
  static std::string pt(const Vec2& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
  // The first point begins the touch, the last ends it and those between are moves, so two points
  // give no move at all. The list must not be empty. Time passes just before the end, which makes
  // ms the length of the whole touch.
  void feed(const std::vector<Vec2>& points, int64_t ms) {
    detector->setTouchBeganPosition(points.front());
    for (size_t i = 1; i + 1 < points.size(); ++i) detector->setTouchMovedPosition(points[i]);
    clock.advanceMillis(ms);
    detector->setTouchEndedPosition(points.back());
  }
  kit::clock::FakeClock clock;
  QMGestureDetector* detector = nullptr;
  std::vector<std::string> log;
  float lastSpeed = 0;
};

TEST_F(QMGestureDetectorTest, ClassifiesSwipesTapsAndLongTaps) {
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    int64_t ms;
    std::vector<std::string> expected;
  };
  // Time and distance decide together: 60 points in 300 ms is a swipe, but in 700 ms it is
  // nothing. A still touch is a tap at 700 ms and a long tap at 2000 ms. Positions are those of
  // the release.
  const std::vector<Case> cases = {
      {"right swipe", {{100, 100}, {160, 100}, {160, 100}}, 300, {"swipe 0 60"}},
      {"slow drag is a moved tap: nothing", {{100, 100}, {160, 100}, {160, 100}}, 700, {}},
      {"slow still press", {{100, 100}, {100, 100}}, 700, {"tap 100,100"}},
      {"long press", {{100, 100}, {100, 100}}, 2000, {"long 100,100"}},
      {"moved long press", {{100, 100}, {101, 100}, {101, 100}}, 2500, {"long 101,100"}},
      {"down swipe", {{100, 500}, {100, 400}, {100, 400}}, 100, {"swipe 2 100"}},
      {"up swipe under 5 %", {{100, 500}, {100, 540}}, 100, {"tap 100,540"}},
      {"diagonal", {{0, 0}, {100, 100}}, 100, {"tap 100,100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    feed(c.points, c.ms);
    // A tap is held back in case a second one follows. Without this wait the next row could merge
    // with it.
    advance(0.3);
    EXPECT_EQ(log, c.expected);
  }
  feed({{100, 100}, {160, 100}}, 300);
  // 60 points in 300 ms is 0.2 points per millisecond.
  EXPECT_NEAR(lastSpeed, 0.2f, 1e-6);
}

TEST_F(QMGestureDetectorTest, TwoTouchesWithinTheWaitAreOneDoubleTapEvenWhenTheyMoved) {
  feed({{10, 10}, {12, 10}, {12, 10}}, 50);
  feed({{10, 10}, {10, 10}}, 50);
  advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"double 10,10"}));
  log.clear();
  // Three touches within the wait are neither a tap nor a double tap, so nothing is reported.
  for (int i = 0; i < 3; ++i) feed({{10, 10}, {10, 10}}, 30);
  advance(0.3);
  EXPECT_TRUE(log.empty());
}

TEST_F(QMGestureDetectorTest, WithoutWaitEveryShortTouchIsDecidedAlone) {
  detector->tapWaitTime = 0;
  feed({{10, 10}, {10, 10}}, 50);
  // With no waiting time, one frame is enough to decide the first touch before the second begins.
  frames(1);
  feed({{20, 20}, {20, 20}}, 50);
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"tap 10,10", "tap 20,20"}));
}

TEST_F(QMGestureDetectorTest, FlickAveragesTheLastStepsOnEachAxis) {
  std::vector<std::string> flicks;
  detector->onFlick = [&](XTTouchDirection d, float v) {
    flicks.push_back(std::to_string(int(d)) + " " + std::to_string(v));
  };
  feed({{0, 0}, {6, 6}, {12, 12}, {18, 18}, {24, 24}}, 50);
  // Five points make four steps: 24 / 4 = 6 on each axis. The axes are reported separately,
  // horizontal first.
  EXPECT_EQ(flicks, (std::vector<std::string>{"0 6.000000", "3 6.000000"}));

  // Only the recent points count; a short history is padded with its oldest.
  flicks.clear();
  // The jump from 0 to 100 has dropped out by the end: the last five x values are four times 100,
  // then 93.
  feed({{0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {93, -1}}, 50);
  EXPECT_LE(detector->history.size(), 5u);
  EXPECT_EQ(flicks, (std::vector<std::string>{}));  // (-7 / 4, -1 / 4): under the threshold
  flicks.clear();
  feed({{0, 0}, {-30, 0}}, 50);  // padded: (0,0) x 4, (-30, 0): -7.5 per step
  EXPECT_EQ(flicks, (std::vector<std::string>{"1 -7.500000"}));
}

}  // namespace
