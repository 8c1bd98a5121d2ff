/*
 * The battle's arithmetic is worked out here from string status maps, lists of effect ids and one
 * tuning struct. A pet's attack goes from base attack through the turn's drop multiplier, the
 * summed effect bonuses, the doubling and the critical roll before it is subtracted from the
 * boss's HP. A boss hit goes from skill power through the critical and avoid rolls to the party's
 * reductions, which zdbt_addPartyReductions must have gathered beforehand. Nothing is kept between
 * calls: results return by value or are written into the maps the caller passes in. Bonuses of one
 * kind are added together first and applied once, except for maximum HP, where they compound.
 */
#include "battle/ZDBattleRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstKouka.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"

namespace {

// Status values are text, so a missing key reads as 0 rather than failing.
int statusInt(const QMStringMap& status, const std::string& key) { return qm_stoir(qm_mvss(status, key, ""), 0); }

// A value cut toward zero into the int range.
int cutToInt(double v) {
  // Only NaN differs from itself; it has to be caught here because clamp would let it through and
  // its cast to int is undefined.
  if (!(v == v)) return 0;
  // The clamp comes before the cast since converting an out-of-range double is undefined too. 7.9
  // gives 7, -2.7 gives -2, and a huge value stops at INT_MAX.
  return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// The (4, 5) bonus counts only while the pet is at full HP.
int fullHPCount(const QMStringMap& status, const std::vector<int>& koukaIds) {
  // The count ignores the effects' own values: attack and critical callers multiply it by a flat
  // 30, so two such effects are worth 60.
  return zdbt_isFullHP(status) ? zdbt_countOfGroup(koukaIds, 4, 5) : 0;
}

// The words are the first half of the boss's multiplier keys, as in "火倍率". The map is built on the
// first call and shared afterwards.
const std::map<int, std::string>& weakWords() {
  static const std::map<int, std::string> words = {{ZDGameCommon::ID_DROP_RED, "火"},
                                                   {ZDGameCommon::ID_DROP_BLUE, "水"},
                                                   {ZDGameCommon::ID_DROP_GREEN, "風"},
                                                   {ZDGameCommon::ID_DROP_YELLOW, "雷"}};
  return words;
}

}  // namespace

ZDBattleRoll zdbt_rollFrom(std::mt19937& engine) {
  return [&engine](int lo, int hi) {
    // An empty range yields lo without touching the engine, because uniform_int_distribution
    // requires lo <= hi.
    if (hi < lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(engine);
  };
}

ZDBattleTuning zdbt_readTuning() {
  ZDBattleTuning t;
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  if (!tuning) return t;
  auto value = [tuning](const char* key) { return tuning->getInt(key, 0); };
  // Nearly every formula divides by this value, so a 0 must not replace the default of 100.
  if (const int bd = value("基本分母")) t.baseDenominator = bd;
  t.forkCriticalUp = value("フォーク時のクリティカルアップ値");
  t.spoonAvoidUp = value("スプーン時の回避率アップ値");
  t.dropCoefficient = value("ドロップ係数値");
  t.attackDropBase = value("攻撃ドロップポイント基準値");
  t.maxAttackRate = value("最大攻撃倍率");
  t.criticalRate = value("クリティカル倍率");
  t.skillPointCost = value("スキル実行に必要なスキルポイント");
  t.bossCriticalRate = value("ボスクリティカル倍率");
  return t;
}

int zdbt_tuningInt(const std::string& key) {
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getInt(key, 0) : 0;
}

float zdbt_tuningFloat(const std::string& key) {
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getFloat(key, 0) : 0.0f;
}

// --- effects ---------------------------------------------------------------

std::string zdbt_koukaUnit(const ZDMstKouka& kouka, int id) {
  return kouka.getData() ? kouka.getData()->getVal(qm_itos(id), "単位3") : "";
}

// An id listed twice is added twice, which lets the same effect on two pets stack in a combined
// list.
double zdbt_sumOfGroup(const ZDMstKouka& kouka, const std::vector<int>& ids, int h, int t) {
  double sum = 0;
  for (int id : ids)
    if (qm_checkNumberGroup(id, h, t)) sum += kouka.getValueOption2(id);
  return sum;
}

int zdbt_countOfGroup(const std::vector<int>& ids, int h, int t) {
  return int(std::count_if(ids.begin(), ids.end(), [h, t](int id) { return qm_checkNumberGroup(id, h, t); }));
}

// --- pets ------------------------------------------------------------------

bool zdbt_isFullHP(const QMStringMap& status) { return qm_mvss(status, "HP", "") == qm_mvss(status, "maxHP", ""); }

// Level, base stamina and grow rank each fall back to 0 when the status lacks them.
double zdbt_getPetBaseHP(const QMStringMap& status) {
  return zddh_getPetStaminaByLevel(statusInt(status, "Lv"), statusInt(status, "スタミナ"),
                                   statusInt(status, "growRank"));
}

// Effects multiply one after the other instead of being summed. With bd 100 and a base of 200, two
// effects of 10 give 220 and then 242, not 240. The ceiling is taken once at the end, so
// intermediate fractions are kept.
int zdbt_getPetMaxHP(double baseHP, const std::vector<int>& koukaIds, const ZDMstKouka& kouka, double bd) {
  double hp = baseHP;
  for (int id : koukaIds)
    if (qm_checkNumberGroup(id, 1, 0)) hp = hp * (bd + kouka.getValueOption2(id)) / bd;
  return cutToInt(std::ceil(hp));
}

// Each level adds a tenth of "POW": 50 at level 10 gives 50 x 2.0 = 100. The result stays a double
// so that later multipliers work on the uncut value.
double zdbt_getPetBaseAttack(const QMStringMap& status) {
  return statusInt(status, "POW") * (statusInt(status, "Lv") * 0.1 + 1.0);
}

double zdbt_getPetBaseAvoid(const QMStringMap& status, const ZDBattleTuning& tuning) {
  return qm_mvss(status, "種類", "") == "スプーン" ? tuning.spoonAvoidUp : 0;
}

double zdbt_getPetBaseCritical(const QMStringMap& status, const ZDBattleTuning& tuning) {
  return qm_mvss(status, "種類", "") == "フォーク" ? tuning.forkCriticalUp : 0;
}

double zdbt_getPetAvoidForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                 const ZDMstKouka& kouka, const ZDBattleTuning& tuning) {
  double avoid = zdbt_getPetBaseAvoid(status, tuning) + zdbt_sumOfGroup(kouka, koukaIds, 1, 2);
  // Here group (4, 5) contributes its stored values, unlike attack and critical, which add 30 for
  // each effect of the group.
  if (zdbt_isFullHP(status)) avoid += zdbt_sumOfGroup(kouka, koukaIds, 4, 5);
  return avoid;
}

// Uses the same pet terms as zdbt_tryCritical, without the chain bonus that only exists during a
// turn. A change to one formula needs the same change in the other to keep the shown value in
// line.
double zdbt_getPetCriticalForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                    const ZDMstKouka& kouka, const ZDBattleTuning& tuning) {
  return zdbt_getPetBaseCritical(status, tuning) + zdbt_sumOfGroup(kouka, koukaIds, 3, 6) +
         30.0 * fullHPCount(status, koukaIds);
}

