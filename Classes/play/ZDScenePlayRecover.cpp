// The recover chance when the stamina or the time of a dig runs out: one
// crystal buys full stamina or twenty more seconds and the dig goes on;
// giving up ends the dig with the reason.
#include <algorithm>
#include <cmath>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"

namespace {

const char* const kLayout = "ScenePlayUi_003.ExportJson";

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}


}  // namespace

void ZDScenePlay::showRecoverChance(const std::string& reason, std::function<void()> done) {
  const bool stamina = reason == "スタミナ切れ";
  if (!stamina && reason != "タイムオーバー") return;
  const std::string intro = stamina ? "Failed" : "TimeOver";
  qm_safeSetVisible(zdsh_widget(widgetMap, "g_failrecover_frame"), true);

  // What the crystal buys; it runs once the spending went through, whether
  // the scene still lives or not, so that the crystal is never lost.
  auto recovered = [this, stamina, intro, done, token = liveness.token()] {
    if (!token.alive()) return;
    const std::string tool = qm_mvss(toolRow, "id", "");
    if (stamina) {
      setStamina(int(std::ceil(float(getMaxStamina()) * 100.0f / 100.0f)));
      usedRecoverChance = true;
      drawStamina();
      qm_armSafePlay(playerArmature, "アイドリング", {});
      zdsh_drawPlayerTool(playerArmature, tool);
      send("GAME_EVENT_ITEM_STAMINA_RECOVERY");
    } else {
      // The twenty seconds count from now, also when a time trap pushed
      // the elapsed time past the limit.
      timeLimit = std::max(timeLimit, float(int(elapsedTime))) + 20.0f;
      usedRecoverChance = true;
      qm_armSafePlay(playerArmature, "アイドリング", {});
      zdsh_drawPlayerTool(playerArmature, tool);
      send("GAME_EVENT_ITEM_TIME_EXTENSION");
    }
    QMUserConfig* config = QMUserConfig::getInstance();
    if (config && config->getBool("bgm"))
      if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playBGM(qm_mvss(fieldRow, "BGM", ""), true);
    qm_playAndSafeStop(kLayout, "クリスタルで回復消える");
    zdps_playUi(kLayout, intro + "消える", [this, stamina, done] {
      isBusy = false;
      if (!stamina) drawTimerTime();
      if (done) done();
    });
  };

  zdps_playUi(kLayout, intro, [this, stamina, reason, recovered] {
    kit::ui::Widget* buy = zdsh_widget(widgetMap, "g_stso_failed_btn_recover");
    zdsh_setNodeText(buy, QMStrings::getString(stamina ? "s038" : "s039"));
    qm_setTapCallback(buy, [this, stamina, recovered] {
      if (stamina) send("GAME_EVENT_BTN_OK");
      ZDUserData* user = ZDUserData::getInstance();
      if (!user || user->getDia() <= 0) {
        zdsh_showDiaPurchaseMenu(widgetMap, liveness.token());
        return;
      }
      zdsh_showMessageBox(widgetMap, zdsh_yesNoBox(QMStrings::getString("s141"), [this, recovered] {
                            zdsh_diaDecSequence(widgetMap, 1, [] {}, liveness.token(), recovered);
                          }),
                          [](bool) {});
    });
    qm_setTapCallback(zdsh_widget(widgetMap, "g_stso_failed_btn_close"), [this, reason] {
      send("GAME_EVENT_BTN_OK");
      zdsh_showMessageBox(widgetMap, zdsh_yesNoBox(QMStrings::getString("s141"), [this, reason] {
                            qm_safeSetVisible(zdsh_widget(widgetMap, "g_failrecover_frame"), false);
                            doFinish(reason);
                          }),
                          [](bool) {});
    });
    qm_playAndSafeStop(kLayout, "クリスタルで回復出現");
  });
}
