#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/armature/Armature.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDCursor.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;
using qmtest::writeFile;

class ZDScenePlayMiningTest : public qmtest::ScenePlayTest {
 protected:
  // Ten floors of sand (durability 25: three strokes of power 10, one
  // stamina each) with a copper ore at column 0, row 1.
  void openSand(const std::string& extraTuning = "", int digMillis = 100) {
    std::string map;
    for (int row = 0; row < 50; ++row) map += row == 1 ? "100,301,301,301,301\n" : "301,301,301,301,301\n";
    writeFile(tempDir() / "ObjectMap100101.csv", map);
    writeFile(tempDir() / "MstBlock.csv", "id,名前,耐久度,スタミナ消費\n100,銅鉱石,10,1\n301,砂,25,1\n");
    tuning("基本ディグ時間[ms]," + std::to_string(digMillis) +
           "\n基本ディグ速度値,100\n階層移動_速度[ms],300\n最大スキルポイント,100\n" + extraTuning);
    for (const char* name : {"GAME_EVENT_STAMINA_ZERO", "GAME_EVENT_FINISH_NEXT_KAISOU", "GAME_EVENT_KOUSEKI_DESTROYED",
                             "GAME_EVENT_JUST_DIG_HIGH_QUALITY", "GAME_EVENT_JUST_DIG_PERFECT_QUALITY"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { events.push_back(name); });
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    ASSERT_FALSE(dig->isBusy);
  }
  static kit::Vec2 at(int column, int row) { return kit::Vec2(30 + 48 + 96 * column, 634 - 48 - 96 * row); }
  void traceColumn(int column) {
    touchDown(at(column, 0));
    touchMove(at(column, 5));
    touchUp(at(column, 5));
  }
  int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> events;
};

TEST_F(ZDScenePlayMiningTest, ARouteIsDugAndTheDigGoesDownOneFloor) {
  openSand();
  const kit::Vec2 fieldAt = dig->fieldNode->getPosition();
  traceColumn(0);
  ASSERT_TRUE(dig->isMining);
  EXPECT_EQ(dig->cursorSprite->getPosition(), ZDPlayField::cellPosition(0, 0));
  EXPECT_TRUE(dig->cursorSprite->isVisible());

  // Four sand cells of three strokes and the ore of one, 0.1 s a stroke; the
  // route's last cell waits for the next floor.
  for (int frame = 0; frame < 300 && dig->currentFloor() == 0; ++frame) frames(1);
  EXPECT_EQ(dig->getStamina(), 150 - 13);
  EXPECT_EQ(count("GAME_EVENT_KOUSEKI_DESTROYED"), 1);
  EXPECT_EQ(count("GAME_EVENT_JUST_DIG_HIGH_QUALITY") + count("GAME_EVENT_JUST_DIG_PERFECT_QUALITY"), 1)
      << "power 10 on durability 10 is a just dig";
  ASSERT_GE(dig->gainedItemIds.size(), 5u);
  EXPECT_EQ(dig->gainedItemIds.front().substr(0, 3), "100");
  EXPECT_EQ(dig->skillPoints, 0) << "no skill-point tuning";
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(dig->field->getFieldObjectByPoint(0, row)->isDugOut) << row;
  EXPECT_FALSE(dig->field->getFieldObjectByPoint(0, 5)->isDugOut);

  // The floor label changes when the move starts, the field scrolls one floor.
  ASSERT_EQ(dig->currentFloor(), 1);
  EXPECT_EQ(dynamic_cast<kit::ui::TextBMFont*>(dig->labelKaisou)->getString(), "B2/10");
  EXPECT_TRUE(dig->isMining);
  EXPECT_EQ(dig->fieldNode->getPosition(), fieldAt) << "the move starts on the next frame";
  advance(0.5);
  EXPECT_EQ(dig->fieldNode->getPosition(), fieldAt + kit::Vec2(0, 480));
  EXPECT_FALSE(dig->isBusy);
  EXPECT_FALSE(dig->isMining);
  EXPECT_EQ(count("GAME_EVENT_FINISH_NEXT_KAISOU"), 1);
  ASSERT_EQ(dig->cursors.size(), 1u);
  ASSERT_EQ(dig->routeObjects.size(), 1u);
  EXPECT_EQ(dig->routeObjects.front()->row, 5) << "the entry cell of floor 1";
  EXPECT_EQ(dig->cursors.front()->spriteName(), std::string("img_arw1.png"));
  EXPECT_EQ(dig->field->fieldObjects.size(), 75u) << "the floor below the new one exists";
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(dig->field->fieldObjects[size_t(i)]->isDrawablesRemoved()) << i;
  EXPECT_TRUE(dig->buttonTool->isBright());

  // The next route starts at the entry cell and is dug from it.
  touchDown(at(0, 5) + kit::Vec2(0, 480));
  touchMove(at(0, 10) + kit::Vec2(0, 480));
  touchUp(at(0, 10) + kit::Vec2(0, 480));
  EXPECT_EQ(dig->routeObjects.size(), 6u);
  EXPECT_TRUE(dig->isMining);
}

// The pickaxe movement is 30 frames (half a second at its own speed).
struct StrokeCase {
  int digMillis;
  float scale;  // (30 / 60) / seconds per stroke
};

class ZDScenePlayStrokeSpeedTest : public ZDScenePlayMiningTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(ZDScenePlayStrokeSpeedTest, TheStrokeMovementLastsOneStroke) {
  const StrokeCase& c = GetParam();
  openSand("", c.digMillis);
  kit::armature::ArmatureAnimation* animation = dig->playerArmature->getAnimation();
  EXPECT_FLOAT_EQ(animation->getSpeedScale(), 1.0f);
  traceColumn(1);
  for (int frame = 0; frame < 120 && animation->getCurrentMovementID() != "ツルハシ"; ++frame) frames(1);
  ASSERT_EQ(animation->getCurrentMovementID(), "ツルハシ");
  EXPECT_FLOAT_EQ(animation->getSpeedScale(), c.scale);
  // Half a stroke later the movement is half played.
  const int start = animation->getCurrentFrameIndex();
  frames(c.digMillis * 60 / 1000 / 2);
  EXPECT_NEAR(animation->getCurrentFrameIndex() - start, 15, 2);
  // After the route the movement plays at its own speed again.
  for (int frame = 0; frame < 1200 && dig->currentFloor() == 0; ++frame) frames(1);
  ASSERT_EQ(dig->currentFloor(), 1);
  EXPECT_FLOAT_EQ(animation->getSpeedScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(DigSpeeds, ZDScenePlayStrokeSpeedTest,
                         ::testing::Values(StrokeCase{100, 5.0f}, StrokeCase{800, 0.625f}),
                         [](const ::testing::TestParamInfo<StrokeCase>& info) {
                           return std::to_string(info.param.digMillis) + "ms";
                         });

TEST_F(ZDScenePlayMiningTest, StaminaRunningOutMidCellStopsUntilTheResume) {
  openSand();
  dig->setStamina(2);
  touchDown(at(1, 0));
  touchMove(at(1, 5));
  touchUp(at(1, 5));
  advance(0.5);
  EXPECT_EQ(dig->getStamina(), 0);
  EXPECT_EQ(count("GAME_EVENT_STAMINA_ZERO"), 1);
  EXPECT_TRUE(dig->isBusy);
  EXPECT_EQ(dig->strokesOnCell, 2);
  EXPECT_FALSE(dig->routeObjects[0]->isDugOut);
  ASSERT_TRUE(dig->staminaResume);

  // Taken up again, the third stroke finishes the cell and the route goes on.
  dig->setStamina(10);
  dig->isBusy = false;
  auto resume = dig->staminaResume;
  resume();
  advance(0.15);
  EXPECT_TRUE(dig->routeObjects[0]->isDugOut);
  EXPECT_EQ(dig->getStamina(), 9);
  EXPECT_EQ(count("GAME_EVENT_STAMINA_ZERO"), 1);
  advance(0.35);
  EXPECT_GE(dig->routeStep, 1) << "the chain carries on with the next cell";
  EXPECT_LT(dig->getStamina(), 9);
}

TEST_F(ZDScenePlayMiningTest, DamageNumbersDriftInTurn) {
  openSand();
  // k is kept to 0..3; the scene cycles it through its counter.
  const kit::Vec2 drifts[] = {{30, -40}, {-50, -20}, {50, -20}, {-30, -40}, {-30, -40}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    kit::Node* holder = kit::Node::create();
    dig->addChild(holder);
    kit::Node* label = kit::Node::create();
    label->setVisible(false);
    holder->addChild(label);
    label->runAction(dig->getDamageObjectAction(k));
    frames(1);
    EXPECT_TRUE(label->isVisible());
    advance(0.6);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    const kit::Vec2 p = label->getPosition();
    const kit::Vec2 d = drifts[k];
    // The kit's hops share the position with the drift: the way it goes is what shows.
    EXPECT_EQ(p.x > 0, d.x > 0) << p.x;
    EXPECT_LT(std::abs(p.x), std::abs(d.x) + 0.5f);
    EXPECT_LT(p.y, 0.0f);
    advance(0.1);
    EXPECT_EQ(holder->getChildrenCount(), 0u) << "removed when the drift ends";
  }
  // A stroke shows its damage with the next drift.
  traceColumn(1);
  advance(0.5);
  EXPECT_GE(dig->damagePopupCounter, 2);
}

TEST_F(ZDScenePlayMiningTest, YieldFactorWithoutPositiveWeightsIsOne) {
  openSand();
  EXPECT_EQ(dig->getYieldFactor(), 1);
  tuning("取得数1,0\n取得数2,-3\n");
  EXPECT_EQ(dig->getYieldFactor(), 1);
  tuning("取得数1,0\n取得数3,100\n");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dig->getYieldFactor(), 3);
  for (int i = 0; i < 50; ++i) {
    const int n = dig->calcNumGetPerKouseki();
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 15);
  }
}

}  // namespace
