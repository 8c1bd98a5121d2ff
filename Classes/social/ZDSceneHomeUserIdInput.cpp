// The dialog where the player types a user number: to follow that player
// ("follow"), or to look the player up for a friend request ("friend").
// A follow is stored on the device first; the sync then tells whether the
// server knows the number. Only a non-negative number that fits an int is
// taken, written again in decimal, so nothing but digits reaches a path.
#include <algorithm>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/TextField.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerReactions.h"
#include "shell/ZDServerSync.h"

namespace {

const char* const kPage = "UserID入力";

void showText(const WidgetNameMap& widgets, const char* id) {
  zdsh_showMessageBox(widgets, QMStrings::getString(id), zdsh_MessageBoxCloseCallback());
}

}  // namespace

std::string ZDSceneHome::typedUserNumber(const std::string& typed) {
  // A number too long for an int reads -1 and is refused like a negative one.
  const int number = qm_is_numeric(typed) ? qm_stoir(typed, -1) : -1;
  return number < 0 ? "" : qm_itos(number);
}

void ZDSceneHome::drawUserIdInput(const std::string& mode) {
  auto* input = zdsh_widgetAs<kit::ui::TextField>(widgetNameMap, "g_idinput_text");
  if (input) {
    input->setTextHorizontalAlignment(kit::TextHAlignment::CENTER);
    input->setTextVerticalAlignment(kit::TextVAlignment::CENTER);
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_idinput_label_1"), mode == "follow");
  kit::ui::Widget* add = zdsh_widget(widgetNameMap, "g_stso_idinput_btn_add");
  zdsh_setNodeText(add, QMStrings::getString(mode == "follow" ? "s056" : "s057"));
  qm_setTapCallback(add, [this, mode] { addTypedUserId(mode); });
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_idinput_btn_close"), [this] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(page(kPage), "UserID入力消える");
  });
}

void ZDSceneHome::addTypedUserId(const std::string& mode) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
  auto* input = zdsh_widgetAs<kit::ui::TextField>(widgetNameMap, "g_idinput_text");
  const std::string typed = input ? input->getString() : "";
  if (typed.empty()) {
    showText(widgetNameMap, "s134");
    return;
  }
  const std::string userId = typedUserNumber(typed);
  if (userId.empty()) {
    showText(widgetNameMap, "s137");
    return;
  }
  if (mode != "follow") {
    getUserDataAndShowSimpleDetail(userId);
    return;
  }
  ZDUserData* user = ZDUserData::getInstance();
  if (userId == user->getUserNumber()) {
    showText(widgetNameMap, "s135");
    return;
  }
  const ZDUserData::StringList follows = user->getFollow();
  if (std::find(follows.begin(), follows.end(), userId) != follows.end()) {
    showText(widgetNameMap, "s136");
    return;
  }
  const size_t before = follows.size();
  user->addFollow(userId);
  user->saveInBackground([] {});
  syncFollows([this, before] {
    if (ZDUserData::getInstance()->getFollow().size() > before) {
      drawRankingList("follow");
      showText(widgetNameMap, "s138");
      hideWidget(page(kPage), "UserID入力消える");
    } else {
      // The server does not know the number: the sync dropped it.
      showText(widgetNameMap, "s139");
    }
  });
}

void ZDSceneHome::syncFollows(Callback onSynced) {
  zdsh_showConnecting(widgetNameMap);
  zdsh_getNewsRemote(
      [this, onSynced, alive = liveness.token()](zdsh_NewsRemoteData result) {
        if (!alive.alive()) return;
        zdsh_hideConnecting(widgetNameMap);
        if (result.code == ZDGameCommon::ERROR_CODE_SUCCESS) {
          updateFollowData(result.follow);
          if (onSynced) onSynced();
        } else if (result.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
          zdsh_serverShowMaintenance(widgetNameMap, liveness.token(), result.maintenanceEnd, nullptr);
        }
      },
      zdsh_getNewsRemoteOption());
}
