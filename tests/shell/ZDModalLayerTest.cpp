/*
 * Checks the layer that darkens the screen and keeps touches from what lies under it. A button
 * beneath the layer counts the touches that get past, and the dispatcher's listener count shows
 * whether the layer is registered. Blocking depends on that registration and not on what the layer
 * draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/Director.h"
#include "kit/DrawNode.h"
#include "kit/EventDispatcher.h"
#include "kit/ui/Button.h"
#include "shell/ZDModalLayer.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;

namespace {

class ModalLayerTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    button = qmtest::addButtonAt(scene, Vec2(100, 100), Size(100, 100));
    button->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
      if (type == ui::Widget::TouchEventType::BEGAN) ++buttonTouches;
    });
  }
  void touchAt(const Vec2& p) {
    qmtest::touchDown(p);
    qmtest::touchUp(p);
  }
  // Counts the listeners of the whole dispatcher, the button's included, so tests compare it with
  // a count taken beforehand.
  size_t listeners() const { return Director::getInstance()->getEventDispatcher()->listenerCount(); }
  ui::Button* button = nullptr;
  int buttonTouches = 0;
};

TEST_F(ModalLayerTest, CoversTheDesignScreenInTranslucentBlackAndSwallowsEveryTouch) {
  ZDModalLayer* modal = ZDModalLayer::create();
  ASSERT_NE(modal, nullptr);
  scene->addChild(modal);
  const auto& cover = modal->getDrawNode()->getPrimitives();
  ASSERT_EQ(cover.size(), 1u);
  EXPECT_EQ(cover[0].kind, DrawNode::Kind::Polygon);
  EXPECT_EQ(cover[0].points, (std::vector<Vec2>{{0, 0}, {0, 960}, {540, 960}, {540, 0}}));
  // The cover's alpha is 200 of 255, about 78 percent black.
  EXPECT_FLOAT_EQ(cover[0].fill.a, 200.0f / 255.0f);
  EXPECT_FLOAT_EQ(cover[0].fill.r, 0);
  EXPECT_EQ(cover[0].borderWidth, 0);

  int began = 0;
  modal->setCallbackTouchBegan([&](Touch*, Event*) { ++began; });
  // The first point hits the button and the last lies outside the 540x960 cover. All four must
  // reach the callback, so blocking is not limited to the drawn area.
  for (const Vec2& p : {Vec2(150, 150), Vec2(5, 5), Vec2(530, 950), Vec2(1000, 2000)}) touchAt(p);
  EXPECT_EQ(began, 4);
  EXPECT_EQ(buttonTouches, 0);

  // A transparent cover still blocks.
  modal->draw(Color4B(0, 0, 0, 0));
  // Still one primitive: draw() replaces the former cover. A second one on top would leave the old
  // black visible.
  ASSERT_EQ(modal->getDrawNode()->getPrimitives().size(), 1u);
  EXPECT_EQ(modal->getDrawNode()->getPrimitives()[0].fill.a, 0);
  touchAt(Vec2(150, 150));
  EXPECT_EQ(buttonTouches, 0);

  modal->removeFromParent();
  // Removing the layer must also end its registration, or the button would stay blocked.
  touchAt(Vec2(150, 150));
  EXPECT_EQ(buttonTouches, 1);
}

TEST_F(ModalLayerTest, TouchRegistrationFollowsTheSwitch) {
  const size_t before = listeners();
  ZDModalLayer* modal = ZDModalLayer::create();
  scene->addChild(modal);
  EXPECT_EQ(listeners(), before + 1);
  // A new layer is already registered, so switching it on must not add a second listener.
  modal->setTouchEnabled(true);
  EXPECT_EQ(listeners(), before + 1);

  modal->setTouchEnabled(false);
  EXPECT_EQ(listeners(), before);
  // The layer is still in the scene; with its switch off the touch passes through to the button.
  touchAt(Vec2(150, 150));
  EXPECT_EQ(buttonTouches, 1);

  modal->setTouchEnabled(true);
  // A doubled registration would show here as before + 2.
  modal->setTouchEnabled(true);
  EXPECT_EQ(listeners(), before + 1);
  touchAt(Vec2(150, 150));
  EXPECT_EQ(buttonTouches, 1);
}

}  // namespace
