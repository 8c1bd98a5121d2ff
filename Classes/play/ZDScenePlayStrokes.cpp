// The dig's stroke figures: power and attack of the tool in hand with the
// party's effects, the damage of a stroke, the strokes a cell takes and the
// time a stroke lasts.
#include <algorithm>
#include <cmath>

#include "data/ZDMstKouka.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"
#include "play/ZDScenePlay.h"

namespace {

int tuningInt(const char* key) {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getInt(key, 0) : 0;
}

// Bounds the loop of getNumDigForDestroy for cells of very high durability.
constexpr int kMaxStrokes = 10000;

}  // namespace

int ZDScenePlay::maxKouka(int a, int b) const {
  const ZDMstKouka* kouka = fieldMasters ? fieldMasters->koukaMaster.get() : nullptr;
  // Takes the strongest effect of the group instead of their sum, cut to a whole number and never
  // negative. Without masters it gives 0.
  return kouka ? std::max(0, int(kouka->getMaxKoukaVal(petKoukaIds, a, b, nullptr))) : 0;
}

namespace {

// The base value with the value of every party effect of the group added,
// truncated after each addition.
int withEffects(int base, const std::vector<int>& ids, const ZDMstKouka* kouka, int a, int b) {
  // Truncating each time loses fractions: 10 with two effects of 1.5 gives 11, then 12, not 13.
  for (int id : ids)
    if (kouka && qm_checkNumberGroup(id, a, b)) base = int(float(base) + kouka->getValue(id));
  return base;
}

}  // namespace

// Unlike maxKouka, this needs fieldMasters to be loaded.
int ZDScenePlay::getPower() {
  return withEffects(qm_stoir(qm_mvss(toolRow, "POW", ""), 10), petKoukaIds, fieldMasters->koukaMaster.get(), 1, 1);
}

int ZDScenePlay::getAttack() {
  return withEffects(qm_stoir(qm_mvss(toolRow, "ATK", ""), 10), petKoukaIds, fieldMasters->koukaMaster.get(), 3, 6);
}

int ZDScenePlay::getDamageForFieldObject(ZDFieldObject* cell, int strokeIndex, int routeIndex) {
  const int id = cell->objectId;
  const int base = ZDFieldObject::isEnemy(id) ? getAttack() : getPower();
  int bonus = 0;
  if (ZDFieldObject::isKouseki(id)) {
    // The route's first ore is dug harder.
    const int m = std::min(routeIndex, int(routeObjects.size()) - 1);
    bool oreBefore = false;
    for (int i = 0; i < m; ++i) oreBefore = oreBefore || ZDFieldObject::isKouseki(routeObjects[size_t(i)]->objectId);
    if (!oreBefore) bonus = maxKouka(5, 0);
  }
  if (ZDFieldObject::isJewel(id)) bonus += maxKouka(3, 8);
  // Only the opening stroke on an enemy gets this bonus, which is why strokes are worked out one
  // by one.
  if (ZDFieldObject::isEnemy(id) && strokeIndex == 0) bonus += maxKouka(4, 7);
  // Rounded up: 12 with a bonus of 30 gives 16. The minimum of 1 makes each stroke count.
  return std::max(1, int(std::ceil(float(base) * float(bonus + 100) / 100.0f)));
}

int ZDScenePlay::getNumDigForDestroy(ZDFieldObject* cell, int routeIndex) {
  int hp = (cell->isHidden && !cell->isRevealed) ? cell->underDurability : cell->durability;
  int strokes = 0;
  while (hp > 0 && strokes < kMaxStrokes) hp -= getDamageForFieldObject(cell, strokes++, routeIndex);
  // A cell with no durability left still takes one stroke. Example: 30 against an enemy, with 16
  // for the first stroke and 12 after it, leaves 14, 2, -10, so 3 strokes.
  return std::max(1, strokes);
}

int ZDScenePlay::getDigSpeedValue() {
  int v = tuningInt("基本ディグ速度値") + qm_stoir(qm_mvss(toolRow, "SPD", ""), 0);
  v = withEffects(v, petKoukaIds, fieldMasters->koukaMaster.get(), 1, 2);
  v += skillGetDigSpeedChangeValue();
  auto bonus = toolSpeedBonus.find(qm_mvss(toolRow, "id", ""));
  const int c = bonus == toolSpeedBonus.end() ? 0 : bonus->second;
  // The tool's bonus is a percentage rounded up: 110 with 15 becomes 127.
  if (c > 0) v = int(float(v) + std::ceil(float(v) * float(c) / 100.0f));
  // A trap's slowdown, set by doTrap, comes last and so cuts the bonuses too: 127 at 50 percent is
  // 64.
  if (digSpeedFloorsLeft > 0) v = int(std::ceil(float(v) * float(digSpeedRatio) / 100.0f));
  return v;
}

float ZDScenePlay::getSecPerDig() {
  // A speed of 0 or below would break the division. Speed 100 means the base time, so 500 ms at
  // speed 200 last 0.25 seconds.
  const int speed = std::max(1, getDigSpeedValue());
  return float(tuningInt("基本ディグ時間[ms]")) / (float(speed) / 100.0f) / 1000.0f;
}

int ZDScenePlay::getWalkingSpeedValue() {
  float v = float(tuningInt("基本移動速度値"));
  const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
  for (int id : petKoukaIds)
    if (qm_checkNumberGroup(id, 3, 7)) v += kouka->getValue(id);
  // Effects are summed with their fractions and rounded once here, unlike in getDigSpeedValue.
  return int(std::ceil(v * float(walkSpeedRatio) / 100.0f));
}

float ZDScenePlay::getSecWalking() {
  const int speed = std::max(1, getWalkingSpeedValue());
  return float(tuningInt("基本移動時間[ms]")) / (float(speed) / 100.0f) / 1000.0f;
}
