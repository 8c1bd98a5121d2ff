/*
 * Reads trap properties by id and column. The five damage columns each serve two queries, once as
 * a flag for whether the trap has that effect and once as an integer for how much it takes.
 */
#include "data/ZDMstTrap.h"

#include "foundation/QMUtils.h"

namespace {
// The flag and the value of a damage kind must come from the same cell, so both getters share one
// of these names. They have to match the table's header exactly.
const char* const kStamina = "スタミナ減少";
const char* const kSkillPoint = "スキルゲージ減少";
const char* const kTime = "時間減少";
const char* const kDigSpeed = "ディグスピード減少";
const char* const kWalkingSpeed = "移動速度減少";
}  // namespace

ZDMstTrap::ZDMstTrap() : data(std::make_unique<QMCSVData>("MstTrap.csv")) {}

ZDMstTrap::~ZDMstTrap() = default;

bool ZDMstTrap::flag(int id, const char* column) const { return qm_stob(data->getVal(qm_itos(id), column)); }

int ZDMstTrap::intValue(int id, const char* column) const {
  return qm_stoir(data->getVal(qm_itos(id), column), 0);
}

// The mark means visible, so the result is inverted.
bool ZDMstTrap::isHidden(int id) const { return !flag(id, "可視"); }

bool ZDMstTrap::isStaminaDamage(int id) const { return flag(id, kStamina); }
bool ZDMstTrap::isSkillPointDamage(int id) const { return flag(id, kSkillPoint); }
bool ZDMstTrap::isTimeDamage(int id) const { return flag(id, kTime); }
bool ZDMstTrap::isDigSpeedDamage(int id) const { return flag(id, kDigSpeed); }
bool ZDMstTrap::isWalkingSpeedDamage(int id) const { return flag(id, kWalkingSpeed); }

int ZDMstTrap::getStaminaDamageValue(int id) const { return intValue(id, kStamina); }
int ZDMstTrap::getSkillPointDamageValue(int id) const { return intValue(id, kSkillPoint); }
int ZDMstTrap::getTimeDamageValue(int id) const { return intValue(id, kTime); }
int ZDMstTrap::getDigSpeedDamageValue(int id) const { return intValue(id, kDigSpeed); }
int ZDMstTrap::getWalkingSpeedDamageValue(int id) const { return intValue(id, kWalkingSpeed); }
