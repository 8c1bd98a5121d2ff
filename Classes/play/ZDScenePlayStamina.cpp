// Stamina and skill points of the dig: the maximum stamina, the stamina bar
// and its refill, the two-stage skill gauge, and what a cell costs or gives.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstKouka.h"
#include "data/ZDPlayData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"

namespace {

// An id of 0 or below marks an empty slot, so a list holding nothing but such ids counts as no
// pet.
bool hasPet() {
  const std::vector<int>& ids = ZDPlayData::getInstance()->petIds;
  return std::any_of(ids.begin(), ids.end(), [](int id) { return id > 0; });
}

// The share of a maximum, kept to 0..1; 0 for a maximum of 0 or below.
float ratio(int value, int max) {
  // This test also keeps the division below from running on a zero maximum.
  if (max <= 0) return 0.0f;
  return std::max(0.0f, std::min(1.0f, float(value) / float(max)));
}

// The bar is hidden outright at 0 percent or below. The pointer is used unchecked, so callers test
// it first.
void showBar(kit::ui::LoadingBar* bar, float percent) {
  bar->setPercent(percent);
  bar->setVisible(percent > 0);
}

}  // namespace

// Computed afresh on each call in three steps: a base from the level table, then the flat amounts
// of the pets, then the percentage effects, which therefore raise the pets' share too.
int ZDScenePlay::getMaxStamina() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  // This field has a fixed maximum; level, pets and effects are left out altogether.
  if (record->fieldId == "100001") return 200;
  // Stays in force when there is no level table or when no level asks for more experience than
  // startExp.
  int total = 40;
  for (int level = 1; level <= 9999 && playerLevelTable; ++level) {
    const QMCSVData::Row& row = playerLevelTable->getDataById(std::to_string(level));
    if (row.empty()) continue;
    const std::string& exp = qm_mvss(row, "経験値合計", "");
    // Levels are walked upwards and the first one whose total lies above startExp is taken. With
    // totals of 100 and 250 for levels 1 and 2, a startExp of 100 passes over level 1, since equal
    // is not enough, and takes the stamina of level 2.
    if (exp.empty() || qm_stoi64r(exp, 0) <= startExp) continue;
    total = qm_stoir(qm_mvss(row, "スタミナ", ""), 200);
    break;
  }
  for (size_t slot = 0; slot < record->petIds.size(); ++slot) {
    const int petId = record->petIds[slot];
    if (petId <= 0) continue;
    const QMCSVData::Row& pet = petMaster->getData()->getDataById(std::to_string(petId));
    // The level and rank lists run parallel to petIds by slot but may be shorter; a slot beyond
    // their end counts as level 1 and rank 1.
    const int level = slot < record->petLevels.size() ? record->petLevels[slot] : 1;
    const int rank = slot < record->petGrowRanks.size() ? record->petGrowRanks[slot] : 1;
    total += zddh_getPetStaminaByLevel(level, qm_stoir(qm_mvss(pet, "スタミナ", ""), 0), rank);
  }
  const ZDMstKouka* kouka = fieldMasters ? fieldMasters->koukaMaster.get() : nullptr;
  for (int id : petKoukaIds) {
    if (!kouka || !qm_checkNumberGroup(id, 1, 0)) continue;
    // Rounded up after each effect, so effects compound and their order matters: 50 with +10% then
    // +5% goes 55, 58, while +5% then +10% goes 53, 59.
    total = int(std::ceil(float(total) * (kouka->getValue(id) + 100.0f) / 100.0f));
  }
  return total;
}

// Sets bar and label at once from the current stamina. A refill still running is removed first, or
// its next tick would overwrite the bar with an in-between value.
void ZDScenePlay::drawStamina() {
  if (!gaugeStaminaGreen) return;
  if (kit::Node* running = getChildByName("staminaRecoveryWithAnimation")) running->removeFromParent();
  const int max = getMaxStamina();
  showBar(gaugeStaminaGreen, ratio(getStamina(), max) * 100.0f);
  // The cast gives null for a widget that is absent or of another class, and the label is then
  // left alone.
  if (auto* label = dynamic_cast<kit::ui::TextBMFont*>(zdsh_widget(widgetMap, "g_gause_stamina_num")))
    label->setString(std::to_string(getStamina()) + "/" + std::to_string(max));
}

