/*
 * Sets up the battle's pets for a given party and checks what that leaves behind: one status map
 * of strings per slot, the effect ids, the party's summed reductions, the stage sprites and the
 * thumbnails. The party has to be in place before the dig opens, and setupPets() has to run before
 * petStatus or the pet widgets are read. The later tests then change that shared state through the
 * HP gauge, the tutorial's overload and the stage animations, and read it back from the same maps
 * and widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BattleFixture.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattlePetsTest : public qmtest::BattleTest {
 protected:
  // The dig opened for the party, with the battle's pets set up.
  Battle* openWithPets(const std::vector<int>& petIds, const std::vector<int>& toolIds) {
    // The party comes first so that setupPets() finds it. A null battle is handed back as it is,
    // which lets the caller's ASSERT_NE report it before anything dereferences it.
    party(petIds, toolIds);
    Battle* battle = open();
    if (battle) battle->setupPets();
    return battle;
  }
  static std::string at(Battle* b, int i, const std::string& key) { return qm_mvss(b->petStatus[size_t(i)], key, "<none>"); }
};

TEST_F(ZDScenePlayBattlePetsTest, ThreePetsAndAHelperWithTheirTools) {
  Battle* battle = openWithPets({10000, 10001, 10002, 10003}, {0, 8010, 7010, 9010});
  ASSERT_NE(battle, nullptr);
  ASSERT_EQ(battle->numPets, 4);
  ASSERT_EQ(battle->petStatus.size(), 4u);
  // The party names tool 0 for this slot, yet the status reads 7010: a tool id of 0 is replaced
  // and not stored.
  EXPECT_EQ(at(battle, 0, "tool_id"), "7010") << "tool id 0";
  EXPECT_EQ(at(battle, 1, "種類"), "フォーク");
  EXPECT_EQ(at(battle, 3, "tool_id"), "9010") << "the helper carries tool 3";
  EXPECT_EQ(at(battle, 3, "種類"), "スプーン");
  EXPECT_EQ(at(battle, 3, "POW"), "30") << "level 0 reads POW";
  EXPECT_EQ(at(battle, 1, "tool_kouseki_type"), "鉄");
  EXPECT_EQ(at(battle, 0, "名前"), "ポチ") << "a copy of the master row";
  EXPECT_EQ(at(battle, 0, "Lv"), "1");
  // The two effects compound: 100 x 1.1 x 1.2 = 132, where adding the percentages would give 130.
  EXPECT_EQ(at(battle, 0, "maxHP"), "132") << "100 with HP effects 10 and 20";
  EXPECT_EQ(at(battle, 0, "HP"), "132");
  EXPECT_EQ(at(battle, 0, "累計攻撃回数"), "0");
  EXPECT_EQ(battle->petBaseKoukaIds[0], (std::vector<int>{101, 102, 0, 0}));

  // Reductions: 169 sets 火 30, 401 adds 12 to 火 and 水; 161 and 162 add hits.
  EXPECT_EQ(battle->partyKoukaTotalByUnit, (std::map<std::string, int>{{"火", 42}, {"水", 12}}));
  EXPECT_EQ(battle->partyKoukaByUnit, (std::map<std::string, std::map<int, int>>{{"火", {{10, 5}}}}));

  // Stage sprites and thumbnails.
  kit::Node* onStage = battle->getPetFrameByPetTurnNumber(2);
  ASSERT_NE(onStage, nullptr);
  EXPECT_EQ(onStage->getName(), "turn_2");
  EXPECT_FALSE(onStage->isVisible());
  EXPECT_NE(onStage->getChildByName("petArmature"), nullptr);
  EXPECT_NE(onStage->getChildByName("shadow"), nullptr);
  // With four slots the last turn number is 3; one past it gives null.
  EXPECT_EQ(battle->getPetFrameByPetTurnNumber(4), nullptr);
  ASSERT_NE(battle->getPetRealArmatureByPetTurnNumber(0), nullptr);
  kit::armature::Armature* thumb = battle->getPetThumbArmatureByPetTurnNumber(1);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->getAnimation()->getCurrentMovementID(), "味方アイドリング");
  EXPECT_EQ(child<kit::Node>("g_Anim_disp_pet_1", "petimg"), nullptr);
  EXPECT_EQ(textOf(child<kit::Node>("g_Anim_disp_pet_0", "lv")), "Lv1");
  EXPECT_EQ(textOf(child<kit::Node>("g_Anim_disp_pet_2", "lv")), "Lv1");
  // The label counts from 1 while the slots count from 0.
  EXPECT_EQ(textOf(child<kit::Node>("g_Anim_disp_pet_2", "turnNum")), "3");
  EXPECT_NE(child<kit::Node>("g_Anim_disp_pet_3", "hpgauge"), nullptr);
}

TEST_F(ZDScenePlayBattlePetsTest, EmptySlotsAreDeadAndShortListsReadTheirDefaults) {
  // Slot 1 is empty in the middle and slot 3 is not named at all; both must end up as dead slots.
  // One tool is listed for three positions.
  party({10000, 0, 10002}, {7010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  // The dig pads its record; a shorter one reaching the battle reads defaults.
  ZDPlayData* record = ZDPlayData::getInstance();
  // Only slot 0 keeps a grow rank here, so slot 2 has to fall back to DEFAULT_PET_GROW_RANK. The
  // change comes after open() and before setupPets(), which reads the record.
  record->petGrowRanks = {2};
  record->toolLevels = {};
  record->petKakuseiData = {};
  battle->setupPets();
  ASSERT_EQ(battle->numPets, 4);
  EXPECT_EQ(at(battle, 0, "growRank"), "2");
  EXPECT_EQ(at(battle, 2, "growRank"), std::to_string(ZDGameCommon::DEFAULT_PET_GROW_RANK));
  EXPECT_EQ(at(battle, 2, "tool_lv"), "0");
  EXPECT_EQ(at(battle, 2, "tool_id"), "7010");
  EXPECT_EQ(at(battle, 1, "maxHP"), "0");
  EXPECT_TRUE(battle->isPetDied(1));
  EXPECT_TRUE(battle->isPetDied(3));
  EXPECT_FALSE(battle->isPetDied(2));
  // Slot 4 does not exist and counts as dead, like an empty one.
  EXPECT_TRUE(battle->isPetDied(4));
  // Four ids for each living pet, zeros kept and dead slots left out: pet 0 gives the first four,
  // pet 2 the last four.
  EXPECT_EQ(battle->getLivingPetKoukaIds(), (std::vector<int>{101, 102, 0, 0, 162, 401, 0, 0}));

  // The gauge of an empty slot is hidden without a division.
  battle->drawPetHP(1);
  auto* gauge1 = child<kit::Node>("g_Anim_disp_pet_1", "hpgauge")->getChildByName<kit::ui::LoadingBar>("gauge");
  ASSERT_NE(gauge1, nullptr);
  EXPECT_FALSE(gauge1->isVisible());
  EXPECT_FLOAT_EQ(gauge1->getPercent(), 0);
  // 66 of 132 is half, hence the 50 percent below; the later gain of 1000 would reach 1066 without
  // the cap.
  battle->petStatus[0]["HP"] = "66";
  battle->drawPetHP(0);
  auto* gauge0 = child<kit::Node>("g_Anim_disp_pet_0", "hpgauge")->getChildByName<kit::ui::LoadingBar>("gauge");
  EXPECT_FLOAT_EQ(gauge0->getPercent(), 50);
  EXPECT_TRUE(gauge0->isVisible());
  battle->increasePetHP(0, 1000);
  EXPECT_EQ(at(battle, 0, "HP"), "132") << "capped at the maximum";
}

TEST_F(ZDScenePlayBattlePetsTest, TheTutorialFieldOverloadsEveryPet) {
  // After the key come HP, level, grow rank, 種類 and POW. The single p0 row is applied to all four
  // slots, the two empty ones included.
  tuning("stovld_200000_p0,500,12,3,フォーク,40\n");
  Battle* battle = openWithPets({10001, 10002, 0, 0}, {7010, 7010});
  ASSERT_NE(battle, nullptr);
  // There is no row for this field id, so the call returns false and leaves the pet's own 50 HP
  // alone.
  EXPECT_FALSE(battle->doStatusOverloadIfNeeded("100101"));
  EXPECT_EQ(at(battle, 0, "HP"), "50");
  ASSERT_TRUE(battle->doStatusOverloadIfNeeded("200000"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(battle, i, "HP"), "500") << i;
    EXPECT_EQ(at(battle, i, "maxHP"), "500") << i;
    EXPECT_EQ(at(battle, i, "Lv"), "12") << i;
    EXPECT_EQ(at(battle, i, "growRank"), "3") << i;
    EXPECT_EQ(at(battle, i, "種類"), "フォーク") << i;
    EXPECT_EQ(at(battle, i, "POW"), "40") << i;
    // The overload also clears the effects, per pet and for the party, so nothing adds to the
    // fixed values.
    EXPECT_TRUE(battle->petKoukaIds[size_t(i)].empty()) << i;
    EXPECT_TRUE(battle->petBaseKoukaIds[size_t(i)].empty()) << i;
  }
  EXPECT_TRUE(battle->partyKoukaTotalByUnit.empty());
  EXPECT_TRUE(battle->partyKoukaByUnit.empty());
  EXPECT_EQ(textOf(child<kit::Node>("g_Anim_disp_pet_1", "lv")), "Lv12");
}

TEST_F(ZDScenePlayBattlePetsTest, TheStageAnimationsBringThePetOnAndBack) {
  tuning("bp007,0.1\nbp008,0.1\nbp009,0.2\nbp010,30\nbp011,0.1\nbp012,0.2\nbp013,30\nbp014,0.1\nbp015,0.1\n");
  Battle* battle = openWithPets({10000, 10001, 0, 0}, {7010, 7010});
  ASSERT_NE(battle, nullptr);
  battle->petTurnNumber = 1;
  bool shown = false;
  // The callback has already run before the clock moves, so the sequence goes on while the pet is
  // still coming in.
  battle->doPetAppearanceAnimation([&] { shown = true; });
  EXPECT_TRUE(shown) << "nothing waits for the animations";
  kit::Node* pet = battle->getPetFrameByPetTurnNumber(1);
  EXPECT_TRUE(pet->isVisible());
  EXPECT_EQ(battle->getPetRealArmatureByPetTurnNumber(1)->getAnimation()->getCurrentMovementID(), "味方登場");
  advance(0.5);
  EXPECT_EQ(pet->getPosition(), kit::Vec2(0, 0));
  // This is the panel of slot 0, not of the acting pet 1: the entrance hides it as well.
  EXPECT_FALSE(w("g_Anim_disp_pet_0")->isVisible());

  bool back = false;
  // Unlike the entrance, the way back holds its callback until the animation ends: not yet at 0.2
  // s, done by 0.5 s, with the thumbnails visible before that.
  battle->doPetBackToThumb([&] { back = true; });
  advance(0.2);
  EXPECT_FALSE(back);
  EXPECT_TRUE(w("g_Anim_disp_pet_0")->isVisible());
  advance(0.3);
  EXPECT_TRUE(back);
  // The sprite leaves the stage by fading to opacity 0.
  EXPECT_EQ(pet->getOpacity(), 0);
}

}  // namespace
