/*
 * Drags and flicks lists that are longer than their view and checks how they coast, stop and
 * spring back. The allowed range is the content size minus the view size: y runs from 0 to 600 for
 * the vertical list, and x from 0 to -600 for the horizontal one. Touches move a list directly,
 * and frames stepped after the release carry out the coasting or the return. The fake clock
 * affects touch duration alone, so it is advanced separately from the frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/Clock.h"
#include "kit/Director.h"
#include "kit/ui/Layout.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using Smd = QMScrollMotionDirector;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

// A 1000-point column seen through a 400-point view: it scrolls from y 0
// (top) to y 600 (bottom).
class ScrollTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    list = makeList(Size(200, 1000));
    director = Smd::create();
    list->addChild(director);
    // The view size is given along the scrolling axis; the other side stays 0.
    director->setup(list, Smd::VERTICAL, Size(0, 400));
    director->onMove = [this] { ++moves; };
    director->onTap = [this](const Vec2& p) { taps.push_back(p); };
  }
  ui::Layout* makeList(const Size& size) {
    auto* l = ui::Layout::create();
    l->setContentSize(size);
    l->setTouchEnabled(true);
    scene->addChild(l);
    return l;
  }
  // Equal steps driven by hand let a test check the movement of each single frame.
  void step16(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->step(0.016f);
  }
  float y() const { return list->getPositionY(); }
  kit::clock::FakeClock clock;
  ui::Layout* list = nullptr;
  Smd* director = nullptr;
  int moves = 0;
  std::vector<Vec2> taps;
};

TEST_F(ScrollTest, FlickCoastsWithDecayUntilAFrameMovesLessThanATenth) {
  list->setPositionY(100);
  touchDown(Vec2(100, 200));
  for (float at : {210.0f, 220.0f, 230.0f, 240.0f}) touchMove(Vec2(100, at));
  EXPECT_FLOAT_EQ(y(), 140);
  clock.advanceMillis(80);
  // The release adds a step to the average but doesn't move the list, which coasts from 140.
  touchUp(Vec2(100, 250));  // last steps average 10
  std::vector<float> steps;
  float before = y();
  for (int i = 0; i < 60; ++i) {
    step16(1);
    steps.push_back(y() - before);
    before = y();
  }
  // Each frame keeps 0.9 of the speed before moving: 10 * 0.9 = 9, then 8.1, and 10 * 0.9^5 =
  // 5.9049 in the fifth.
  EXPECT_NEAR(steps[0], 9, 1e-3);
  EXPECT_NEAR(steps[1], 8.1, 1e-3);
  EXPECT_NEAR(steps[4], 5.9049, 1e-3);
  EXPECT_GT(steps[43], 0);
  // 10 * 0.9^44 is about 0.097, the first step below a tenth. It is still carried out, and the
  // list then stops.
  EXPECT_LT(steps[43], 0.1);
  EXPECT_EQ(steps[44], 0);  // stopped
  // The 44 steps add up to 90 * (1 - 0.9^44), about 89.1.
  EXPECT_NEAR(y(), 140 + 89.1, 0.2);
  EXPECT_FALSE(director->isLeftEnd());
  EXPECT_FALSE(director->isRightEnd());
}

TEST_F(ScrollTest, PullsStopShortBeyondTheEndsAndSpringBack) {
  struct Case {
    const char* name;
    float start, to, held, back;
  };
  // The limits differ: 100 points past the top but 60 past the bottom. Up to there the list
  // follows the finger fully, so a pull of 150 is cut off in both rows.
  const std::vector<Case> cases = {
      {"past the top", 0, -150, -100, 0},
      {"past the bottom", 600, 750, 660, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list->setPositionY(c.start);
    // 500 points above the list's lower edge is the middle of its 1000 points, so the touch hits
    // it in both rows.
    touchDown(Vec2(100, c.start + 500));
    touchMove(Vec2(100, c.start + 500 + (c.to - c.start)));
    EXPECT_FLOAT_EQ(y(), c.held);
    touchMove(Vec2(100, c.start + 500 + 2 * (c.to - c.start)));  // no further
    EXPECT_FLOAT_EQ(y(), c.held);
    clock.advanceMillis(1000);
    touchUp(Vec2(100, 900));
    // Counting starts after the release, so calls made during the drag are left out.
    moves = 0;
    advance(0.2);
    EXPECT_FLOAT_EQ(y(), c.back);
    const int during = moves;
    EXPECT_GE(during, 12);
    advance(0.1);
    EXPECT_GT(moves, during);  // still reporting up to 0.25 s
    const int after = moves;
    advance(0.2);
    // 0.3 s after the release the reports have ended, and the count must stand still.
    EXPECT_EQ(moves, after);
  }
  EXPECT_TRUE(director->isRightEnd());
}

TEST_F(ScrollTest, HorizontalListsStopSixtyPastEitherEnd) {
  auto* row = makeList(Size(1000, 100));
  // At this height and with x at 500, the touch misses the 200-point-wide vertical list and
  // reaches the row.
  row->setPosition(Vec2(0, 800));
  auto* h = Smd::create();
  scene->addChild(h);
  h->setup(row, Smd::HORIZONTAL, Size(400, 0));
  touchDown(Vec2(500, 850));
  touchMove(Vec2(650, 850));
  EXPECT_FLOAT_EQ(row->getPositionX(), 60);
  // Being pulled past the end still counts as being at it.
  EXPECT_TRUE(h->isLeftEnd());
  touchMove(Vec2(-1000, 850));
  // The finger travels 1650 points back, far more than the range, and the row stops at -600 - 60.
  EXPECT_FLOAT_EQ(row->getPositionX(), -660);
  clock.advanceMillis(1000);
  touchUp(Vec2(-1000, 850));
  advance(0.3);
  EXPECT_FLOAT_EQ(row->getPositionX(), -600);
  EXPECT_TRUE(h->isRightEnd());
}

TEST_F(ScrollTest, FlicksCountOnlyAlongTheAxisAndInsideTheRange) {
  // Sideways flick on a vertical list: no inertia.
  list->setPositionY(100);
  touchDown(Vec2(20, 200));
  // The finger moves 20 points a step, enough for a flick, but across the scrolling axis.
  for (float at : {40.0f, 60.0f, 80.0f, 100.0f}) touchMove(Vec2(at, 200));
  touchUp(Vec2(120, 200));
  step16(5);
  EXPECT_FLOAT_EQ(y(), 100);
  // A flick ending beyond the top springs back instead of coasting.
  list->setPositionY(0);
  touchDown(Vec2(100, 500));
  // The list is at -40 when released, outside the range, so the return to 0 takes precedence over
  // the flick.
  for (float at : {490.0f, 480.0f, 470.0f, 460.0f}) touchMove(Vec2(100, at));
  touchUp(Vec2(100, 450));
  advance(0.3);
  EXPECT_FLOAT_EQ(y(), 0);
  EXPECT_TRUE(director->isLeftEnd());
}

TEST_F(ScrollTest, TapsReachOnTapAndSetupReadsTheEnds) {
  touchDown(Vec2(100, 300));
  touchMove(Vec2(100, 310));
  touchUp(Vec2(100, 310));
  touchDown(Vec2(100, 300));
  touchMove(Vec2(100, 330));
  touchUp(Vec2(100, 330));
  // The first touch moved 10 points and is a tap at its release point; the second moved 30 and is
  // none.
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], Vec2(100, 310));

  auto* shortList = makeList(Size(100, 300));
  auto* s = Smd::create();
  scene->addChild(s);
  s->setup(shortList, Smd::VERTICAL, Size(0, 400));
  // 300 points fit into a view of 400, so there is nothing to scroll and both ends are reached
  // right after setup.
  EXPECT_TRUE(s->isLeftEnd());
  EXPECT_TRUE(s->isRightEnd());
  s->setup(shortList, Smd::VERTICAL, Size(0, 400));
  // This director hangs in the scene, not in the list, so it isn't among the children counted. A
  // second setup must not add helpers.
  EXPECT_EQ(shortList->getChildrenCount(), 2u);  // one detector, one tap holder
}

}  // namespace
