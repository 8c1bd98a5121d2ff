// The clock of a time-attack field: one step a frame while the dig is not
// held, the remaining time on its label, and the time over that offers the
// recover chance.
#include <algorithm>

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneNodes.h"

int ZDScenePlay::getRemainingTime() const { return int(std::max(0.0f, timeLimit - float(int(elapsedTime)))); }

void ZDScenePlay::drawTimerTime() {
  if (!labelTime) return;
  const std::string text = qm_makeMMSS(getRemainingTime());
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(labelTime)) {
    font->setString(text);
  } else {
    zdsh_setNodeText(labelTime, text);
  }
}

void ZDScenePlay::doTimer(float dt) {
  if (isBusy) return;
  const int before = getRemainingTime();
  elapsedTime += dt;
  int after = getRemainingTime();
  if (before != after) {
    drawTimerTime();
    if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_ELAPSED_TIME_CHANGED", &after);
  }
  // While a route is dug the route walker raises the time over between cells.
  if (isTimeAttack && !isMining && after <= 0) doTimeOver({});
}

void ZDScenePlay::doTimeOver(std::function<void()> done) {
  isBusy = true;
  drawTimerTime();
  if (uiRoots.count("ScenePlayUi_013") && uiRoots["ScenePlayUi_013"])
    qm_safeSetVisible(uiRoots["ScenePlayUi_013"]->getChildByName("スキル使用確認"), false);
  if (!isMining) releaseCursors();
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_TIME_OVER");
  zdps_playArmature(playerArmature, "しゃがみ込む",
                   [this, done = std::move(done)] { showRecoverChance("タイムオーバー", done); });
}
