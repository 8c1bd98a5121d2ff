/*
 * Tests the small helpers that scenes use to set up their widgets: tap behaviour, enabling, count
 * badges, paged and scrolling lists, a blinking overlay, date text and lookups by name. Where a
 * helper attaches a child or director, it is called twice on the same node to show that the second
 * call replaces the first result instead of adding to it. Several tests also pass null or a node
 * of another class, which the helpers must accept without effect. Sizes and positions are checked
 * against values worked out from the item counts given in each case table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ClippingNode.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Scale9Sprite.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/shell/SceneUiFixture.h"

using namespace kit;

namespace {

class SceneHelperWidgetsTest : public qmtest::SceneUiTest {
 protected:
  ui::Button* addButton() { return qmtest::addButtonAt(scene, Vec2(150, 270), Size(100, 60)); }
  // The items are empty layouts because the list helpers are tested on how many there are, not on
  // their content.
  static ui::ListView* listWith(int items) {
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(Size(300, 200));
    for (int i = 0; i < items; ++i) list->pushBackCustomItem(ui::Layout::create());
    return list;
  }
  static size_t childrenNamed(Node* node, const std::string& name) {
    size_t n = 0;
    for (Node* c : node->getChildren()) n += c->getName() == name;
    return n;
  }
};

TEST_F(SceneHelperWidgetsTest, OkAndCancelButtonsPlayTheirSoundThenCallBackWithoutEvents) {
  struct Case {
    const char* name;
    void (*wire)(Node*, std::function<void()>);
    const char* sound;
  } cases[] = {{"positive", zdsh_setTapPositive, "SE_001.aac"}, {"negative", zdsh_setTapNegative, "SE_002.aac"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a fresh engine and sound manager, so effects() holds the sound of this
    // case alone.
    kit::SimpleAudioEngine::getInstance()->reset();
    QMSoundManager::createInstance();
    ui::Button* button = addButton();
    int first = 0, second = 0;
    c.wire(button, [&] { ++first; });
    // Wiring the same button again must replace the first callback, which is why one tap later
    // leaves `first` at 0 and `second` at 1.
    c.wire(button, [&] { ++second; });
    EXPECT_EQ(childrenNamed(button, "QMUITapHelper"), 1u);
    EXPECT_TRUE(button->getTitleRenderer()->getShadow().enabled);
    tap(button);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(effects(), std::vector<std::string>{c.sound});
    EXPECT_TRUE(sent.empty());
    // The next case puts its button at the same place, so this one has to go or the two would
    // overlap under the tap.
    button->removeFromParent();
  }
}

TEST_F(SceneHelperWidgetsTest, TapBehaviourLeavesNodesThatAreNoWidgetAlone) {
  Sprite* sprite = Sprite::create();
  zdsh_setTapPositive(sprite, [] {});
  // A null node and a node that is no widget are both ignored. The sprite must not even gain a
  // helper child.
  zdsh_setTapNegative(nullptr, [] {});
  EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

TEST_F(SceneHelperWidgetsTest, EnablingTouchesOnlyButtons) {
  ui::Button* button = addButton();
  zdsh_setBtnEnable(button, false);
  EXPECT_FALSE(button->isBright());
  EXPECT_FALSE(button->isTouchEnabled());
  zdsh_setBtnEnable(button, true);
  EXPECT_TRUE(button->isBright());
  EXPECT_TRUE(button->isTouchEnabled());

  ui::ImageView* image = ui::ImageView::create();
  image->setTouchEnabled(true);
  ui::Text* text = ui::Text::create();
  for (ui::Widget* other : {static_cast<ui::Widget*>(image), static_cast<ui::Widget*>(text)}) {
    // Remembered before the call, because the check is that the helper leaves the flag as it was,
    // whatever its value.
    const bool touchable = other->isTouchEnabled();
    zdsh_setBtnEnable(other, false);
    EXPECT_TRUE(other->isBright());
    EXPECT_EQ(other->isTouchEnabled(), touchable);
  }
  zdsh_setBtnEnable(nullptr, true);
}

TEST_F(SceneHelperWidgetsTest, BadgeShowsTheCountUpToNine) {
  struct Case {
    int count;
    bool visible;
    const char* text;
  } cases[] = {{0, false, "0"}, {-3, false, "-3"}, {1, true, "1"}, {9, true, "9"}, {10, true, "9+"}, {250, true, "9+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ui::Scale9Sprite* badge = ui::Scale9Sprite::create();
    badge->setContentSize(Size(30, 40));
    ui::Text* num = ui::Text::create();
    num->setName("num");
    badge->addChild(num);
    zdsh_setupBadgeIcon(badge, c.count, false, Vec2());
    EXPECT_EQ(badge->isVisible(), c.visible);
    EXPECT_EQ(num->getString(), c.text);
    EXPECT_EQ(badge->getContentSize(), Size(45, 40));
    // The number sits at half the new width, 45 / 2 = 22.5, and one unit above half the height, 40
    // / 2 + 1 = 21.
    EXPECT_EQ(num->getPosition(), Vec2(22.5f, 21));
  }
  zdsh_setupBadgeIcon(nullptr, 3, true, Vec2());
}

TEST_F(SceneHelperWidgetsTest, BouncingBadgeJumpsTenTimesAndStaysAtItsBase) {
  ui::ImageView* badge = ui::ImageView::create();
  scene->addChild(badge);
  // A start away from the base shows that the helper itself moves the badge to (70, 75), before
  // any frame has run.
  badge->setPosition(Vec2(5, 5));
  zdsh_setupBadgeIcon(badge, 4, true, Vec2(70, 75));
  EXPECT_EQ(badge->getPosition(), Vec2(70, 75));
  int jumps = 0;
  bool inAir = false;
  for (int frame = 0; frame < 60 * 16; ++frame) {
    frames(1);
    // A jump spans many frames, so it is counted once, on the frame where the badge first rises
    // above the base. The half unit of margin keeps rounding at rest from counting as a jump.
    const bool up = badge->getPositionY() > 75.5f;
    if (up && !inAir) ++jumps;
    inAir = up;
  }
  EXPECT_EQ(jumps, 10);
  // No action may be left running, which also shows that the 960 frames were enough for the whole
  // animation.
  EXPECT_EQ(badge->getNumberOfRunningActions(), 0u);
  EXPECT_NEAR(badge->getPositionX(), 70, 1e-3);
  EXPECT_NEAR(badge->getPositionY(), 75, 1e-3);
}

TEST_F(SceneHelperWidgetsTest, HorizontalPagingListTakesWholePages) {
  struct Case {
    int pageWidth, itemWidth, items;
    float width;
  } cases[] = {{500, 120, 9, 1500}, {500, 120, 0, 500}, {540, 540, 3, 1620}, {500, 100, 5, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    ui::ListView* list = listWith(c.items);
    scene->addChild(list);
    QMPositionSwitchingMotionDirector* first = zdsh_setupHorizontalListUsingQMPsmd(list, c.pageWidth, c.itemWidth, "psmd");
    QMPositionSwitchingMotionDirector* director = zdsh_setupHorizontalListUsingQMPsmd(list, c.pageWidth, c.itemWidth, "psmd");
    // The second call makes a new director. `first` is compared by address and not used otherwise,
    // because it has been taken off the list by then.
    EXPECT_NE(first, director);
    EXPECT_EQ(list->getContentSize(), Size(c.width, 200));
    EXPECT_EQ(childrenNamed(list, "psmd"), 1u);
    EXPECT_EQ(director->getParent(), list);
  }
}

TEST_F(SceneHelperWidgetsTest, VerticalPagingListHangsFromItsTopOnTheParentsDirector) {
  Node* parent = Node::create();
  scene->addChild(parent);
  ui::ListView* list = listWith(7);
  parent->addChild(list);
  zdsh_setupVerticalListUsingQMPsmd(list, parent, Vec2(10, 20), 300, 100, 77);
  QMPositionSwitchingMotionDirector* director = zdsh_setupVerticalListUsingQMPsmd(list, parent, Vec2(10, 20), 300, 100, 77);
  // Three items of 100 fit in a page of 300, so 7 items take 3 pages, which makes 900.
  EXPECT_EQ(list->getContentSize(), Size(300, 900));
  EXPECT_EQ(list->getAnchorPoint(), Vec2(0, 1));
  // The anchor is the top left corner, so y is the bottom of the visible area plus its height: 20
  // + 300 = 320.
  EXPECT_EQ(list->getPosition(), Vec2(10, 320));
  EXPECT_EQ(director->getParent(), parent);
  // This director hangs on the parent and is found by tag, so a leftover from the first call would
  // show up as a second child with tag 77.
  size_t tagged = 0;
  for (Node* c : parent->getChildren()) tagged += c->getTag() == 77;
  EXPECT_EQ(tagged, 1u);
}

TEST_F(SceneHelperWidgetsTest, VerticalScrollingListIsAtLeastItsVisibleHeight) {
  struct Case {
    int items, visible;
    // Ten items of 95 make 950. Two make 190, less than the visible 400, so the height is raised
    // to 400, and an empty list gets the same.
    float height;
  } cases[] = {{10, 400, 950}, {2, 400, 400}, {0, 400, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    ui::ListView* list = listWith(c.items);
    scene->addChild(list);
    zdsh_setupVerticalListUsingQMSmd(list, Vec2(0, 100), c.visible, 95, "smd");
    QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, Vec2(0, 100), c.visible, 95, "smd");
    EXPECT_EQ(list->getContentSize(), Size(300, c.height));
    EXPECT_EQ(list->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(list->getPosition(), Vec2(0, 100 + c.visible));
    EXPECT_EQ(childrenNamed(list, "smd"), 1u);
    EXPECT_EQ(director->getParent(), list);
  }
}

TEST_F(SceneHelperWidgetsTest, BlinkingOverlayTakesThePicturesShape) {
  addSampleSpriteFrames();
  EXPECT_EQ(zdsh_makeBlinkSpriteWithClipping("no_such.png", Vec2(0.5f, 0.5f), true, Color3B(255, 0, 0), 0.5f),
            nullptr);
  ClippingNode* clip = zdsh_makeBlinkSpriteWithClipping("planet101.png", Vec2(0, 1), true, Color3B(255, 0, 0), 0.5f);
  ASSERT_NE(clip, nullptr);
  // The overlay is returned without a parent, so the caller has to add it to a node, as is done
  // below before time advances.
  EXPECT_EQ(clip->getParent(), nullptr);
  EXPECT_EQ(clip->getAlphaThreshold(), 0);
  auto* stencil = dynamic_cast<Sprite*>(clip->getStencil());
  ASSERT_NE(stencil, nullptr);
  // The anchor passed in goes to the stencil, the sprite whose shape cuts the coloured area.
  EXPECT_EQ(stencil->getAnchorPoint(), Vec2(0, 1));
  ASSERT_EQ(clip->getChildrenCount(), 1u);
  auto* white = dynamic_cast<ui::Scale9Sprite*>(clip->getChildren()[0]);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->getContentSize(), Size(32, 32));
  EXPECT_EQ(white->getCapInsets(), Rect(2, 2, 1, 1));
  EXPECT_EQ(white->getColor(), Color3B(255, 0, 0));
  EXPECT_EQ(white->getOpacity(), 0);
  scene->addChild(clip);
  // One blink takes two steps of the given 0.5 s: opacity rises from 0 to 255 in the first and
  // falls back to 0 in the second.
  advance(0.5);
  EXPECT_EQ(white->getOpacity(), 255);
  advance(0.5);
  EXPECT_EQ(white->getOpacity(), 0);
}

TEST_F(SceneHelperWidgetsTest, DateTimeTextBecomesFourteenDigits) {
  struct Case {
    const char* text;
    // Text that is not a complete date and time gives the fallback 19700101000000 as a whole. A
    // missing time, a letter among the digits or a one-digit second is enough, and no part of the
    // input is kept.
    const char* digits;
  } cases[] = {
      {"2026-12-27 18:36:56", "20261227183656"},
      {"2026-12-27", "19700101000000"},
      {"2026-12-27 18:3x:56", "19700101000000"},
      {"2026-12-27 18:36:5", "19700101000000"},
      {"", "19700101000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(zdsh_datetimeToYYYYMMDDHHMISS(c.text), c.digits) << c.text;
}

TEST_F(SceneHelperWidgetsTest, MapEntriesWithoutAWidgetCountAsMissing) {
  WidgetNameMap map{{"g_null", nullptr}};
  ui::Text* text = ui::Text::create();
  map["g_text"] = text;
  // A stored null and an absent name give the same answer, so callers need a single null check.
  // Asking for the wrong class, as in the last check, also gives null.
  EXPECT_EQ(zdsh_widget(map, "g_null"), nullptr);
  EXPECT_EQ(zdsh_widget(map, "g_none"), nullptr);
  EXPECT_EQ(zdsh_widget(map, "g_text"), text);
  EXPECT_EQ(zdsh_widgetAs<ui::Button>(map, "g_text"), nullptr);
}

}  // namespace
