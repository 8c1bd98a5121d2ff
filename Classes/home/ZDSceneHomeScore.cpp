// The player's score recomputed on the home page with the title check, the
// home button's badge of everything the player can collect or act on, and
// the warnings that a gacha whose rare-up tickets the player holds ends soon.
#include <ctime>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDDataHelperSymbol.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDMstGacha.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneNodes.h"

namespace {

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

const kit::Vec2 kHomeBadge(70, 75);

}  // namespace

// Both times are in seconds, and 259200 seconds are three days. With 259199 or 1 second left the
// warning is due; with exactly three days left, or at or past the end, it is not.
bool ZDSceneHome::isRareUpWarningDue(int64_t endTime, int64_t now) {
  const int64_t left = endTime - now;
  return left >= 1 && left < 259200;
}

// Compares the stored score with a freshly computed one. The old value is kept in a local because
// both the save and the title comparison below need it after the new score has been stored.
void ZDSceneHome::updateScoreAndCheckNewTitle(bool showEffect) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const int64_t old = user->getScore();
  const int64_t next = zddh_calcScore(mstBlock.get(), mstSymbol.get(), mstQuest.get(), mstBoss.get());
  drawScoreInHome(next, -1);
  auto openTitles = [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    // The score is read at the tap and not captured, so the list shows the value that is stored by
    // then.
    const int64_t score = ZDUserData::getInstance()->getScore();
    drawTitleList(score, score);
    showWidget(page("称号リスト"), "称号リスト出現");
  };
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_home_frame_titlelist"), openTitles);
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_home_btn_titlelist"), openTitles);
  // An unchanged score is not written, which saves a background save on each visit.
  if (next != old) {
    user->setScore(next);
    user->saveInBackground([] {});
  }
  updateUserTitleData();
  // The effect needs a rise that also crosses into another title. A lower score, or a higher one
  // within the same title, passes without it.
  if (showEffect && old < next &&
      zddh_getTitleOfHonor(mstTitle.get(), old) != zddh_getTitleOfHonor(mstTitle.get(), next)) {
    doTitleRankUPEffect(old, next);
    // The badge counts a title that is still to be reached, so it is drawn again now that the new
    // score is stored.
    drawGMenuHomeBadge();
  }
}

// Adds up several sources into one number. Main quests ready for delivery count as one however
// many there are, and so do a waiting title and the two lists of thank-you rewards taken together.
void ZDSceneHome::drawGMenuHomeBadge() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  int count = 0;
  if (zddh_isDeliverableMainQuest(mstQuest.get())) ++count;
  const int64_t stored = user->getScore();
  const int64_t computed = zddh_calcScore(mstBlock.get(), mstSymbol.get(), mstQuest.get(), mstBoss.get());
  // A title counts while the stored score lags behind the computed one. Once
  // updateScoreAndCheckNewTitle has stored the score, the two are equal and this part is gone.
  if (stored < computed && zddh_getTitleOfHonor(mstTitle.get(), stored) != zddh_getTitleOfHonor(mstTitle.get(), computed))
    ++count;
  if (mstBlock) {
    const std::unordered_map<std::string, std::string> symbols = user->getSymbolData();
    const std::set<std::string>& reachable = zddh_getSymbolIdSets(mstBlock.get());
    for (const auto& row : mstBlock->getDataAll()) {
      auto idField = row.find("id");
      if (idField == row.end()) continue;
      const std::string& id = idField->second;
      const int number = qm_stoir(id, 0);
      if (!ZDFieldObjectIds::isKouseki(number) || ZDFieldObjectIds::isKyoukaSeki(number)) continue;
      const int owned = zddh_getMaxLvOfUserSymbol(symbols, id).second;
      // Looks from level 3 down to the one above the owned level for a symbol the player can
      // reach. The id is the mineral's id plus a two-digit level, "1203" for mineral "12" at level
      // 3. The break keeps a mineral at one count even if several levels are reachable, and with
      // level 3 owned the loop does not run.
      for (int level = 3; level > owned; --level) {
        if (reachable.count(id + qm_zerofill(2, level))) {
          ++count;
          break;
        }
      }
    }
  }
  // Here each new request and each new friend counts separately: two requests and one friend add
  // 3.
  count += static_cast<int>(newRequestUsers.size() + newFriendUsers.size());
  if (!toArigataitoRewardData.empty() || !byArigataitoRewardData.empty()) ++count;
  zdsh_setupBadgeIcon(zdsh_widget(widgetNameMap, "g_home_num_homebadge"), count, true, kHomeBadge);
}

// Walks through the gacha ids one at a time. An id that is out of its term, or does not end soon
// enough, is passed over without a window, and onDone runs after the last one.
void ZDSceneHome::showRareUpWarning(int index, std::vector<std::string> gachaIds, Callback onDone) {
  if (index < 0 || index >= static_cast<int>(gachaIds.size())) {
    if (onDone) onDone();
    return;
  }
  const std::string id = gachaIds[static_cast<size_t>(index)];
  // Holds copies of the list and of onDone, since it may run much later from the message box.
  auto next = [this, index, gachaIds, onDone] { showRareUpWarning(index + 1, gachaIds, onDone); };
  if (isGacheInTerm(id)) {
    const std::string endText = termData["gacha"][id]["end_time"];
    struct tm end = qm_getTimeFromYYYYMMDDHHMISS(zdsh_datetimeToYYYYMMDDHHMISS(endText));
    // mktime turns the broken-down end time into seconds, the same unit as the current timestamp.
    if (isRareUpWarningDue(static_cast<int64_t>(std::mktime(&end)), qm_getTimestamp())) {
      const std::string name = mstGacha && mstGacha->getData() ? mstGacha->getData()->getVal(id, "名前") : "";
      std::string message = qm_strReplace(QMStrings::getString("s173"), "__name__", name);
      zdsh_MessageBoxParameter box;
      box.title = QMStrings::getString("s001");
      box.message = qm_strReplace(message, "__date__", endText);
      zdsh_showMessageBox(widgetNameMap, box, [next, token = liveness.token()](bool) {
        if (token.alive()) next();
      });
      // The box's handler continues the chain. Without this return the next warning would open
      // while this one is still on screen.
      return;
    }
  }
  next();
}
