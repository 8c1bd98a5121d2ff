#pragma once
// The boss battle's rules as plain functions over the status maps: the pets'
// stats, the party's damage reductions, the points and the damage of an
// attack, the critical roll, the boss's skill choice, the skill cost and the
// defeat rank. Arithmetic is in floating point with the tuning value
// "基本分母" (bd) as the unit of percentages and multipliers; damage and HP
// are cut toward zero when they become integers. Random draws come from the
// engine handed in (the scene's Mersenne twister) and inclusive integer
// rolls from one injectable source.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "foundation/utils/QMStringMap.h"
#include "kit/Geometry.h"

class ZDMstKouka;

// A uniform integer from lo to hi, both included.
using ZDBattleRoll = std::function<int(int lo, int hi)>;
// The roll drawn from an engine (which must outlive the roll).
ZDBattleRoll zdbt_rollFrom(std::mt19937& engine);

// The tuning values the rules read ("GameParameter.csv", value 0, integers).
struct ZDBattleTuning {
  double baseDenominator = 100.0;  // "基本分母"
  int forkCriticalUp = 0;          // "フォーク時のクリティカルアップ値"
  int spoonAvoidUp = 0;            // "スプーン時の回避率アップ値"
  int dropCoefficient = 0;         // "ドロップ係数値"
  int attackDropBase = 0;          // "攻撃ドロップポイント基準値"
  int maxAttackRate = 0;           // "最大攻撃倍率"
  int criticalRate = 0;            // "クリティカル倍率"
  int skillPointCost = 0;          // "スキル実行に必要なスキルポイント"
  int bossCriticalRate = 0;        // "ボスクリティカル倍率"
};
// The values of the tuning table; a "基本分母" of 0 (missing) keeps 100.
ZDBattleTuning zdbt_readTuning();
// One tuning value (value 0); 0 without the table or the key.
int zdbt_tuningInt(const std::string& key);
float zdbt_tuningFloat(const std::string& key);

// The attack doubling of the active skill in force (type "攻撃力倍加"):
// its "値" and the uses it has left.
struct ZDBattleDoubling {
  bool inForce = false;
  double value = 0;
  int usesLeft = 0;
};

// Party-wide damage reductions per attribute word: permanent ones in
// percent, and limited ones as reduction percent to the hits they have left.
using ZDBattleReductionTotals = std::map<std::string, int>;
using ZDBattleLimitedReductions = std::map<std::string, std::map<int, int>>;

// --- effects ---------------------------------------------------------------

// The effect's word of "単位3" ("" when missing).
std::string zdbt_koukaUnit(const ZDMstKouka& kouka, int id);
// The sum of "値3" over the ids of group (h, t), and how many ids are in it.
double zdbt_sumOfGroup(const ZDMstKouka& kouka, const std::vector<int>& ids, int h, int t);
int zdbt_countOfGroup(const std::vector<int>& ids, int h, int t);

// --- pets ------------------------------------------------------------------

// True when the text of "HP" equals the text of "maxHP".
bool zdbt_isFullHP(const QMStringMap& status);
// The stamina of the level, base stamina and grow rank of the status.
double zdbt_getPetBaseHP(const QMStringMap& status);
// The base HP raised by every group (1, 0) effect, then the ceiling.
int zdbt_getPetMaxHP(double baseHP, const std::vector<int>& koukaIds, const ZDMstKouka& kouka, double bd);
// "POW" x (Lv x 0.1 + 1.0).
double zdbt_getPetBaseAttack(const QMStringMap& status);
double zdbt_getPetBaseAvoid(const QMStringMap& status, const ZDBattleTuning& tuning);
double zdbt_getPetBaseCritical(const QMStringMap& status, const ZDBattleTuning& tuning);
// The values the pet list shows. The attack reads the doubling in force
// without spending a use.
double zdbt_getPetAvoidForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                 const ZDMstKouka& kouka, const ZDBattleTuning& tuning);
double zdbt_getPetCriticalForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                    const ZDMstKouka& kouka, const ZDBattleTuning& tuning);
double zdbt_getPetAttackForStatus(const QMStringMap& status, const std::vector<int>& koukaIds,
                                  const std::vector<int>& livingKoukaIds, const ZDBattleDoubling& doubling,
                                  const ZDMstKouka& kouka, const ZDBattleTuning& tuning);
// Adds one pet's effects to the party's reductions: the reduction groups
// (a units digit of 9, or 4 for group (3, 0), replaces the permanent value
// by "値4"; others add "値3" hits under "値4"), then the strongest effect of
// each multi-attribute group (4, 0) to (4, 2) to every word of its unit.
void zdbt_addPartyReductions(const std::vector<int>& koukaIds, const ZDMstKouka& kouka,
                             ZDBattleReductionTotals& totals, ZDBattleLimitedReductions& limited);
