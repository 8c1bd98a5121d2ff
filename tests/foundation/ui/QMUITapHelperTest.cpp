/*
 * Covers the helpers that turn raw touches on a widget into taps and that collect named nodes from
 * a UI tree. Wiring a callback hangs a helper node on the widget, found by its tag, and the tests
 * drive it with synthetic touches whose length comes from a fake clock. The last two tests leave
 * touches aside: one walks a tree and files nodes by name, the other uses such a map to give list
 * views their row models.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ui/QMUITapHelper.h"
#include "kit/Clock.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

class QMUITapHelperTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    button = ui::Button::create();
    button->setAnchorPoint(Vec2(0, 0));
    button->setContentSize(Size(100, 100));
    // With its anchor at the lower left corner, the button covers 100 to 200 on both axes; the
    // touch points below rely on that.
    button->setPosition(Vec2(100, 100));
    scene->addChild(button);
  }
  // A touch from `from` through `via` to `to`, lasting `ms`.
  void drag(const Vec2& from, const std::vector<Vec2>& via, const Vec2& to, int64_t ms) {
    touchDown(from);
    for (const Vec2& p : via) touchMove(p);
    // The time has to pass between down and up, since the length of the touch decides whether it
    // counts as a tap.
    clock.advanceMillis(ms);
    touchUp(to);
  }
  void tap(int64_t ms = 100) { drag(Vec2(150, 150), {}, Vec2(150, 150), ms); }
  kit::clock::FakeClock clock;
  ui::Button* button = nullptr;
  int taps = 0;
};

TEST_F(QMUITapHelperTest, TapMustEndInsideWithinTheTimeAndTheMoveCapacity) {
  struct Case {
    const char* name;
    float capacity;
    std::vector<Vec2> via;
    Vec2 end;
    int64_t ms;
    bool fires;
  };
  // The tap time is exclusive (999 ms fires, 1000 does not) while the move capacity is inclusive:
  // from x = 150, ending at 170 is a move of 20 and fires, 171 is 21 and does not. A capacity of
  // -1 sets no limit, but leaving the button spoils the touch even if the finger comes back.
  const std::vector<Case> cases = {
      {"quick", -1, {}, {150, 150}, 999, true},
      {"held for the tap time", -1, {}, {150, 150}, 1000, false},
      {"ends outside", -1, {}, {250, 150}, 100, false},
      {"slides off and back", -1, {{250, 150}, {150, 150}}, {150, 150}, 100, false},
      {"moves inside", -1, {{190, 190}}, {110, 110}, 100, true},
      {"ends at the capacity", 20, {}, {170, 150}, 100, true},
      {"ends past the capacity", 20, {}, {171, 150}, 100, false},
      {"no limit", -1, {}, {199, 101}, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fired = 0;
    Vec2 at;
    // Wiring afresh in each pass replaces the helper, so the capacity and listener of the previous
    // case do not carry over.
    qm_setTapCallback(button, [&] { ++fired; });
    auto* helper = dynamic_cast<QMUITapHelper*>(button->getChildByTag(QMUITapHelper::TAG));
    ASSERT_NE(helper, nullptr);
    helper->setMoveCapacity(c.capacity);
    // The point listener works beside the plain callback: a tap must run both, and the point is
    // where the touch ended.
    helper->setTapListenerWithPt([&](const Vec2& p) { at = p; });
    drag(Vec2(150, 150), c.via, c.end, c.ms);
    EXPECT_EQ(fired, c.fires ? 1 : 0);
    if (c.fires) {
      EXPECT_EQ(at, c.end);
    }
    // Whether or not the tap fired, the end of the touch must put the start time back to -1, the
    // idle value.
    EXPECT_EQ(helper->beganTime, -1);
  }
}

TEST_F(QMUITapHelperTest, WiringAgainReplacesTheHelperAndOnlyTheNewestFires) {
  int first = 0, second = 0;
  qm_setTapCallback(button, [&] { ++first; });
  qm_setTapCallback(button, [&] { ++second; });
  EXPECT_EQ(button->getChildrenCount(), 1u);
  tap();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // A tap whose callback wires the button again.
  qm_setTapCallback(button, [&] {
    ++first;
    // This replaces the helper whose callback is still running. The first tap therefore raises
    // only "first", and the next one goes to the new callback, taking "second" from 1 to 2.
    qm_setTapCallback(button, [&] { ++second; });
  });
  tap();
  tap();
  // A frame is run before the children are counted; by then just the newest helper may be left.
  frames(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(button->getChildrenCount(), 1u);
}

TEST_F(QMUITapHelperTest, OneTapOnlyAndTouchBeganCallbacks) {
  qm_setTapCallbackOneTapOnly(button, [&] { ++taps; });
  tap();
  tap();
  EXPECT_EQ(taps, 1);
  qm_setTapCallbackOneTapOnly(button, [&] { ++taps; });  // wiring again re-arms it
  tap();
  EXPECT_EQ(taps, 2);

  int began = 0;
  qm_setTouchBeganCallback(button, [&] { ++began; });
  // Touch-began callbacks fire on the way down, so 5000 ms, far too long for a tap, makes no
  // difference.
  drag(Vec2(150, 150), {}, Vec2(150, 150), 5000);
  EXPECT_EQ(began, 1);
  EXPECT_EQ(taps, 2);

  // A null target and a node that is not a widget are both accepted and ignored; the plain node
  // gets no helper child.
  qm_setTapCallback(nullptr, [&] { ++taps; });
  auto* plain = Node::create();
  qm_setTapCallback(plain, [&] { ++taps; });
  EXPECT_EQ(plain->getChildrenCount(), 0u);
}

TEST_F(QMUITapHelperTest, CancelledTouchFiresNothing) {
  qm_setTapCallback(button, [&] { ++taps; });
  touchDown(Vec2(150, 150));
  qmtest::touchCancel(Vec2(150, 150));
  EXPECT_EQ(taps, 0);
  // A normal tap after the cancelled one shows that the cancel left no state behind.
  tap();
  EXPECT_EQ(taps, 1);
}

TEST_F(QMUITapHelperTest, GlobalNamesKeepTheFirstNodeMetDepthFirst) {
  auto* root = ui::Layout::create();
  root->setName("g_root");
  auto* a = ui::Layout::create();
  a->setName("a");
  auto* deep = ui::Button::create();
  deep->setName("g_btn");
  auto* later = ui::Button::create();
  later->setName("g_btn");
  auto* plain = Node::create();
  auto* underPlain = ui::Button::create();
  underPlain->setName("g_hidden");
  root->addChild(a);
  a->addChild(deep);
  root->addChild(later);
  root->addChild(plain);
  plain->addChild(underPlain);

  std::unordered_map<std::string, Node*> nodes;
  qm_addGlobalName(nodes, root);
  // The three entries are g_root, g_btn and g_hidden; "a" is left out for lack of the g_ prefix.
  // Both buttons are called g_btn, and the one under "a" is met first, since the walk goes down a
  // branch before it turns to the next sibling.
  EXPECT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes["g_btn"], deep);
  EXPECT_EQ(nodes["g_hidden"], underPlain);

  std::unordered_map<std::string, ui::Widget*> widgets;
  // The widget walk does not go through a plain Node, so the button below it stays unlisted
  // although it is a widget itself.
  qm_addGlobalWidgetName(widgets, root);
  EXPECT_EQ(widgets.size(), 2u);
  EXPECT_EQ(widgets["g_btn"], deep);
  EXPECT_EQ(widgets.count("g_hidden"), 0u);
  EXPECT_EQ(widgets.count("a"), 0u);
}

TEST_F(QMUITapHelperTest, ModelEntriesBecomeTheirListsRowModels) {
  auto* list = ui::ListView::create();
  auto* row = ui::Layout::create();
  auto* orphan = ui::Layout::create();
  auto* notList = ui::Layout::create();
  // A key "g_model_" + list name marks the row model of that list. Just the first pair is
  // complete: the others name a list that is not in the map, a layout that is no list, an empty
  // name, or a null model. The null model points at the same list through "g_null", so applying it
  // could wipe the good one.
  std::unordered_map<std::string, ui::Widget*> map = {
      {"g_list", list},           {"g_model_g_list", row}, {"g_model_g_missing", orphan},
      {"g_model_g_plain", notList}, {"g_plain", notList},  {"g_model_", row},
      {"g_model_g_null", nullptr}, {"g_null", list},
  };
  auto models = qm_setupListModel(map);
  EXPECT_EQ(list->getItemModel(), row);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models["g_model_g_list"], row);
}

}  // namespace
