#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "battle/ZDBattleDropRules.h"
#include "data/ZDMstKouka.h"
#include "kit/armature/ArmatureDataManager.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattleDropsTest : public qmtest::BattleTest {
 protected:
  // The dig with the drop layer in place and the drop armature registered.
  Battle* openGrid() {
    Battle* battle = open();
    if (!battle) return nullptr;
    kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Drop.ExportJson");
    battle->createBattleField();
    battle->staticDropIndices.assign(5, 0);
    return battle;
  }
  static std::string movementOf(const Battle::DropPtr& drop) {
    return drop->armature->getAnimation()->getCurrentMovementID();
  }
};

TEST_F(ZDScenePlayBattleDropsTest, WeightsComeFromTheBossAndTheLivingPets) {
  const ZDMstKouka kouka;
  const QMStringMap boss = {{"赤比率", "5"}, {"黒比率", "x"}, {"肉比率", "10"}, {"瓶比率", "3"}};
  const std::map<int, int> plain = {{842, 5}, {841, 0}, {843, 0}, {840, 0}, {850, 0}, {400, 10}, {410, 3}};
  EXPECT_EQ(zdbt_dropWeights(boss, {}, kouka), plain);
  std::map<int, int> raised = plain;
  raised[400] = 15;
  raised[410] = 4;  // 4.5 cut toward zero
  EXPECT_EQ(zdbt_dropWeights(boss, {341}, kouka), raised) << "group (3, 4) of value 50";

  std::mt19937 engine(5489u);
  EXPECT_EQ(zdbt_drawDrop({{1, 30}, {2, 70}}, {}, engine), 1);
  EXPECT_EQ(zdbt_drawDrop({{842, 10}, {841, 0}}, {842}, engine), 0) << "no weighted candidate";
}

TEST_F(ZDScenePlayBattleDropsTest, ScriptedRowsAreReadFromTheLastAndEndOnZeroOrAMalformedCell) {
  const std::vector<std::vector<std::string>> rows = {{"1", "1", "1", "1", "1"}, {"2", "0", "2", "2", "2"}};
  EXPECT_EQ(zdbt_staticDropId(rows, 0, 0), 841);
  EXPECT_EQ(zdbt_staticDropId(rows, 0, 1), 842);
  EXPECT_EQ(zdbt_staticDropId(rows, 0, 2), 0) << "used up";
  EXPECT_EQ(zdbt_staticDropId(rows, 1, 0), 0);
  const std::vector<std::vector<std::string>> odd = {{"1", "9", "x", "7"}};
  EXPECT_EQ(zdbt_staticDropId(odd, 1, 0), 0) << "a code outside 0 to 7";
  EXPECT_EQ(zdbt_staticDropId(odd, 2, 0), 0) << "not a number";
  EXPECT_EQ(zdbt_staticDropId(odd, 3, 0), 410);
  EXPECT_EQ(zdbt_staticDropId(odd, 4, 0), 0) << "a short row";

  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  battle->dropRatios = {{843, 10}};
  battle->staticDropsByField["100101"] = rows;
  dig->fieldRow["id"] = "100101";
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 5; ++c) battle->supplyNewDrop(c);
  for (int c : {0, 2, 3, 4}) {
    EXPECT_EQ(battle->field.dropIds[c][5], 841) << c;
    EXPECT_EQ(battle->field.dropIds[c][6], 842) << c;
    EXPECT_EQ(battle->field.dropIds[c][7], 843) << c << ": random once the script is used up";
  }
  for (int s = 5; s < 8; ++s) EXPECT_EQ(battle->field.dropIds[1][s], 843) << "random from the start";
  EXPECT_EQ(battle->staticDropIndices, (std::vector<int>{2, 0, 2, 2, 2}));
  EXPECT_EQ(battle->allDrops.size(), 15u);
}

TEST_F(ZDScenePlayBattleDropsTest, TheScriptedTableIsReadFromTheArchive) {
  extraEntries.push_back({"StaticDrops100101.csv", "1,1,1,1,1\n2,0,2,2,2\n"});
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  battle->readStaticDrops("100001");
  EXPECT_EQ(battle->staticDropsByField.count("100001"), 0u) << "no table for that field";
  battle->readStaticDrops("100101");
  ASSERT_EQ(battle->staticDropsByField["100101"].size(), 2u);
  EXPECT_EQ(battle->staticDropsByField["100101"][1][1], "0");
}