double zdbt_getPetAttackForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                  const std::vector<int>& livingKoukaIds, const ZDBattleDoubling& doubling,
                                  const ZDMstKouka& kouka, const ZDBattleTuning& tuning) {
  const double bd = tuning.baseDenominator;
  // Group (4, 6) is read from the living pets' list, so this bonus falls away when its holder
  // dies. The other two terms depend on this pet alone.
  const double s = zdbt_sumOfGroup(kouka, koukaIds, 1, 1) + 30.0 * fullHPCount(status, koukaIds) +
                   zdbt_sumOfGroup(kouka, livingKoukaIds, 4, 6);
  // With bd 100, a base of 100 and bonuses of 50 give 150; a doubling value of 200 then makes it
  // 300.
  double attack = zdbt_getPetBaseAttack(status) * (bd + s) / bd;
  if (doubling.inForce && doubling.usesLeft > 0) attack *= doubling.value / bd;
  return attack;
}

void zdbt_addPartyReductions(const std::vector<int>& koukaIds, const ZDMstKouka& kouka,
                             ZDBattleReductionTotals& totals, ZDBattleLimitedReductions& limited) {
  struct Group {
    int h, t, permanentDigit;
  };
  // The third number is the units digit that marks an effect as permanent; ids of the group with
  // another digit are limited by hits.
  static const Group groups[] = {{1, 6, 9}, {1, 7, 9}, {1, 8, 9}, {1, 9, 9}, {2, 0, 9},
                                 {2, 1, 9}, {2, 2, 9}, {2, 3, 9}, {2, 4, 9}, {3, 0, 4}};
  for (int id : koukaIds) {
    for (const Group& g : groups) {
      if (!qm_checkNumberGroup(id, g.h, g.t)) continue;
      const std::string unit = zdbt_koukaUnit(kouka, id);
      // An effect without a word is skipped, otherwise it would be filed under "" and match every
      // skill that has no "属性".
      if (unit.empty()) continue;
      if (id % 10 == g.permanentDigit) {
        totals[unit] = kouka.getValueOption3(id);
      } else {
        // Hits pool under equal percents: two effects of 20 % with 3 hits each become one entry of
        // 20 % with 6 hits. 20 % and 30 % stay separate entries, and both apply to the same hit.
        limited[unit][kouka.getValueOption3(id)] += kouka.getValueOption2(id);
      }
    }
  }
  for (int t : {0, 1, 2}) {
    int best = 0;
    const float value = kouka.getMaxKoukaValForBattle(koukaIds, 4, t, &best);
    // best receives the id of the strongest effect and stays 0 when the pet has none in the group.
    if (best == 0) continue;
    // One unit can name several attributes separated by colons, and each of them gets the full
    // value.
    for (const std::string& word : qm_split(zdbt_koukaUnit(kouka, best), ':'))
      if (!word.empty()) totals[word] += int(value);
  }
}

