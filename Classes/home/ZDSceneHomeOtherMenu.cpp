// The other menu and the web view panel of the game site's pages. The pages
// carry the user's number or identifier, so they take the server address's
// own scheme (https in a deployment).
#include <algorithm>
#include <string>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/ui/WebView.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperSetting.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerRequest.h"
#include "shell/ZDServerSync.h"

namespace {

const char* const kOtherMenu = "その他メニュー";
const char* const kWebview = "Webview";

void sendEvent(const char* name) {
  // An event is dropped when the event service has not been created yet, so a button works without
  // it.
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// The game site: the server's base address with its scheme.
std::string site() { return zdsh_getServerBaseURL(); }

// Reports the player's balance from a sync answer. It works on the home's widgets, so the caller
// must know the scene is still alive. The connecting display is taken down first, whatever the
// result, as each branch opens a message box.
void showCrystalCheck(ZDSceneHome* home, const zdsh_NewsRemoteData& result) {
  zdsh_hideConnecting(home->widgetNameMap);
  if (result.code == ZDGameCommon::ERROR_CODE_SUCCESS) {
    const std::string message = QMStrings::getString("s100") + "\n\n" + QMStrings::getString("s101") + "  x" +
                                qm_itos(std::max(0, result.dia - result.diaPart)) + "\n" +
                                QMStrings::getString("s102") + "  x" + qm_itos(result.diaPart);
    zdsh_showMessageBox(home->widgetNameMap, message, std::function<void()>());
    // The server's total replaces the local one and is saved before the status bar is redrawn.
    ZDUserData::getInstance()->setDia(result.dia);
    ZDUserData::getInstance()->saveInBackground([] {});
    ZDSceneHome::termData = result.term;
    zdsh_drawStatusbar(home->widgetNameMap);
  } else if (result.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
    ZDSceneHome::newsData.clear();
    zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s003"),
                        QMStrings::getString("s151", {"__eddate__", result.maintenanceEnd}), QMStrings::getString("s020"),
                        "", nullptr, nullptr, nullptr);
  } else {
    zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s013"), std::function<void()>());
  }
}

}  // namespace

// Binds the buttons of the menu panel and does not show it: the home's menu button calls this
// first and then opens the panel.
void ZDSceneHome::drawOtherMenu() {
  // The callbacks keep the bare `name` and `event` pointers' values, so `event` must outlive the
  // binding. String literals do, a temporary text would not.
  auto bind = [this](const char* name, const char* event, Callback action) {
    qm_setTapCallback(zdsh_widget(widgetNameMap, name), [event, action] {
      sendEvent(event);
      action();
    });
  };
  bind("g_stso_other_btn_setting", "GAME_EVENT_BTN_OK", [this] { zdsh_showSetting(widgetNameMap); });
  bind("g_stso_other_btn_diacheck", "GAME_EVENT_BTN_OK", [this] {
    zdsh_showConnecting(widgetNameMap);
    // Asks the server directly and not through getNewsAndDraw, so it takes no road number and
    // applies no news, only the balance and the terms.
    zdsh_getNewsRemote([this, alive = liveness.token()](zdsh_NewsRemoteData result) {
      if (alive.alive()) {
        showCrystalCheck(this, result);
      } else if (result.code == ZDGameCommon::ERROR_CODE_SUCCESS) {
        ZDUserData::getInstance()->setDia(result.dia);
        ZDUserData::getInstance()->saveInBackground([] {});
      }
    });
  });
  bind("g_stso_other_btn_followrank", "GAME_EVENT_BTN_OK", [this] {
    // The ranking is filled and shown from the callback of the menu's hiding, so the two panels
    // follow each other. whileAlive drops that step if the scene has gone by then.
    hideWidget(page(kOtherMenu), std::string(kOtherMenu) + "_hide", whileAlive([this] {
                 drawRankingList("follow");
                 showWidget(page("名声ランキング"), "名声ランキング出現");
               }));
  });
  bind("g_stso_other_brn_faq", "GAME_EVENT_BTN_OK",
       [this] { showWebviewForHelp("遊び方", site() + ZDGameCommon::URL_PATH_HOW_TO + "?from=menu"); });
  bind("g_stso_other_brn_inquery", "GAME_EVENT_BTN_OK", [] {
    QMPlatformUtils::openURL(site() + ZDGameCommon::URL_PATH_INQUIRY + "?app_ver=" +
                             QMPlatformUtils::getVersionName() + "&uuid=" + ZDUserData::getInstance()->getUserNumber());
  });
  bind("g_stso_other_btn_help", "GAME_EVENT_BTN_OK",
       [this] { showWebviewForHelp("ヘルプ", site() + ZDGameCommon::URL_PATH_HELP + "?from=menu"); });
  bind("g_stso_other_btn_agreement", "GAME_EVENT_BTN_OK", [this] {
    // The agreement's address is itself a parameter of another address. It has to be encoded, or
    // its own "?from=menu" would be read as part of the outer query.
    const std::string terms = site() + ZDGameCommon::URL_PATH_AGREEMENT + "?from=menu";
    showWebviewForHelp("その他", site() + "/pst/codestart/do/uid/" + ZDUserData::getInstance()->getUserIdentifier() +
                                   "?from=menu&url=" + qm_urlEncode(terms));
  });
  bind("g_stso_other_btn_close", "GAME_EVENT_BTN_CANCEL",
       [this] { hideWidget(page(kOtherMenu), std::string(kOtherMenu) + "_hide"); });
}

