/*
 * Exercises the battle object directly, without its start sequence: how long it and its listener
 * live, where its grid and drops are placed, and which calls the dig passes on to it. Each test
 * opens the dig and sets only the fields it needs, so the parts can be checked before a battle
 * runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/armature/ArmatureDataManager.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattleTest : public qmtest::BattleTest {
 protected:
  static bool hasTag(const std::string& tag) {
    const auto tags = QMGameEvent::getInstance()->getTagNames();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  }
};

TEST_F(ZDScenePlayBattleTest, TheObjectLivesWithTheSceneAndLeavesNoListener) {
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->getScene(), dig);
  EXPECT_DOUBLE_EQ(battle->baseDenominator, 100.0);
  EXPECT_EQ(battle->petTurnNumber, 0);
  EXPECT_FALSE(battle->isRouteEnabled);

  int released = 0;
  // While this flag is set, waitIfNeeded() keeps the callback behind a listener for the release
  // event; without it the callback runs at once.
  battle->isWaitForTutorial = true;
  battle->waitIfNeeded([&] { ++released; });
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(hasTag("BattleTutorialTag"));
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_RELEASE_WAIT_FOR_BATTLE_TUTORIAL");
  // The second event must find no listener, or the callback would run twice.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_RELEASE_WAIT_FOR_BATTLE_TUTORIAL");
  EXPECT_EQ(released, 1) << "the listener goes with its release";
  battle->isWaitForTutorial = false;
  battle->waitIfNeeded([&] { ++released; });
  EXPECT_EQ(released, 2) << "at once without the tutorial";

  // Leaves a wait pending on purpose, so that the end of the scene has a listener to clean up.
  battle->isWaitForTutorial = true;
  battle->waitIfNeeded([] {});
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  // Gives the director time to swap the scenes and let the old one go.
  frames(2);
  // Both pointers belong to the scene just replaced and must not be used again.
  playScene = nullptr;
  dig = nullptr;
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_NOTHING");
  EXPECT_FALSE(hasTag("BattleTutorialTag"));
}

TEST_F(ZDScenePlayBattleTest, TheGridStandsInTheDropLayerOfTheField) {
  tuning("gval0,31\ngval1,42\n");
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  battle->createBattleField();
  ASSERT_NE(battle->dropLayer, nullptr);
  EXPECT_EQ(battle->dropLayer->getParent(), dig->uiRoots["ScenePlayUi_001"]->getChildByName("field"));
  EXPECT_EQ(battle->dropLayer->getLocalZOrder(), 10);
  EXPECT_EQ(battle->dropLayer->getPosition(), kit::Vec2(31, 42));

  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Drop.ExportJson");
  // The arguments are id, column and row, at 96 points a cell: (3 x 96, 7 x 96) = (288, 672). Row
  // -1 of the exit lands at -96, below the layer's origin.
  Battle::DropPtr drop = battle->createDrop(842, 3, 7);
  Battle::DropPtr exit = battle->createDrop(0, 2, -1);
  EXPECT_EQ(drop->armature->getPosition(), kit::Vec2(288, 672));
  EXPECT_EQ(exit->armature->getPosition(), kit::Vec2(192, -96));
  EXPECT_EQ(drop->armature->getParent(), battle->dropLayer);
  EXPECT_TRUE(drop->isActive);
  EXPECT_FALSE(drop->isFixed);

  battle->allDrops.push_back(drop);
  battle->field.dropIds[3][7] = drop->id;
  battle->field.drops[3][7] = drop;
  battle->field.exitDrops[2] = exit;
  // A rebuild empties the cells of the grid but keeps allDrops and the exit row.
  battle->resetField();
  EXPECT_EQ(battle->field.dropIds[3][7], 0);
  EXPECT_EQ(battle->field.drops[3][7], nullptr);
  ASSERT_EQ(battle->allDrops.size(), 1u) << "a falling drop survives a rebuild";
  EXPECT_EQ(battle->allDrops[0], drop);
  EXPECT_EQ(battle->field.exitDrops[2], exit);

  // The cell is worked out relative to fieldOrigin, so the origin has to be set before the lookup.
  battle->fieldOrigin = zdbt_fieldOrigin(640);
  EXPECT_EQ(battle->cellOfTouch(kit::Vec2(279, 544)), kit::Vec2(2, 4));
}

TEST_F(ZDScenePlayBattleTest, TheDigForwardsToTheBattleAndReadsItsRank) {
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  dig->fieldRow["経過時間1"] = "5";
  dig->fieldRow["経過時間2"] = "8";
  struct Case {
    int turns, rank;
  };
  // Both limits are inclusive: 5 turns still give rank 4, 6 to 8 give 2, and 9 gives 1.
  for (const Case& c : {Case{5, 4}, Case{6, 2}, Case{8, 2}, Case{9, 1}}) {
    battle->turnCount = c.turns;
    EXPECT_EQ(dig->getBossDefeatRank(), c.rank) << c.turns;
  }
  tuning("スキル実行に必要なスキルポイント,50\n");
  EXPECT_EQ(dig->getUsedSkillPointForActiveSkill(), 50) << "no party yet";
  bool done = false;
  dig->doBattleActiveSkill([&] { done = true; });
  // The callback must come even with nothing to do, or the caller would wait for ever.
  EXPECT_TRUE(done);
  // No grid has been created yet; the test asks only that the call returns.
  dig->doBattleTouch("began", kit::Vec2(100, 300));
}

}  // namespace
