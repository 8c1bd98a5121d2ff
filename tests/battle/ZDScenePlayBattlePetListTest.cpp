#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BattleFixture.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattlePetListTest : public qmtest::BattleTest {
 protected:
  kit::ui::ListView* list() const { return dynamic_cast<kit::ui::ListView*>(w("g_petlist_list")); }
  std::string itemText(size_t k, const std::string& name) const { return textOf(list()->getItem(k)->getChildByName(name)); }
};

TEST_F(ZDScenePlayBattlePetListTest, ThreePetsWithoutAHelperListThreeItems) {
  party({10000, 10001, 10002, 0}, {7010, 8010, 9010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  battle->setupPets();
  battle->drawBattlePetList();
  ASSERT_EQ(list()->getItems().size(), 3u);
  EXPECT_TRUE(list()->getItem(0)->getChildByName("leader")->isVisible());
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(list()->getItem(k)->getChildByName("helper")->isVisible()) << k;
    if (k > 0) {
      EXPECT_FALSE(list()->getItem(k)->getChildByName("leader")->isVisible()) << k;
    }
  }
  EXPECT_EQ(itemText(0, "stso_name"), "ポチ(はじめのピッケル)");
  EXPECT_EQ(itemText(1, "lv"), "Lv1");
  EXPECT_EQ(itemText(0, "hp"), "132");
  EXPECT_EQ(itemText(0, "atk"), "11") << "POW 10 x 1.1";
  EXPECT_EQ(itemText(1, "kouka0"), "火よけ極");
  EXPECT_EQ(textOf(w("g_stso_petlist_leader_name")), "ダブルアタック");
  EXPECT_EQ(textOf(w("g_petlist_leader_explain")), "攻撃力が上がる");

  // A rebuild replaces the items.
  battle->drawBattlePetList();
  EXPECT_EQ(list()->getItems().size(), 3u);
}

// During the battle the dig's Tool button brings up the pet list in place
// of the tool list; before the battle it is the tool list.
TEST_F(ZDScenePlayBattlePetListTest, TheToolButtonOfARunningBattleShowsThePartyInsteadOfTheTools) {
  extraEntries.push_back({"ScenePlayUi_013.ExportJson",
                          qmtest::readFile(qmtest::fixturesDir() / "play" / "ui" / "ScenePlayUi_013.ExportJson")});
  party({10000, 10001, 0, 10003}, {7010, 8010, 9010, 7010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  battle->setupPets();
  advance(1.2);
  ASSERT_FALSE(dig->isBusy);
  ASSERT_TRUE(dig->uiRoots.count("Ui_Common01"));
  ASSERT_TRUE(dig->uiRoots.count("ScenePlayUi_013"));
  // The shared layout's global menu bar lies over the HUD buttons.
  dig->uiRoots.at("Ui_Common01")->getChildByName("globalmenu")->setVisible(false);
  kit::Node* page = dig->uiRoots.at("ScenePlayUi_013")->getChildByName("ペット一覧");
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isVisible());
  ASSERT_EQ(list()->getItems().size(), 1u) << "only the list's model before it is drawn";

  dig->isBattleRunning = true;
  sent.clear();
  tap(dig->buttonTool);
  EXPECT_TRUE(page->isVisible());
  EXPECT_FALSE(w("g_toolselect")->isVisible()) << "no tool list in a battle";
  EXPECT_FALSE(dig->isBusy) << "the battle is not held";
  EXPECT_EQ(sent, (std::vector<std::string>{"GAME_EVENT_BTN_OK"}));
  ASSERT_EQ(list()->getItems().size(), 3u) << "the empty place is left out";
  EXPECT_EQ(itemText(0, "stso_name"), "ポチ(はじめのピッケル)");
  EXPECT_TRUE(list()->getItem(0)->getChildByName("leader")->isVisible());
  EXPECT_TRUE(list()->getItem(2)->getChildByName("helper")->isVisible()) << "the helper's pet comes last";
  EXPECT_EQ(textOf(w("g_stso_petlist_leader_name")), "ダブルアタック");

  // Out of the battle the same button opens the tool list and holds the dig.
  page->setVisible(false);
  dig->isBattleRunning = false;
  tap(dig->buttonTool);
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(w("g_toolselect")->isVisible());
  EXPECT_TRUE(dig->isBusy);
}

TEST_F(ZDScenePlayBattlePetListTest, TheDoubledAttackIsShownWithoutSpendingAUse) {
  party({10000, 0, 0, 10003}, {8010, 7010, 7010, 9010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  battle->setupPets();
  dig->activeSkill = ZDActiveSkillKouka("8001");
  ASSERT_EQ(dig->activeSkill.attackDoubleEnd, 1);
  battle->drawBattlePetList();
  ASSERT_EQ(list()->getItems().size(), 2u);
  EXPECT_EQ(itemText(0, "atk"), "44") << "POW 20 x 1.1, doubled";
  EXPECT_TRUE(list()->getItem(1)->getChildByName("helper")->isVisible());
  EXPECT_EQ(dig->activeSkill.attackDoubleEnd, 1);

  // The skill's battle effect appears at the pet on turn.
  bool done = false;
  battle->doBattleActiveSkill([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_NE(w("g_Anim_disp_pets")->getChildByName("effect_skill"), nullptr);
}

TEST_F(ZDScenePlayBattlePetListTest, TheSkillCostFollowsTheLivingPetsEffect) {
  tuning("スキル実行に必要なスキルポイント,50\n");
  party({10000, 0, 0, 10003}, {7010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  battle->setupPets();
  EXPECT_EQ(dig->getUsedSkillPointForActiveSkill(), 40) << "(5, 0) of value 20";
  battle->petStatus[3]["HP"] = "0";
  EXPECT_EQ(dig->getUsedSkillPointForActiveSkill(), 50) << "its pet has fallen";
}

}  // namespace
