/*
 * Checks how widgets take touches, keep their highlight, clone themselves and lay out list items.
 * Simulated touches go to the scene, and buttons made by the fixture write each event into one
 * shared log, so a test can compare both the order of events and which button got them. The clone
 * and list tests build small widget trees and read back properties, child counts and positions.
 * Item positions are measured from the bottom of the list, while items are laid from its top down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/Director.h"
#include "kit/Label.h"
#include "kit/Scene.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using namespace kit::ui;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

class WidgetTest : public qmtest::SceneTest {
 protected:
  // A 100 x 100 button with its lower-left corner at `corner`.
  Button* button(const Vec2& corner, const std::string& name, int z = 0) {
    Button* b = Button::create();
    b->setName(name);
    b->setContentSize(Size(100, 100));
    // The button is placed by its centre, half of its 100 x 100 size away from the corner.
    b->setPosition(corner + Vec2(50, 50));
    scene->addChild(b, z);
    // An entry is the button's name and the number of the event, such as "b:0". In these tests 0
    // is the press, 1 a move, 2 the release and 3 a cancel. The name is captured by value because
    // the listener is called after this method has returned.
    b->addTouchEventListener([this, name](Ref*, Widget::TouchEventType t) {
      log.push_back(name + ":" + std::to_string(static_cast<int>(t)));
    });
    return b;
  }
  std::vector<std::string> log;
};

TEST_F(WidgetTest, TouchOnAWidgetReportsItsEventsAndPositions) {
  Button* b = button(Vec2(0, 0), "b");
  touchDown(Vec2(10, 20));
  EXPECT_TRUE(b->isHighlighted());
  // x 150 is past the button's right edge at 100. The highlight goes, but the button keeps the
  // touch and still gets the move, and a release back inside counts as an ended touch (2), not a
  // cancelled one (3).
  touchMove(Vec2(150, 20));
  EXPECT_FALSE(b->isHighlighted());
  touchUp(Vec2(30, 40));
  EXPECT_EQ(log, (std::vector<std::string>{"b:0", "b:1", "b:2"}));
  EXPECT_EQ(b->getTouchBeganPosition(), Vec2(10, 20));
  EXPECT_EQ(b->getTouchMovePosition(), Vec2(150, 20));
  EXPECT_EQ(b->getTouchEndPosition(), Vec2(30, 40));
  qmtest::touchCancel(Vec2(0, 0));  // no touch in progress: nothing
  touchDown(Vec2(10, 20));
  qmtest::touchCancel(Vec2(11, 20));
  EXPECT_EQ(log.back(), "b:3");
}

TEST_F(WidgetTest, TouchAndHighlightAreSeparateStates) {
  struct Case {
    const char* what;
    std::function<void(Button*)> steps;
    bool highlighted;
  };
  const Case cases[] = {
      {"highlighted, then touches off", [](Button* b) {
         b->setHighlighted(true);
         b->setTouchEnabled(false);
       }, true},
      {"touches off, then highlighted", [](Button* b) {
         b->setTouchEnabled(false);
         b->setHighlighted(true);
       }, true},
      {"touches off and on again", [](Button* b) {
         b->setHighlighted(true);
         b->setTouchEnabled(false);
         b->setTouchEnabled(true);
       }, true},
      // A press that can no longer end takes its pressed look with it.
      {"touches off during a press", [](Button* b) {
         touchDown(Vec2(10, 10));
         b->setTouchEnabled(false);
       }, false},
      // The current tab of a screen: the tap that chose it highlights it and
      // takes its touches away.
      {"highlighted and touches off by its own tap", [](Button* b) {
         // Turning touches off during a press clears the highlight, as the case before shows. Here
         // it happens inside the ENDED callback, where the press is already over, so the highlight
         // set one line earlier must stay.
         b->addTouchEventListener([b](Ref*, Widget::TouchEventType t) {
           if (t != Widget::TouchEventType::ENDED) return;
           b->setHighlighted(true);
           b->setTouchEnabled(false);
         });
         touchDown(Vec2(10, 10));
         touchUp(Vec2(10, 10));
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button* b = button(Vec2(0, 0), "b");
    c.steps(b);
    EXPECT_EQ(b->isHighlighted(), c.highlighted);
    b->removeFromParent();
    // The case that turns touches off during a press leaves its touch down. The cancel ends it so
    // that the next case starts with no touch in progress; for the other cases it does nothing.
    qmtest::touchCancel(Vec2(10, 10));
  }
}

TEST_F(WidgetTest, FrontMostTouchEnabledWidgetUnderTheFingerTakesTheTouch) {
  button(Vec2(0, 0), "back", 0);
  // The back button covers x 0 to 100 and the front one x 50 to 150, so they overlap from 50 to
  // 100. The higher z puts this one in front.
  Button* front = button(Vec2(50, 0), "front", 1);
  touchDown(Vec2(75, 50));  // both cover x 75
  touchUp(Vec2(75, 50));
  touchDown(Vec2(25, 50));  // only the back one
  touchUp(Vec2(25, 50));
  EXPECT_EQ(log, (std::vector<std::string>{"front:0", "front:2", "back:0", "back:2"}));

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"not touch-enabled", [&] { front->setTouchEnabled(false); }},
      {"disabled", [&] { front->setEnabled(false); }},
      {"hidden", [&] { front->setVisible(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one front button, so all three switches are turned on again before each
    // change; otherwise the change of an earlier case would still be in force and hide a failure.
    front->setTouchEnabled(true);
    front->setEnabled(true);
    front->setVisible(true);
    c.change();
    log.clear();
    touchDown(Vec2(75, 50));
    touchUp(Vec2(75, 50));
    // A front widget that cannot take touches must not block them either: the touch goes on to the
    // button behind it.
    EXPECT_EQ(log, (std::vector<std::string>{"back:0", "back:2"}));
  }
}

TEST_F(WidgetTest, HiddenAncestorOrScaledParentChangeTheHitArea) {
  Layout* panel = Layout::create();
  panel->setPosition(Vec2(100, 100));
  panel->setScale(2);
  scene->addChild(panel);
  Button* b = Button::create();
  b->setAnchorPoint(Vec2(0, 0));
  b->setContentSize(Size(10, 10));
  panel->addChild(b);
  int began = 0;
  b->addTouchEventListener([&](Ref*, Widget::TouchEventType t) { began += t == Widget::TouchEventType::BEGAN; });
  // The panel's scale of 2 makes the 10 x 10 button cover 100 to 120 on both axes in the scene.
  // 119 is therefore inside, though it would be outside without the scale, and x 121 is just past
  // the edge.
  touchDown(Vec2(119, 119));
  touchUp(Vec2(119, 119));
  EXPECT_EQ(began, 1);
  touchDown(Vec2(121, 110));
  touchUp(Vec2(121, 110));
  EXPECT_EQ(began, 1);
  panel->setVisible(false);
  // This point lies within the button's area, so only the hidden panel keeps the touch from it.
  touchDown(Vec2(105, 105));
  touchUp(Vec2(105, 105));
  EXPECT_EQ(began, 1);
}

TEST_F(WidgetTest, CallbackMayRemoveItsOwnWidget) {
  Button* b = button(Vec2(0, 0), "b");
  b->addTouchEventListener([b](Ref*, Widget::TouchEventType t) {
    // The button leaves its parent while its own event is still being delivered, so the delivery
    // must cope with that, as must the frame run afterwards.
    if (t == Widget::TouchEventType::ENDED) b->removeFromParent();
  });
  touchDown(Vec2(10, 10));
  touchUp(Vec2(10, 10));
  frames(1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(WidgetTest, CloneCopiesPropertiesAndWidgetChildrenButNotTheCallback) {
  Layout* row = Layout::create();
  row->setName("row");
  row->setContentSize(Size(200, 40));
  row->setOpacity(100);
  Text* t = Text::create("hello", "font", 20);
  t->setName("name");
  t->enableShadow();
  row->addChild(t);
  Button* btn = Button::create();
  btn->setTitleText("OK");
  btn->setFlippedX(true);
  btn->addTouchEventListener([](Ref*, Widget::TouchEventType) {});
  row->addChild(btn);
  row->addChild(Node::create());  // not a widget: not copied

  Widget* copy = row->clone();
  EXPECT_EQ(copy->getName(), "row");
  EXPECT_EQ(copy->getContentSize(), Size(200, 40));
  EXPECT_EQ(copy->getOpacity(), 100);
  // An assertion that stops the test, because the second child is taken by index below.
  ASSERT_EQ(copy->getChildrenCount(), 2u);
  auto* tc = copy->getChildByName<Text>("name");
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->getString(), "hello");
  EXPECT_TRUE(tc->getShadow().enabled);
  auto* bc = dynamic_cast<Button*>(copy->getChildren()[1]);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->getTitleText(), "OK");
  EXPECT_TRUE(bc->isFlippedX());
  // The clone takes touches but has no listener, so whoever clones a button has to add a listener
  // to the copy.
  EXPECT_TRUE(bc->isTouchEnabled());
  EXPECT_FALSE(bc->hasTouchEventListener());
  // The title label is no child of the button.
  EXPECT_EQ(btn->getChildrenCount(), 0u);
  EXPECT_EQ(btn->getTitleRenderer()->getString(), "OK");
}

TEST_F(WidgetTest, ListViewAppendsCopiesOfItsModelAndLaysThemOut) {
  ListView* list = ListView::create();
  list->setContentSize(Size(200, 300));
  scene->addChild(list);
  list->pushBackDefaultItem();  // no model: nothing
  EXPECT_TRUE(list->getItems().empty());

  Layout* model = Layout::create();
  model->setContentSize(Size(200, 50));
  Text* label = Text::create("row", "", 10);
  label->setName("title");
  model->addChild(label);
  list->setItemModel(model);
  list->setItemsMargin(10);
  list->pushBackDefaultItem();
  list->pushBackDefaultItem();
  ASSERT_EQ(list->getItems().size(), 2u);
  EXPECT_NE(list->getItem(0), model);
  EXPECT_EQ(list->getItem(1)->getChildByName<Text>("title")->getString(), "row");
  // Items go down from the top of the 300 high list: 300 - 50 = 250 for the first, then 250 - 10 -
  // 50 = 190 for the second, with the margin of 10 between them.
  EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 250);
  EXPECT_FLOAT_EQ(list->getItem(1)->getPositionY(), 190);

  Widget* custom = ImageView::create("pic.png");
  custom->setAnchorPoint(Vec2(0, 0));
  custom->setContentSize(Size(200, 20));
  list->insertCustomItem(custom, 0);
  EXPECT_EQ(list->getIndex(custom), 0);
  // The list appended copies, so the model itself is not among its items.
  EXPECT_EQ(list->getIndex(model), -1);
  list->addChild(Widget::create());  // a plain child is no item

  ListView* copy = dynamic_cast<ListView*>(list->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getItems().size(), 3u);
  EXPECT_NE(copy->getItemModel(), nullptr);
  // The three items and the plain child are all copied, but the clone still counts only three of
  // them as items.
  EXPECT_EQ(copy->getChildrenCount(), 4u);

  list->removeItem(0);
  EXPECT_EQ(list->getItems().size(), 2u);
  EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 250);
  // A taller list lays its items from its new top.
  list->setContentSize(Size(200, 600));
  // 600 - 50 = 550, and 550 - 10 - 50 = 490 for the next: a change of size alone lays the items
  // out again.
  EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 550);
  EXPECT_FLOAT_EQ(list->getItem(1)->getPositionY(), 490);
  list->removeAllItems();
  EXPECT_TRUE(list->getItems().empty());
  // The plain child added earlier stays, since removing all items touches items only.
  EXPECT_EQ(list->getChildrenCount(), 1u);
}

TEST_F(WidgetTest, AVerticalListJumpsToAShareOfWhatDoesNotFit) {
  ListView* list = ListView::create();
  list->setContentSize(Size(200, 100));
  scene->addChild(list);
  Layout* model = Layout::create();
  model->setContentSize(Size(200, 50));
  list->setItemModel(model);
  list->pushBackDefaultItem();
  // One item fits: no share moves it.
  list->jumpToPercentVertical(100);
  EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 50);
  // Four items of 50 in a list of 100: 100 points do not fit.
  for (int i = 0; i < 3; ++i) list->pushBackDefaultItem();
  struct Case {
    float percent;
    float firstY;
    // At 0 the first item is at 100 - 50 = 50 and the fourth 150 lower, at -100. A share of 50
    // moves all of them up by half of the 100 points that do not fit, to 100 and -50. Shares below
    // 0 or above 100 act as 0 and 100.
    float lastY;
  } cases[] = {{0, 50, -100}, {50, 100, -50}, {100, 150, 0}, {-10, 50, -100}, {250, 150, 0}};
  for (const Case& c : cases) {
    list->jumpToPercentVertical(c.percent);
    EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), c.firstY) << c.percent;
    EXPECT_FLOAT_EQ(list->getItem(3)->getPositionY(), c.lastY) << c.percent;
  }
  // The share holds when items go.
  list->removeLastItem();
  // Three items take 150, so 50 points do not fit. The last share, 250 held to 100, moves the
  // first item up from 50 by all of these, to 100.
  EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 100);
}

}  // namespace