// Call this separately from zdbt_doDamageToPet, which only reads the limited reductions. Used-up
// entries stay in the map at 0 and are ignored there.
void zdbt_countDownReductions(ZDBattleLimitedReductions& limited, const std::string& attribute) {
  auto found = limited.find(attribute);
  if (found == limited.end()) return;
  for (auto& [percent, hits] : found->second)
    if (hits > 0) --hits;
}

float zdbt_gaugePercent(int value, int maximum) {
  if (maximum <= 0) return 0;
  // The division is done in double because integers would give 0 for every value below the
  // maximum. The result is not capped, so a value above the maximum gives more than 100.
  return float(double(value) / double(maximum) * 100.0);
}

// --- attacks on the boss ---------------------------------------------------

double zdbt_calcDamagePtByOneDelete(int dropId, const QMStringMap& bossStatus, const ZDBattleTuning& tuning) {
  auto word = weakWords().find(dropId);
  // A colour without a word, or a boss without the key, counts as a neutral 100. With a
  // coefficient of 10, a multiplier of 150 and bd 100, one drop is worth 15 points.
  const int multiplier = word == weakWords().end() ? 100 : qm_stoir(qm_mvss(bossStatus, word->second + "倍率", ""), 100);
  return tuning.dropCoefficient * double(multiplier) / tuning.baseDenominator;
}

double zdbt_dropMultiplier(double points, const ZDBattleTuning& tuning) {
  const double p = tuning.attackDropBase;
  if (p <= 0) return 1.0;
  // With p = 100, 50 points give 1.5. A maxAttackRate of 300 over bd 100 caps the multiplier at 3,
  // however many points the turn brings.
  return std::min(tuning.maxAttackRate / tuning.baseDenominator, (points + p) / p);
}

