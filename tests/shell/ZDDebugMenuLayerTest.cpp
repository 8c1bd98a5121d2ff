/*
 * Checks a debug panel that a close button opens and shuts, with touches sent at fixed points of
 * the 540x960 screen. A button as large as the screen lies under the panel and counts the touches
 * that get through, while listeners for the four debug events record what the panel sends. Closed,
 * the panel must pass touches on and send nothing; open, it must swallow them and turn a tap on a
 * menu into its event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "kit/Label.h"
#include "kit/Menu.h"
#include "kit/ui/Button.h"
#include "shell/ZDDebugMenuLayer.h"
#include "shell/ZDModalLayer.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

namespace {

// Listed in the order of the menus from top to bottom. The toggle test taps them in that order and
// compares the received events with this whole list.
const char* const kEvents[] = {"GAME_EVENT_DEBUG_RELOAD_SCENE", "GAME_EVENT_DEBUG_GACHA_TEST",
                               "GAME_EVENT_DEBUG_GO_HOME", "GAME_EVENT_DEBUG_REBOOT"};

class DebugMenuLayerTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    QMGameEvent::createInstance();
    for (const char* name : kEvents)
      QMGameEvent::getInstance()->addListener(name, "test", [this, name](void*) { events.push_back(name); });
    // Added before the layer, so that it lies beneath it and gets a touch only if the layer lets
    // it through.
    below = qmtest::addButtonAt(scene, kit::Vec2(0, 0), kit::Size(540, 960));
    below->addTouchEventListener([this](kit::Ref*, kit::ui::Widget::TouchEventType type) {
      if (type == kit::ui::Widget::TouchEventType::BEGAN) ++belowTouches;
    });
    layer = ZDDebugMenuLayer::create();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
  }
  void TearDown() override {
    // The listeners capture this fixture, so they must be gone before it is destroyed; a later
    // event would otherwise call into a dead object.
    QMGameEvent::getInstance()->removeListenerByTag("test");
    SceneTest::TearDown();
  }
  void tap(const kit::Vec2& p) {
    qmtest::touchDown(p);
    qmtest::touchUp(p);
  }
  // The order must match kEvents as well as the labels and heights in the test below, which are
  // paired with it by index.
  std::vector<kit::Menu*> menus() const {
    return {layer->getReloadMenu(), layer->getGachaMenu(), layer->getHomeMenu(), layer->getRebootMenu()};
  }
  ZDDebugMenuLayer* layer = nullptr;
  kit::ui::Button* below = nullptr;
  int belowTouches = 0;
  std::vector<std::string> events;
};

TEST_F(DebugMenuLayerTest, StartsClosedWithTheFourButtonsInPlace) {
  EXPECT_FALSE(layer->isOpen());
  EXPECT_FALSE(layer->getModal()->isTouchEnabled());
  const char* labels[] = {"シーン再読込", "ガチャテスト", "ホームへ", "再起動"};
  // The menus stand at 80, 60, 40 and 20 percent of the 960 screen height (960 * 0.8 = 768),
  // centred at x = 540 / 2 = 270.
  const float heights[] = {768, 576, 384, 192};
  for (size_t i = 0; i < 4; ++i) {
    kit::Menu* menu = menus()[i];
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(menu->getPosition(), kit::Vec2(270, heights[i]));
    auto* item = dynamic_cast<kit::MenuItemLabel*>(menu->getChildren().at(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getLabel()->getString(), labels[i]);
    EXPECT_EQ(item->getLabel()->getSystemFontSize(), 64);
    EXPECT_TRUE(item->getLabel()->getShadow().enabled);
  }
  kit::MenuItemImage* close = layer->getCloseItem();
  EXPECT_EQ(close->getNormalImage(), "CloseNormal.png");
  EXPECT_EQ(close->getSelectedImage(), "CloseSelected.png");
  EXPECT_EQ(close->getPosition(), kit::Vec2(20, 940));
  EXPECT_EQ(close->getOpacity(), 150);
  EXPECT_FLOAT_EQ(close->getScaleX(), 2);

  // Closed, the layer lets touches through.
  tap(kit::Vec2(270, 768));
  // This point is clear of the menus, while the one before lies on the hidden reload menu. Both
  // must reach the button below, which makes 2 touches and no event.
  tap(kit::Vec2(10, 10));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(belowTouches, 2);
}

TEST_F(DebugMenuLayerTest, TheCloseButtonTogglesThePanelWhoseButtonsSendTheirEvents) {
  // activate() triggers the item directly, so the toggle is checked without depending on where the
  // close button can be hit.
  layer->getCloseItem()->activate();
  EXPECT_TRUE(layer->isOpen());
  EXPECT_TRUE(layer->getModal()->isTouchEnabled());
  for (kit::Menu* menu : menus()) EXPECT_TRUE(menu->isVisible());

  for (float y : {768.0f, 576.0f, 384.0f, 192.0f}) tap(kit::Vec2(270, y));
  EXPECT_EQ(events, std::vector<std::string>(std::begin(kEvents), std::end(kEvents)));
  // A touch that misses the buttons is swallowed by the panel.
  tap(kit::Vec2(10, 10));
  // Still 0 after five taps: the four that hit a menu did not get through either.
  EXPECT_EQ(belowTouches, 0);
  EXPECT_EQ(events.size(), 4u);

  layer->getCloseItem()->activate();
  EXPECT_FALSE(layer->isOpen());
  for (kit::Menu* menu : menus()) EXPECT_FALSE(menu->isVisible());
  // The same point sent an event while the panel was open; now it reaches the button below, and
  // the event count stays at 4.
  tap(kit::Vec2(270, 768));
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(belowTouches, 1);
}

}  // namespace
