/*
 * Builds the rows of the crystal shop and the coin shop and carries a tap on a row through to the
 * purchase. Both openers show their panel, empty its list, fill it from a table, wire the close
 * button and play the show animation. A crystal row asks the server for the current state before
 * the store purchase starts; a coin row works from the stored balance and asks for confirmation. A
 * player short of crystals is led from the coin shop into the crystal shop. The callbacks hold
 * their own copies of the widget map and the scene token.
 */
#include "shell/ZDSceneHelperShops.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDServerCrystals.h"
#include "shell/ZDServerPurchase.h"
#include "shell/ZDServerReactions.h"
#include "shell/ZDServerSync.h"

namespace {

// The currency sign the price texts of the game's font begin with.
const char* const YEN = "\\";

// The notices of the crystal rows by row position; the first two rows have none.
const char* const DIA_NOTICES[] = {"", "", "240お得！", "600お得！", "1,200お得！", "3,400お得！"};

// The numbers stay text because the row labels show them as they are; zdsh_showBuyCoin parses
// coins and price for the tap. An empty discount hides the row's notice.
struct CoinOffer {
  const char* numCoin;
  const char* requiredDia;
  const char* discount;
};
// The discount counts the coins gained over the first row's rate of 200 per crystal: 3 crystals
// would give 600 there, so the 700 offer says 100. Changing an offer means working out its
// discount again.
const CoinOffer COIN_OFFERS[] = {
    {"200", "1", ""},         {"700", "3", "100"},    {"1300", "5", "300"},
    {"3000", "10", "1000"},   {"7000", "20", "3000"}, {"20000", "50", "10000"},
};

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

void setText(kit::Node* row, const char* child, const std::string& text) {
  if (!row) return;
  kit::Node* node = row->getChildByName(child);
  if (auto* label = dynamic_cast<kit::ui::Text*>(node)) {
    label->setString(text);
  } else if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) {
    font->setString(text);
  }
}

// A notice that blinks forever, or a hidden one for an empty text.
void setNotice(kit::Node* row, const std::string& text) {
  kit::Node* notice = row->getChildByName("notice");
  if (!notice) return;
  // Visibility is set both ways, so a row whose model shows the notice still hides it for an empty
  // text.
  notice->setVisible(!text.empty());
  if (text.empty()) return;
  setText(row, "notice", text);
  // Ends a blink that may already run, so that two fades never work on the opacity together.
  notice->stopAllActions();
  notice->runAction(qm_createFadeBlinkAction(0.5f));
}

// A new row from the list's row model; null when the list has none.
kit::ui::Widget* appendRow(kit::ui::ListView* list) {
  // Comparing the counts tells whether a row was added; without it, back() would give the previous
  // row or read an empty list.
  const size_t before = list->getItems().size();
  list->pushBackDefaultItem();
  if (list->getItems().size() == before) return nullptr;
  return list->getItems().back();
}

// The close button: the hide animation, then the rows go and the panel hides.
void wireClose(const WidgetNameMap& map, const char* button, const char* hideAnimation, kit::ui::Widget* panel,
               kit::ui::ListView* list) {
  qm_setTouchBeganCallback(zdsh_widget(map, button), [hideAnimation, panel, list] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    // The rows go only in the animation's end callback, so they stay visible while the panel
    // slides away. Panel and list are held as bare pointers and must live until then.
    qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, hideAnimation, [panel, list] {
      list->removeAllItems();
      panel->setVisible(false);
    });
  });
}

void showBox(const WidgetNameMap& map, const std::string& message, zdsh_MessageBoxCloseCallback onClose) {
  zdsh_MessageBoxParameter parameter;
  parameter.message = message;
  zdsh_showMessageBox(map, parameter, std::move(onClose));
}

void startCrystalPurchase(const WidgetNameMap& map, const std::string& productId, const zdsh_SceneToken& scene) {
  sendEvent("GAME_EVENT_BTN_OK");
  // The connecting overlay goes up before the request. Both failure paths take it down before they
  // show their message; the success path leaves it up.
  zdsh_serverShowConnecting(map, scene);
  zdsh_getNewsRemote([map, productId, scene](zdsh_NewsRemoteData data) {
    if (data.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
      zdsh_serverHideConnecting(map, scene);
      if (data.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
        zdsh_serverShowMaintenance(map, scene, data.maintenanceEnd, nullptr);
      } else {
        zdsh_serverShowMessage(map, scene, "s013", nullptr);
      }
      return;
    }
    ZDUserData* user = ZDUserData::getInstance();
    // A negative count leaves the stored balance alone. Storing comes before the scene check, so a
    // fresh balance is kept even when the scene has gone.
    if (user && data.dia >= 0) user->setDia(data.dia);
    // The status bar belongs to the scene, and without a scene no store purchase is started
    // either.
    if (!scene.alive()) return;
    zdsh_drawStatusbar(map);
    // The purchase flow owns the connecting overlay from here on.
    zdsh_startPurchase(productId);
  });
}

