/*
 * Checks the figures that a dig in progress works out for the player: stamina per stroke and per
 * object, strokes needed, dig speed, maximum stamina, gains from items, trap costs, and the
 * stamina and skill gauges. Small master tables are written before the scene opens; the cases then
 * set the party's effect ids on the scene and call its calculators directly, without playing a
 * route. Several calculators report the effects they used through an output vector, so a case that
 * compares it starts from an empty one. The field objects are built by hand and belong to the
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/ui/LoadingBar.h"
#include "play/ZDFieldObject.h"

namespace {

using qmtest::writeFile;

// The effects the cases give the party: id, name, 値, 値2.
const char* const kKouka =
    "id,名称,値,値2\n"
    "101,スタミナ10,10,\n"
    "102,スタミナ20,20,\n"
    "111,パワー,5,\n"
    "121,速さ,50,\n"
    "321,回復ステップ,10,2\n"
    "322,回復ステップなし,10,0\n"
    "331,スキルステップ,7,3\n"
    "351,半分2,1,2\n"
    "352,半分1,1,1\n"
    "361,攻撃,4,\n"
    "391,鉱石スキル,50,\n"
    "451,敵100,100,\n"
    "452,敵30,30,\n"
    "481,土,5,\n"
    "501,初鉱石,50,\n"
    "161,水よけ,1,\n";

class ZDScenePlayCostsTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    // These rows are on disk before open() below, so whatever the scene reads while it is set up
    // already comes from them.
    writeFile(tempDir() / "MstKouka.csv", kKouka);
    // One level row with a stamina of 100 makes the percentages below easy to follow: 30 percent
    // is 30 points. It also leaves an experience of 100 outside the table.
    writeFile(tempDir() / "MstPlayerLevel.csv", "id,経験値合計,スタミナ\n1,100,100\n");
    writeFile(tempDir() / "MstTrap.csv", "id,名前,可視,スタミナ減少\n600,水たまり,1,5\n");
    writeFile(tempDir() / "MstItem.csv", "id,名前,スタミナ回復,スキルゲージ増加,タイマー\n400,肉,30,0,0\n401,薬,0,20,0\n402,時計,0,0,15\n");
    tuning("最大スキルポイント,100\n破壊時のスキルゲージ増加量[鉱石],10\n破壊時のスキルゲージ増加量[基本],1\n"
           "基本ディグ時間[ms],500\n");
    dig = open();
    // A fatal failure in SetUp keeps gtest from running the test body, so the cases use dig
    // without checking it again.
    ASSERT_NE(dig, nullptr);
  }
  void TearDown() override {
    // The objects are freed before the base class takes down the scene environment they were made
    // in.
    cells.clear();
    ScenePlayTest::TearDown();
  }

  // A cell of floor 0 with the object and its stamina per stroke.
  ZDFieldObject* cell(int id, int staminaCost, int durability = 1) {
    // The vector owns the object. When it grows it moves the pointers and not the objects, so a
    // cell handed out earlier stays valid until TearDown.
    cells.emplace_back(ZDFieldObject::createWithObjectId(id, 300, 0, ""));
    ZDFieldObject* c = cells.back().get();
    c->staminaCost = staminaCost;
    c->durability = durability;
    // Row 0 is the floor the dig stands on; the step bonuses depend on it, as the case with row 5
    // below shows.
    c->row = 0;
    c->column = 0;
    return c;
  }

  ZDScenePlay* dig = nullptr;
  std::vector<std::unique_ptr<ZDFieldObject>> cells;
};

// kouka holds the effects the party has, applied those the calculator must report. They differ
// when an effect is held but has no part in the result, or lowers the cost without being listed.
struct StrokeCase {
  const char* name;
  int objectId;
  int cost;
  std::vector<int> kouka;
  // Counts from 0, so an effect with a step of 2 first applies at index 1.
  int routeIndex;
  int expected;
  std::vector<int> applied;
};

TEST_F(ZDScenePlayCostsTest, StaminaOfOneStroke) {
  // Halving rounds up: 3 becomes 2 and 5 becomes 3. The enemy effect is a percentage, so 10 less
  // 30 percent is 7, with a floor of 1. The ground effect is subtracted, 2 - 5, and stops at 0. In
  // these rows the enemy and ground effects leave applied empty, while the halving effects are
  // listed.
  const std::vector<StrokeCase> cases = {
      {"ore", 100, 3, {}, 0, 3, {}},
      {"ore halved at its step, the half taken upwards", 100, 3, {351}, 1, 2, {351}},
      {"ore off the halving step", 100, 3, {351}, 0, 3, {}},
      {"a 値2 of 1 halves the first cell", 100, 3, {352}, 0, 2, {352}},
      {"jewel halved", 200, 5, {351}, 1, 3, {351}},
      {"strengthening stone keeps its cost", 190, 3, {351}, 1, 3, {}},
      {"enemy never below 1", 500, 1, {451}, 0, 1, {}},
      {"enemy lowered by percent", 500, 10, {452}, 0, 7, {}},
      {"ground lowered to 0", 300, 2, {481}, 0, 0, {}},
      {"anything else unchanged", 700, 4, {481, 451}, 0, 4, {}},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    dig->petKoukaIds = c.kouka;
    std::vector<int> applied;
    EXPECT_EQ(dig->getRequiredStaminaPerDig(cell(c.objectId, c.cost), c.routeIndex, 0, applied), c.expected);
    EXPECT_EQ(applied, c.applied);
  }

  // A covered enemy costs what covers it: an ore, halved by its step.
  dig->petKoukaIds = {351};
  // Its own cost of 9 must not show while it is hidden: the ore beneath costs 5, and half of that
  // rounded up is 3. Once revealed it is an enemy again, which the ore halving does not touch, so
  // the full 9 returns.
  ZDFieldObject* covered = cell(500, 9);
  covered->isHidden = true;
  covered->underId = 101;
  covered->underStaminaCost = 5;
  std::vector<int> applied;
  EXPECT_EQ(dig->getRequiredStaminaPerDig(covered, 1, 0, applied), 3);
  covered->isRevealed = true;
  EXPECT_EQ(dig->getRequiredStaminaPerDig(covered, 1, 0, applied), 9);
}

TEST_F(ZDScenePlayCostsTest, StrokesAndTotalsByPowerAndDurability) {
  dig->petKoukaIds = {};
  EXPECT_EQ(dig->getPower(), 10) << "a tool without POW";
  struct Case {
    int durability;
    int strokes;
  } cases[] = {{1, 1}, {10, 1}, {11, 2}, {25, 3}, {0, 1}, {2000000, 10000}};
  // With a power of 10 the count is the durability divided by 10, rounded up, so 11 needs 2
  // strokes and 25 needs 3. Durability 0 still takes one stroke, and 2000000 stops at 10000
  // instead of 200000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durability);
    ZDFieldObject* ore = cell(100, 2, c.durability);
    EXPECT_EQ(dig->getNumDigForDestroy(ore, 0), c.strokes);
    std::vector<int> applied;
    EXPECT_EQ(dig->getRequiredStaminaTotal(ore, 0, applied), 2 * c.strokes);
  }
  // Pets add power; the route's first ore is dug harder.
  dig->petKoukaIds = {111, 501};
  ZDFieldObject* ore = cell(100, 1, 30);
  // The base of 10 plus 5 from effect 111. Effect 501 does not show here, since it depends on the
  // place in the route.
  EXPECT_EQ(dig->getPower(), 15);
  EXPECT_EQ(dig->getDamageForFieldObject(ore, 0, 0), 23);  // ceil(15 x 1.5)
  // The bonus looks at the objects before the given index, so the route has to be filled for index
  // 1 and emptied again before the enemy checks.
  dig->routeObjects = {cell(100, 1), ore};
  EXPECT_EQ(dig->getDamageForFieldObject(ore, 0, 1), 15) << "an ore came first on the route";
  dig->routeObjects.clear();
  // Enemies take the attack, more on the first stroke.
  dig->petKoukaIds = {361};
  EXPECT_EQ(dig->getAttack(), 14);
  std::vector<int> applied;
  EXPECT_EQ(dig->getRequiredStaminaEnemy(cell(100, 3, 30), 0, applied), 0) << "not an enemy";
  EXPECT_EQ(dig->getRequiredStaminaEnemy(nullptr, 0, applied), 0);
  // Durability 14 is used up by a single stroke of the attack of 14, so the total is one stroke's
  // cost of 3.
  EXPECT_EQ(dig->getRequiredStaminaEnemy(cell(500, 3, 14), 0, applied), 3);
}

TEST_F(ZDScenePlayCostsTest, DigSpeedOfZeroOrBelowStillGivesAFiniteStroke) {
  struct Case {
    const char* speed;
    float seconds;
  } cases[] = {{"100", 0.5f}, {"200", 0.25f}, {"0", 50.0f}, {"-30", 50.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The tuning is replaced while the scene is open, and the next call to getSecPerDig must
    // already follow it.
    tuning(std::string("基本ディグ時間[ms],500\n基本ディグ速度値,") + c.speed + "\n");
    dig->petKoukaIds = {};
    const float seconds = dig->getSecPerDig();
    EXPECT_TRUE(std::isfinite(seconds));
    // The time is 500 ms x 100 / speed, so 200 gives 0.25 s. For 0 and -30 the expected 50 s is
    // what a speed of 1 gives, which keeps the division finite.
    EXPECT_FLOAT_EQ(seconds, c.seconds);
  }
  // A party effect of (1,2) adds to the speed.
  tuning("基本ディグ時間[ms],500\n基本ディグ速度値,100\n");
  dig->petKoukaIds = {121};
  EXPECT_EQ(dig->getDigSpeedValue(), 150);
}

TEST_F(ZDScenePlayCostsTest, MaximumStaminaByLevelPetsAndEffects) {
  dig->petKoukaIds = {101, 102};
  // The effects multiply one after the other; adding 10 and 20 percent would give 130. In double
  // arithmetic 100 x 1.1 lands just above 110, so a bare ceil would yield 111 and miss this
  // figure.
  EXPECT_EQ(dig->getMaxStamina(), 132) << "ceil(100 x 1.1) = 110, then ceil(110 x 1.2)";
  // The level comes from the experience at the start of the dig. The only row ends at 100, so this
  // value has no row and the fallback of 40 applies.
  dig->startExp = 100;
  dig->petKoukaIds = {};
  EXPECT_EQ(dig->getMaxStamina(), 40) << "beyond the last level row";
  ZDPlayData::getInstance()->fieldId = "100001";
  dig->petKoukaIds = {101, 102};
  // The tutorial's figure is fixed: neither the two effects nor the experience beyond the table
  // changes it.
  EXPECT_EQ(dig->getMaxStamina(), 200) << "the tutorial field";
}

TEST_F(ZDScenePlayCostsTest, ItemsSkillPointsAndStepBonuses) {
  dig->petKoukaIds = {};
  std::vector<int> applied;
  // 30 percent of a maximum of 100.
  EXPECT_EQ(dig->getStaminaRecoveryValueTotal(cell(400, 0), 0, applied), 30);
  EXPECT_EQ(dig->getStaminaRecoveryValueTotal(cell(401, 0), 0, applied), 0);
  // The item's 20 is added as points, whereas the recovery above is a percentage of the maximum
  // stamina.
  EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(401, 0), 0, applied), 20);
  EXPECT_FLOAT_EQ(dig->getTimeExtensionValueTotal(cell(402, 0), 0, applied), 15.0f);
  EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(100, 0), 0, applied), 10);
  EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(190, 0), 0, applied), 1);
  EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(700, 0), 0, applied), 0);
  EXPECT_TRUE(applied.empty());
  dig->petKoukaIds = {391};
  EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(100, 0), 0, applied), 15) << "10 + ceil(50 x 10 / 100)";

  // Every second cell of the route gives 10 more percent.
  dig->petKoukaIds = {321, 331};
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    applied.clear();
    // Indexes 1, 3 and 5 are the second, fourth and sixth cells, where effect 321 raises 30 to 40.
    // Effect 331 has a step of 3, so it adds its 7 at indexes 2 and 5 only.
    const bool listed = step % 2 == 1;
    EXPECT_EQ(dig->getStaminaRecoveryValueTotal(cell(400, 0), step, applied), listed ? 40 : 30);
    EXPECT_EQ(applied, listed ? std::vector<int>{321} : std::vector<int>{});
    applied.clear();
    EXPECT_EQ(dig->getSkillPointUpValueTotal(cell(401, 0), step, applied), step % 3 == 2 ? 27 : 20);
  }
  // Only on the current floor.
  ZDFieldObject* below = cell(400, 0);
  // Index 1 would earn the bonus, but the object lies on another row than the dig, so the plain 30
  // remains.
  below->row = 5;
  applied.clear();
  EXPECT_EQ(dig->getStaminaRecoveryValueTotal(below, 1, applied), 30);
  // An effect without a step is skipped, and nothing hangs.
  dig->petKoukaIds = {322};
  applied.clear();
  EXPECT_EQ(dig->getStaminaRecoveryValueTotal(cell(400, 0), 0, applied), 30);
  EXPECT_TRUE(applied.empty());
}

TEST_F(ZDScenePlayCostsTest, TrapWardsAreSpentOnTheCopyOnly) {
  dig->petKoukaIds = {161};
  // This is a copy by value. The calculators count wards down in the struct they are given, so a
  // caller can work through a whole route without using up the scene's own.
  ZDScenePlay::PetKoukaTrapAvoidRemainding remaining = dig->trapAvoidRemaining;
  ASSERT_EQ(remaining.water, 0) << "the scene's counters come from the party at set-up";
  remaining.water = 1;
  ZDFieldObject* water = cell(600, 0);
  std::vector<int> applied;
  bool guarded = false;
  EXPECT_EQ(dig->getRequiredStaminaTrap(water, 0, remaining, applied, guarded), 0);
  // The party holds 161, but the ward is reported as 160, the first id of its group of ten.
  EXPECT_EQ(applied, std::vector<int>{160});
  EXPECT_EQ(dig->getRequiredStaminaTrap(water, 0, remaining, applied, guarded), 5) << "ceil(100 x 5 / 100)";
  EXPECT_EQ(remaining.water, 0);
  EXPECT_FALSE(guarded);
  EXPECT_EQ(dig->trapAvoidRemaining.water, 0);
  EXPECT_EQ(dig->getSkillPointDamegeByTrap(water, 0, remaining, applied, guarded), 0) << "no such damage";
  EXPECT_EQ(dig->getRequiredStaminaTrap(cell(100, 0), 0, remaining, applied, guarded), 0) << "not a trap";
  // The calculators leave the dig's own state alone.
  EXPECT_EQ(dig->getStamina(), 100);
  EXPECT_EQ(dig->skillPoints, 0);
}

TEST_F(ZDScenePlayCostsTest, SkillGaugeHalvesAndTheHalfFullEffect) {
  int fills = 0;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_FILL_SKILLPOINT", "Test", [&](void*) { ++fills; });
  ZDPlayData::getInstance()->petIds = {10000, 0, 0, 0};
  struct Case {
    int max;
    int points;
    float first;
    bool firstShown;
    float second;
    bool secondShown;
    bool enabled;
  } cases[] = {
      {100, 0, 0, false, 0, false, false},   {100, 49, 98, true, 0, false, false},
      {100, 50, 100, true, 0, false, true},  {100, 75, 100, true, 50, true, true},
      {100, 130, 100, true, 100, true, true}, {0, 30, 0, false, 0, false, false},
      {-5, 30, 0, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + "/" + std::to_string(c.points));
    // Each bar covers half of the maximum: 49 of 50 is 98 percent, and 75 points fill the first
    // bar and half of the second. 130 points stop at two full bars, and a maximum of 0 or below
    // hides both.
    dig->maxSkillPoints = c.max;
    dig->skillPoints = c.points;
    dig->drawSkillGauge();
    EXPECT_FLOAT_EQ(dig->gaugeSkill0->getPercent(), c.first);
    EXPECT_EQ(dig->gaugeSkill0->isVisible(), c.firstShown);
    EXPECT_FLOAT_EQ(dig->gaugeSkill1->getPercent(), c.second);
    EXPECT_EQ(dig->gaugeSkill1->isVisible(), c.secondShown);
    EXPECT_EQ(dig->isSkillEnable(), c.enabled);
  }
  dig->maxSkillPoints = 100;
  // The event belongs to the crossing of the half mark. Going from 50 to 80 starts beyond it, 40
  // to 45 never gets there, and a maximum of 0 has no half to cross.
  dig->drawSkillButtonEffect(49, 50);
  EXPECT_EQ(fills, 1);
  dig->drawSkillButtonEffect(50, 80);
  dig->drawSkillButtonEffect(40, 45);
  dig->maxSkillPoints = 0;
  dig->drawSkillButtonEffect(0, 10);
  EXPECT_EQ(fills, 1);
  ZDPlayData::getInstance()->petIds = {0, 0, 0, 0};
  dig->maxSkillPoints = 100;
  dig->skillPoints = 100;
  dig->drawSkillButtonEffect(0, 100);
  EXPECT_EQ(fills, 1) << "no pet, no skill";
  EXPECT_FALSE(dig->isSkillEnable());
}

TEST_F(ZDScenePlayCostsTest, StaminaBarAndItsRefill) {
  tuning("スタミナ回復アニメーション時間[ms],500\n");
  dig->setStamina(40);
  dig->drawStamina();
  EXPECT_FLOAT_EQ(dig->gaugeStaminaGreen->getPercent(), 40);
  int done = 0;
  dig->staminaRecoveryWithAnimation(30, [&] { ++done; });
  // The stamina takes its new value at once; only the bar travels, from 40 to 70 over the tuned
  // 500 ms, and done fires when it arrives.
  EXPECT_EQ(dig->getStamina(), 70);
  advance(0.25);
  EXPECT_GT(dig->gaugeStaminaGreen->getPercent(), 40);
  EXPECT_LT(dig->gaugeStaminaGreen->getPercent(), 70);
  advance(0.3);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(dig->gaugeStaminaGreen->getPercent(), 70);

  // A refill past the maximum stops at it; a redraw meanwhile ends it without done.
  dig->staminaRecoveryWithAnimation(500, [&] { ++done; });
  EXPECT_EQ(dig->getStamina(), 100);
  frames(2);
  dig->drawStamina();
  advance(1.0);
  EXPECT_EQ(done, 1);
  // The animation runs on a child node of this name, so its absence proves that the redraw stopped
  // it.
  EXPECT_EQ(dig->getChildByName("staminaRecoveryWithAnimation"), nullptr);
  dig->setStamina(0);
  dig->drawStamina();
  EXPECT_FALSE(dig->gaugeStaminaGreen->isVisible());
}

}  // namespace