TEST_F(ZDScenePlayBattleDropsTest, TheStartFillLeavesNoEqualNeighbours) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  battle->dropRatios = {{842, 10}, {841, 10}, {843, 10}, {840, 10}};
  for (int c = 0; c < 5; ++c)
    for (int s = 5; s < 10; ++s) battle->makeInitialDrop(c, s);
  for (int c = 0; c < 5; ++c) {
    for (int s = 5; s < 10; ++s) {
      const int id = battle->field.dropIds[c][s];
      ASSERT_NE(id, 0) << c << "," << s;
      if (c > 0) {
        EXPECT_NE(id, battle->field.dropIds[c - 1][s]) << c << "," << s;
      }
      if (s > 5) {
        EXPECT_NE(id, battle->field.dropIds[c][s - 1]) << c << "," << s;
      }
    }
  }

  // Red alone: a cell whose left or lower neighbour is red stays empty.
  for (int c = 0; c < 5; ++c)
    for (int s = 5; s < 10; ++s) battle->destroyDrop(c, s, false, false, false);
  battle->dropRatios = {{842, 10}, {841, 0}};
  int reds = 0;
  for (int c = 0; c < 5; ++c)
    for (int s = 5; s < 10; ++s) reds += battle->makeInitialDrop(c, s) ? 1 : 0;
  EXPECT_EQ(reds, 13);
  EXPECT_EQ(battle->field.dropIds[1][5], 0);
  EXPECT_EQ(battle->field.dropIds[1][6], 842);
}

TEST_F(ZDScenePlayBattleDropsTest, DropsFallOntoWhatLiesBelowInHalfASecond) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  Battle::DropPtr a = battle->makeDropById(0, 0, 842);
  Battle::DropPtr b = battle->makeDropById(0, 2, 841);
  Battle::DropPtr c = battle->makeDropById(0, 5, 843);
  EXPECT_EQ(movementOf(a), "アイドリング");
  battle->checkFall();
  EXPECT_EQ(a->row, 0);
  EXPECT_EQ(b->row, 1);
  EXPECT_EQ(c->row, 2);
  EXPECT_FALSE(a->isFixed) << "every drop takes the move";
  EXPECT_EQ(battle->field.drops[0][2], b) << "the grid waits for the rebuild";
  advance(0.3);
  EXPECT_FALSE(c->isFixed);
  advance(0.3);
  for (const Battle::DropPtr& drop : {a, b, c}) {
    EXPECT_TRUE(drop->isFixed);
    EXPECT_EQ(drop->armature->getPosition().y, float(96 * drop->row));
    EXPECT_EQ(movementOf(drop), "着地");
  }
}

TEST_F(ZDScenePlayBattleDropsTest, FiveDropsTakenFromAColumnRefillItsSupplySlots) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  battle->dropRatios = {{840, 1}};
  for (int s = 0; s < 5; ++s) battle->makeDropById(2, s, 842);
  for (int s = 0; s < 5; ++s) {
    battle->destroyDrop(2, s, false, false, true);
    battle->supplyNewDrop(2);
  }
  for (int s = 0; s < 5; ++s) EXPECT_EQ(battle->field.dropIds[2][s], 0) << s;
  for (int s = 5; s < 10; ++s) EXPECT_EQ(battle->field.dropIds[2][s], 840) << s;
  battle->supplyNewDrop(2);
  EXPECT_EQ(battle->allDrops.size(), 5u) << "no free supply slot";
}

TEST_F(ZDScenePlayBattleDropsTest, ADestroyedDropPlaysItsVanishByItsFlagsAndLeaves) {
  Battle* battle = openGrid();
  ASSERT_NE(battle, nullptr);
  struct Case {
    bool taken, vanished, chain;
    const char* movement;
  };
  const Case cases[] = {{true, true, true, "アイテム取得"},
                        {false, true, true, "アイテム消滅"},
                        {false, false, true, "消滅_連鎖"},
                        {false, false, false, "消滅"}};
  for (const Case& c : cases) {
    Battle::DropPtr drop = battle->makeDropById(1, 1, 400);
    battle->destroyDrop(1, 1, c.taken, c.vanished, c.chain);
    EXPECT_FALSE(drop->isActive) << c.movement;
    EXPECT_EQ(movementOf(drop), c.movement);
    EXPECT_EQ(battle->field.dropIds[1][1], 0);
    EXPECT_EQ(battle->field.drops[1][1], nullptr);
    EXPECT_TRUE(battle->allDrops.empty());
    kit::armature::Armature* armature = drop->armature;
    armature->retain();
    advance(0.3);
    EXPECT_EQ(armature->getParent(), nullptr) << c.movement;
    armature->release();
  }
  battle->destroyDrop(1, 1, false, false, false);  // an empty cell: nothing
}

}  // namespace