void exchangeCoins(const WidgetNameMap& map, int price, int coins, const std::function<void()>& onBought,
                   const zdsh_SceneToken& scene) {
  sendEvent("GAME_EVENT_BTN_OK");
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const int dia = user->getDia();
  if (dia < price) {
    // The message starts with the missing amount: 3 crystals against a price of 10 give 7. The
    // close flag is ignored, so the crystal shop opens however the box was closed.
    showBox(map, qm_itos(price - dia) + QMStrings::getString("s128"),
            [map, scene](bool) { zdsh_showDiaPurchaseMenu(map, scene); });
    return;
  }
  zdsh_MessageBoxParameter confirm;
  confirm.message = QMStrings::getString("s126");
  confirm.okLabel = QMStrings::getString("s024");
  confirm.redOk = true;
  confirm.cancelLabel = QMStrings::getString("s025");
  zdsh_showMessageBox(map, confirm, [map, price, coins, onBought, scene](bool cancelled) {
    if (cancelled) return;
    // Captures just the coin count, no widget map and no scene, so that it can run after the scene
    // has gone. The widget work sits in the separate callback below.
    auto grant = [coins] {
      ZDUserData* user = ZDUserData::getInstance();
      user->increaseCoin(coins);
      user->saveInBackground([] {});
    };
    zdsh_diaDecSequence(
        map, price,
        [map, onBought] {
          zdsh_drawStatusbar(map);
          if (onBought) onBought();
          showBox(map, QMStrings::getString("s127"), nullptr);
        },
        scene, grant);
  });
}

}  // namespace

void zdsh_showDiaPurchaseMenu(const WidgetNameMap& map, const zdsh_SceneToken& scene) {
  kit::ui::Widget* panel = zdsh_widget(map, "g_home_buydia");
  if (!panel) return;
  panel->setVisible(true);
  qm_safeSetVisible(zdsh_widget(map, "g_stso_debug_buydia_500"), false);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(map, "g_home_buydia_list");
  if (!list) return;
  // Rows are built anew at each opening; rows left from an earlier one would otherwise appear
  // twice.
  list->removeAllItems();
  // The ids, crystal counts and prices are parallel tables read with one index, so they must keep
  // the same order and length.
  const auto& ids = ZDGameCommon::INAPP_PRODUCT_IDS;
  for (size_t i = 0; i < ids.size(); ++i) {
    kit::ui::Widget* row = appendRow(list);
    if (!row) break;
    setText(row, "name", "クリスタル" + qm_itos(ZDGameCommon::INAPP_NUM_DIA[i]) + "個");
    setText(row, "price", YEN + ZDGameCommon::INAPP_PRICE_DIA[i]);
    // The size check lets the product list grow past the notices: a seventh product, at index 6,
    // gets a hidden notice instead of a read beyond the table.
    const bool hasNotice = i > 1 && i < sizeof(DIA_NOTICES) / sizeof(DIA_NOTICES[0]);
    setNotice(row, hasNotice ? std::string(YEN) + DIA_NOTICES[i] : std::string());
    const std::string productId = ids[i];
    qm_setTapCallback(row, [map, productId, scene] { startCrystalPurchase(map, productId, scene); });
  }
  wireClose(map, "g_stso_home_mine_buydia_close", "g_home_buydia_hide", panel, list);
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "g_home_buydia_show");
}

void zdsh_showBuyCoin(const WidgetNameMap& map, std::function<void()> onBought, const zdsh_SceneToken& scene) {
  kit::ui::Widget* panel = zdsh_widget(map, "g_home_buycoin");
  if (!panel) return;
  panel->setVisible(true);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(map, "g_buycoin_list");
  if (!list) return;
  list->removeAllItems();
  for (const CoinOffer& offer : COIN_OFFERS) {
    kit::ui::Widget* row = appendRow(list);
    if (!row) break;
    if (kit::Node* img = row->getChildByName("img")) {
      zdsh_setImage(img, "coin.png", kit::ui::ImageView::TextureResType::LOCAL, false);
      img->setScale(0.33f);
    }
    setText(row, "name", std::string("コイン") + offer.numCoin + "個");
    setText(row, "num", std::string("x") + offer.requiredDia);
    setText(row, "bnum", offer.numCoin);
    const std::string discount = offer.discount;
    // The second offer reads "100コインお得！"; the first has no discount and passes an empty text.
    setNotice(row, discount.empty() ? std::string() : discount + "コインお得！");
    // The tap callback takes the parsed numbers by value, so "1300" and "5" become 1300 coins for
    // 5 crystals.
    const int coins = qm_stoir(offer.numCoin, 0);
    const int price = qm_stoir(offer.requiredDia, 0);
    if (coins == 0 || price == 0) return;
    qm_setTapCallback(row, [map, price, coins, onBought, scene] { exchangeCoins(map, price, coins, onBought, scene); });
  }
  wireClose(map, "g_stso_buycoin_close", "g_home_buycoin_hide", panel, list);
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "g_home_buycoin_show");
}