// Each bar stands for half of the maximum. At a ratio of 0.3 the first shows 60 percent and the
// second is hidden; at 0.75 the first is full and the second shows 50 percent.
void ZDScenePlay::drawSkillGauge() {
  if (!gaugeSkill0 || !gaugeSkill1) return;
  const float r = ratio(skillPoints, maxSkillPoints);
  showBar(gaugeSkill0, std::min(1.0f, 2 * r) * 100.0f);
  // At exactly half the first bar is full and the second still hidden.
  if (r > 0.5f) {
    showBar(gaugeSkill1, (r - 0.5f) * 2 * 100.0f);
  } else {
    gaugeSkill1->setPercent(0);
    gaugeSkill1->setVisible(false);
  }
}

// Fires only when the change crosses the half mark upwards. With a maximum of 100, going from 40
// to 60 plays the effect and sends the event, while 60 to 80 does nothing.
void ZDScenePlay::drawSkillButtonEffect(int before, int after) {
  if (!hasPet() || maxSkillPoints <= 0) return;
  if (ratio(before, maxSkillPoints) < 0.5f && ratio(after, maxSkillPoints) >= 0.5f) {
    qm_playAndSafeStop("ScenePlayUi_001.ExportJson", "スキルボタン光る");
    if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_FILL_SKILLPOINT");
  }
}

// Uses the same half mark as drawSkillButtonEffect; the two must change together, or the button
// would light up at a different point than the skill becomes usable.
bool ZDScenePlay::isSkillEnable() {
  return hasPet() && maxSkillPoints > 0 && ratio(skillPoints, maxSkillPoints) >= 0.5f;
}

// The stamina itself changes at once; only the bar takes time. The filling hangs on a named child
// node, by which drawStamina or a later refill can find and stop it. A refill stopped that way
// does not call its done.
void ZDScenePlay::staminaRecoveryWithAnimation(int amount, std::function<void()> done) {
  const int before = getStamina();
  const int max = getMaxStamina();
  // The gain is cut at the maximum: 90 plus 30 with a maximum of 100 gives 100.
  setStamina(std::min(max, before + amount));
  QMGameParameter* tuning = QMGameParameter::getInstance();
  // Milliseconds to seconds. With no parameter service the duration is 0, and the first tick then
  // goes straight to the end without dividing by it.
  const float duration = (tuning ? float(tuning->getInt("スタミナ回復アニメーション時間[ms]", 0)) : 0.0f) / 1000.0f;
  // Two fillers at once would both write to the bar, so the earlier one goes first.
  if (kit::Node* running = getChildByName("staminaRecoveryWithAnimation")) running->removeFromParent();
  kit::Node* filler = kit::Node::create();
  filler->setName("staminaRecoveryWithAnimation");
  addChild(filler);
  // The lambda's captures are const inside it, so the running time sits behind a shared pointer
  // that each tick can advance.
  auto elapsed = std::make_shared<float>(0.0f);
  filler->schedule(
      [this, filler, elapsed, before, amount, max, duration, done = std::move(done)](float dt) {
        *elapsed += dt;
        if (*elapsed < duration) {
          if (gaugeStaminaGreen)
            showBar(gaugeStaminaGreen,
                    max > 0 ? (float(before) + float(amount) * *elapsed / duration) / float(max) * 100.0f : 0.0f);
          return;
        }
        // Removing the node ends this callback; keep what runs after it.
        ZDScenePlay* scene = this;
        auto finish = done;
        filler->unschedule("fill");
        filler->removeFromParent();
        // Shows the final figures, label included, which the ticks do not touch. It runs before
        // finish, so that the follow-up starts from a settled bar.
        scene->drawStamina();
        if (finish) finish();
      },
      "fill");
}

