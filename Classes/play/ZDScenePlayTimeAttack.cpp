// The clock of a time-attack field: the remaining time on its label.
#include <algorithm>

#include "foundation/QMUtils.h"
#include "kit/ui/TextBMFont.h"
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
