/*
 * Drives menus through simulated touches and checks when an item's callback runs. The tests put a
 * label item on the fixture's scene, send touches at points picked around its 40 x 20 box, and
 * read the outcome from a list of ids that the callback appends to. The image item is driven by
 * direct calls instead, with no menu or scene around it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/Label.h"
#include "kit/Menu.h"
#include "kit/Sprite.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;

namespace {

class MenuTest : public qmtest::SceneTest {
 protected:
  // A 40 x 20 item centred on (100, 100): "ab" at font size 20.
  MenuItemLabel* addItem(std::vector<int>& taps, int id) {
    Label* label = Label::createWithSystemFont("ab", "font", 20);
    // The callback holds taps by reference, so the vector must outlive the item; the tests declare
    // it before calling addItem.
    MenuItemLabel* item = MenuItemLabel::create(label, [&taps, id](Ref*) { taps.push_back(id); });
    Menu* menu = Menu::createWithItem(item);
    menu->setPosition(Vec2(100, 100));
    scene->addChild(menu);
    return item;
  }
  void tap(const Vec2& p) {
    qmtest::touchDown(p);
    qmtest::touchUp(p);
  }
};

TEST_F(MenuTest, ATapOnAnItemRunsItsCallbackAndSwallowsTheTouch) {
  int below = 0;
  auto* button = qmtest::addButtonAt(scene, Vec2(0, 0), Size(540, 960));
  // Below the menu in z-order, so the button hears a touch just when the menu lets it through.
  button->setLocalZOrder(-1);
  button->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType type) {
    if (type == ui::Widget::TouchEventType::BEGAN) ++below;
  });
  std::vector<int> taps;
  MenuItemLabel* item = addItem(taps, 1);
  EXPECT_EQ(item->getContentSize(), Size(40, 20));
  EXPECT_EQ(item->getLabel()->getString(), "ab");

  tap(Vec2(100, 100));
  // The box spans x 80 to 120 and y 90 to 110, so this point is just inside its top right corner.
  tap(Vec2(119, 109));
  EXPECT_EQ(taps, (std::vector<int>{1, 1}));
  EXPECT_EQ(below, 0);

  tap(Vec2(125, 100));  // beside the item: reaches what lies below
  EXPECT_EQ(below, 1);

  // A touch that leaves the item before it ends does not tap.
  qmtest::touchDown(Vec2(100, 100));
  qmtest::touchMove(Vec2(300, 300));
  qmtest::touchUp(Vec2(300, 300));
  EXPECT_EQ(taps.size(), 2u);
}

TEST_F(MenuTest, HiddenOrDisabledMenusAndItemsTakeNoTouch) {
  std::vector<int> taps;
  MenuItemLabel* item = addItem(taps, 1);
  Menu* menu = static_cast<Menu*>(item->getParent());
  menu->setVisible(false);
  tap(Vec2(100, 100));
  menu->setVisible(true);
  item->setEnabled(false);
  tap(Vec2(100, 100));
  // Calling activate directly must respect the disabled state too, not just the touch path.
  item->activate();
  item->setEnabled(true);
  menu->setEnabled(false);
  tap(Vec2(100, 100));
  // Covers four attempts at once: hidden menu, disabled item by touch and by call, disabled menu.
  EXPECT_TRUE(taps.empty());
  menu->setEnabled(true);
  tap(Vec2(100, 100));
  EXPECT_EQ(taps.size(), 1u);

  // Off the scene the menu stops listening.
  menu->removeFromParent();
  tap(Vec2(100, 100));
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(MenuTest, AnImageItemShowsItsSelectedPictureWhileSelected) {
  int taps = 0;
  MenuItemImage* item = MenuItemImage::create("normal.png", "selected.png", [&](Ref*) { ++taps; });
  ASSERT_NE(item->getNormalSprite(), nullptr);
  ASSERT_NE(item->getSelectedSprite(), nullptr);
  EXPECT_EQ(item->getContentSize(), item->getNormalSprite()->getContentSize());
  EXPECT_EQ(item->getNormalImage(), "normal.png");
  EXPECT_TRUE(item->getNormalSprite()->isVisible());
  EXPECT_FALSE(item->getSelectedSprite()->isVisible());
  item->selected();
  EXPECT_FALSE(item->getNormalSprite()->isVisible());
  EXPECT_TRUE(item->getSelectedSprite()->isVisible());
  item->unselected();
  EXPECT_TRUE(item->getNormalSprite()->isVisible());
  item->activate();
  EXPECT_EQ(taps, 1);
}

}  // namespace