bool zdbt_tryCritical(const QMStringMap& petStatus, const std::vector<int>& koukaIds, const QMStringMap& bossStatus,
                      int maxChainCriticalUp, const ZDMstKouka& kouka, const ZDBattleTuning& tuning,
                      const ZDBattleRoll& roll) {
  // Immunity is checked before the roll, so an immune boss consumes no random number.
  if (qm_mvss(bossStatus, "クリティカル無効", "") == "1") return false;
  const double chance = maxChainCriticalUp + cutToInt(zdbt_getPetBaseCritical(petStatus, tuning)) +
                        zdbt_sumOfGroup(kouka, koukaIds, 3, 6) + 30.0 * fullHPCount(petStatus, koukaIds);
  // The lowest roll is 1, so a chance of 0 never succeeds, while 30 succeeds on 1 to 30 of 100.
  // Without a roll source r is 1 and any chance of at least 1 is critical.
  const int r = roll ? roll(1, cutToInt(tuning.baseDenominator)) : 1;
  return chance >= r;
}

// The order matters: the bonuses and the critical roll read the pet's status before the attack
// count is raised. The heal is only reported in the result; the pet's HP is left for the caller to
// change.
ZDBattleHit zdbt_doDamageToBoss(QMStringMap& petStatus, const std::vector<int>& koukaIds,
                                const std::vector<int>& livingKoukaIds, QMStringMap& bossStatus, double points,
                                int maxChainCriticalUp, ZDBattleDoubling& doubling, int maxHP, const ZDMstKouka& kouka,
                                const ZDBattleTuning& tuning, const ZDBattleRoll& roll) {
  const double bd = tuning.baseDenominator;
  const double base = zdbt_getPetBaseAttack(petStatus);
  const double d = zdbt_dropMultiplier(points, tuning);
  double s = 0;
  const bool full = zdbt_isFullHP(petStatus);
  // Group (4, 7) effects count only for the pet's first attack, recognised by an attack count that
  // is missing or 0.
  const bool first = statusInt(petStatus, "累計攻撃回数") == 0;
  for (int id : koukaIds) {
    if (qm_checkNumberGroup(id, 1, 1)) s += kouka.getValueOption2(id);
    if (qm_checkNumberGroup(id, 4, 5) && full) s += 30;
    if (qm_checkNumberGroup(id, 4, 7) && first) s += kouka.getValueOption2(id);
  }
  s += zdbt_sumOfGroup(kouka, livingKoukaIds, 4, 6);
  const std::string& weakOre = qm_mvss(bossStatus, "弱点鉱石", "");
  // A tool of the boss's weak ore adds 100 to the same sum as the effects, so with bd 100 and no
  // other bonus it doubles the damage. The empty check keeps a boss without a weakness from
  // matching a pet without an ore.
  if (!weakOre.empty() && weakOre == qm_mvss(petStatus, "tool_kouseki_type", "")) s += 100;
  double v = base * d * (bd + s) / bd;
  if (doubling.inForce && doubling.usesLeft > 0) {
    // The use is spent on the caller's struct, so a caller holding a copy has to write usesLeft
    // back.
    --doubling.usesLeft;
    v *= doubling.value / bd;
  }
  ZDBattleHit hit;
  hit.critical = zdbt_tryCritical(petStatus, koukaIds, bossStatus, maxChainCriticalUp, kouka, tuning, roll);
  // Only the strongest group (3, 8) effect is added to the critical rate: 150 plus 50 over bd 100
  // doubles the damage.
  if (hit.critical) v *= (tuning.criticalRate + kouka.getMaxKoukaValForBattle(koukaIds, 3, 8, nullptr)) / bd;
  hit.damage = cutToInt(v);
  // The subtraction is done in 64 bits and stopped at 0, so overkill leaves exactly "0" in the
  // status.
  const int64_t hp = std::max<int64_t>(0, int64_t(statusInt(bossStatus, "HP")) - hit.damage);
  bossStatus["HP"] = qm_i64tos(hp);
  petStatus["累計攻撃回数"] = qm_itos(statusInt(petStatus, "累計攻撃回数") + 1);
  const double h = zdbt_sumOfGroup(kouka, koukaIds, 3, 9);
  // With bd 100, effects summing to 5 heal 10 of a maximum HP of 200, whatever the damage was.
  if (h > 0) hit.heal = cutToInt(h * maxHP / bd);
  return hit;
}

