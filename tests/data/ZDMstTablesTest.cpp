/*
 * Checks the item, effect, pet and trap masters against small tables that the fixture packs before
 * each of its tests. Those tests build a master and query it by id, over rows with empty cells,
 * text that is no number, a repeated id and ids without a row. The effect tests also reduce a list
 * of effect ids to its largest or summed value, and the pet tests let slot and level choose an
 * effect column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataArchiveFixture.h"
#include "data/ZDMstItem.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstTrap.h"

namespace {

using Ids = std::vector<std::string>;

class ZDMstTablesTest : public qmtest::GameDataArchiveTest {
 protected:
  void SetUp() override {
    GameDataArchiveTest::SetUp();
    packTables({
        // A repeated id: the last row counts.
        {"MstItem.csv", "id,スタミナ回復,スキルゲージ増加,タイマー\n400,99,,\n400,30,,\n410,,25,\n420,0,0,15\n"},
        {"MstKouka.csv",
         "id,名称,値,値2,値3,値4\n431,鉱脈A,1.5,1,4,2\n432,鉱脈B,1.9,2,9,3\n433,鉱脈C,0.5,,x,\n"
         "441,敵,-2,,-1,\n300,光,2.7,,3,\n"},
        {"MstPet.csv",
         "id,鉱石_0,鉱石_1,鉱石_2,効果1-1,効果1-10,効果1-20,効果1-30,効果4-20,効果2-1\n"
         "10000,105,106,,131,132,133,134,441,\n"},
        {"MstTrap.csv",
         "id,可視,スタミナ減少,スキルゲージ減少,時間減少,ディグスピード減少,移動速度減少\n"
         "600,1,15,,,,\n620,0,,10,,,\n621,,,,5,0,abc\n"},
    });
  }
};

TEST_F(ZDMstTablesTest, ItemRecoveries) {
  ZDMstItem items;
  // Item 400 has two rows, 99 and then 30, and 30 is returned. Empty cells, zeros and the absent
  // item 999 all read as 0.
  const struct {
    int id;
    int stamina, skill, time;
  } cases[] = {{400, 30, 0, 0}, {410, 0, 25, 0}, {420, 0, 0, 15}, {999, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(items.getStaminaRecoveryValue(c.id), c.stamina);
    // Each flag has to agree with its value: true exactly when the value is not 0.
    EXPECT_EQ(items.isStaminaRecovery(c.id), c.stamina != 0);
    EXPECT_EQ(items.getSkillPointUpValue(c.id), c.skill);
    EXPECT_EQ(items.isSkillPointUp(c.id), c.skill != 0);
    EXPECT_EQ(items.getTimeRecoveryValue(c.id), c.time);
    EXPECT_EQ(items.isTimeRecovery(c.id), c.time != 0);
  }
}

TEST_F(ZDMstTablesTest, EffectValuesAndOptions) {
  ZDMstKouka kouka;
  EXPECT_EQ(kouka.getName(431), "鉱脈A");
  EXPECT_EQ(kouka.getName(999), "");
  EXPECT_FLOAT_EQ(kouka.getValue(432), 1.9f);
  EXPECT_FLOAT_EQ(kouka.getValue(999), 0.0f);
  EXPECT_EQ(kouka.getValueOption1(432), 2);
  EXPECT_EQ(kouka.getValueOption2(432), 9);
  EXPECT_EQ(kouka.getValueOption3(432), 3);
  // The cell holds x, which reads as 0.
  EXPECT_EQ(kouka.getValueOption2(433), 0);
}

TEST_F(ZDMstTablesTest, LargestAndSummedEffectOfAGroup) {
  ZDMstKouka kouka;
  // The two numbers after the list pick a group by the hundreds and tens digits of the id: 4 and 3
  // take 431 to 433, 4 and 4 take 441, 3 and 0 take 300.
  const std::vector<int> party = {300, 431, 432, 433, 441, 999};

  int outId = -1;
  EXPECT_FLOAT_EQ(kouka.getMaxKoukaVal(party, 4, 3, &outId), 1.0f);
  EXPECT_EQ(outId, 431);  // 1.5 and 1.9 both cut to 1: the first wins
  // The sum keeps the fractions that the maximum cuts off: 1.5 + 1.9 + 0.5 = 3.9.
  EXPECT_FLOAT_EQ(kouka.getSumKoukaVal(party, 4, 3), 3.9f);

  // Set back to -1, so the check below shows that the call leaves the output alone when nothing is
  // found.
  outId = -1;
  EXPECT_FLOAT_EQ(kouka.getMaxKoukaVal(party, 4, 4, &outId), 0.0f);
  EXPECT_EQ(outId, -1);  // no value above 0
  EXPECT_FLOAT_EQ(kouka.getSumKoukaVal(party, 4, 4), -2.0f);
  // The id output is optional, so null is accepted; 2.7 is cut to 2.
  EXPECT_FLOAT_EQ(kouka.getMaxKoukaVal(party, 3, 0, nullptr), 2.0f);

  outId = -1;
  // The battle variants read 値3 instead of 値: 4, 9 and an x that counts as 0, so the largest is 9
  // and the sum 13.
  EXPECT_FLOAT_EQ(kouka.getMaxKoukaValForBattle(party, 4, 3, &outId), 9.0f);
  EXPECT_EQ(outId, 432);
  EXPECT_FLOAT_EQ(kouka.getSumKoukaValForBattle(party, 4, 3), 13.0f);
  EXPECT_FLOAT_EQ(kouka.getMaxKoukaVal({}, 4, 3, &outId), 0.0f);
}

TEST(ZDMstKoukaTest, AwakeningRaisesTheUnitsDigitUpToEight) {
  // The count is added to the last digit, which stops at 8, so 131 with 9 gives 138. A digit
  // already above 8 is not lowered: 139 stays 139.
  const struct {
    int id, n, expected;
  } cases[] = {{131, 3, 134}, {131, 9, 138}, {139, 5, 139}, {130, 0, 130}, {138, 1, 138}, {200, 8, 208}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZDMstKouka::changeKoukaIdByKakusei(c.id, c.n), c.expected) << c.id << " + " << c.n;
  }
}

TEST_F(ZDMstTablesTest, PetMineralsAndEffectsBySlotAndLevel) {
  ZDMstPet pets;
  EXPECT_EQ(pets.getFavJewelId("10000"), "105");
  EXPECT_EQ(pets.getFavJewelId("19999"), "");
  // The list has four entries whatever the table holds: 鉱石_2 is empty here and there is no 鉱石_3
  // column, and both become empty strings.
  EXPECT_EQ(pets.getFeedJewelIds("10000"), (Ids{"105", "106", "", ""}));

  // The level picks the column of the last step reached among 1, 10, 20 and 30, so 9 gives 131 and
  // 10 gives 132. Slots are held within 1 to 4: -3 acts as 1 and 7 as 4. An empty cell or an
  // absent column gives "0" without falling back to a lower step, so slot 4 has 441 at level 25
  // but "0" at level 30.
  const struct {
    int slot, level;
    const char* kouka;
  } cases[] = {
      {1, 1, "131"},  {1, 9, "131"},  {1, 10, "132"}, {1, 19, "132"}, {1, 20, "133"},
      {1, 30, "134"}, {1, 99, "134"}, {0, 9, "131"},  {-3, 1, "131"}, {7, 25, "441"},
      {4, 30, "0"},   {2, 1, "0"},    {3, 1, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pets.getPetKoukaIdByKoukaIdx("10000", c.slot, c.level), c.kouka)
        << "slot " << c.slot << " level " << c.level;
  }
  // One entry for each slot in order; a slot without an effect holds "0", so the index still tells
  // the slot.
  EXPECT_EQ(pets.getPetKoukaIds("10000", 20), (Ids{"133", "0", "0", "441"}));
  EXPECT_EQ(pets.getPetKoukaIds("19999", 1), (Ids{"0", "0", "0", "0"}));
}

TEST_F(ZDMstTablesTest, TrapVisibilityAndDamages) {
  ZDMstTrap traps;
  EXPECT_FALSE(traps.isHidden(600));
  EXPECT_TRUE(traps.isHidden(620));  // "0"
  EXPECT_TRUE(traps.isHidden(621));  // ""
  EXPECT_TRUE(traps.isHidden(999));  // no row

  EXPECT_TRUE(traps.isStaminaDamage(600));
  EXPECT_EQ(traps.getStaminaDamageValue(600), 15);
  EXPECT_FALSE(traps.isSkillPointDamage(600));
  EXPECT_TRUE(traps.isSkillPointDamage(620));
  EXPECT_EQ(traps.getSkillPointDamageValue(620), 10);
  EXPECT_TRUE(traps.isTimeDamage(621));
  EXPECT_EQ(traps.getTimeDamageValue(621), 5);
  EXPECT_FALSE(traps.isDigSpeedDamage(621));
  EXPECT_EQ(traps.getDigSpeedDamageValue(621), 0);
  // Any text but "" and "0" marks the damage, whatever it reads as.
  EXPECT_TRUE(traps.isWalkingSpeedDamage(621));
  // The cell holds abc, so the damage is flagged while its value is 0. Unlike with items, flag and
  // value can differ.
  EXPECT_EQ(traps.getWalkingSpeedDamageValue(621), 0);
  EXPECT_EQ(traps.getStaminaDamageValue(999), 0);
}

}  // namespace
