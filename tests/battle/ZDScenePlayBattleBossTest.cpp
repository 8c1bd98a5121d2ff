/*
 * Runs the boss's side of the battle inside an opened dig: set-up on the stage, the choice of a
 * skill, a pet's attack and the boss's own attack. The tests open the dig with a chosen boss,
 * start an action with a callback, then advance the clock in steps and look at HP, movements,
 * widgets and sounds between them. For the boss's attacks hitPet is replaced by a stub, so those
 * tests cover the order and timing of the hits and not their damage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BattleFixture.h"
#include "kit/ui/LoadingBar.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattleBossTest : public qmtest::BattleTest {
 protected:
  // The boss id has to be in the field row before setupBoss runs, which lets a test pick its boss
  // without a field of its own. The fourth pet slot is 0, an empty one, so three living pets are
  // there to be hit. Returns null if the dig did not open.
  Battle* openWithBoss(const std::string& bossId) {
    party({10000, 10001, 10002, 0}, {7010, 8010, 9010});
    Battle* battle = open();
    if (!battle) return nullptr;
    dig->fieldRow["ボスID"] = bossId;
    battle->setupPets();
    battle->setupBoss();
    return battle;
  }
  kit::ui::LoadingBar* bossGauge() const {
    kit::Node* gauge = child<kit::Node>("g_Anim_disp_boss", "hpgauge");
    return gauge ? gauge->getChildByName<kit::ui::LoadingBar>("gauge") : nullptr;
  }
};

TEST_F(ZDScenePlayBattleBossTest, TheBossTakesTheStageWithItsWeakness) {
  addPictures({"img_ic_attribute_841.png"});
  Battle* battle = openWithBoss("20001");
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(qm_mvss(battle->bossStatus, "名前", ""), "ボス岩");
  EXPECT_EQ(qm_mvss(battle->bossStatus, "maxHP", ""), "900");
  EXPECT_EQ(qm_mvss(battle->bossStatus, "HP", ""), "900");
  EXPECT_EQ(battle->bossFixedAttacks, (std::map<int, std::string>{{1, "2"}, {3, "7"}, {9, "1"}}));
  ASSERT_NE(battle->getBossFrame(), nullptr);
  EXPECT_EQ(battle->getBossFrame()->getName(), "petId_20001");
  ASSERT_NE(battle->getBossArmature(), nullptr);
  EXPECT_EQ(battle->getBossArmature()->getAnimation()->getCurrentMovementID(), "ボスアイドリング");
  EXPECT_EQ(battle->getBossArmature()->getPosition(), kit::Vec2(5, 7)) << "the pet master's offsets";
  EXPECT_TRUE(child<kit::Node>("g_Anim_disp_boss", "attr")->isVisible()) << "weak to 水 (841)";

  // The skill of a turn: scripted on turn 3, drawn otherwise.
  battle->turnCount = 3;
  EXPECT_EQ(qm_mvss(battle->chooseBossSkill(), "名前", ""), "火の息");
  battle->turnCount = 2;
  EXPECT_NE(qm_mvss(battle->chooseBossSkill(), "id", ""), "");
}

TEST_F(ZDScenePlayBattleBossTest, AWeaknessOutsideTheFourColoursHidesTheIcon) {
  // The picture is registered although the icon should stay hidden, so a missing picture cannot be
  // the reason for the result.
  addPictures({"img_ic_attribute_841.png"});
  Battle* battle = openWithBoss("20002");
  ASSERT_NE(battle, nullptr);
  EXPECT_FALSE(child<kit::Node>("g_Anim_disp_boss", "attr")->isVisible());
  battle->turnCount = 2;
  EXPECT_EQ(qm_mvss(battle->chooseBossSkill(), "id", ""), "1000") << "no weight above 0";
}

TEST_F(ZDScenePlayBattleBossTest, APetAttackHitsTheBossAndShowsTheDamage) {
  tuning("ドロップ係数値,10\n攻撃ドロップポイント基準値,100\n最大攻撃倍率,300\nクリティカル倍率,150\n");
  Battle* battle = openWithBoss("20001");
  ASSERT_NE(battle, nullptr);
  // Returning the upper bound keeps a critical hit out of these attacks, so the damage can be
  // given exactly.
  battle->roll = [](int, int hi) { return hi; };
  battle->petTurnNumber = 1;  // POW 20 at level 1: base 22
  // The points of all colours are summed: 100 over the base of 100 gives d = 1 + 1 = 2, under the
  // cap of 3.
  battle->dropAttackPoints = {{842, 100}, {841, 0}};
  dig->activeSkill = ZDActiveSkillKouka("8001");  // doubles once with "値" 200
  EXPECT_DOUBLE_EQ(battle->calcDamagePtByOneDelete(842), 15);
  bool done = false;
  battle->doPetAttack([&] { done = true; });
  EXPECT_FALSE(done) << "after the attack movement";
  advance(0.3);
  ASSERT_TRUE(done);
  // 22 x min(3, 2) x (100 + 100 weak ore) / 100 = 88, doubled.
  EXPECT_EQ(qm_mvss(battle->bossStatus, "HP", ""), "724");
  EXPECT_EQ(dig->activeSkill.attackDoubleEnd, 0) << "its one use spent";
  EXPECT_EQ(qm_mvss(battle->petStatus[1], "累計攻撃回数", ""), "1");
  ASSERT_NE(bossGauge(), nullptr);
  // The gauge runs on the maximum of 900, so 724 left is about 80.4 %.
  EXPECT_NEAR(bossGauge()->getPercent(), 724.0f / 9.0f, 0.01f);
  EXPECT_TRUE(bossGauge()->isVisible());
  EXPECT_EQ(battle->getBossArmature()->getAnimation()->getCurrentMovementID(), "ボスダメージ");
  bool shownInHud = false;
  // The damage label has no name to look up, so the HUD's children are searched for the text 176,
  // which is 88 doubled.
  for (kit::Node* node : w("g_Anim_disp_pets_HUD")->getChildren())
    if (auto* label = dynamic_cast<kit::ui::TextBMFont*>(node)) shownInHud |= label->getString() == "176";
  EXPECT_TRUE(shownInHud);
  advance(0.5);
  EXPECT_EQ(battle->getBossArmature()->getAnimation()->getCurrentMovementID(), "ボスアイドリング");

  // The drop points are still in place, so the next attacks do 88 each: 100 falls to 12, and the
  // last one stops at 0 and hides the gauge. An empty callback is accepted.
  battle->bossStatus["HP"] = "100";
  battle->doPetAttack({});
  advance(0.5);
  EXPECT_EQ(qm_mvss(battle->bossStatus, "HP", ""), "12") << "88, not doubled again";
  battle->doPetAttack({});
  advance(0.5);
  EXPECT_EQ(qm_mvss(battle->bossStatus, "HP", ""), "0");
  EXPECT_FALSE(bossGauge()->isVisible());
}

TEST_F(ZDScenePlayBattleBossTest, AMultiHitSkillHitsEveryLivingPetUntilTheyFall) {
  Battle* battle = openWithBoss("20001");
  ASSERT_NE(battle, nullptr);
  std::vector<std::string> hits;
  int round = 0;
  // The stub notes the round the test is in, the pet and the skill's name. It has to call next,
  // which hands control back to the attack; without it the following pet would not be reached.
  battle->hitPet = [&](int pet, const QMStringMap& skill, std::function<void()> next) {
    hits.push_back(std::to_string(round) + ":" + std::to_string(pet) + ":" + qm_mvss(skill, "名前", ""));
    if (round == 2) battle->petStatus[size_t(pet)]["HP"] = "0";
    next();
  };
  const QMStringMap skill = battle->chooseBossSkill();  // turn 0 draws skill 1 or 2
  const QMCSVData skills("MstBossSkill.csv");
  const QMStringMap triple = zdbt_bossSkillRow(skills, "2");
  bool done = false;
  round = 1;
  std::vector<std::string> messages;
  // The fixture builds no message widgets, so the test makes them and enters them in the widget
  // map under the names the battle looks up.
  kit::ui::Widget* frame = kit::ui::Layout::create();
  kit::ui::Text* message = kit::ui::Text::create();
  frame->addChild(message);
  dig->uiRoots["ScenePlayUi_001"]->addChild(frame);
  dig->widgetMap["g_stso_disp_message_frame"] = frame;
  dig->widgetMap["g_stso_disp_message"] = message;
  battle->doBossAttack(1, triple, [&] { done = true; });
  EXPECT_EQ(message->getString(), "三連打[]") << "the name before the first hit";
  // Cleared so that a message written before a later hit would be noticed at the end.
  message->setString("");
  advance(0.6);
  EXPECT_EQ(battle->getBossArmature()->getAnimation()->getCurrentMovementID(), "ボス攻撃");
  advance(0.3);
  ASSERT_EQ(hits.size(), 3u) << "every living pet once";
  EXPECT_EQ(hits[0], "1:0:三連打");
  EXPECT_EQ(hits[2], "1:2:三連打");
  EXPECT_FALSE(done);
  // From here the stub sets each struck pet's HP to 0. The skill has three hits, but after the
  // second no living pet is left, so the third strikes nobody and the callback still runs.
  round = 2;
  advance(1.0);
  EXPECT_EQ(hits.size(), 6u);
  round = 3;
  advance(2.0);
  EXPECT_EQ(hits.size(), 6u) << "every pet fell on the second hit";
  EXPECT_EQ(message->getString(), "") << "no message before later hits";
  EXPECT_TRUE(done);
  EXPECT_FALSE(child<kit::Node>("g_Anim_disp_pet_0", "lv")->isVisible());
  (void)skill;
}

TEST_F(ZDScenePlayBattleBossTest, AnAttributeHitCountsItsLimitedReductionsDownWithItsSound) {
  Battle* battle = openWithBoss("20001");
  ASSERT_NE(battle, nullptr);
  // Skill 1 has the attribute 岩, so only that entry may go from 1 to 0; 火 is there to show that
  // another attribute keeps its 5 hits.
  battle->partyKoukaByUnit = {{"岩", {{10, 1}}}, {"火", {{10, 5}}}};
  int struck = 0;
  battle->hitPet = [&](int, const QMStringMap&, std::function<void()> next) {
    ++struck;
    next();
  };
  const QMCSVData skills("MstBossSkill.csv");
  bool done = false;
  battle->doBossAttack(1, zdbt_bossSkillRow(skills, "1"), [&] { done = true; });
  advance(0.6);
  EXPECT_EQ(struck, 0);
  // At 0.8 s in all the pets are still untouched, because the attack's sound delays the blow; by
  // 1.1 s all three have been struck.
  advance(0.2);
  EXPECT_EQ(struck, 0) << "0.25 s after the attack when a sound played";
  advance(0.3);
  EXPECT_EQ(struck, 3);
  EXPECT_TRUE(done) << "one hit";
  EXPECT_EQ(battle->partyKoukaByUnit["岩"][10], 0);
  EXPECT_EQ(battle->partyKoukaByUnit["火"][10], 5);
  const auto sounds = effects();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "SE_9070.aac"), sounds.end());
}

}  // namespace