// --- what a cell costs or gives ---------------------------------------------------------

namespace {

float tuningValue(const char* key) {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? float(tuning->getInt(key, 0)) : 0.0f;
}

}  // namespace

// Finds the best effect of group 3, b that falls on this position of the route, and returns its
// value or 0. At most one id is appended to appliedKoukaIds.
int ZDScenePlay::stepBonus(ZDFieldObject* cell, int routeIndex, int b, std::vector<int>& appliedKoukaIds) const {
  // Integer division turns the cell's row into its floor; cells of other floors get no bonus.
  if (!cell || cell->row / ZDGameCommon::FIELD_Y != currentFloor()) return 0;
  const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
  const int cells = ZDGameCommon::FIELD_X * ZDGameCommon::FIELD_Y;
  int best = 0;
  int bestId = 0;
  for (int id : petKoukaIds) {
    if (!qm_checkNumberGroup(id, 3, b)) continue;
    // An effect of no step (値2 below 1) would list every step at once.
    const int n = kouka->getValueOption1(id);
    if (n < 1) continue;
    // routeIndex counts from 0, so a step of 3 matches indexes 2, 5 and 8. The first test also
    // keeps out negative indexes: -1 would otherwise pass the remainder test for every step.
    if (routeIndex < n - 1 || routeIndex >= cells || (routeIndex + 1) % n != 0) continue;
    const int value = int(kouka->getValue(id));
    // Bonuses do not add up. On a tie the earlier effect stays, and a value of 0 or below is never
    // taken or reported.
    if (value > best) {
      best = value;
      bestId = id;
    }
  }
  if (bestId != 0) appliedKoukaIds.push_back(bestId);
  return best;
}

// The cost of one stroke. The kind decides which party effect may lower it, and the active skill's
// percentage comes last, on top of that.
int ZDScenePlay::getRequiredStaminaPerDig(ZDFieldObject* cell, int routeIndex, int, std::vector<int>& appliedKoukaIds) {
  int cost = cell->staminaCost;
  int kind = cell->objectId;
  // While the cell is covered, the cover is what gets dug: it sets the cost, and for enemies and
  // traps the kind as well. Other objects keep their own kind.
  if (cell->isHidden && !cell->isRevealed) {
    cost = cell->underStaminaCost;
    if (ZDFieldObject::isEnemy(kind)) {
      kind = cell->underId;
    } else if (ZDFieldObject::isTrap(kind)) {
      kind = qm_stoir(qm_mvss(fieldRow, "地面ID", ""), ZDGameCommon::ID_FIELD_OBJECT_GROUND_GRASS);
    }
  }
  if (ZDFieldObject::isKyoukaSeki(kind)) {
    // Strengthening stones always cost in full.
  } else if (ZDFieldObject::isKouseki(kind) || ZDFieldObject::isJewel(kind)) {
    const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
    // Keyed by the position counted from 0, so an effect value of 3 halves the third cell only,
    // not each third one as in stepBonus. emplace keeps the first effect for a position, so two on
    // the same cell halve it once.
    std::map<int, int> byStep;
    for (int id : petKoukaIds)
      if (qm_checkNumberGroup(id, 3, 5)) byStep.emplace(std::max(0, kouka->getValueOption1(id) - 1), id);
    auto halving = byStep.find(routeIndex);
    if (halving != byStep.end()) {
      // Halves are rounded up: 5 becomes 3.
      cost = int(std::ceil(float(cost) / 2.0f));
      appliedKoukaIds.push_back(halving->second);
    }
  } else if (ZDFieldObject::isGround(kind)) {
    // A flat deduction, which may make ground free but not negative.
    cost = std::max(0, cost - maxKouka(4, 8));
  } else if (ZDFieldObject::isEnemy(kind)) {
    // The reduction is rounded up and at least 1 remains: a cost of 10 with 25 percent loses 3 and
    // becomes 7.
    cost = std::max(1, int(float(cost) - std::ceil(float(cost) * float(maxKouka(4, 5)) / 100.0f)));
  }
  // The skill's value is the percentage still to be paid: 100 leaves the cost as it is, 50 turns 7
  // into 4, and 0 makes even an enemy free despite the minimum above.
  return int(std::ceil(float(cost) * float(skillGetStaminaFree()) / 100.0f));
}

