/*
 * Checks an overlay that covers the window and leaves one spot through which touches can pass. The
 * fixture lays it over a window-sized button that counts the touches reaching it, so the count
 * tells whether the overlay let a tap through. run() moves and scales the spot, and the tests step
 * through that time with advance(), tapping in the middle and after the end.
 */
#include <gtest/gtest.h>

#include "foundation/ui/QMSimpleSpotLight.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/Scale9Sprite.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;

namespace {

// A full-screen button under an overlay whose spot is 100 x 100.
class QMSimpleSpotLightTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    below = ui::Button::create();
    below->setAnchorPoint(Vec2(0, 0));
    below->setContentSize(Size(540, 960));
    // Counting BEGAN alone makes one tap() add at most one, although it sends both a down and an
    // up.
    below->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType t) {
      if (t == ui::Widget::TouchEventType::BEGAN) ++reached;
    });
    scene->addChild(below);
    spot = QMSimpleSpotLight::create(ui::Scale9Sprite::create("cover.png"), Sprite::create("spot.png", Rect(0, 0, 100, 100)));
    ASSERT_NE(spot, nullptr);
    scene->addChild(spot, 10);
  }
  void tap(const Vec2& p) {
    qmtest::touchDown(p);
    qmtest::touchUp(p);
  }
  ui::Button* below = nullptr;
  QMSimpleSpotLight* spot = nullptr;
  int reached = 0;
};

TEST_F(QMSimpleSpotLightTest, CoverFillsTheWindowAndBlendsToDarken) {
  EXPECT_EQ(spot->getCover()->getContentSize(), Size(540, 960));
  EXPECT_EQ(spot->getCover()->getPosition(), Vec2(270, 480));
  // This blend gives destination * (1 - source): a black source leaves what is below unchanged, a
  // white one turns it black. The cover must be the first child so that the light is added on top
  // of it.
  EXPECT_EQ(spot->getCover()->getBlendFunc(), (BlendFunc{BlendFactor::ZERO, BlendFactor::ONE_MINUS_SRC_COLOR}));
  EXPECT_EQ(spot->getLight()->getBlendFunc(), (BlendFunc{BlendFactor::SRC_ALPHA, BlendFactor::ONE}));
  ASSERT_EQ(spot->getChildrenCount(), 2u);
  EXPECT_EQ(spot->getChildren()[0], spot->getCover());
  EXPECT_EQ(QMSimpleSpotLight::create(nullptr, Sprite::create()), nullptr);
  EXPECT_EQ(QMSimpleSpotLight::create(ui::Scale9Sprite::create(), nullptr), nullptr);
}

TEST_F(QMSimpleSpotLightTest, SpotBlocksEverythingWhileMovingThenLetsTouchesThrough) {
  spot->run(0.5f, Vec2(100, 200), Color3B(0, 0, 0), 2, 1);
  // The run starts from the window centre, (540 / 2, 960 / 2), at the first scale, and ends on the
  // given point at the second scale.
  EXPECT_EQ(spot->getLight()->getPosition(), Vec2(270, 480));
  EXPECT_FLOAT_EQ(spot->getLight()->getScale(), 2);
  EXPECT_EQ(spot->getCover()->getColor(), Color3B(0, 0, 0));
  advance(0.25);
  tap(spot->getLight()->getPosition());  // on the moving spot
  EXPECT_EQ(reached, 0);
  advance(0.25);
  EXPECT_FALSE(spot->isRunning());
  EXPECT_EQ(spot->getLight()->getPosition(), Vec2(100, 200));
  EXPECT_FLOAT_EQ(spot->getLight()->getScale(), 1);
  tap(Vec2(120, 220));  // on the spot
  EXPECT_EQ(reached, 1);
  // The spot is 100 wide at scale 1 and centred on x = 100, so it reaches from 50 to 150.
  tap(Vec2(151, 200));  // just off it
  tap(Vec2(400, 800));
  EXPECT_EQ(reached, 1);
}

}  // namespace
