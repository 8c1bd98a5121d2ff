/*
 * Drives the menu layer with real touches in a running scene and records the game events it sends.
 * The layer only reports: its buttons and background send an event and the listener decides what
 * follows. The status text is checked twice, as a plain string from the static builder and as the
 * label that showStatus() puts on the modal layer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "kit/Director.h"
#include "kit/Label.h"
#include "kit/Menu.h"
#include "kit/Scene.h"
#include "play/ZDOtherMenuLayer.h"
#include "shell/ZDModalLayer.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/TouchInput.h"

namespace {

class ZDOtherMenuLayerTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    QMGameEvent::createInstance();
    for (const char* name : {"GAME_EVENT_OTHER_MENU_CANCELED", "GAME_EVENT_BTN_GAINED_KOUSEKI_AND_HOUSEKI"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { events.push_back(name); });
    scene = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene);
    layer = ZDOtherMenuLayer::create();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    frames(1);
  }
  void TearDown() override {
    // The listeners capture this test object, so they must go before it is destroyed.
    QMGameEvent::getInstance()->removeListenerByTag("Test");
    KitTest::TearDown();
  }
  const kit::Label* status() const {
    kit::Node* holder = layer->modalLayer->getChildByTag(ZDOtherMenuLayer::STATUS_TAG);
    // The label is the first child of the tagged holder; without a holder or child the result is
    // nullptr.
    return holder && !holder->getChildren().empty() ? dynamic_cast<const kit::Label*>(holder->getChildren()[0]) : nullptr;
  }
  static void tapAt(const kit::Vec2& p) {
    qmtest::touchDown(p);
    qmtest::touchUp(p);
  }

  kit::Scene* scene = nullptr;
  ZDOtherMenuLayer* layer = nullptr;
  std::vector<std::string> events;
};

TEST_F(ZDOtherMenuLayerTest, StatusTextHasItsFiguresLinesAndPairs) {
  const std::string first = "ツルハシ POW:10 SPD:20 ATK:30 STA:40 MAXSTA:150 SKILLPT:5 Lv:7 EXP:5000000000 獲得EXP:12\n";
  // 5000000000 does not fit into 32 bits, so the experience must stay 64-bit all the way. Extra
  // lines are joined as they are and closed by one line break, even when there are none; each pair
  // brings its own.
  EXPECT_EQ(ZDOtherMenuLayer::makeStatusText("ツルハシ", 10, 20, 30, 40, 150, 5, 7, 5000000000LL, 12, {}, {}),
            first + "\n");
  EXPECT_EQ(ZDOtherMenuLayer::makeStatusText("ツルハシ", 10, 20, 30, 40, 150, 5, 7, 5000000000LL, 12, {"a\n", "b"},
                                             {{"k1", "v1"}, {"k2", "v2"}}),
            first + "a\nb\nk1:v1\nk2:v2\n");
}

TEST_F(ZDOtherMenuLayerTest, EachStatusReplacesTheOneBefore) {
  layer->showStatus("A", 1, 2, 3, 4, 5, 6, 7, 8, 9, {}, {});
  layer->showStatus("B", 1, 2, 3, 4, 5, 6, 7, 8, 9, {"line"}, {});
  int tagged = 0;
  for (kit::Node* child : layer->modalLayer->getChildren()) tagged += child->getTag() == ZDOtherMenuLayer::STATUS_TAG;
  EXPECT_EQ(tagged, 1);
  ASSERT_NE(status(), nullptr);
  EXPECT_EQ(status()->getString().substr(0, 2), "B ");
  EXPECT_EQ(status()->getSystemFontSize(), 24);
  EXPECT_EQ(status()->getDimensions().width, 520);
  // The anchor is at the top edge, so a longer text grows downwards from y 900.
  EXPECT_EQ(status()->getAnchorPoint(), kit::Vec2(0.5f, 1));
  EXPECT_EQ(status()->getPosition(), kit::Vec2(270, 900));
}

TEST_F(ZDOtherMenuLayerTest, ButtonsAndTheBackgroundOnlySendTheirEvents) {
  tapAt({270, 480});
  // Comparing the whole list also shows that a tap on a button does not reach the background,
  // which would add a cancel event.
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_BTN_GAINED_KOUSEKI_AND_HOUSEKI"});
  events.clear();
  tapAt({270, 150});
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_OTHER_MENU_CANCELED"});
  events.clear();
  tapAt({30, 800});
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_OTHER_MENU_CANCELED"}) << "the background";

  // The menu and the modal layer take touches separately, so both have to be switched off.
  layer->setTouchEnabled(false);
  EXPECT_FALSE(layer->menu->isEnabled());
  EXPECT_FALSE(layer->modalLayer->isTouchEnabled());
  events.clear();
  tapAt({270, 480});
  tapAt({30, 800});
  EXPECT_TRUE(events.empty());
  layer->setTouchEnabled(true);
  tapAt({270, 150});
  EXPECT_EQ(events.size(), 1u);
}

}  // namespace