// Rounding happens per stroke, before the sum: a halved cost of 5 over 3 strokes gives 9, with no
// skill reduction. An effect that applies is also appended once per stroke, so its id may repeat
// in the list.
int ZDScenePlay::getRequiredStaminaTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds) {
  int total = 0;
  const int strokes = getNumDigForDestroy(cell, routeIndex);
  for (int i = 0; i < strokes; ++i) total += getRequiredStaminaPerDig(cell, routeIndex, i, appliedKoukaIds);
  return total;
}

int ZDScenePlay::getRequiredStaminaEnemy(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds) {
  if (!cell || !ZDFieldObject::isEnemy(cell->objectId)) return 0;
  return getRequiredStaminaTotal(cell, routeIndex, appliedKoukaIds);
}

int ZDScenePlay::getStaminaRecoveryValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds) {
  const ZDMstItem* items = fieldMasters->itemMaster.get();
  if (!items->isStaminaRecovery(cell->objectId)) return 0;
  // The step bonus adds percentage points, not stamina: 20 plus 5 of a maximum of 130 is 32.5,
  // rounded up to 33.
  const int percent = items->getStaminaRecoveryValue(cell->objectId) + stepBonus(cell, routeIndex, 2, appliedKoukaIds);
  return int(std::ceil(float(percent) * float(getMaxStamina()) / 100.0f));
}

int ZDScenePlay::getSkillPointUpValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds) {
  const int id = cell->objectId;
  if (ZDFieldObject::isKyoukaSeki(id)) return int(tuningValue("破壊時のスキルゲージ増加量[基本]"));
  if (ZDFieldObject::isKouseki(id)) {
    const float s = tuningValue("破壊時のスキルゲージ増加量[鉱石]");
    const int v = maxKouka(3, 9);
    // The effect's percentage is added rounded up: 10 with 15 percent gives 12.
    return v > 0 ? int(s + std::ceil(float(v) * s / 100.0f)) : int(s);
  }
  if (ZDFieldObject::isJewel(id)) return int(tuningValue("破壊時のスキルゲージ増加量[宝石]"));
  if (ZDFieldObject::isEnemy(id)) return int(tuningValue("破壊時のスキルゲージ増加量[敵]"));
  if (ZDFieldObject::isGround(id)) return int(tuningValue("破壊時のスキルゲージ増加量[基本]"));
  const ZDMstItem* items = fieldMasters->itemMaster.get();
  if (ZDFieldObject::isItem(id) && items->isSkillPointUp(id))
    return items->getSkillPointUpValue(id) + stepBonus(cell, routeIndex, 3, appliedKoukaIds);
  return 0;
}

// The cell must not be null. The step bonus is asked for only once the item is known to give time,
// so no effect is reported for other cells.
float ZDScenePlay::getTimeExtensionValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds) {
  const ZDMstItem* items = fieldMasters->itemMaster.get();
  if (!ZDFieldObject::isItem(cell->objectId) || !items->isTimeRecovery(cell->objectId)) return 0;
  return float(items->getTimeRecoveryValue(cell->objectId) + stepBonus(cell, routeIndex, 4, appliedKoukaIds));
}

