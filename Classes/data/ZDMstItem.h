#pragma once
// The dig items ("MstItem.csv"): what an item restores when used. An item
// that is not in the table restores nothing.
#include <memory>

#include "foundation/services/QMCSVData.h"

class ZDMstItem {
 public:
  ZDMstItem();
  ~ZDMstItem();
  ZDMstItem(const ZDMstItem&) = delete;
  ZDMstItem& operator=(const ZDMstItem&) = delete;

  QMCSVData* getData() const { return data.get(); }

  int getStaminaRecoveryValue(int id) const;  // "スタミナ回復"
  bool isStaminaRecovery(int id) const;
  int getSkillPointUpValue(int id) const;  // "スキルゲージ増加"
  bool isSkillPointUp(int id) const;
  int getTimeRecoveryValue(int id) const;  // "タイマー", seconds of a timed dig
  bool isTimeRecovery(int id) const;

 private:
  int intValue(int id, const char* column) const;

  std::unique_ptr<QMCSVData> data;
};