// Fits the panel to the window, loads the page into a fresh web view and shows the panel. Without
// the holder widget no view is made, but the title and the panel still appear.
void ZDSceneHome::showWebviewForHelp(const std::string& title, const std::string& url) {
  const float winWidth = kit::Director::getInstance()->getWinSize().width;
  const float width = winWidth - 40;
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_webview_title"), title);
  kit::ui::Widget* holder = zdsh_widget(widgetNameMap, "g_webview");
  if (holder) {
    // The view is found by its name here and on closing, so there must be only one. If an earlier
    // one is still there, for example because its closing animation has not ended, it goes first.
    if (kit::Node* earlier = holder->getChildByName("webview")) earlier->removeFromParent();
    kit::ui::WebView* view = kit::ui::WebView::create();
    view->loadURL(url);
    // Only the width follows the window, the height stays as laid out. A window 640 wide gives
    // 600.
    holder->setContentSize(kit::Size(width, holder->getContentSize().height));
    if (kit::ui::Widget* bg = zdsh_widget(widgetNameMap, "g_bg_webview"))
      bg->setContentSize(kit::Size(width, bg->getContentSize().height));
    view->setContentSize(kit::Size(width, 850));
    // Anchored at the middle of its bottom edge and placed at half the width, the view fills the
    // holder from side to side: for 600 the x is 300.
    view->setAnchorPoint(kit::Vec2(0.5f, 0));
    view->setPosition(kit::Vec2(width / 2, 0));
    view->setName("webview");
    holder->addChild(view);
  }
  if (kit::ui::Widget* close = zdsh_widget(widgetNameMap, "g_webview_btn_close")) {
    // The button keeps its distance from the window's right edge: a window 640 wide puts it at x
    // 539, one 100 wider at 589, as the offset grows by half the extra width.
    close->setPosition(kit::Vec2(270 + winWidth / 2 - 51, 909));
    zdsh_setTapNegative(close, [this] {
      // The view is removed only once the hiding is over, so the page stays visible during the
      // animation. The holder is looked up again at that moment instead of being kept.
      hideWidget(page(kWebview), "Webview消える", whileAlive([this] {
                   if (kit::ui::Widget* view = zdsh_widget(widgetNameMap, "g_webview"))
                     qm_safeRemoveChildByName(view, "webview", true);
                 }));
    });
  }
  showWidget(page(kWebview), "Webview出現");
}
