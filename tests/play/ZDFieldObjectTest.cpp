/*
 * Checks the nodes a field object builds for its cell and how they change while the game runs.
 * createWithObjectId() picks the pictures from the object id, the field's ground and the id
 * underneath. The drawable holds the object's picture and the wrapper that covers it, while shadow
 * and effect are separate nodes that the caller adds to the scene. The later tests dent, fade and
 * remove these nodes. Actions need a drawable in the running scene and time from advance(), so
 * those tests add it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PlayFieldFixture.h"
#include "play/ZDFieldObject.h"

namespace {

using Object = std::unique_ptr<ZDFieldObject>;

class ZDFieldObjectTest : public qmtest::PlayFieldTest {
 protected:
  void SetUp() override {
    PlayFieldTest::SetUp();
    // Only these pictures exist, and the gaps matter: 122, 205, 305, 401 and 621 have none, so
    // their objects must fall back to the first picture of their hundred, such as fobj300.png for
    // 305.
    frames({"img_ore.png", "img_jewel.png", "fobj100.png", "fobj101.png", "fobj121.png", "fobj200.png",
            "fobj204.png", "fobj300.png", "fobj301.png", "fobj400.png", "fobj500.png", "fobj600.png",
            "fobj700.png", "fobj800.png", "fobj801.png", "fobj810.png", "img_ore_100.png", "img_ore_101.png",
            "img_jewel_204.png", "space1x1.png", "white6x6.png"});
  }
  static Object make(int id, int ground = 300, int under = 0) {
    // The factory returns a bare pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    return Object(ZDFieldObject::createWithObjectId(id, ground, under, ""));
  }
  static kit::Sprite* overlayOf(kit::Sprite* mineral) {
    auto* sp = mineral->getChildByName<kit::Sprite>("sp");
    // The overlay is the only child of "sp". No "sp" or any other number of children counts as no
    // overlay.
    return sp && sp->getChildrenCount() == 1 ? dynamic_cast<kit::Sprite*>(sp->getChildren()[0]) : nullptr;
  }
};

TEST_F(ZDFieldObjectTest, MineralPicturesAndOverlays) {
  struct Case {
    int id;
    const char* picture;
    const char* overlay;  // nullptr: none
  } cases[] = {
      {100, "fobj100.png", "img_ore_100.png"}, {101, "fobj101.png", "img_ore_101.png"},
      {121, "fobj121.png", "img_ore_101.png"}, {122, "fobj100.png", nullptr},
      {150, "fobj100.png", nullptr},           {204, "fobj204.png", "img_jewel_204.png"},
      {205, "fobj200.png", nullptr},  // its overlay has no picture
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kit::Sprite* mineral = ZDFieldObject::createMineralSprite(c.id);
    ASSERT_NE(mineral, nullptr);
    // The outer sprite shows the common ore or jewel picture; the picture of the id itself is its
    // child "sp".
    EXPECT_TRUE(shows(mineral, ZDFieldObject::isJewel(c.id) ? "img_jewel.png" : "img_ore.png"));
    EXPECT_TRUE(shows(mineral->getChildByName<kit::Sprite>("sp"), c.picture));
    if (c.overlay)
      EXPECT_TRUE(shows(overlayOf(mineral), c.overlay));
    else
      EXPECT_EQ(overlayOf(mineral), nullptr);
  }
  EXPECT_EQ(ZDFieldObject::createMineralSprite(300), nullptr);
  EXPECT_EQ(ZDFieldObject::KOUSEKI_OVERLAY_MAP.size(), 22u);
}

TEST_F(ZDFieldObjectTest, ObjectPicturesByKind) {
  struct Case {
    int id;
    const char* picture;
  } cases[] = {
      {301, "fobj301.png"}, {305, "fobj300.png"}, {401, "fobj400.png"}, {500, "fobj500.png"},
      {621, "fobj600.png"}, {700, "fobj700.png"}, {801, "fobj801.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Ground 301 differs from the default 300 of make(), so the holder's picture proves that the
    // argument is used.
    Object object = make(c.id, 301);
    EXPECT_TRUE(shows(object->getObjectSprite(), c.picture));
    EXPECT_EQ(object->getObjectSprite()->getParent(), object->getDrawable());
    // Anything but a mineral lies on an invisible picture of the field's ground.
    EXPECT_TRUE(shows(static_cast<kit::Sprite*>(object->getDrawable()), "fobj301.png"));
    EXPECT_EQ(object->getDrawable()->getOpacity(), 0);
    EXPECT_FLOAT_EQ(object->getDrawable()->getScale(), 3.0f);
    EXPECT_EQ(object->getObjectSprite()->getPosition(), kit::Vec2(16, 16));
    EXPECT_EQ(object->durability, 1);
    // Column -1 marks an object that has not been placed.
    EXPECT_EQ(object->column, -1);
  }

  Object chest = make(801);
  EXPECT_EQ(chest->getObjectSprite()->getName(), "closed");
  auto* opened = chest->getDrawable()->getChildByName<kit::Sprite>("opened");
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->isVisible());
  // The open chest looks for its id plus 10, 811 for 801, and falls back to fobj810.png.
  EXPECT_TRUE(shows(opened, "fobj810.png")) << "fobj811.png is missing";

  Object ore = make(101);
  // For a mineral the object sprite is the "sp" child of the drawable itself, so the drawable must
  // stay opaque.
  EXPECT_EQ(ore->getObjectSprite(), ore->getDrawable()->getChildByName("sp"));
  EXPECT_EQ(ore->getDrawable()->getOpacity(), 255);

  // A random cell shows nothing; of a boss only the centre carries a picture.
  Object random = make(0);
  EXPECT_EQ(random->getObjectSprite()->getParent(), nullptr);
  Object edge = make(813);
  EXPECT_EQ(edge->getObjectSprite(), nullptr);
  Object centre = make(814);
  ASSERT_NE(centre->getObjectSprite(), nullptr);
  // A boss covers the nine ids 810 to 818 and 814 is the middle one. Its scale of 9 is three times
  // the 3 of a normal cell.
  EXPECT_FLOAT_EQ(centre->getDrawable()->getScale(), 9.0f);
}

TEST_F(ZDFieldObjectTest, WrapperShadowAndEffect) {
  struct Case {
    // An id underneath gets a picture only if it is ground or a mineral here; 0 and the enemy 500
    // give the blank one. 302 has no picture and falls back to fobj300.png.
    int under;
    const char* wrapper;
  } cases[] = {{0, "space1x1.png"}, {500, "space1x1.png"}, {302, "fobj300.png"}, {101, "img_ore.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.under);
    Object enemy = make(500, 300, c.under);
    kit::Sprite* wrapper = enemy->getWrapperSprite();
    EXPECT_TRUE(shows(wrapper, c.wrapper));
    EXPECT_TRUE(wrapper->isCascadeOpacityEnabled());
    // Added after the object's picture, so it covers it.
    EXPECT_EQ(enemy->getDrawable()->getChildren().back(), wrapper);
  }
  Object cell = make(301);
  auto* shadow = cell->getShadowSprite();
  EXPECT_EQ(shadow->getContentSize(), kit::Size(97, 97));
  EXPECT_EQ(shadow->getColor(), kit::Color3B(26, 18, 13));
  EXPECT_EQ(shadow->getSpriteFrameName(), "white6x6.png");
  EXPECT_EQ(cell->getEffectArmature()->getName(), "Effect_Block");
  EXPECT_FALSE(cell->getEffectArmature()->isVisible());

  struct Level {
    int level;
    bool visible;
    // Only the full level of 255 counts as hiding the cell; 170 darkens it but leaves it visible.
    bool invisibleByShadow;
  } levels[] = {{0, false, false}, {85, true, false}, {170, true, false}, {255, true, true}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    cell->setShadowLevel(l.level);
    EXPECT_EQ(shadow->isVisible(), l.visible);
    EXPECT_EQ(shadow->getOpacity(), l.level);
    EXPECT_EQ(cell->isInvisibleByShadow(), l.invisibleByShadow);
  }
  // The shadow still has 255 from the last level above and must keep it.
  cell->setOpacityExcludeShadow(40);
  EXPECT_EQ(cell->getDrawable()->getOpacity(), 40);
  EXPECT_EQ(cell->getObjectSprite()->getOpacity(), 40);
  EXPECT_EQ(cell->getWrapperSprite()->getOpacity(), 40);
  EXPECT_EQ(shadow->getOpacity(), 255);
}

TEST_F(ZDFieldObjectTest, DentShrinksAndRestores) {
  tuning("マスのタッチ時縮小率[%],50\nマスのタッチ時縮小に掛かる時間[ms],200\n");
  Object cell = make(301);
  scene->addChild(cell->getDrawable());
  cell->dent(true, true);
  // A second dent multiplies the present scale: 3 * 0.5 = 1.5, then 1.5 * 0.5 = 0.75. Restoring
  // sets 3 outright, so one call undoes both.
  cell->dent(true, true);
  EXPECT_FLOAT_EQ(cell->getDrawable()->getScale(), 0.75f);
  cell->dent(false, false);
  EXPECT_FLOAT_EQ(cell->getDrawable()->getScale(), 3.0f);

  cell->dent(true, false);
  // Half of the 200 ms has passed, so the scale lies between 3 and the target 1.5.
  advance(0.1);
  EXPECT_GT(cell->getDrawable()->getScale(), 1.5f);
  EXPECT_LT(cell->getDrawable()->getScale(), 3.0f);
  // Restoring has to stop the running shrink, or the action would go on and pull the scale down
  // again.
  cell->dent(false, false);
  EXPECT_EQ(cell->getDrawable()->getNumberOfRunningActions(), 0u);
  advance(0.3);
  EXPECT_FLOAT_EQ(cell->getDrawable()->getScale(), 3.0f) << "the stopped shrink goes no further";
}

TEST_F(ZDFieldObjectTest, LeaveAndRemoveDrawables) {
  Object trap = make(600, 300, 300);
  Object enemy = make(500);
  Object ore = make(100);
  for (auto* object : {trap.get(), enemy.get(), ore.get()}) scene->addChild(object->getDrawable());
  const kit::Vec2 start = trap->getObjectSprite()->getPosition();
  trap->leave();
  enemy->leave();
  ore->leave();
  // Ore vanishes without an action, while the enemy still has full opacity until time advances.
  EXPECT_EQ(ore->getDrawable()->getOpacity(), 0) << "at once";
  EXPECT_EQ(enemy->getObjectSprite()->getOpacity(), 255);
  advance(1.0);
  EXPECT_EQ(enemy->getObjectSprite()->getOpacity(), 0);
  EXPECT_EQ(trap->getObjectSprite()->getPosition(), start) << "the shake ends where it began";
  EXPECT_FLOAT_EQ(trap->getObjectSprite()->getScale(), 1.3f);
  EXPECT_EQ(trap->getObjectSprite()->getOpacity(), 0);

  Object cell = make(301);
  scene->addChild(cell->getDrawable());
  // Shadow and effect hang on the scene, not on the drawable, so removeDrawables() has to take out
  // each of the three nodes.
  scene->addChild(cell->getShadowSprite());
  scene->addChild(cell->getEffectArmature());
  EXPECT_FALSE(cell->isDrawablesRemoved());
  cell->removeDrawables();
  EXPECT_TRUE(cell->isDrawablesRemoved());
  EXPECT_EQ(scene->getChildrenCount(), 3u) << "only the three left-behind objects of above";
  EXPECT_EQ(cell->getDrawable(), nullptr);
}

}  // namespace
