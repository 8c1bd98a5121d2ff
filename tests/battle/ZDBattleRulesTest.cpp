/*
 * Checks the battle's arithmetic by calling the zdbt_ functions directly, without opening a dig.
 * The tests build string maps for a pet and a boss, pass effect ids along with the fixture's
 * effect table, set just the tuning fields they need and compare the results with numbers worked
 * out by hand. Chance comes in through a roll function, so a test can fix the number drawn and
 * land exactly on a threshold or one beside it. An attack changes the maps and the doubling record
 * it is given, so repeated attacks in one test go on from the changed state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "battle/ZDBattleRouteRules.h"
#include "battle/ZDBattleRules.h"
#include "data/ZDMstKouka.h"

namespace {

class ZDBattleRulesTest : public qmtest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // Built here and not as a plain member, because a member would be constructed before the base
    // set-up has pointed the search paths at the fixture tables.
    kouka = std::make_unique<ZDMstKouka>();
  }
  // A roll that always gives r.
  static ZDBattleRoll fixedRoll(int r) {
    // The bounds are ignored. A chance succeeds when the roll is at or below it, so a fixed 100
    // lets only a chance of 100 or more succeed.
    return [r](int, int) { return r; };
  }
  std::unique_ptr<ZDMstKouka> kouka;
};

// Cells are 96 points wide. For the touch (279, 544) the local point is (200, 390), and 200 / 96 =
// 2.08 and 390 / 96 = 4.06 give cell (2, 4).
TEST_F(ZDBattleRulesTest, TouchesMapToCellsCutTowardZero) {
  const kit::Vec2 origin = zdbt_fieldOrigin(640);
  EXPECT_EQ(origin, kit::Vec2(79, 154));
  EXPECT_EQ(zdbt_fieldOrigin(540), kit::Vec2(29, 154));
  EXPECT_EQ(zdbt_touchToCell(kit::Vec2(279, 544), origin), kit::Vec2(2, 4));
  // Local (-10, 50): -0.1 is cut to column 0.
  EXPECT_EQ(zdbt_touchToCell(kit::Vec2(69, 204), origin), kit::Vec2(0, 0));
  // One point inside the right edge: local x is 479, and 479 / 96 = 4.99 is still column 4. Local
  // y is exactly 96, which already belongs to row 1.
  EXPECT_EQ(zdbt_touchToCell(kit::Vec2(79 + 96 * 5 - 1, 154 + 96), origin), kit::Vec2(4, 1));
}

// Percentages multiply one after the other; adding 10 and 20 would give 130. Effect 111 and the id
// 0 leave the HP alone, so the second line keeps only the 10 % of 101.
TEST_F(ZDBattleRulesTest, MaximumHPGrowsByEveryHPEffectAndRoundsUp) {
  EXPECT_EQ(zdbt_getPetMaxHP(100, {101, 102}, *kouka, 100), 132) << "ceil(100 x 1.1 x 1.2)";
  EXPECT_EQ(zdbt_getPetMaxHP(100, {101, 111, 0}, *kouka, 100), 110);
  EXPECT_EQ(zdbt_getPetMaxHP(0, {101}, *kouka, 100), 0) << "an empty slot";
  QMStringMap status = {{"Lv", "1"}, {"スタミナ", "100"}, {"growRank", "1"}};
  EXPECT_DOUBLE_EQ(zdbt_getPetBaseHP(status), 100);
}

// A reduction lands in one of two places: totals holds a percentage per attribute word, limited
// holds for each word a map from strength to hits left. Pets are added one by one, so a case with
// two pets also shows how the second meets what the first left behind: 179 replaces the 30 of 169
// with 40, while 401 adds its 12 to that 30 and gives 42.
TEST_F(ZDBattleRulesTest, PartyReductionsByAttribute) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> pets;
    ZDBattleReductionTotals totals;
    ZDBattleLimitedReductions limited;
  };
  const Case cases[] = {
      {"units digit 9 sets the permanent value", {{169}}, {{"火", 30}}, {}},
      {"a later permanent one replaces it", {{169}, {179}}, {{"火", 40}}, {}},
      {"limited ones of one strength add their hits", {{161}, {162}}, {}, {{"火", {{10, 5}}}}},
      {"group (3, 0) is permanent with units digit 4", {{304}}, {{"水", 15}}, {}},
      {"an effect without a unit does nothing", {{171}}, {}, {}},
      {"a multi-attribute effect adds to each word", {{401}}, {{"火", 12}, {"水", 12}}, {}},
      {"only the pet's strongest multi-attribute effect counts", {{402, 401}}, {{"火", 12}, {"水", 12}}, {}},
      {"permanent and multi-attribute together", {{169}, {401}}, {{"火", 42}, {"水", 12}}, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each case but shared by the pets inside it, since the function accumulates into
    // both.
    ZDBattleReductionTotals totals;
    ZDBattleLimitedReductions limited;
    for (const auto& pet : c.pets) zdbt_addPartyReductions(pet, *kouka, totals, limited);
    EXPECT_EQ(totals, c.totals) << c.name;
    EXPECT_EQ(limited, c.limited) << c.name;
  }
}

// An entry that reaches 0 stays in the map with its strength as the key, so readers have to look
// at the hits left and not at whether the key exists.
TEST_F(ZDBattleRulesTest, LimitedReductionsCountDownToZeroForTheirAttributeOnly) {
  ZDBattleLimitedReductions limited = {{"火", {{10, 1}, {20, 0}}}, {"水", {{5, 2}}}};
  zdbt_countDownReductions(limited, "火");
  EXPECT_EQ(limited["火"], (std::map<int, int>{{10, 0}, {20, 0}}));
  EXPECT_EQ(limited["水"], (std::map<int, int>{{5, 2}}));
  zdbt_countDownReductions(limited, "火");
  EXPECT_EQ(limited["火"][10], 0) << "never below 0";
  zdbt_countDownReductions(limited, "闇");
  // Asked with count() because operator[] would insert the attribute and hide whether the
  // countdown had created it.
  EXPECT_EQ(limited.count("闇"), 0u);
}

TEST_F(ZDBattleRulesTest, StatsShownInThePetList) {
  ZDBattleTuning tuning;
  tuning.spoonAvoidUp = 10;
  tuning.forkCriticalUp = 9;
  QMStringMap full = {{"POW", "100"}, {"Lv", "10"}, {"HP", "60"}, {"maxHP", "60"}, {"種類", "スプーン"}};
  // One HP below the maximum is enough to lose the full-HP effect 451: the avoid falls from 22 to
  // 15, which is the 7 it gives.
  QMStringMap hurt = full;
  hurt["HP"] = "59";
  EXPECT_DOUBLE_EQ(zdbt_getPetAvoidForStatus(full, {121, 451}, *kouka, tuning), 22) << "10 + 5 + 7 at full HP";
  EXPECT_DOUBLE_EQ(zdbt_getPetAvoidForStatus(hurt, {121, 451}, *kouka, tuning), 15);
  QMStringMap fork = full;
  fork["種類"] = "フォーク";
  EXPECT_DOUBLE_EQ(zdbt_getPetCriticalForStatus(fork, {361, 451}, *kouka, tuning), 49) << "9 + 10 + 30";
  // The hurt pet carries a spoon, so the fork's 9 is missing, and without full HP the 30 of 451 is
  // missing too. The 10 of 361 remains.
  EXPECT_DOUBLE_EQ(zdbt_getPetCriticalForStatus(hurt, {361, 451}, *kouka, tuning), 10);

  // The base attack is 200 here. Effect 111 in the pet's own list adds 20 % and 461 in the second
  // list adds 10 %; they are summed before multiplying, giving 260 and not 264.
  ZDBattleDoubling doubling;
  EXPECT_DOUBLE_EQ(zdbt_getPetAttackForStatus(hurt, {111}, {461}, doubling, *kouka, tuning), 260) << "200 x 1.3";
  EXPECT_DOUBLE_EQ(zdbt_getPetAttackForStatus(full, {451}, {}, doubling, *kouka, tuning), 260) << "+30 at full HP";
  // The fields are the active flag, the percentage and the uses left. 200 % turns 260 into 520,
  // and with no uses left the flag alone changes nothing.
  doubling = {true, 200, 1};
  EXPECT_DOUBLE_EQ(zdbt_getPetAttackForStatus(hurt, {111}, {461}, doubling, *kouka, tuning), 520);
  EXPECT_EQ(doubling.usesLeft, 1) << "showing spends no use";
  doubling.usesLeft = 0;
  EXPECT_DOUBLE_EQ(zdbt_getPetAttackForStatus(hurt, {111}, {461}, doubling, *kouka, tuning), 260);
}

// The multiplier is a percentage of the drop coefficient: 842 reads 火倍率, so 10 x 150 / 100 = 15,
// and 840 reads 雷倍率, so 10 x 80 / 100 = 8. Unreadable text counts as 100 and so leaves the
// coefficient as it is.
TEST_F(ZDBattleRulesTest, PointsPerDestroyedDropFollowTheBossColourMultiplier) {
  ZDBattleTuning tuning;
  tuning.dropCoefficient = 10;
  const QMStringMap boss = {{"火倍率", "150"}, {"水倍率", ""}, {"風倍率", "x"}, {"雷倍率", "80"}};
  EXPECT_DOUBLE_EQ(zdbt_calcDamagePtByOneDelete(842, boss, tuning), 15);
  EXPECT_DOUBLE_EQ(zdbt_calcDamagePtByOneDelete(841, boss, tuning), 10) << "empty reads 100";
  EXPECT_DOUBLE_EQ(zdbt_calcDamagePtByOneDelete(843, boss, tuning), 10) << "not a number reads 100";
  EXPECT_DOUBLE_EQ(zdbt_calcDamagePtByOneDelete(840, boss, tuning), 8);
}

// The worked example: the base attack 200 grows by 20 % to 240, and the drops give d = 1 + 120 /
// 100 = 2.2, so the damage is 528. A critical hit multiplies that by 1.5 to 792. The cap on d
// comes from maxAttackRate, 300 / 100 = 3. Effect 381 raises the critical multiplier from 150 to
// 200 %, which makes 400 out of 200.
TEST_F(ZDBattleRulesTest, DamageToTheBoss) {
  struct Case {
    const char* name;
    std::vector<int> ids;
    double points;
    int dropBase;
    QMStringMap bossExtra;
    QMStringMap petExtra;
    int chainCritical;
    int damage;
    bool critical;
  };
  const Case cases[] = {
      {"the worked example", {111}, 120, 100, {}, {}, 0, 528, false},
      {"its critical hit at 150", {111}, 120, 100, {}, {}, 100, 792, true},
      {"no points: d is 1", {111}, 0, 100, {}, {}, 0, 240, false},
      {"d is capped at 3", {111}, 100000, 100, {}, {}, 0, 720, false},
      {"a drop base of 0 gives d 1", {111}, 120, 0, {}, {}, 0, 240, false},
      {"a negative drop base gives d 1", {111}, 120, -5, {}, {}, 0, 240, false},
      {"a boss immune to critical hits", {111}, 120, 100, {{"クリティカル無効", "1"}}, {}, 100, 528, false},
      {"the boss's weak ore adds 100", {}, 0, 100, {{"弱点鉱石", "鉄"}}, {{"tool_kouseki_type", "鉄"}}, 0, 400, false},
      {"no weak ore on either side adds nothing", {}, 0, 100, {{"弱点鉱石", ""}}, {{"tool_kouseki_type", ""}}, 0, 200,
       false},
      {"the first attack's bonus", {471}, 0, 100, {}, {}, 0, 300, false},
      {"no first-attack bonus later", {471}, 0, 100, {}, {{"累計攻撃回数", "1"}}, 0, 200, false},
      {"full HP adds 30", {451}, 0, 100, {}, {{"HP", "60"}}, 0, 260, false},
      {"the critical multiplier effect", {381}, 0, 100, {}, {}, 100, 400, true},
  };
  ZDBattleTuning tuning;
  tuning.maxAttackRate = 300;
  tuning.criticalRate = 150;
  for (const Case& c : cases) {
    tuning.attackDropBase = c.dropBase;
    // Both maps are rebuilt for each case, because the attack writes the boss's HP and the pet's
    // attack count back into them. HP 50 of 60 keeps the full-HP bonus out unless a case sets HP
    // to 60.
    QMStringMap pet = {{"POW", "100"}, {"Lv", "10"}, {"HP", "50"}, {"maxHP", "60"}, {"累計攻撃回数", "0"}};
    for (const auto& [k, v] : c.petExtra) pet[k] = v;
    QMStringMap boss = {{"HP", "100000"}, {"maxHP", "100000"}};
    for (const auto& [k, v] : c.bossExtra) boss[k] = v;
    ZDBattleDoubling doubling;
    // With the roll fixed at 100, a chain bonus of 100 makes the hit critical for certain and a
    // bonus of 0 leaves these pets without one.
    const ZDBattleHit hit =
        zdbt_doDamageToBoss(pet, c.ids, {}, boss, c.points, c.chainCritical, doubling, 60, *kouka, tuning, fixedRoll(100));
    EXPECT_EQ(hit.damage, c.damage) << c.name;
    EXPECT_EQ(hit.critical, c.critical) << c.name;
    EXPECT_EQ(boss["HP"], std::to_string(100000 - c.damage)) << c.name;
    EXPECT_EQ(hit.heal, 0) << c.name;
  }
}

TEST_F(ZDBattleRulesTest, AttacksCountAndSpendTheirOneTimeBonuses) {
  ZDBattleTuning tuning;
  QMStringMap pet = {{"POW", "100"}, {"Lv", "10"}, {"HP", "1"}, {"maxHP", "60"}, {"累計攻撃回数", "0"}};
  QMStringMap boss = {{"HP", "1000"}};
  ZDBattleDoubling doubling = {true, 200, 1};
  const std::vector<int> ids = {471};
  // Captures by reference, so the attack count, the boss's HP and the uses left carry over from
  // one call to the next.
  auto attack = [&] {
    return zdbt_doDamageToBoss(pet, ids, {}, boss, 0, 0, doubling, 60, *kouka, tuning, fixedRoll(100)).damage;
  };
  // The two bonuses multiply: 200 x 1.5 = 300, doubled to 600. That leaves the boss at 400, and
  // the next two attacks of 200 take it to 200 and then 0.
  EXPECT_EQ(attack(), 600) << "first attack +50 %, doubled";
  EXPECT_EQ(doubling.usesLeft, 0);
  EXPECT_EQ(pet["累計攻撃回数"], "1");
  EXPECT_EQ(attack(), 200) << "neither the first-attack bonus nor the doubling again";
  EXPECT_EQ(boss["HP"], "200");
  EXPECT_EQ(attack(), 200);
  EXPECT_EQ(boss["HP"], "0") << "never below 0";
  EXPECT_EQ(pet["累計攻撃回数"], "3");
}

// The heal is a share of the pet's maximum HP and does not depend on the damage done: 5 x 333 /
// 100 = 16.65, cut to 16.
TEST_F(ZDBattleRulesTest, DrainHealsByTheSumOfItsValuesOnTheMaximumHP) {
  ZDBattleTuning tuning;
  QMStringMap pet = {{"POW", "10"}, {"Lv", "1"}, {"HP", "1"}, {"maxHP", "333"}};
  QMStringMap boss = {{"HP", "10"}};
  ZDBattleDoubling doubling;
  EXPECT_EQ(zdbt_doDamageToBoss(pet, {391}, {}, boss, 0, 0, doubling, 333, *kouka, tuning, fixedRoll(100)).heal, 16)
      << "5 x 333 / 100 cut";
}

TEST_F(ZDBattleRulesTest, CriticalChanceAgainstTheRoll) {
  ZDBattleTuning tuning;
  tuning.forkCriticalUp = 9;
  const QMStringMap fork = {{"種類", "フォーク"}, {"HP", "1"}, {"maxHP", "2"}};
  const QMStringMap boss;
  // 9 (fork) + 10 (361) + 11 (chain bonus) = 30.
  EXPECT_TRUE(zdbt_tryCritical(fork, {361}, boss, 11, *kouka, tuning, fixedRoll(30)));
  EXPECT_FALSE(zdbt_tryCritical(fork, {361}, boss, 11, *kouka, tuning, fixedRoll(31)));
  // Both start at 0, outside the expected range, so the checks below would also fail if no roll
  // were asked for.
  int lo = 0, hi = 0;
  zdbt_tryCritical(fork, {}, boss, 0, *kouka, tuning, [&](int a, int b) {
    lo = a;
    hi = b;
    return b;
  });
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 100) << "1 to bd inclusive";
  std::mt19937 engine(5489u);
  // The fixed seed makes these draws repeatable; both ends of the range are allowed results.
  ZDBattleRoll roll = zdbt_rollFrom(engine);
  for (int i = 0; i < 200; ++i) {
    const int r = roll(1, 100);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 100);
  }
}

TEST_F(ZDBattleRulesTest, GaugePercentWithoutAMaximumIsZero) {
  EXPECT_FLOAT_EQ(zdbt_gaugePercent(66, 132), 50);
  EXPECT_FLOAT_EQ(zdbt_gaugePercent(5, 0), 0);
  EXPECT_FLOAT_EQ(zdbt_gaugePercent(0, 10), 0);
}

// A turn listed in the scripted attacks takes that skill; other turns draw by the weights in the
// boss's row. If nothing can be drawn the id is empty, and the row lookup then falls back to row
// 1000, as it does for an id the table lacks.
TEST_F(ZDBattleRulesTest, BossSkillChoice) {
  const QMCSVData fixedTable("MstBossFixedAtk.csv");
  const std::map<int, std::string> fixed = zdbt_readFixedAttacks(fixedTable, "20001");
  EXPECT_EQ(fixed, (std::map<int, std::string>{{1, "2"}, {3, "7"}, {9, "1"}})) << "the lower suffix wins turn 3";

  const QMCSVData bosses("MstBoss.csv");
  const QMCSVData::Row& row = bosses.getDataById("20001");
  const QMStringMap boss(row.begin(), row.end());
  std::mt19937 engine(5489u);
  EXPECT_EQ(zdbt_chooseBossSkillId(boss, fixed, 3, engine), "7");
  // A second engine with the same seed, so the expected draw does not depend on whether the
  // scripted choice above used up a number.
  std::mt19937 same(5489u);
  EXPECT_EQ(zdbt_chooseBossSkillId(boss, fixed, 2, same), "1") << "weights {1: 30, 2: 70} with MT19937(5489)";

  const QMCSVData::Row& noWeights = bosses.getDataById("20002");
  const QMCSVData skills("MstBossSkill.csv");
  const std::string none = zdbt_chooseBossSkillId(QMStringMap(noWeights.begin(), noWeights.end()), {}, 2, engine);
  EXPECT_EQ(none, "");
  EXPECT_EQ(qm_mvss(zdbt_bossSkillRow(skills, none), "id", ""), "1000");
  EXPECT_EQ(qm_mvss(zdbt_bossSkillRow(skills, "404"), "id", ""), "1000");
  EXPECT_EQ(qm_mvss(zdbt_bossSkillRow(skills, "2"), "回数", ""), "3");
}

// The cost is cut toward zero, 45 x 50 / 100 = 22.5 giving 22, and a reduction above 100 stops at
// 0. For the rank both limits are inclusive: up to turn 5 gives 4, up to turn 8 gives 2, and later
// turns give 1.
TEST_F(ZDBattleRulesTest, SkillCostAndDefeatRank) {
  struct Cost {
    int cost, reduction, expected;
  };
  for (const Cost& c : {Cost{50, 20, 40}, Cost{50, 0, 50}, Cost{50, 100, 0}, Cost{50, 150, 0}, Cost{45, 50, 22}})
    EXPECT_EQ(zdbt_skillPointCost(c.cost, c.reduction), c.expected) << c.cost << " " << c.reduction;
  struct Rank {
    int turn, expected;
  };
  for (const Rank& r : {Rank{1, 4}, Rank{5, 4}, Rank{6, 2}, Rank{8, 2}, Rank{9, 1}})
    EXPECT_EQ(zdbt_bossDefeatRank(r.turn, 5, 8), r.expected) << r.turn;
  EXPECT_EQ(zdbt_bossDefeatRank(1, 0, 0), 1) << "empty limits read 0";
}

// Flat bonuses are added before the meat percentage is applied. The bottle gain counts a repeated
// effect id again: 30 + 5 + 5 = 40.
TEST_F(ZDBattleRulesTest, WhatARoutesDropsGiveAndCost) {
  EXPECT_EQ(zdbt_meatGain(20, {321}, *kouka, 250, 100), 75) << "(20 + 10) x 250 / 100";
  EXPECT_EQ(zdbt_meatGain(20, {}, *kouka, 99, 100), 20) << "19.8 rounded up";
  EXPECT_EQ(zdbt_bottleGain(30, {331, 331}, *kouka), 40);
  // The index counts from 0, and 350 + index is the id that lowers that drop's cost. At index 1,
  // effect 351 gives 50 and 481 gives 20, so 10 x 30 / 100 = 3.
  struct Cost {
    int index;
    std::vector<int> living;
    int cost;
  };
  const Cost costs[] = {
      {0, {351, 481}, 8},   // (4, 8) 20 alone: the first drop has no id 350
      {1, {351, 481}, 3},   // 351 (50) + 20
      {2, {351, 481}, 8},
      {1, {351}, 5},
      {10, {351, 481}, 8},  // the ids 350 to 359 lower the first ten drops only
      {0, {482}, 0},        // a reduction above 100 gives nothing back
      {0, {}, 10},
  };
  for (const Cost& c : costs) EXPECT_EQ(zdbt_dropStaminaCost(10, c.index, c.living, *kouka), c.cost) << c.index;
}

}  // namespace

TEST_F(ZDBattleRulesTest, ABossHitOnAPet) {
  // Boss attack 300 with a skill of 100 %: a = 300 at bd 100. The rolls are
  // taken in order, the critical roll first (only while the rate is above 0).
  struct Case {
    const char* name;
    QMStringMap skill;
    int spoonAvoid;
    std::vector<int> livingKoukaIds;
    ZDBattleReductionTotals totals;
    ZDBattleLimitedReductions limited;
    // The exact rolls the hit has to ask for. The avoid roll is taken even at an avoid of 0, where
    // a roll of 1 still hits; only an unavoidable skill leaves it out.
    std::vector<int> rolls;
    int damage;
    bool critical, avoided, reduced;
    int hpAfter;
  };
  const QMStringMap fire = {{"攻撃倍率", "100"}, {"属性", "火"}};
  QMStringMap sure = fire;
  sure["回避不能"] = "1";
  QMStringMap sharp = fire;
  sharp["必殺率"] = "10";
  // The reductions are summed and then applied once: 30 + 10 + 20 = 60 % of 300 leaves 120. With
  // 90 + 20 = 110 % the damage stops at 0 and does not turn into a heal.
  const Case cases[] = {
      {"limited 10 and 20 with permanent 30", fire, 0, {}, {{"火", 30}}, {{"火", {{10, 2}, {20, 1}}}}, {1}, 120,
       false, false, true, 880},
      {"limited ones without hits left count nothing", fire, 0, {}, {}, {{"火", {{10, 0}}}}, {1}, 300, false, false,
       false, 700},
      {"another attribute's reductions count nothing", fire, 0, {}, {{"水", 50}}, {}, {1}, 300, false, false, false,
       700},
      {"reductions above 100 % do no damage", fire, 0, {}, {{"火", 90}}, {{"火", {{20, 1}}}}, {100}, 0, false, false,
       true, 1000},
      {"an avoid above 99 is 99", fire, 500, {}, {}, {}, {100}, 300, false, false, false, 700},
      {"the avoid roll at the avoid", fire, 500, {}, {}, {}, {99}, 0, false, true, false, 1000},
      {"an unavoidable skill takes no avoid roll", sure, 500, {}, {}, {}, {}, 300, false, false, false, 700},
      {"a critical hit", sharp, 0, {}, {}, {}, {10, 100}, 450, true, false, false, 550},
      {"the critical rate lowered by the living pets' (1, 5)", sharp, 0, {151}, {}, {}, {6, 100}, 300, false, false,
       false, 700},
      {"a roll within the lowered rate", sharp, 0, {151}, {}, {}, {5, 100}, 450, true, false, false, 550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZDBattleTuning tuning;
    tuning.spoonAvoidUp = c.spoonAvoid;
    tuning.bossCriticalRate = 150;
    QMStringMap pet = {{"HP", "1000"}, {"maxHP", "1000"}, {"種類", "スプーン"}};
    size_t next = 0;
    std::vector<std::pair<int, int>> asked;
    // Notes the range of each request and answers from the case's list. Past the end it returns
    // 100 instead of reading outside the vector, and the size check below then reports the extra
    // request.
    ZDBattleRoll roll = [&](int lo, int hi) {
      asked.emplace_back(lo, hi);
      return next < c.rolls.size() ? c.rolls[next++] : 100;
    };
    // The case is const, so a hit cannot use up the limited reductions; zdbt_countDownReductions
    // does that separately.
    const ZDBattlePetHit hit = zdbt_doDamageToPet(pet, {}, c.livingKoukaIds, {{"攻撃力", "300"}}, c.skill, c.totals,
                                                  c.limited, *kouka, tuning, roll);
    EXPECT_EQ(hit.damage, c.damage);
    EXPECT_EQ(hit.critical, c.critical);
    EXPECT_EQ(hit.avoided, c.avoided);
    EXPECT_EQ(hit.reduced, c.reduced);
    EXPECT_EQ(pet["HP"], std::to_string(c.hpAfter));
    EXPECT_EQ(asked.size(), c.rolls.size());
    for (const auto& range : asked) EXPECT_EQ(range, std::make_pair(1, 100));
  }
}

TEST_F(ZDBattleRulesTest, AHitNeverTakesHPBelowZero) {
  QMStringMap pet = {{"HP", "50"}, {"maxHP", "100"}};
  const ZDBattlePetHit hit = zdbt_doDamageToPet(pet, {}, {}, {{"攻撃力", "300"}}, {{"攻撃倍率", "100"}}, {}, {},
                                                *kouka, ZDBattleTuning(), fixedRoll(100));
  EXPECT_EQ(hit.damage, 300) << "the number shown is the whole hit";
  EXPECT_EQ(pet["HP"], "0");
}

// 30 % of 2 is 0.6 and gives 1, so a pet with any maximum does not come back with nothing, while
// 30 % of 11 is 3.3 and gives 3. A maximum of 0, an empty slot, stays at 0.
TEST_F(ZDBattleRulesTest, HPBackAfterAContinue) {
  struct Case {
    int percent, maxHP, hp;
  };
  const Case cases[] = {{30, 100, 30}, {30, 2, 1}, {30, 0, 0}, {100, 7, 7}, {30, 11, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(zdbt_continueHP(c.percent, c.maxHP), c.hp) << c.percent << " % of " << c.maxHP;
}

// Three drops at 10 each need 30, so 12 in hand is short by 18. At 30 or more the shortfall is 0
// and not negative.
TEST_F(ZDBattleRulesTest, StaminaTopUpBeforeATurn) {
  EXPECT_EQ(zdbt_staminaTopUp(12, 3, 10), 18);
  EXPECT_EQ(zdbt_staminaTopUp(30, 3, 10), 0);
  EXPECT_EQ(zdbt_staminaTopUp(31, 3, 10), 0);
  EXPECT_EQ(zdbt_staminaTopUp(0, 3, 0), 0) << "drops that cost nothing need nothing";
}
