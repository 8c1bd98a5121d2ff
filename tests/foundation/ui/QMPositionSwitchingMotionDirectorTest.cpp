/*
 * Drives a paged strip with simulated touches and checks where it comes to rest, which page it
 * reports and how often it announces a page. Horizontal page i rests at x = -500 * i, so the three
 * pages span 0 to -1000. A drag moves the strip at once, while the release starts a motion that
 * needs scene time to finish. That is why tests advance the scene before they read the final
 * position, and set the fake clock before the release to choose between a swipe and a slow drag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "kit/Clock.h"
#include "kit/ui/Layout.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using Psmd = QMPositionSwitchingMotionDirector;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

// A strip of three 500-point pages whose page 0 sits at x 0, y 100.
class PagingTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    strip = ui::Layout::create();
    strip->setContentSize(Size(1500, 200));
    strip->setPosition(Vec2(0, 100));
    strip->setTouchEnabled(true);
    scene->addChild(strip);
    director = Psmd::create();
    strip->addChild(director);
    // The strip has its size and place before setup, and the callbacks are set afterwards.
    director->setup(strip, Psmd::HORIZONTAL, 500);
    director->onPageChanged = [this](Psmd*) { ++pageChanges; };
    director->onTap = [this](const Vec2& p) { taps.push_back(p); };
  }
  // Down at `from`, through the moves, up after `ms` at the last point.
  void drag(float y, const std::vector<float>& xs, int64_t ms) {
    touchDown(Vec2(xs.front(), y));
    for (size_t i = 1; i < xs.size(); ++i) touchMove(Vec2(xs[i], y));
    clock.advanceMillis(ms);
    touchUp(Vec2(xs.back(), y));
  }
  float x() const { return strip->getPositionX(); }
  kit::clock::FakeClock clock;
  ui::Layout* strip = nullptr;
  Psmd* director = nullptr;
  int pageChanges = 0;
  std::vector<Vec2> taps;
};

TEST_F(PagingTest, ReleaseWithoutSwipeSettlesOnTheNearestPage) {
  struct Case {
    float at;
    float target;
    int page;
  };
  // The halfway point belongs to the lower page: -250 returns to 0, while -251 goes on to -500.
  const std::vector<Case> cases = {
      {-700, -500, 1}, {-800, -1000, 2}, {-200, 0, 0}, {-250, 0, 0}, {-251, -500, 1}, {-1000, -1000, 2}, {-30, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    strip->setPositionX(c.at);
    pageChanges = 0;
    // Pressing 1400 points from the strip's left edge keeps the touch inside its 1500 points. One
    // x means no move, and 1000 ms is too long for a swipe.
    drag(150, {c.at + 1400}, 1000);
    EXPECT_TRUE(director->isMotion());
    advance(0.2);
    EXPECT_FLOAT_EQ(x(), c.target);
    EXPECT_EQ(director->getIndex(), c.page);
    // The callback counts arrivals, not differences: the fourth row lands on page 0 like the third
    // and still expects one call.
    EXPECT_EQ(pageChanges, 1);
    EXPECT_FALSE(director->isMotion());
  }
}

TEST_F(PagingTest, SwipePagesOnceFromWhereTheFingerLeftTheStrip) {
  drag(150, {800, 450, 100}, 100);  // the strip follows to -700, then a left swipe
  advance(0.2);
  // The nearest page to -700 would be -500. The left swipe takes the next page in its direction
  // instead, counted from -700 and not from page 0, where the drag began.
  EXPECT_FLOAT_EQ(x(), -1000);
  EXPECT_EQ(director->getIndex(), 2);
  EXPECT_EQ(pageChanges, 1);

  strip->setPositionX(-800);
  drag(150, {100, 200}, 100);  // to -700, then a right swipe
  advance(0.2);
  EXPECT_FLOAT_EQ(x(), -500);
  EXPECT_EQ(director->getIndex(), 1);
}

TEST_F(PagingTest, BeyondTheEndsTheStripFollowsPartlyAndReturns) {
  touchDown(Vec2(100, 150));
  touchMove(Vec2(101, 150));  // goes beyond page 0 here
  touchMove(Vec2(301, 150));
  // Past the end the strip follows at 0.3 of the finger's way, measured from the move that crossed
  // it: 200 * 0.3 = 60.
  EXPECT_NEAR(x(), 60, 1e-3);
  EXPECT_TRUE(director->isMotion());
  touchMove(Vec2(1101, 150));
  // 1000 * 0.3 would be 300, so the limit applies.
  EXPECT_FLOAT_EQ(x(), 225);  // 0.45 of a page
  clock.advanceMillis(100);
  touchUp(Vec2(1101, 150));  // a right swipe while beyond the end: ignored
  advance(0.2);
  EXPECT_FLOAT_EQ(x(), 0);
  EXPECT_EQ(director->getIndex(), 0);

  director->jumpTo(2);
  touchDown(Vec2(400, 150));
  touchMove(Vec2(399, 150));
  touchMove(Vec2(-1000, 150));
  // The same limit holds at the far end: -1000 - 225.
  EXPECT_FLOAT_EQ(x(), -1225);
  clock.advanceMillis(1000);
  touchUp(Vec2(-1000, 150));
  advance(0.2);
  EXPECT_FLOAT_EQ(x(), -1000);
}

TEST_F(PagingTest, VerticalPagingRunsUpwardsFromItsOrigin) {
  auto* column = ui::Layout::create();
  column->setContentSize(Size(100, 1000));
  column->setPosition(Vec2(300, -500));
  column->setTouchEnabled(true);
  scene->addChild(column);
  auto* v = Psmd::create();
  scene->addChild(v);
  v->setup(column, Psmd::VERTICAL, 500);
  touchDown(Vec2(350, 100));
  touchMove(Vec2(350, 99));
  touchMove(Vec2(350, -101));
  // 200 points down beyond page 0 count as 60, so -500 becomes -560.
  EXPECT_NEAR(column->getPositionY(), -560, 1e-3);
  clock.advanceMillis(100);
  touchUp(Vec2(350, -101));  // a down swipe beyond the end: ignored
  advance(0.2);
  EXPECT_FLOAT_EQ(column->getPositionY(), -500);
  v->jumpTo(1);
  // Vertical pages add to the origin: -500 + 1 * 500 = 0.
  EXPECT_FLOAT_EQ(column->getPositionY(), 0);
  EXPECT_TRUE(v->isBottom());
  EXPECT_FALSE(v->isTop());
  // A vertical director has no way to go sideways, so both horizontal ends count as reached.
  EXPECT_TRUE(v->isLeftEnd());
  EXPECT_TRUE(v->isRightEnd());
  EXPECT_EQ(v->getIndex(-250.0f), 1);
}

TEST_F(PagingTest, IndexesEndsJumpsAndScrolls) {
  struct Case {
    float coordinate;
    int page;
  };
  // Unlike settling after a release, this lookup rounds up: any distance past a page already gives
  // the next one, so -1 is page 1 and -501 is page 2. Positions before page 0 stay at 0.
  for (const Case& c : std::vector<Case>{{0, 0}, {-1, 1}, {-500, 1}, {-501, 2}, {60, 0}})
    EXPECT_EQ(director->getIndex(c.coordinate), c.page) << c.coordinate;
  EXPECT_TRUE(director->isLeftEnd());
  EXPECT_FALSE(director->isRightEnd());
  director->jumpTo(2);
  EXPECT_FLOAT_EQ(x(), -1000);
  EXPECT_FLOAT_EQ(strip->getPositionY(), 100);
  EXPECT_TRUE(director->isRightEnd());
  EXPECT_TRUE(director->isTop());
  director->scrollTo(1, 0.3f);
  // The index is the target page from the start, although the strip has yet to move there.
  EXPECT_EQ(director->getIndex(), 1);
  // The jump and the scroll have each announced a page.
  EXPECT_EQ(pageChanges, 2);
  EXPECT_FALSE(director->isMotion());  // the scroll carries no page tag
  advance(0.3);
  EXPECT_FLOAT_EQ(x(), -500);
}

TEST_F(PagingTest, TapsPassToTheTapHelperWithItsMoveCapacity) {
  drag(150, {300, 310, 310}, 100);
  // Ten points of movement still count as a tap, thirty don't.
  drag(150, {300, 330, 330}, 100);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], Vec2(310, 150));
  // Setting up again keeps one detector and one tap helper.
  director->setup(strip, Psmd::HORIZONTAL, 500);
  // The three children are the director itself, the detector and the tap helper.
  EXPECT_EQ(strip->getChildrenCount(), 3u);
}

// A page size below one turns paging off but leaves taps working. Every position then maps to page
// 0, which is also the last page.
TEST_F(PagingTest, PageSizeBelowOneLeavesTheDirectorInert) {
  for (float size : {0.0f, 0.5f, -10.0f}) {
    SCOPED_TRACE(size);
    strip->setPosition(Vec2(0, 100));
    director->setup(strip, Psmd::HORIZONTAL, size);
    taps.clear();
    pageChanges = 0;
    drag(150, {300, 600}, 100);
    drag(150, {300, 300}, 100);
    advance(0.3);
    EXPECT_FLOAT_EQ(x(), 0);
    // The still touch gives the one tap; the 300-point drag gives none.
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(pageChanges, 0);
    EXPECT_EQ(director->getIndex(-700.0f), 0);
    EXPECT_TRUE(director->isRightEnd());
    EXPECT_FALSE(director->isMotion());
  }
}

TEST_F(PagingTest, DirectorAndWidgetMayDieInEitherOrder) {
  // The strip held the director, so the fixture's pointer must not be used after this.
  director->removeFromParent();
  frames(1);
  drag(150, {300, 200}, 100);  // nothing handles it, nothing breaks
  EXPECT_FLOAT_EQ(x(), 0);

  auto* other = ui::Layout::create();
  other->setContentSize(Size(1000, 100));
  auto* keeper = Psmd::create();
  // The extra reference keeps this director alive without a parent. The widget has neither, so it
  // goes away within a frame.
  keeper->retain();
  keeper->setup(other, Psmd::HORIZONTAL, 500);
  frames(1);  // the widget is gone
  // Calls after the widget's end must do nothing and report page 0 without touching it.
  keeper->jumpTo(1);
  EXPECT_FALSE(keeper->isMotion());
  EXPECT_EQ(keeper->getIndex(-600.0f), 0);
  keeper->release();
}

}  // namespace