// --- the boss --------------------------------------------------------------

std::map<int, std::string> zdbt_readFixedAttacks(const QMCSVData& table, const std::string& bossId) {
  std::map<int, std::string> attacks;
  for (int k = 0; k <= 99; ++k) {
    const QMCSVData::Row& row = table.getDataById(bossId + qm_zerofill(2, k));
    if (row.empty()) continue;
    // emplace keeps the entry already present, which is why the lower suffix wins. A row without a
    // turn is filed under turn 0.
    attacks.emplace(qm_stoir(qm_mvss(row, "ターン", ""), 0), qm_mvss(row, "技", ""));
  }
  return attacks;
}

std::string zdbt_chooseBossSkillId(const QMStringMap& bossStatus, const std::map<int, std::string>& fixedAttacks,
                                   int turnCount, std::mt19937& engine) {
  auto fixed = fixedAttacks.find(turnCount);
  // A scripted turn returns before any draw and leaves the engine's sequence untouched.
  if (fixed != fixedAttacks.end()) return fixed->second;
  std::unordered_map<int, int> weights;
  for (int k = 1; k <= 20; ++k) {
    const int weight = qm_stoir(qm_mvss(bossStatus, "比率" + qm_itos(k), ""), 0);
    // Skills with a weight of 0 or below are left out of the draw altogether.
    if (weight > 0) weights[k] = weight;
  }
  const int k = qm_getTargetByRatioData(weights, engine);
  // 0 means nothing could be drawn; the empty id then leads to the default row in
  // zdbt_bossSkillRow.
  return k == 0 ? "" : qm_mvss(bossStatus, "技" + qm_itos(k), "");
}

QMStringMap zdbt_bossSkillRow(const QMCSVData& skills, const std::string& skillId) {
  const QMCSVData::Row& row = skills.getDataById(skillId);
  const QMCSVData::Row& chosen = row.empty() ? skills.getDataById("1000") : row;
  return QMStringMap(chosen.begin(), chosen.end());
}

