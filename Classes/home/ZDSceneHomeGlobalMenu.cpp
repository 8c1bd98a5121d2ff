// The six buttons of the global menu along the bottom of the home, and the
// day-change check every one of them runs first: the first press after the
// local date has moved on since the home was first opened shows a notice
// and refreshes the home instead of opening the pressed page.
#include "data/ZDMstGacha.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

void sendButtonOk() {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
}

}  // namespace

void ZDSceneHome::setupTouchEvent() {
  // Each press first passes the switch guard, the OK sound event and the day
  // change; `action` is what the button itself does.
  auto wire = [this](const char* button, std::function<void()> action) {
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, button), [this, action] {
      // Tested before the sound and the day check, so a press during a switch is silent and cannot
      // put the day notice over a half-changed page.
      if (isMenuSwitching) return;
      sendButtonOk();
      // True means the press is used up by the notice: the pressed page is not opened and the
      // player has to press again.
      if (checkNextDay()) return;
      action();
    });
  };

  wire("g_home_globalmenu_btn_0", [this] {
    zdsh_drawGlobalMenu(widgetNameMap, "ホーム");
    showMenu(
        "ホーム",
        [this] {
          deletePetListTextures();
          drawHomeBg();
          drawHome();
          drawHomePets();
          updateScoreAndCheckNewTitle(true);
        },
        nullptr);
  });

  wire("g_home_globalmenu_btn_4", [this] {
    zdsh_drawGlobalMenu(widgetNameMap, "採掘");
    // Without a config instance, or with no stored value, the field falls back to "normal". Both
    // callbacks below copy `kind`, so the page drawn and the tutorial test use the same one.
    std::string kind = QMUserConfig::getInstance() ? QMUserConfig::getInstance()->getString("last_field_type") : "";
    if (kind.empty()) kind = "normal";
    showMenu(
        "採掘",
        [this, kind] {
          deletePetListTextures();
          if (kit::ui::Widget* planets = zdsh_widget(widgetNameMap, "g_planetselect_frame")) {
            planets->setVisible(true);
            planets->setPosition(kit::Vec2(0, 0));
          }
          qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mineselect_frame"), false);
          drawPlanet(kind);
          drawMineBg("show", seasonDecoration, true);
        },
        [this, kind] {
          if (kind == "normal") doTutorialBattleIfNeeded();
        });
  });

  wire("g_home_globalmenu_btn_5", [this] {
    zdsh_drawGlobalMenu(widgetNameMap, "クエスト");
    showMenu(
        "クエスト",
        [this] {
          deletePetListTextures();
          currentQuestTab = "normal";
          qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), true);
          // The loading picture is made visible now and the page is drawn a frame later, which
          // lets the picture reach the screen before the drawing takes its time.
          qm_doNextFrame(whileAlive([this] {
            drawQuestPage(currentQuestTab);
            setQuestListButtonState(currentQuestTab);
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), false);
          }));
        },
        nullptr);
  });

  wire("g_home_globalmenu_btn_1", [this] {
    zdsh_drawGlobalMenu(widgetNameMap, "パーティ編成");
    showMenu(
        "パーティ編成",
        [this] {
          deletePetListTextures();
          drawPartySet();
        },
        nullptr);
  });

  wire("g_home_globalmenu_btn_2", [this] {
    zdsh_drawGlobalMenu(widgetNameMap, "採掘具選択");
    // `true` forces the switch, so a press while this page is already open hides it and shows it
    // again with fresh content; the other buttons' calls return early then.
    showMenu(
        "採掘具選択", true,
        [this] {
          deletePetListTextures();
          qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), true);
          qm_doNextFrame(whileAlive([this] {
            drawToolPage("g_tool_frame_equip", false);
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), false);
          }));
        },
        nullptr);
  });

  wire("g_home_globalmenu_btn_3", [this] {
    deletePetListTextures();
    std::vector<std::string> ids;
    if (mstGacha && mstGacha->getData()) {
      for (const auto& row : mstGacha->getData()->getDataAll()) {
        auto id = row.find("id");
        if (id != row.end() && isGacheInTerm(id->second)) ids.push_back(id->second);
      }
    }
    if (ids.empty()) {
      zdsh_MessageBoxParameter box;
      box.message = QMStrings::getString("s046");
      zdsh_showMessageBox(widgetNameMap, box, nullptr);
      return;
    }
    zdsh_drawGlobalMenu(widgetNameMap, "ガチャ");
    // With three in term and no tutorial the selection page opens; with one, or with a tutorial
    // running, the detail page of ids[0]. These showMenu calls have no start callback, so the page
    // is drawn before the switch begins.
    if (runningTutorialKeys.empty() && ids.size() >= 2) {
      drawGachaSelectPage();
      showMenu("ガチャ");
    } else {
      drawGachaDetailPage(ids[0], false);
      showMenu("ガチャ詳細");
    }
  });
}

bool ZDSceneHome::checkNextDay() {
  // bootTimestamp is left as it is during a tutorial, so the day change is still noticed at the
  // first press after it.
  if (!runningTutorialKeys.empty()) return false;
  const int now = qm_getTimestamp();
  if (bootTimestamp >= now) return false;
  const std::string today = qm_getYYYYMMDDFromTimestamp(now).substr(0, 8);
  const std::string bootDay = qm_getYYYYMMDDFromTimestamp(bootTimestamp).substr(0, 8);
  // Year-first day texts compared as numbers grow across month and year ends, and equal days mean
  // there is nothing to announce.
  if (qm_stoir(bootDay, 0) >= qm_stoir(today, 0)) return false;
  // Moved on before the notice shows, so the notice comes once for a new day and the next press
  // opens its page.
  bootTimestamp = now;
  zdsh_MessageBoxParameter notice;
  notice.message = QMStrings::getString("s124");
  zdsh_showMessageBox(widgetNameMap, notice, [this, token = liveness.token()](bool) {
    if (token.alive()) dayChangeRefresh();
  });
  return true;
}

void ZDSceneHome::dayChangeRefresh() {
  zdsh_drawGlobalMenu(widgetNameMap, "ホーム");
  // On the home page showMenu would return because the name is already current, so the page is
  // redrawn in place once the news has come.
  if (currentMenuName == "ホーム") {
    getNewsAndDraw("news", [this] {
      drawHome();
      updateScoreAndCheckNewTitle(true);
    });
    return;
  }
  showMenu(
      "ホーム",
      [this] {
        drawHomeBg();
        drawHome();
        drawHomePets();
      },
      [this] { getNewsAndDraw("news", [this] { updateScoreAndCheckNewTitle(true); }); });
}
