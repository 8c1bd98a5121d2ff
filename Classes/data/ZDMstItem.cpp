/*
 * Answers what an item restores by reading one column of its row as an integer. The yes/no queries
 * only test that number against 0, so an unreadable cell counts as no effect while a negative
 * number counts as one.
 */
#include "data/ZDMstItem.h"

#include "foundation/QMUtils.h"

ZDMstItem::ZDMstItem() : data(std::make_unique<QMCSVData>("MstItem.csv")) {}

ZDMstItem::~ZDMstItem() = default;

int ZDMstItem::intValue(int id, const char* column) const {
  return qm_stoir(data->getVal(qm_itos(id), column), 0);
}

int ZDMstItem::getStaminaRecoveryValue(int id) const { return intValue(id, "スタミナ回復"); }
bool ZDMstItem::isStaminaRecovery(int id) const { return getStaminaRecoveryValue(id) != 0; }
int ZDMstItem::getSkillPointUpValue(int id) const { return intValue(id, "スキルゲージ増加"); }
bool ZDMstItem::isSkillPointUp(int id) const { return getSkillPointUpValue(id) != 0; }
int ZDMstItem::getTimeRecoveryValue(int id) const { return intValue(id, "タイマー"); }
bool ZDMstItem::isTimeRecovery(int id) const { return getTimeRecoveryValue(id) != 0; }
