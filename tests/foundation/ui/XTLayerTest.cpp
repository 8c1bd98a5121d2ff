/*
 * Checks how a touch layer tells taps, double taps, long presses and swipes apart. A recording
 * subclass overrides the hooks and logs each call as text, so a test can compare both what was
 * reported and in which order. Two kinds of time are in play: drag() sets the length of a touch
 * through the fake clock, while advance() runs the scene, which is what lets a delayed tap be
 * reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/XTLayer.h"
#include "kit/Clock.h"
#include "kit/DataObjects.h"
#include "kit/Touch.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

std::string pt(const Vec2& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

class RecordingLayer : public XTLayer {
 public:
  // The new layer is autoreleased, so it has to be added to a parent soon; the fixture adds it to
  // the scene at once.
  static RecordingLayer* create() { return autoreleased(new RecordingLayer()); }
  std::vector<std::string> log;
  float swipeDistance = 0, swipeSpeed = 0;

  void xtTouchesBegan(const Vec2& p) override { log.push_back("began " + pt(p)); }
  void xtTouchesEnded(const Vec2& p) override { log.push_back("ended " + pt(p)); }
  // Both overloads of the end hook are called for one touch, first the point, then the set.
  void xtTouchesEnded(const TouchSet& t, Event*) override { log.push_back("endedSet " + std::to_string(t.size())); }
  void xtTapGesture(const Vec2& p) override { log.push_back("tap " + pt(p)); }
  void xtDoubleTapGesture(const Vec2& p) override { log.push_back("double " + pt(p)); }
  void xtLongTapGesture(const Vec2& p) override { log.push_back("long " + pt(p)); }
  void xtSwipeGesture(XTTouchDirection d, float distance, float speed) override {
    log.push_back("swipe " + std::to_string(static_cast<int>(d)));
    swipeDistance = distance;
    swipeSpeed = speed;
  }
  // Gesture reports only, without the point hooks.
  std::vector<std::string> gestures() const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind("began", 0) != 0 && l.rfind("ended", 0) != 0) out.push_back(l);
    return out;
  }
};

class XTLayerTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    layer = RecordingLayer::create();
    scene->addChild(layer);
  }
  void drag(const Vec2& from, const std::vector<Vec2>& via, const Vec2& to, int64_t ms) {
    touchDown(from);
    for (const Vec2& p : via) touchMove(p);
    clock.advanceMillis(ms);
    touchUp(to);
  }
  void shortTouch(const Vec2& p) { drag(p, {}, p, 100); }
  kit::clock::FakeClock clock;
  RecordingLayer* layer = nullptr;
};

TEST_F(XTLayerTest, StillShortTouchIsATap250MsAfterItEnds) {
  shortTouch(Vec2(40, 50));
  // A single tap is held back in case a second touch makes it a double tap: nothing after 0.2 s,
  // reported by 0.3 s.
  advance(0.2);
  EXPECT_TRUE(layer->gestures().empty());
  advance(0.1);
  EXPECT_EQ(layer->gestures(), (std::vector<std::string>{"tap 40,50"}));
  EXPECT_EQ(layer->log.front(), "began 40,50");
}

TEST_F(XTLayerTest, TapCountsDecideBetweenTapDoubleTapAndNothing) {
  struct Case {
    const char* name;
    int touches;
    bool moved;
    std::vector<std::string> expected;
  };
  // Movement spoils a single tap, even by one point, but not a double tap. Three touches are
  // neither.
  const std::vector<Case> cases = {
      {"one still", 1, false, {"tap 10,10"}},
      {"one that moved a point", 1, true, {}},
      {"two", 2, false, {"double 10,10"}},
      {"two that moved", 2, true, {"double 10,10"}},
      {"three", 3, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer->log.clear();
    // The scene does not advance between these touches, so the wait for a further tap cannot run
    // out and they count as one series.
    for (int i = 0; i < c.touches; ++i)
      drag(Vec2(10, 10), c.moved ? std::vector<Vec2>{Vec2(11, 10)} : std::vector<Vec2>{}, Vec2(10, 10), 50);
    advance(0.3);
    EXPECT_EQ(layer->gestures(), c.expected);
  }
}

TEST_F(XTLayerTest, SwipesNeedDistanceSpeedAndADominantAxis) {
  struct Case {
    const char* name;
    Vec2 from, to;
    int64_t ms;
    std::vector<std::string> expected;
  };
  // The numbers are the directions: 0 right, 1 left, 2 down, 3 up. Speed is distance over time, so
  // 100 points in 300 ms is 0.33 per ms and passes, while 700 ms gives 0.14 and fails. One axis
  // must clearly lead: 100 against 20 is a swipe, 200 against 200 is not.
  const std::vector<Case> cases = {
      {"right", {100, 500}, {200, 500}, 300, {"swipe 0"}},
      {"left", {300, 500}, {200, 520}, 300, {"swipe 1"}},
      {"up", {100, 100}, {100, 300}, 300, {"swipe 3"}},
      {"down", {100, 300}, {110, 100}, 300, {"swipe 2"}},
      {"too slow (moved, so no tap)", {100, 500}, {200, 500}, 700, {}},
      {"too short: 60 of 540", {100, 500}, {160, 500}, 300, {}},
      {"diagonal", {100, 100}, {300, 300}, 300, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer->log.clear();
    drag(c.from, {c.to}, c.to, c.ms);
    advance(0.3);
    EXPECT_EQ(layer->gestures(), c.expected);
  }
  layer->log.clear();
  drag(Vec2(100, 500), {Vec2(200, 500)}, Vec2(200, 500), 300);
  EXPECT_FLOAT_EQ(layer->swipeDistance, 100);
  // The speed is in points per millisecond: 100 / 300.
  EXPECT_NEAR(layer->swipeSpeed, 0.3333, 1e-3);
}

TEST_F(XTLayerTest, LongStillPressIsALongTapAtReleaseThenTheEndHooks) {
  drag(Vec2(70, 80), {}, Vec2(70, 80), 2500);
  // The long tap is reported when the finger lifts, not while it is still down, and ahead of both
  // end hooks.
  EXPECT_EQ(layer->log, (std::vector<std::string>{"began 70,80", "long 70,80", "ended 70,80", "endedSet 1"}));
  advance(0.3);
  // No ordinary tap may follow later: the long press has used up the touch.
  EXPECT_EQ(layer->gestures(), (std::vector<std::string>{"long 70,80"}));

  layer->log.clear();
  drag(Vec2(100, 500), {Vec2(200, 500)}, Vec2(200, 500), 100);
  EXPECT_EQ(layer->log, (std::vector<std::string>{"began 100,500", "swipe 0", "ended 200,500", "endedSet 1"}));
}

TEST_F(XTLayerTest, PointsAreInTheLayersSpaceAndOnlyTwoTouchesAreKept) {
  layer->setPosition(Vec2(100, 200));
  shortTouch(Vec2(140, 250));
  advance(0.3);
  // The layer's origin is taken off the scene point: 140 - 100 = 40 and 250 - 200 = 50.
  EXPECT_EQ(layer->gestures(), (std::vector<std::string>{"tap 40,50"}));

  layer->log.clear();
  qmtest::touches().touchesBegan({{1, Vec2(100, 200)}, {2, Vec2(0, 0)}, {3, Vec2(5, 5)}});
  qmtest::touches().touchesEnded({{1, Vec2(100, 200)}, {2, Vec2(0, 0)}, {3, Vec2(5, 5)}});
  // Three fingers went down together, but the third is not tracked and so is missing from the end
  // set.
  EXPECT_EQ(layer->log.back(), "endedSet 2");
  EXPECT_EQ(layer->log.front(), "began 0,0");

  Touch* t = Touch::create(4, Vec2());
  Array* array = XTLayer::xtAllTouchextromSet({t, t});
  // The same touch given twice is counted twice; the conversion does not remove duplicates.
  EXPECT_EQ(array->count(), 2u);
}

}  // namespace
