// Stamina and skill points of the dig: the maximum stamina, the stamina bar
// and the two-stage skill gauge.
#include <algorithm>
#include <cmath>

#include "data/ZDDataHelperPet.h"
#include "data/ZDMstKouka.h"
#include "data/ZDPlayData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"

namespace {

bool hasPet() {
  const std::vector<int>& ids = ZDPlayData::getInstance()->petIds;
  return std::any_of(ids.begin(), ids.end(), [](int id) { return id > 0; });
}

// The share of a maximum, kept to 0..1; 0 for a maximum of 0 or below.
float ratio(int value, int max) {
  if (max <= 0) return 0.0f;
  return std::max(0.0f, std::min(1.0f, float(value) / float(max)));
}

void showBar(kit::ui::LoadingBar* bar, float percent) {
  bar->setPercent(percent);
  bar->setVisible(percent > 0);
}

}  // namespace

int ZDScenePlay::getMaxStamina() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  if (record->fieldId == "100001") return 200;
  int total = 40;
  for (int level = 1; level <= 9999 && playerLevelTable; ++level) {
    const QMCSVData::Row& row = playerLevelTable->getDataById(std::to_string(level));
    if (row.empty()) continue;
    const std::string& exp = qm_mvss(row, "経験値合計", "");
    if (exp.empty() || qm_stoi64r(exp, 0) <= startExp) continue;
    total = qm_stoir(qm_mvss(row, "スタミナ", ""), 200);
    break;
  }
  for (size_t slot = 0; slot < record->petIds.size(); ++slot) {
    const int petId = record->petIds[slot];
    if (petId <= 0) continue;
    const QMCSVData::Row& pet = petMaster->getData()->getDataById(std::to_string(petId));
    const int level = slot < record->petLevels.size() ? record->petLevels[slot] : 1;
    const int rank = slot < record->petGrowRanks.size() ? record->petGrowRanks[slot] : 1;
    total += zddh_getPetStaminaByLevel(level, qm_stoir(qm_mvss(pet, "スタミナ", ""), 0), rank);
  }
  const ZDMstKouka* kouka = fieldMasters ? fieldMasters->koukaMaster.get() : nullptr;
  for (int id : petKoukaIds) {
    if (!kouka || !qm_checkNumberGroup(id, 1, 0)) continue;
    total = int(std::ceil(float(total) * (kouka->getValue(id) + 100.0f) / 100.0f));
  }
  return total;
}

void ZDScenePlay::drawStamina() {
  if (!gaugeStaminaGreen) return;
  if (kit::Node* running = getChildByName("staminaRecoveryWithAnimation")) running->removeFromParent();
  const int max = getMaxStamina();
  showBar(gaugeStaminaGreen, ratio(getStamina(), max) * 100.0f);
  if (auto* label = dynamic_cast<kit::ui::TextBMFont*>(zdsh_widget(widgetMap, "g_gause_stamina_num")))
    label->setString(std::to_string(getStamina()) + "/" + std::to_string(max));
}

void ZDScenePlay::drawSkillGauge() {
  if (!gaugeSkill0 || !gaugeSkill1) return;
  const float r = ratio(skillPoints, maxSkillPoints);
  showBar(gaugeSkill0, std::min(1.0f, 2 * r) * 100.0f);
  if (r > 0.5f) {
    showBar(gaugeSkill1, (r - 0.5f) * 2 * 100.0f);
  } else {
    gaugeSkill1->setPercent(0);
    gaugeSkill1->setVisible(false);
  }
}

void ZDScenePlay::drawSkillButtonEffect(int before, int after) {
  if (!hasPet() || maxSkillPoints <= 0) return;
  if (ratio(before, maxSkillPoints) < 0.5f && ratio(after, maxSkillPoints) >= 0.5f) {
    qm_playAndSafeStop("ScenePlayUi_001.ExportJson", "スキルボタン光る");
    if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_FILL_SKILLPOINT");
  }
}

bool ZDScenePlay::isSkillEnable() {
  return hasPet() && maxSkillPoints > 0 && ratio(skillPoints, maxSkillPoints) >= 0.5f;
}
