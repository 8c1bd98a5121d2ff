// Registration of a player who has no user identifier yet, before the home
// fetches its news, and the store message of an app too old for the server.
#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDServerListRequests.h"

// Goes on to onDone at once when there is nothing to register: no user data, an identifier already
// present, or the development switch. Otherwise onDone waits for a successful answer.
void ZDSceneHome::userRegistration(Callback onDone) {
  ZDUserData* user = ZDUserData::getInstance();
  const bool optional =
      QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("ユーザ登録を必須にしない");
  if (!user || !user->getUserIdentifier().empty() || optional) {
    if (onDone) onDone();
    return;
  }
  zdsh_showConnecting(widgetNameMap);
  zdsh_doUserRegistration("", [this, onDone, token = liveness.token()](bool ok, ZDGameCommon::ERROR_CODE,
                                                                       std::string number, std::string identifier) {
    // The player is registered even when the home has gone meanwhile.
    if (ok) {
      ZDUserData* user = ZDUserData::getInstance();
      user->setUserNumber(number);
      user->setUserIdentifier(identifier);
      user->saveInBackground([] {});
    }
    // From here on the home's own members are used, so an answer that arrives after the home has
    // gone must stop here, after the numbers are stored.
    if (!token.alive()) return;
    zdsh_hideConnecting(widgetNameMap);
    if (ok) {
      if (onDone) onDone();
      return;
    }
    zdsh_MessageBoxParameter box;
    box.message = QMStrings::getString("s013");
    // Closing the message starts the request again, so a failed registration does not let the
    // player pass.
    zdsh_showMessageBox(widgetNameMap, box, [this, onDone, token](bool) {
      if (token.alive()) userRegistration(onDone);
    });
  });
}

// Works as a loop: the message opens the store, and a second later the message is back, so the
// player does not get past it to the home.
void ZDSceneHome::showStoreMessage() {
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString("s172");
  box.okLabel = QMStrings::getString("s054");
  zdsh_showMessageBox(widgetNameMap, box, [this, token = liveness.token()](bool) {
    if (!token.alive()) return;
    // The filter page covers the home during the second between the store and the next message.
    showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
    QMPlatformUtils::openURL(ZDGameCommon::STORE_URL());
    qm_delay(1.0f, whileAlive([this] {
               hideWidget(page("タッチフィルタ"), "タッチフィルタ消える");
               showStoreMessage();
             }),
             this);
  });
}
