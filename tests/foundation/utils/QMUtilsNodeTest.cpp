/*
 * Tests the helpers that work on single nodes: lookup by path, removal, colour codes, counting
 * numbers, list models, hit tests, screen boxes, blinking and debug rectangles. Those that run
 * over time are driven by the scene fixture, where advance() moves the clock and the node must be
 * in the scene for its actions to run. Several helpers attach a child node that does the work and
 * removes itself when finished, so the number of children shows whether one is still busy. Null
 * nodes are passed in many places because the helpers are expected to accept them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/utils/QMUtilsNode.h"
#include "kit/DrawNode.h"
#include "kit/Label.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

class QMUtilsNodeTest : public qmtest::SceneTest {};

TEST_F(QMUtilsNodeTest, ChildPathsWalkOneLevelPerName) {
  Node* root = qm_createEmptyNode("root");
  Node* a = qm_createEmptyNode("a");
  Node* b = qm_createEmptyNode("b");
  root->addChild(a);
  a->addChild(b);
  root->addChild(qm_createEmptyNode("b"));  // a "b" one level too high
  struct Case {
    Node* from;
    std::vector<std::string> names;
    Node* expected;
  };
  // Each name goes down exactly one level, so {"a", "b"} must find the inner "b" and not the one
  // directly under the root. An empty path gives null, not the starting node, and a missing last
  // name does not fall back to the parent.
  const std::vector<Case> cases = {
      {root, {"a", "b"}, b}, {root, {"a"}, a},  {root, {"a", "c"}, nullptr},
      {root, {}, nullptr},   {nullptr, {"a"}, nullptr}, {a, {"b"}, b},
  };
  for (const auto& c : cases) EXPECT_EQ(qm_getWidgetChildByName(c.from, c.names), c.expected);

  qm_safeRemoveChildByName(root, "missing", true);
  qm_safeRemoveChildByName(nullptr, "a", true);
  qm_safeSetVisible(nullptr, false);
  // The calls above must have left "a" attached, or the removal by tag would have nothing to
  // prove.
  a->setTag(5);
  qm_safeRemoveChildByTag(root, 5);
  EXPECT_EQ(root->getChildByName("a"), nullptr);
  EXPECT_EQ(qm_getLoomUserStr(root), "");
}

TEST_F(QMUtilsNodeTest, ColourCodesReadHexPairsWithDefaultAlpha) {
  struct Case {
    const char* code;
    Color4B expected;
  };
  // '#' is skipped at either end, pairs are read from the left as red, green, blue and alpha, and
  // absent pairs stay 255, so an empty code is opaque white. In "1Z" reading stops at the bad
  // digit and gives 1; "Z1" has no good digit before it and gives 0. Digits after the eighth are
  // ignored.
  const std::vector<Case> cases = {
      {"#FF8000", {255, 128, 0, 255}}, {"FF800080", {255, 128, 0, 128}}, {"#ff8000#", {255, 128, 0, 255}},
      {"FF80008012", {255, 128, 0, 128}}, {"", {255, 255, 255, 255}},  {"1Z", {1, 255, 255, 255}},
      {"Z1", {0, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(qm_colorCodeTo4B(c.code), c.expected);
  }
  EXPECT_EQ(qm_colorCodeTo3B("102030"), Color3B(16, 32, 48));
  EXPECT_EQ(qm_color3Bto4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
}

TEST_F(QMUtilsNodeTest, NumberCountingShowsStartThenRisesAndEndsExactly) {
  auto* label = Label::create();
  scene->addChild(label);
  Node* counter = qm_doNumberCounting(label, 1.0f, 0, 100);
  ASSERT_NE(counter, nullptr);
  // The start value must show at once, before any frame has passed, or the old text would be
  // visible for a moment.
  EXPECT_EQ(label->getString(), "0");
  advance(0.5);
  // Half of one second from 0 to 100 is about 50; the tolerance allows for the clock moving in
  // whole frames.
  EXPECT_NEAR(std::stoi(label->getString()), 50, 1);
  // A second count on the same node replaces the first.
  qm_doNumberCounting(label, 1.0f, 1000, 2000);
  EXPECT_EQ(label->getString(), "1000");
  // A single child means the first counter is gone; two of them would write to the label in turn.
  EXPECT_EQ(label->getChildrenCount(), 1u);
  advance(1.0);
  EXPECT_EQ(label->getString(), "2000");
  EXPECT_EQ(label->getChildrenCount(), 0u);
  advance(0.5);
  EXPECT_EQ(label->getString(), "2000");
  // A span wider than any 64-bit difference still counts through the middle.
  qm_doNumberCounting(label, 1.0f, -9000000000000000000, 9000000000000000000);
  advance(0.5);
  EXPECT_LT(std::fabs(std::stod(label->getString())), 1e15);
}

TEST_F(QMUtilsNodeTest, NumberCountingWithoutDurationShowsTheEndAtOnce) {
  // A zero or negative duration creates no counter: the end value appears at once and null is
  // returned, so callers cannot rely on getting a node. The frames that follow show that nothing
  // changes the text later.
  for (float duration : {0.0f, -1.0f}) {
    auto* button = ui::Button::create();
    scene->addChild(button);
    EXPECT_EQ(qm_doNumberCounting(button, duration, 5, 9), nullptr);
    EXPECT_EQ(button->getTitleText(), "9");
    EXPECT_EQ(button->getChildrenCount(), 0u);
    frames(2);
    EXPECT_EQ(button->getTitleText(), "9");
  }
  EXPECT_EQ(qm_doNumberCounting(nullptr, 1, 0, 1), nullptr);
}

TEST_F(QMUtilsNodeTest, ListModelIsTheFirstItemNamedModelList) {
  auto* outer = ui::Layout::create();
  auto* list = ui::ListView::create();
  outer->addChild(list);
  auto* header = ui::Layout::create();
  header->setName("header");
  auto* first = ui::Layout::create();
  first->setName("model_list_row");
  auto* second = ui::Layout::create();
  second->setName("model_list_other");
  list->pushBackCustomItem(header);
  list->pushBackCustomItem(first);
  list->pushBackCustomItem(second);
  // The search starts at the outer layout and finds the list inside it. "header" does not match,
  // and of the two matching items the first one wins.
  qm_setupListModel(outer);
  EXPECT_EQ(list->getItemModel(), first);
  ui::Widget* pushed = qm_pushAndGetListModel(list);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->getName(), "model_list_row");
  // The three original items are still in the list, so the model is used without being taken out,
  // and the pushed widget is the fourth.
  EXPECT_EQ(list->getItems().size(), 4u);
  EXPECT_EQ(qm_pushAndGetListModel(nullptr), nullptr);
  // A list that was given no model yields null, not an empty widget.
  EXPECT_EQ(qm_pushAndGetListModel(ui::ListView::create()), nullptr);
}

TEST_F(QMUtilsNodeTest, HitTestsAndScreenBoxesUseTheWorldOriginAndScaledSize) {
  auto* parent = Node::create();
  parent->setPosition(Vec2(100, 200));
  scene->addChild(parent);
  auto* w = ui::Widget::create();
  w->setAnchorPoint(Vec2(0, 0));
  w->setContentSize(Size(50, 20));
  w->setScale(2);
  w->setPosition(Vec2(10, 10));
  parent->addChild(w);
  // The origin adds up through the parent: 100 + 10 and 200 + 10. The size is scaled: 50 x 2 and
  // 20 x 2.
  EXPECT_EQ(qm_getScreenBoundingBox(w), Rect(110, 210, 100, 40));
  EXPECT_EQ(qm_getScreenBoundingBox(nullptr), Rect());
  // The box spans 110 to 210 across and 210 to 250 up, so 209 lies just inside the right edge and
  // 211 just outside.
  EXPECT_TRUE(qm_hitTestWithScreenPos(static_cast<Node*>(w), Vec2(209, 249)));
  EXPECT_FALSE(qm_hitTestWithScreenPos(static_cast<Node*>(w), Vec2(211, 249)));
  EXPECT_FALSE(qm_hitTestWithScreenPos(static_cast<Node*>(nullptr), Vec2()));
  // The centre is half of the scaled size of 100 by 40, not of the content size.
  EXPECT_EQ(qm_getNodeLocalCenterPt(w), Vec2(50, 20));
  EXPECT_EQ(qm_getWindowCenterPt(), Vec2(270, 480));
  // Fractions are cut towards zero, not rounded: 1.9 becomes 1 and -2.5 becomes -2.
  EXPECT_EQ(qm_kitr2str(Rect(1.9f, -2.5f, 3, 4)), "x:1 y:-2 w:3 h:4");
  EXPECT_EQ(qm_kitp2str(Vec2(5.7f, 6)), "5,6");

  // A frame of 1080 over a window of 540 gives 2 pixels for each point, so 160 points are 320
  // pixels, which is one inch at 320 dpi.
  Director::getInstance()->setDpi(320);
  Director::getInstance()->setFrameSize(Size(1080, 1920));
  EXPECT_FLOAT_EQ(qm_convertDistanceFromPointToInch(160), 1);
}

TEST_F(QMUtilsNodeTest, FadeBlinkAlternatesForever) {
  auto* s = Sprite::create();
  scene->addChild(s);
  // The duration covers one fade, so a full blink takes twice as long: out after 0.5, back after
  // 1.0. The third check proves that it starts over.
  s->runAction(qm_createFadeBlinkAction(0.5f));
  advance(0.5);
  EXPECT_EQ(s->getOpacity(), 0);
  advance(0.5);
  EXPECT_EQ(s->getOpacity(), 255);
  advance(0.5);
  EXPECT_EQ(s->getOpacity(), 0);
}

TEST_F(QMUtilsNodeTest, DebugRectangleOutlinesTheRectAndGoesAwayAfterItsDuration) {
  qm_drawrect(0.5f, Rect(10, 20, 30, 40), scene);
  ASSERT_EQ(scene->getChildrenCount(), 1u);
  auto* holder = dynamic_cast<qm_drawrect_for_selector*>(scene->getChildren()[0]);
  ASSERT_NE(holder, nullptr);
  // The high order draws the outline above siblings of lower order.
  EXPECT_EQ(holder->getLocalZOrder(), 100000);
  auto* draw = dynamic_cast<DrawNode*>(holder->getChildren().at(0));
  ASSERT_NE(draw, nullptr);
  const auto& p = draw->getPrimitives().at(0);
  // The corners run from the origin up, across and down again: 20 + 40 gives the upper y of 60,
  // and 10 + 30 the right x of 40.
  EXPECT_EQ(p.points, (std::vector<Vec2>{{10, 20}, {10, 60}, {40, 60}, {40, 20}}));
  EXPECT_EQ(p.fill.a, 0);
  EXPECT_EQ(p.border, Color4F(1, 0, 0, 1));
  advance(0.4);
  EXPECT_EQ(scene->getChildrenCount(), 1u);
  // Together 0.6 seconds have passed, more than the 0.5 asked for; the holder must have left the
  // scene and taken its drawing with it.
  advance(0.2);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

}  // namespace
