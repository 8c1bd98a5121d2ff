// A draw of the gacha: the pet-box check and the confirmation, the payment
// in medals (here) or crystals (through the server), the seeded draw and the
// book-keeping, then the presentation.
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDServerCrystals.h"
#include "social/ZDGachaDraw.h"
#include "social/ZDGachaScreens.h"

namespace {

const std::string kMedalItem = std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL);

// The road from a full pet box to the pet list, past the party page.
void switchToPetList(ZDSceneHome& home) {
  zdsh_drawGlobalMenu(home.widgetNameMap, "パーティ編成");
  home.menuHistory.clear();
  home.drawPartySet();
  home.menuHistory.push_back("パーティ編成");
  home.isMenuSwitching = true;
  kit::ui::Widget* filter = home.pageMap["タッチフィルタ"];
  home.showWidget(filter, "タッチフィルタ出現");
  home.hideWidget(home.pageMap["ガチャ詳細"], "ガチャ詳細_hide", [&home, filter, alive = home.liveness.token()] {
    if (!alive.alive()) return;
    home.currentMenuName = "ペット画面";
    home.menuHistory.push_back("ペット画面");
    home.drawPetListPage();
    zdgacha_showThen(home.pageMap["ペット画面"], "ペット画面_show", [&home, filter, alive] {
      if (!alive.alive()) return;
      home.hideWidget(filter, "タッチフィルタ消える");
      home.isMenuSwitching = false;
    });
  });
}

// The draw of `count` pets with the player's seed and the rate of the
// gacha's rare-up counters; empty when it failed.
std::vector<ZDGachaPet> drawPets(ZDSceneHome& home, const std::string& gachaId, const std::string& ticketCode,
                                 int count) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_GACHA_BEGAN");
  ZDUserData* user = ZDUserData::getInstance();
  const int rate = zdgacha_rareRate(user->getQuantityGachaRareUpNormal(gachaId, ticketCode),
                                    user->getQuantityGachaRareUpGreat(gachaId, ticketCode));
  if (!home.mstGacha || !home.mstPet || !home.mstPet->getData()) return {};
  return zdgacha_drawPets(*home.mstGacha, *home.mstPet->getData(), gachaId, rate, count,
                          uint32_t(user->getGachaSeed()));
}

// What follows the book-keeping while the home lives: the counts, then the
// presentation and the result screen of the draw's size.
void presentKept(ZDSceneHome& home, const ZDGachaResult& result, bool single) {
  home.preloadPetSmallImages();
  zdsh_drawStatusbar(home.widgetNameMap);
  home.drawNumGachaMedalAndDia();
  home.drawGMenuGachaBadge();
  home.doGachaGetAction(result.gachaId, result.petIds, [&home, result, single, alive = home.liveness.token()] {
    if (!alive.alive()) return;
    if (single) {
      zdgacha_showSingleResult(home, result);
    } else {
      zdgacha_showPrizeList(home, result);
    }
  });
}

void payAndDraw(ZDSceneHome& home, const std::string& gachaId, const std::string& ticketCode,
                const std::string& currency, int price, bool showBack) {
  QMAnalytics::logEvent("ガチャ", gachaId, currency + ":" + qm_itos(price), 1);
  ZDUserData* user = ZDUserData::getInstance();
  if (currency == "medal" && user->getNumPlayerItem(kMedalItem) < price) return;
  const int count = zdgacha_drawCount(currency, price);
  if (count == 0) return;
  const std::vector<ZDGachaPet> drawn = drawPets(home, gachaId, ticketCode, count);
  if (drawn.empty()) return;

  ZDGachaResult result;
  result.gachaId = gachaId;
  result.ticketCode = ticketCode;
  result.showBack = showBack;
  for (const ZDGachaPet& pet : drawn) result.petIds.push_back(pet.petId);
  const bool single = count == 1;
  if (currency == "medal") {
    user->increasePlayerItem(kMedalItem, -price);
    const ZDGachaKept kept = zdgacha_keepDrawnPets(*user, gachaId, ticketCode, drawn);
    result.userPetIds = kept.userPetIds;
    result.newPetIds = kept.newPetIds;
    presentKept(home, result, single);
    return;
  }
  // The pets a spending bought are kept even when the answer comes after the
  // home is gone; only what follows needs the home.
  auto kept = std::make_shared<ZDGachaKept>();
  zdsh_diaDecSequence(
      home.widgetNameMap, price,
      [&home, kept, result, single]() mutable {
        result.userPetIds = kept->userPetIds;
        result.newPetIds = kept->newPetIds;
        presentKept(home, result, single);
      },
      home.liveness.token(),
      [kept, drawn, gachaId, ticketCode] {
        *kept = zdgacha_keepDrawnPets(*ZDUserData::getInstance(), gachaId, ticketCode, drawn);
      });
}

}  // namespace

void ZDSceneHome::showGachaDrawConfirm(const std::string& gachaId, const std::string& currency, int price,
                                       bool showBack) {
  const QMCSVData::Row row = mstGacha && mstGacha->getData() ? mstGacha->getData()->getDataById(gachaId)
                                                             : QMCSVData::Row();
  const std::string ticketCode = qm_mapAt(row, "上昇券識別番号");
  auto alive = liveness.token();
  if (ZDUserData::getInstance()->getUserPetIdsAll().size() > size_t(ZDGameCommon::MAX_NUM_USER_PET)) {
    zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s001"), QMStrings::getString("s118"),
                        QMStrings::getString("s035"), QMStrings::getString("s030"), nullptr, nullptr,
                        [this, alive](bool cancelled) {
                          if (!cancelled && alive.alive()) switchToPetList(*this);
                        });
    return;
  }
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString("s115");
  box.textColor = ZDGameCommon::COLOR_TEXT_DARK_BROWN_1;
  box.okLabel = QMStrings::getString("s034");
  box.redOk = true;
  box.cancelLabel = QMStrings::getString("s023");
  zdsh_showMessageBox(widgetNameMap, box, [this, alive, gachaId, ticketCode, currency, price, showBack](bool cancelled) {
    if (!cancelled && alive.alive()) payAndDraw(*this, gachaId, ticketCode, currency, price, showBack);
  });
}