// Both rolls come before the reductions, and an avoided hit returns with damage 0 and "HP"
// unwritten, though its critical flag may already be set. The roll must hold a function here, as
// it is called without a check.
ZDBattlePetHit zdbt_doDamageToPet(QMStringMap& petStatus, const std::vector<int>& koukaIds,
                                  const std::vector<int>& livingKoukaIds, const QMStringMap& bossStatus,
                                  const QMStringMap& skill, const ZDBattleReductionTotals& totals,
                                  const ZDBattleLimitedReductions& limited, const ZDMstKouka& kouka,
                                  const ZDBattleTuning& tuning, const ZDBattleRoll& roll) {
  const double bd = tuning.baseDenominator;
  const int bdRoll = cutToInt(bd);
  ZDBattlePetHit hit;
  // Both factors become doubles first, so a large product cannot overflow an int. An attack of 200
  // at a rate of 150 with bd 100 gives 300.
  double a = double(statusInt(bossStatus, "攻撃力")) * double(statusInt(skill, "攻撃倍率")) / bd;
  const int critical =
      statusInt(skill, "必殺率") - int(kouka.getMaxKoukaValForBattle(livingKoukaIds, 1, 5, nullptr));
  // When the party's effects bring the rate to 0 or below, no random number is drawn.
  if (critical > 0 && roll(1, bdRoll) <= critical) {
    hit.critical = true;
    a *= double(tuning.bossCriticalRate) / bd;
  }
  if (qm_mvss(skill, "回避不能", "") != "1") {
    // With bd 100 the cap of 99 leaves a roll of 100 that still hits, however high the pet's avoid
    // is.
    const int avoid = cutToInt(std::clamp(zdbt_getPetAvoidForStatus(petStatus, koukaIds, kouka, tuning), 0.0, 99.0));
    hit.avoided = roll(1, bdRoll) <= avoid;
  }
  if (hit.avoided) return hit;
  const std::string attribute = qm_mvss(skill, "属性", "");
  double r = 0;
  auto limitedOfAttr = limited.find(attribute);
  if (limitedOfAttr != limited.end()) {
    // Every percent entry with hits left applies at once, so 20 and 30 reduce by 50 together, with
    // the permanent total added on top.
    for (const auto& [percent, hits] : limitedOfAttr->second) {
      if (hits <= 0) continue;
      r += percent;
      hit.reduced = true;
    }
  }
  auto total = totals.find(attribute);
  if (total != totals.end()) {
    r += total->second;
    hit.reduced = true;
  }
  // With bd 100, 300 damage and reductions of 50 leave 150; at 120 the product is negative and
  // becomes 0.
  hit.damage = std::max(0, cutToInt(a * (100.0 - r) / bd));
  petStatus["HP"] = qm_itos(std::max(0, statusInt(petStatus, "HP") - hit.damage));
  return hit;
}

int zdbt_continueHP(int percent, int maxHP) {
  if (maxHP <= 0) return 0;
  // The floor of 1 keeps a revived pet alive when the percentage rounds away: 1 % of 50 is 0.5,
  // which would be cut to 0.
  return std::max(1, cutToInt(double(int64_t(percent) * maxHP) / 100.0));
}

// Five cells at a cost of 10 need 50, so a stamina of 20 is topped up by 30. The 64-bit product
// keeps large inputs from overflowing.
int zdbt_staminaTopUp(int stamina, int cells, int dropCost) {
  const int64_t need = int64_t(cells) * dropCost;
  return stamina < need ? cutToInt(double(need - stamina)) : 0;
}

// --- skill and rank --------------------------------------------------------

int zdbt_skillPointCost(int cost, int reduction) {
  // Capping at 100 stops the cost from turning negative. A cost of 25 lowered by 10 percent is
  // 22.5 and is cut to 22.
  const int v = std::min(reduction, 100);
  return int(float(cost) * float(100 - v) / 100.0f);
}

int zdbt_bossDefeatRank(int turnCount, int limit1, int limit2) {
  // Both limits are inclusive and tested in order: with limits 10 and 20, turn 10 ranks 4, turn 11
  // ranks 2 and turn 21 ranks 1.
  if (turnCount <= limit1) return 4;
  if (turnCount <= limit2) return 2;
  return 1;
}

// --- the grid --------------------------------------------------------------

kit::Vec2 zdbt_fieldOrigin(float windowWidth) {
  // Half the surplus width centres the design screen in the window: 100 extra points put x at 50 +
  // 29 = 79. The height does not depend on the window.
  return kit::Vec2((windowWidth - float(ZDGameCommon::SCREEN_WIDTH)) * 0.5f + 29.0f, 154.0f);
}

kit::Vec2 zdbt_touchToCell(const kit::Vec2& touch, const kit::Vec2& origin) {
  const kit::Vec2 local(touch.x - origin.x, touch.y - origin.y);
  const float w = float(ZDGameCommon::FIELD_OBJECT_WIDTH);
  const float h = float(ZDGameCommon::FIELD_OBJECT_HEIGHT);
  // With cells of 96, a local point of (200, 100) is column 2, row 1. Cutting toward zero also
  // puts points less than one cell left of or below the origin into column or row 0. The result is
  // not limited to the grid, so callers must check its range.
  return kit::Vec2(std::trunc(local.x / w), std::trunc(local.y / h));
}
