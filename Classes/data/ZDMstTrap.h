#pragma once
// The traps of the fields ("MstTrap.csv"): whether a trap is hidden and what
// it takes from the player.
#include <memory>

#include "foundation/services/QMCSVData.h"

class ZDMstTrap {
 public:
  ZDMstTrap();
  ~ZDMstTrap();
  ZDMstTrap(const ZDMstTrap&) = delete;
  ZDMstTrap& operator=(const ZDMstTrap&) = delete;

  QMCSVData* getData() const { return data.get(); }

  // A trap without a true "可視" mark is hidden.
  bool isHidden(int id) const;

  bool isStaminaDamage(int id) const;       // "スタミナ減少"
  bool isSkillPointDamage(int id) const;    // "スキルゲージ減少"
  bool isTimeDamage(int id) const;          // "時間減少"
  bool isDigSpeedDamage(int id) const;      // "ディグスピード減少"
  bool isWalkingSpeedDamage(int id) const;  // "移動速度減少"

  int getStaminaDamageValue(int id) const;
  int getSkillPointDamageValue(int id) const;
  int getTimeDamageValue(int id) const;
  int getDigSpeedDamageValue(int id) const;
  int getWalkingSpeedDamageValue(int id) const;

 private:
  bool flag(int id, const char* column) const;
  int intValue(int id, const char* column) const;

  std::unique_ptr<QMCSVData> data;
};
