// The continue after the party's fall, paid with crystals, and the stamina
// top-up before each turn.
#include <algorithm>
#include <memory>
#include <utility>

#include "battle/ZDScenePlayBattle.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "play/ZDPlaySteps.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"

namespace {

// Lets a fallen party buy its way back into the battle, and raises low stamina. doSelectContinue
// wires two buttons and reports through its answer callback: true once bringPartyBack has run and
// the closing animation hands on, false after a confirmed refusal or when the limit is used up.
// The flow runs on taps, so the answer can come much later. The counter numBossContinued links the
// two methods: one raises it, the other checks it.
const char* const kLayout = "ScenePlayUi_003.ExportJson";

void send(const std::string& event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, nullptr);
}


}  // namespace

// With a limit of 3 and 3 continues used, the buttons are not wired and the box's OK answers
// false.
void ZDScenePlay::ImplBattle::doSelectContinue(std::function<void(bool)> answer) {
  const int limit = zdbt_tuningInt("コンティニュー上限");
  if (numBossContinued >= limit) {
    zdsh_MessageBoxParameter box;
    box.message = QMStrings::getString("s152");
    box.onOk = [answer] {
      if (answer) answer(false);
    };
    zdsh_showMessageBox(scene->widgetMap, box, [](bool) {});
    return;
  }
  kit::ui::Widget* recover = widget("g_stso_failed_btn_recover");
  zdsh_setNodeText(recover, QMStrings::getString("s051"));
  qm_setTapCallback(recover, [this, answer, limit] {
    send("GAME_EVENT_BTN_OK");
    const int price = zdbt_tuningInt("ボス戦コンティニュークリスタル量");
    ZDUserData* user = ZDUserData::getInstance();
    // Too few crystals opens the purchase menu and returns without answering, so the choice stays
    // open for another tap.
    if (!user || user->getDia() < price) {
      zdsh_showDiaPurchaseMenu(scene->widgetMap, scene->liveness.token());
      return;
    }
    // The number shown includes the continue now on offer: limit 3 with 1 used gives 2.
    const std::string message =
        QMStrings::getString("s257", std::make_pair(std::string("__n__"), qm_itos(limit - numBossContinued)));
    zdsh_showMessageBox(scene->widgetMap, zdsh_yesNoBox(message, [this, answer, price] {
                          // The price deducted is the one checked at the tap. Nothing about the
                          // party changes until this sequence calls back.
                          zdsh_diaDecSequence(
                              scene->widgetMap, price,
                              [this, answer] {
                                bringPartyBack();
                                qm_playAndSafeStop(kLayout, "クリスタルで回復消える");
                                zdps_playUi(kLayout, "Failed消える", [answer] {
                                  if (answer) answer(true);
                                });
                              },
                              scene->liveness.token());
                        }),
                        [](bool) {});
  });
  kit::ui::Widget* close = widget("g_stso_failed_btn_close");
  zdsh_setNodeText(close, QMStrings::getString("s052"));
  qm_setTapCallback(close, [this, answer] {
    send("GAME_EVENT_BTN_OK");
    zdsh_showMessageBox(scene->widgetMap, zdsh_yesNoBox(QMStrings::getString("s153"), [this, answer] {
                          // No closing animation plays on this path, so the frame is hidden
                          // directly before the answer.
                          qm_safeSetVisible(widget("g_failrecover_frame"), false);
                          if (answer) answer(false);
                        }),
                        [](bool) {});
  });
  qm_playAndSafeStop(kLayout, "クリスタルで回復出現");
}

// Counting here, after payment, means a cancelled offer does not use up a continue.
void ZDScenePlay::ImplBattle::bringPartyBack() {
  ++numBossContinued;
  const int percent = zdbt_tuningInt("ボス戦コンティニューHP回復量(%)");
  for (int i = 0; i < numPets && size_t(i) < petStatus.size(); ++i) {
    // A slot without a pet has no maximum HP and stays out of the battle.
    const int maxHP = getPetMaxHP(i);
    if (maxHP <= 0) continue;
    // HP is overwritten, not added to. All values are written before the gauges and stamina are
    // drawn below.
    petStatus[size_t(i)]["HP"] = qm_itos(zdbt_continueHP(percent, maxHP));
    qm_armSafePlay(getPetThumbArmatureByPetTurnNumber(i), "味方アイドリング", {});
  }
  scene->setStamina(scene->getMaxStamina());
  for (int i = 0; i < numPets; ++i) drawPetHP(i);
  scene->drawStamina();
  send("GAME_EVENT_ITEM_STAMINA_RECOVERY");
  QMUserConfig* config = QMUserConfig::getInstance();
  if (config && config->getBool("bgm"))
    if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playBGM(qm_mvss(scene->fieldRow, "BGM", ""), true);
}

void ZDScenePlay::ImplBattle::staminaRecoveryIfStaminaZero(std::function<void()> done) {
  int cells = zdbt_tuningInt("スタミナゼロの時の回復マス");
  // Only living pets' effects count, and the fraction is cut off: 2.7 adds 2 cells.
  cells += int(kouka().getMaxKoukaValForBattle(getLivingPetKoukaIds(), 4, 9, nullptr));
  const int cost = qm_stoir(qm_mvss(scene->fieldRow, "ドロップ消費スタミナ", ""), 0);
  const int add = zdbt_staminaTopUp(scene->getStamina(), cells, cost);
  // done is either handed to the animation or called directly, so the turn goes on in both cases.
  if (add > 0) {
    scene->staminaRecoveryWithAnimation(add, std::move(done));
    return;
  }
  if (done) done();
}