// Every limited reduction of the attribute with hits left loses one.
void zdbt_countDownReductions(ZDBattleLimitedReductions& limited, const std::string& attribute);
// A gauge's percent; 0 for a maximum of 0 or below.
float zdbt_gaugePercent(int value, int maximum);

// --- attacks on the boss ---------------------------------------------------

// The points one destroyed drop of the colour is worth against the boss.
double zdbt_calcDamagePtByOneDelete(int dropId, const QMStringMap& bossStatus, const ZDBattleTuning& tuning);
// The drop multiplier of the turn's points: 1 without points or without a
// positive "攻撃ドロップポイント基準値".
double zdbt_dropMultiplier(double points, const ZDBattleTuning& tuning);
// Whether the pet's attack is critical (one roll from 1 to bd unless the
// boss is immune).
bool zdbt_tryCritical(const QMStringMap& petStatus, const std::vector<int>& koukaIds, const QMStringMap& bossStatus,
                      int maxChainCriticalUp, const ZDMstKouka& kouka, const ZDBattleTuning& tuning,
                      const ZDBattleRoll& roll);

struct ZDBattleHit {
  int damage = 0;
  bool critical = false;
  int heal = 0;
};
// One pet attack with the turn's points: writes the boss's "HP" and the
// pet's "累計攻撃回数", spends one use of the doubling in force.
ZDBattleHit zdbt_doDamageToBoss(QMStringMap& petStatus, const std::vector<int>& koukaIds,
                                const std::vector<int>& livingKoukaIds, QMStringMap& bossStatus, double points,
                                int maxChainCriticalUp, ZDBattleDoubling& doubling, int maxHP, const ZDMstKouka& kouka,
                                const ZDBattleTuning& tuning, const ZDBattleRoll& roll);

// --- the boss --------------------------------------------------------------

// The scripted attacks of the boss: rows boss id + "00" to "99", turn to
// skill id; the lower suffix wins a turn named twice.
std::map<int, std::string> zdbt_readFixedAttacks(const QMCSVData& table, const std::string& bossId);
// The skill id the boss uses on the turn: the scripted one, else one of
// "技" + k drawn by the weights "比率" + k.
std::string zdbt_chooseBossSkillId(const QMStringMap& bossStatus, const std::map<int, std::string>& fixedAttacks,
                                   int turnCount, std::mt19937& engine);
// The skill row for the id, or the row of "1000" when the table lacks it.
QMStringMap zdbt_bossSkillRow(const QMCSVData& skills, const std::string& skillId);

// One boss hit on a pet.
struct ZDBattlePetHit {
  int damage = 0;
  bool critical = false;
  bool avoided = false;
  bool reduced = false;
};
// One hit of the boss skill on the pet: the critical roll (the skill's
// "必殺率" lowered by the strongest group (1, 5) effect of the living pets),
// the avoid roll (skipped for "回避不能" "1", avoid clamped to 0 .. 99), then
// the party's reductions of the skill's "属性". Damage never goes below 0,
// so reductions above 100 % leave the pet's "HP" as it was; "HP" never goes
// below 0.
ZDBattlePetHit zdbt_doDamageToPet(QMStringMap& petStatus, const std::vector<int>& koukaIds,
                                  const std::vector<int>& livingKoukaIds, const QMStringMap& bossStatus,
                                  const QMStringMap& skill, const ZDBattleReductionTotals& totals,
                                  const ZDBattleLimitedReductions& limited, const ZDMstKouka& kouka,
                                  const ZDBattleTuning& tuning, const ZDBattleRoll& roll);
// The HP a continue gives back: max(1, percent x maxHP / 100) cut to an
// integer, and 0 for a slot without a pet (a maximum of 0 or below).
int zdbt_continueHP(int percent, int maxHP);
// The stamina a turn start adds: what the cells need beyond s, else 0.
int zdbt_staminaTopUp(int stamina, int cells, int dropCost);

// --- skill and rank --------------------------------------------------------

// The skill-point cost lowered by v percent (v capped at 100).
int zdbt_skillPointCost(int cost, int reduction);
// 4 within the first limit of turns, 2 within the second, else 1.
int zdbt_bossDefeatRank(int turnCount, int limit1, int limit2);

// --- the grid --------------------------------------------------------------

// The window point of the grid's bottom-left cell for a window width.
kit::Vec2 zdbt_fieldOrigin(float windowWidth);
// The cell (column, row) of a touch: local = touch - origin, each
// coordinate divided by 96 and cut toward zero.
kit::Vec2 zdbt_touchToCell(const kit::Vec2& touch, const kit::Vec2& origin);
