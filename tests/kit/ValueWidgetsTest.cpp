/*
 * Checks the widgets that hold a value: a loading bar, a check box and a slider. Four of the tests
 * share a fixture that puts widgets at a fixed rectangle in the scene, so each touch point can be
 * worked out against known edges. Setters and simulated touches then drive the widget, and the
 * test compares its value and the events its listener collected. The last test goes another way:
 * it writes a layout file, loads it and checks the loaded tree and its clone alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/ui/CheckBox.h"
#include "kit/ui/GUIReader.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/Slider.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using namespace kit::ui;

namespace {

class ValueWidgetsTest : public qmtest::SceneTest {
 protected:
  // Placed with its lower-left corner at (100, 100), 200 x 40.
  template <class W>
  W* place(W* widget) {
    // With the anchor at (0, 0) the position is the lower-left corner, so the widget covers x 100
    // to 300 and y 100 to 140. The touch points and bar widths in the tests depend on these
    // numbers.
    widget->setAnchorPoint(Vec2(0, 0));
    widget->setContentSize(Size(200, 40));
    widget->setPosition(Vec2(100, 100));
    scene->addChild(widget);
    return widget;
  }
};

TEST_F(ValueWidgetsTest, LoadingBarKeepsItsPercentInRange) {
  LoadingBar* bar = place(LoadingBar::create("bar.png", 30));
  EXPECT_EQ(bar->getTextureFile(), "bar.png");
  struct Case {
    // The width is the kept percent of the 200 points set by place(): 42.5 gives 85. NAN must come
    // out as 0; if it were stored, the comparison would fail, since NaN equals nothing, itself
    // included.
    float set, percent, width;
  } cases[] = {{-5, 0, 0}, {0, 0, 0}, {42.5f, 42.5f, 85}, {100, 100, 200}, {150, 100, 200}, {NAN, 0, 0}};
  for (const Case& c : cases) {
    bar->setPercent(c.set);
    EXPECT_EQ(bar->getPercent(), c.percent) << c.set;
    EXPECT_EQ(bar->getBarWidth(), c.width) << c.set;
  }
}

TEST_F(ValueWidgetsTest, CheckBoxTogglesOnTouchesThatEndOnIt) {
  CheckBox* box = place(CheckBox::create("box.png", "cross.png"));
  std::vector<CheckBox::EventType> events;
  box->addEventListener([&](Ref* sender, CheckBox::EventType type) {
    EXPECT_EQ(sender, box);
    events.push_back(type);
  });
  qmtest::touchDown(Vec2(150, 120));
  qmtest::touchUp(Vec2(150, 120));
  EXPECT_TRUE(box->isSelected());
  qmtest::touchDown(Vec2(150, 120));
  qmtest::touchUp(Vec2(150, 120));
  EXPECT_FALSE(box->isSelected());
  qmtest::touchDown(Vec2(150, 120));
  // The release at y 300 is above the top edge at 140, so the press changes nothing and reports
  // nothing.
  qmtest::touchUp(Vec2(150, 300));  // slid off
  EXPECT_FALSE(box->isSelected());
  // Selecting from code reports no event: the list below still holds just the two from the taps.
  box->setSelected(true);
  EXPECT_EQ(events, (std::vector<CheckBox::EventType>{CheckBox::EventType::SELECTED,
                                                      CheckBox::EventType::UNSELECTED}));
}

TEST_F(ValueWidgetsTest, SliderFollowsTheFingerAlongItsWidth) {
  Slider* slider = place(Slider::create());
  std::vector<int> reported;
  slider->addEventListener([&](Ref*, Slider::EventType) { reported.push_back(slider->getPercent()); });
  qmtest::touchDown(Vec2(150, 120));
  qmtest::touchMove(Vec2(350, 130));  // beyond the right end
  qmtest::touchMove(Vec2(50, 130));   // beyond the left end
  qmtest::touchMove(Vec2(299, 110));
  qmtest::touchUp(Vec2(299, 110));
  // The percent is the finger's distance from x 100 over 200, held to 0 to 100: x 150 gives 25,
  // and x 299 gives 99.5, reported as 100. The press and the three moves report; the release does
  // not.
  EXPECT_EQ(reported, (std::vector<int>{25, 100, 0, 100}));
  slider->setPercent(-3);
  EXPECT_EQ(slider->getPercent(), 0);
  slider->setPercent(250);
  EXPECT_EQ(slider->getPercent(), 100);
  EXPECT_EQ(reported.size(), 4u);
  qmtest::touchDown(Vec2(150, 300));  // not on the slider
  EXPECT_EQ(reported.size(), 4u);
}

TEST_F(ValueWidgetsTest, LayoutsDescribeTheValueWidgetsAndClonesKeepThem) {
  qmtest::writeFile(tempDir() / "ui/Settings.ExportJson", R"({"version": "1.0.0",
    "widget": {"class": "Layout", "name": "root", "size": [540, 960], "children": [
      {"class": "LoadingBar", "name": "progress", "texture": "bar.png", "percent": 140, "direction": "right",
       "scale9": true, "cap_insets": [4, 2, 8, 6]},
      {"class": "CheckBox", "name": "bgm", "background": "box.png", "cross": "cross.png", "selected": true},
      {"class": "Slider", "name": "volume", "image_type": "plist", "bar": "bar.png", "ball": "ball.png",
       "progress": "fill.png", "percent": 60}]}})");
  Widget* root = GUIReader::getInstance()->widgetFromJsonFile((tempDir() / "ui/Settings.ExportJson").string());
  ASSERT_NE(root, nullptr);
  // The same checks run on the loaded tree and on its clone, so a property that clone() drops
  // fails in the second round.
  for (Widget* tree : {root, root->clone()}) {
    auto* bar = tree->getChildByName<LoadingBar>("progress");
    auto* box = tree->getChildByName<CheckBox>("bgm");
    auto* slider = tree->getChildByName<Slider>("volume");
    ASSERT_TRUE(bar && box && slider);
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(bar->isScale9Enabled());
    EXPECT_EQ(bar->getCapInsets(), Rect(4, 2, 8, 6));
    EXPECT_NE(bar->getTextureFile().find("ui/bar.png"), std::string::npos);
    EXPECT_TRUE(box->isSelected());
    EXPECT_NE(box->getCrossTexture().find("ui/cross.png"), std::string::npos);
    EXPECT_EQ(slider->getPercent(), 60);
    EXPECT_EQ(slider->getBallTexture(), "ball.png");  // sprite-frame names are kept as written
    EXPECT_EQ(slider->getProgressBarTexture(), "fill.png");
  }
}

}  // namespace