namespace {

// A trap kind the party may ward off: its counter and the effect family the
// pop-ups show.
struct TrapWard {
  int trapId;
  // A pointer to member, so that one table row can name the counter to use in whichever Remaining
  // is passed in.
  int ZDScenePlay::PetKoukaTrapAvoidRemainding::*counter;
  int family;
};

using Remaining = ZDScenePlay::PetKoukaTrapAvoidRemainding;

// The skill guard or, failing it, a pet ward takes the trap: 0; else the damage.
template <class Guard>
int trapDamage(ZDFieldObject* cell, bool hasKind, std::initializer_list<TrapWard> wards, Guard guard,
               Remaining& remaining, std::vector<int>& appliedKoukaIds, bool& guardedBySkill, int damage) {
  if (!cell || !ZDFieldObject::isTrap(cell->objectId) || !hasKind) return 0;
  for (const TrapWard& ward : wards) {
    // A trap missing from the list skips both guard and counters and does its full damage.
    if (ward.trapId != cell->objectId) continue;
    // The skill is asked first, so that a pet ward is not used up while the skill already
    // protects. guardedBySkill is only ever set to true here; the caller must clear it beforehand.
    if (guard()) {
      guardedBySkill = true;
      return 0;
    }
    if (remaining.*ward.counter > 0) {
      // This counts down the caller's own object, so a run of calls over a route sees earlier
      // traps use up the wards.
      --(remaining.*ward.counter);
      appliedKoukaIds.push_back(ward.family);
      return 0;
    }
  }
  return damage;
}

}  // namespace

int ZDScenePlay::getRequiredStaminaTrap(ZDFieldObject* cell, int, Remaining& remaining,
                                        std::vector<int>& appliedKoukaIds, bool& guardedBySkill) {
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  const int id = cell ? cell->objectId : 0;
  // The damage is a percentage of the maximum stamina, not of what is left, rounded up: 15 percent
  // of 130 is 20.
  return trapDamage(cell, traps->isStaminaDamage(id), {{600, &Remaining::water, 160}, {601, &Remaining::magma, 170}},
                    [this] { return skillIsWaterGuard(false); }, remaining, appliedKoukaIds, guardedBySkill,
                    int(std::ceil(float(getMaxStamina()) * float(traps->getStaminaDamageValue(id)) / 100.0f)));
}

int ZDScenePlay::getSkillPointDamegeByTrap(ZDFieldObject* cell, int, Remaining& remaining,
                                           std::vector<int>& appliedKoukaIds, bool& guardedBySkill) {
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  const int id = cell ? cell->objectId : 0;
  // Unlike stamina damage, the table value is taken as points, with no regard to the maximum.
  return trapDamage(cell, traps->isSkillPointDamage(id),
                    {{610, &Remaining::caveIn, 180}, {611, &Remaining::pitfall, 190}, {612, &Remaining::explosion, 200}},
                    [this] { return skillIsDitherGuard(false); }, remaining, appliedKoukaIds, guardedBySkill,
                    traps->getSkillPointDamageValue(id));
}

int ZDScenePlay::getTimeDamegeByTrap(ZDFieldObject* cell, int, Remaining& remaining,
                                     std::vector<int>& appliedKoukaIds, bool& guardedBySkill) {
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  const int id = cell ? cell->objectId : 0;
  return trapDamage(cell, traps->isTimeDamage(id), {{620, &Remaining::gas, 210}, {621, &Remaining::poison, 220}},
                    [this] { return skillIsGasGuard(false); }, remaining, appliedKoukaIds, guardedBySkill,
                    traps->getTimeDamageValue(id));
}

// The result is not an amount to subtract: doTrap stores the same table value in digSpeedRatio, a
// percentage. A 0 means that there is no such damage or that it was warded off.
int ZDScenePlay::getDigSpeedDamageByTrap(ZDFieldObject* cell, int, Remaining& remaining,
                                         std::vector<int>& appliedKoukaIds, bool& guardedBySkill) {
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  const int id = cell ? cell->objectId : 0;
  return trapDamage(cell, traps->isDigSpeedDamage(id),
                    {{630, &Remaining::ironWire, 230}, {631, &Remaining::adhesionFloor, 240}},
                    [this] { return skillIsPierceGuard(false); }, remaining, appliedKoukaIds, guardedBySkill,
                    traps->getDigSpeedDamageValue(id));
}
