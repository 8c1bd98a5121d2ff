// The gacha's pages: the term test, the select page "ガチャ" of the gachas
// in term, the detail page "ガチャ詳細" of one gacha (its promotion pictures
// paging by themselves, the medal and crystal counts, the four draw buttons,
// the ticket window, the pet list window, the legal page and the back
// button) and the developer's test page of a gacha's draws.
#include <algorithm>
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAlertDialog.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"
#include "shell/ZDServerRequest.h"
#include "social/ZDGachaDraw.h"

namespace {

using ResType = kit::ui::ImageView::TextureResType;

// Lists the gachas whose term is running and, on a tap, draws the detail page of one before
// showing it. The detail page is a single set of widgets used for every gacha, so
// drawGachaDetailPage rewrites the texts and binds the buttons anew with the given id. Drawing
// itself happens elsewhere: the buttons check term or price and hand over to showGachaDrawConfirm.
// The page ends by sending crystal changes still waiting, and goes home if that fails. Terms come
// from the shared termData, other facts from the master tables.
const char* const kTicketItems[2] = {"6000", "6010"};

void sendEvent(const char* name) { QMGameEvent::getInstance()->sendEvent(name); }

// Returns an empty term when there is no gacha data or no entry for the id. The lookups use find,
// so asking for an unknown gacha does not add one to the shared data.
ZDGachaTerm gachaTerm(const std::string& gachaId) {
  auto kind = ZDSceneHome::termData.find("gacha");
  if (kind == ZDSceneHome::termData.end()) return {};
  auto term = kind->second.find(gachaId);
  return term == kind->second.end() ? ZDGachaTerm() : term->second;
}

// Keeps the date to the minute: "2024-03-07 12:34:56" becomes "2024-03-07 12:34". A shorter or
// empty time is taken as it is.
std::string termText(const std::string& endTime) {
  return QMStrings::getString("s255", {"__date__", endTime.substr(0, 16)});
}

// The count of a tier as the pet list shows it.
std::string kindsText(size_t n) { return "(" + qm_itos(int(n)) + "種類)"; }

// Puts line breaks between the lines only: "A" and "B" give two lines with no break at the end,
// and no lines give "".
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

bool ZDSceneHome::isGacheInTerm(const std::string& gachaId) { return zdgacha_isInTerm(gachaTerm(gachaId)); }

void ZDSceneHome::drawGachaSelectPage() {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_gachalist_list");
  // Leaves before the list is cleared, so without the gacha table the old rows stay.
  if (!list || !mstGacha || !mstGacha->getData()) return;
  std::vector<std::string> ids;
  for (const auto& row : mstGacha->getData()->getDataAll()) {
    const std::string id = qm_mapAt(row, "id");
    if (isGacheInTerm(id)) ids.push_back(id);
  }
  list->removeAllItems();
  // Shared with the tap callback, which needs the pairs of id and row after this method has
  // returned.
  auto rows = std::make_shared<std::vector<std::pair<std::string, kit::ui::Widget*>>>();
  // The last table row on top.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    list->pushBackDefaultItem();
    if (list->getItems().empty()) break;
    kit::ui::Widget* item = list->getItems().back();
    rows->emplace_back(*id, item);
    const ZDGachaTerm term = gachaTerm(*id);
    zdsh_setImage(item->getChildByName("img"), "banner_gch_" + *id + ".png", ResType::LOCAL, false);
    zdsh_setNodeText(item->getChildByName("text"), qm_mapAt(term, "explain"));
    const std::string end = qm_mapAt(term, "end_time");
    // A term without a full date and time, 16 characters, leaves the row's term text as the layout
    // has it.
    if (end.size() > 15) zdsh_setNodeText(item->getChildByName("term"), termText(end));
  }
  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 110), 650, 280, "smd");
  if (!director) return;
  // The first row hit ends the search. The detail page is filled before the menu switches to it,
  // and gets a back button because the player came from this list.
  director->onTap = [this, rows](const kit::Vec2& point) {
    for (const auto& [id, item] : *rows) {
      if (!qm_hitTestWithScreenPos(item, point)) continue;
      zdsh_playSE("SE_001");
      drawGachaDetailPage(id, true);
      showMenu("ガチャ詳細");
      return;
    }
  };
}

// An unknown gacha, or a missing table, gives an empty row and with it an empty ticket code; the
// page is drawn all the same. showBackButton is also passed on to the draw confirmation.
void ZDSceneHome::drawGachaDetailPage(const std::string& gachaId, bool showBackButton) {
  QMAnalytics::logScreen("ガチャ詳細");
  const QMCSVData::Row row = mstGacha && mstGacha->getData() ? mstGacha->getData()->getDataById(gachaId)
                                                             : QMCSVData::Row();
  const std::string ticketCode = qm_mapAt(row, "上昇券識別番号");
  zdpet_setText(widgetNameMap, "g_stso_gachadetail_term", termText(qm_mapAt(gachaTerm(gachaId), "end_time")));

  // Promotion pictures, paging by themselves every 6 s.
  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_gachadetail_pr_list")) {
    list->removeAllItems();
    list->setPosition(kit::Vec2(0, 0));
    int pictures = 0;
    // Numbers without a picture are skipped, not taken as the end: with files 0 and 2 alone the
    // list gets two pages, and pictures is 2.
    for (int i = 0; i < 10; ++i) {
      const std::string name = "gachapr_" + gachaId + "_" + qm_itos(i) + ".png";
      if (!zdsh_isFileExists(name)) continue;
      list->pushBackDefaultItem();
      if (list->getItems().empty()) break;
      zdsh_setImage(list->getItems().back()->getChildByName("img"), name, ResType::LOCAL, false);
      ++pictures;
    }
    QMPositionSwitchingMotionDirector* pager = zdsh_setupHorizontalListUsingQMPsmd(list, 540, 540, "psmd");
    kit::ui::Widget* dots = zdsh_widget(widgetNameMap, "g_gachadetail_pager");
    zdpet_placePager(dots, pictures, QMSimplePagerIcon::HORIZONTAL);
    if (pager) pager->onPageChanged = [dots](QMPositionSwitchingMotionDirector* d) {
      zdpet_setPagerIndex(dots, d->getIndex());
    };
    // The page is drawn again for each gacha. The timer of the last drawing would go on with the
    // old pager and picture count, so it is removed even when no new one follows.
    list->removeChildByName("scheduler", true);
    if (pictures >= 2 && pager) {
      kit::Node* scheduler = kit::Node::create();
      scheduler->setName("scheduler");
      list->addChild(scheduler);
      // The next page to show, kept between the timer's calls. It starts at 1 because page 0 is
      // already in view; three pictures run 1, 2, 0, 1 and so on.
      auto next = std::make_shared<int>(1);
      scheduler->schedule(
          [pager, next, pictures](float) {
            // While the pager is moving the turn is skipped and the number stays, so no page is
            // lost from the round.
            if (pager->isMotion()) return;
            pager->scrollTo(*next, 0.3f);
            *next = *next + 1 >= pictures ? 0 : *next + 1;
          },
          6.0f, "gacha_pr_paging");
    }
  }

  drawNumGachaMedalAndDia();
  ZDUserData* user = ZDUserData::getInstance();
  // Read once for the state of both medal buttons; a later change in medals shows there only after
  // the page is drawn again. Having exactly the price is enough.
  const int medals = user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL));
  for (const auto& [name, price] : {std::pair<const char*, int>{"g_home_gachadetail_btn_confirm_medal",
                                                                ZDGameCommon::NUM_MEDAL_FOR_ONE_GACHA},
                                    {"g_home_gachadetail_btn_confirm11_medal", ZDGameCommon::NUM_MEDAL_FOR_11REN_GACHA}}) {
    kit::ui::Widget* button = zdsh_widget(widgetNameMap, name);
    zdsh_setBtnEnable(button, medals >= price);
    // The picture button inside only looks bright or dark; the taps are the outer button's.
    if (auto* picture = button ? button->getChildByName<kit::ui::Widget>("buttonImage") : nullptr)
      picture->setBright(medals >= price);
    // price is copied by name into the callback because a structured binding cannot be captured
    // directly in C++17.
    qm_setTapCallback(button, [this, gachaId, showBackButton, price = price] {
      sendEvent("GAME_EVENT_BTN_OK");
      showGachaDrawConfirm(gachaId, "medal", price, showBackButton);
    });
  }
  for (const auto& [name, price] : {std::pair<const char*, int>{"g_home_gachadetail_btn_confirm_dia",
                                                                ZDGameCommon::NUM_DIA_FOR_ONE_GACHA},
                                    {"g_home_gachadetail_btn_confirm11_dia", ZDGameCommon::NUM_DIA_FOR_11REN_GACHA}}) {
    qm_setTapCallback(zdsh_widget(widgetNameMap, name), [this, gachaId, showBackButton, price = price] {
      sendEvent("GAME_EVENT_BTN_OK");
      // The crystal buttons stay enabled and test at the tap instead, since a term can end while
      // the page is open. During a tutorial the term is not tested.
      if (runningTutorialKeys.empty() && !isGacheInTerm(gachaId)) {
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s149"), std::function<void()>());
        return;
      }
      // Too few crystals lead to the purchase menu instead of the confirmation; a balance equal to
      // the price goes on.
      if (ZDUserData::getInstance()->getDia() < price) {
        zdsh_showDiaPurchaseMenu(widgetNameMap, liveness.token());
        return;
      }
      showGachaDrawConfirm(gachaId, "dia", price, showBackButton);
    });
  }

  drawRareupInfo(gachaId, ticketCode);

  // The ticket window.
  kit::ui::Widget* itemPage = page("アイテム選択");
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_gachadetail_btn_item"), [this, itemPage] {
    sendEvent("GAME_EVENT_BTN_OK");
    showWidget(itemPage, "アイテム選択出現");
  });
  // Row i belongs to entry i of kTicketItems, so the widget numbers and the order of that array
  // must agree. A row missing from the layout is passed over.
  for (int i = 0; i < 2; ++i) {
    kit::ui::Widget* itemRow = zdsh_widget(widgetNameMap, "g_useitem_item_" + qm_itos(i));
    if (!itemRow) continue;
    const std::string itemId = kTicketItems[i];
    const QMCSVData::Row item = mstPlayerItem ? mstPlayerItem->getDataById(itemId) : QMCSVData::Row();
    if (kit::Node* img = itemRow->getChildByName("img"))
      zdsh_setImage(img->getChildByName("img_item"), "pitem_s_" + itemId + ".png", ResType::PLIST, false);
    zdsh_setNodeText(itemRow->getChildByName("name"), qm_mapAt(item, "名前"));
    zdsh_setNodeText(itemRow->getChildByName("explain"), qm_mapAt(item, "説明"));
    zdsh_setNodeText(itemRow->getChildByName("num"), "x" + qm_itos(user->getNumPlayerItem(itemId)));
    // The ids are copied for this gacha; drawing the page for another one sets the callback again
    // with its ids.
    qm_setTouchBeganCallback(itemRow, [this, itemId, gachaId, ticketCode] {
      useGachaRareupTicket(itemId, gachaId, ticketCode);
    });
  }
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_useitem_btn_close"), [this, itemPage] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(itemPage, "アイテム選択消える");
  });

  // The pet list window.
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_gachadetail_btn_petlist"), [this, gachaId] {
    sendEvent("GAME_EVENT_BTN_OK");
    // Worked out at the tap rather than with the page, from the gacha's items and the pet table.
    const ZDGachaTierShares shares =
        zdgacha_tierShares(mstGacha->getItemDataList(gachaId), mstPet ? mstPet->getData() : nullptr);
    zdpet_setText(widgetNameMap, "g_gachapetlist_ratio",
                  QMStrings::getString("s068") + "　" + qm_itos(shares.superRare) + "%\n" +
                      QMStrings::getString("s069") + "　" + qm_itos(shares.rare) + "%\n" +
                      QMStrings::getString("s070") + "　" + qm_itos(shares.normal) + "%");
    // The order must match that of shares.names, as the same index picks both the widget prefix
    // and the names.
    const char* tiers[3] = {"sr", "r", "n"};
    size_t names = 0;
    for (int t = 0; t < 3; ++t) {
      const std::string prefix = std::string("g_gachapetlist_") + tiers[t];
      zdpet_setText(widgetNameMap, prefix + "_petnames", joinLines(shares.names[t]));
      zdpet_setText(widgetNameMap, prefix + "_petnum", kindsText(shares.names[t].size()));
      if (auto* text = zdsh_widgetAs<kit::ui::Text>(widgetNameMap, prefix + "_petnames")) text->setLineHeight(24);
      names += shares.names[t].size();
    }
    if (auto* text = zdsh_widgetAs<kit::ui::Text>(widgetNameMap, "g_gachapetlist_ratio")) text->setLineHeight(24);
    // The frame grows with the names of all three tiers: 24 for each, the same as the line height
    // set above, and 124 for the rest. Ten names give 364; the width is kept.
    if (kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_gachapetlist_frame"))
      frame->setContentSize(kit::Size(frame->getContentSize().width, float(24 * names + 124)));
    showWidget(page("出現ペット一覧"), "出現ペット一覧出現");
  });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_gachapetlist_btn_close"), [this] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(page("出現ペット一覧"), "出現ペット一覧消える");
  });

  kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_gachadetail_btn_back");
  qm_safeSetVisible(back, showBackButton);
  // Without a back button the callback is set to an empty one, so a handler from an earlier
  // drawing does not remain. With one, the select page is drawn anew, which drops gachas whose
  // term has ended meanwhile.
  qm_setTapCallback(back, showBackButton ? std::function<void()>([this] {
    zdsh_playSE("SE_002");
    drawGachaSelectPage();
    showMenu("ガチャ");
  })
                                         : std::function<void()>());

  // The legal page, on the game site with its own scheme.
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_gachadetail_btn_agree"), [] {
    sendEvent("GAME_EVENT_BTN_OK");
    QMPlatformUtils::openURL(zdsh_getServerBaseURL() + ZDGameCommon::URL_PATH_SPECIAL_COMMERCIAL_TRANSACTION);
  });

  // Crystal changes still waiting for the server go first.
  if (!user->getUncommits().empty()) {
    zdsh_showConnecting(widgetNameMap);
    zdsh_doUncommits(widgetNameMap, [this, alive = liveness.token()](bool ok) {
      if (!alive.alive()) return;
      zdsh_drawStatusbar(widgetNameMap);
      zdsh_hideConnecting(widgetNameMap);
      // Success needs both: the call reports ok and nothing is left waiting. Otherwise a message
      // is shown, and closing it leads to the home menu, away from the draw buttons.
      if (ok && ZDUserData::getInstance()->getUncommits().empty()) return;
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s019"), [this, alive](bool) {
        if (!alive.alive()) return;
        zdsh_drawGlobalMenu(widgetNameMap, "ホーム");
        showMenu("ホーム");
      });
    });
  }
}

// Writes the same counts to each place on the page that shows them, the balance at the top and
// those numbered 0 and 1, so that they cannot differ.
void ZDSceneHome::drawNumGachaMedalAndDia() {
  ZDUserData* user = ZDUserData::getInstance();
  const std::string medals = qm_itos(user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL)));
  const std::string dia = qm_itos(user->getDia());
  for (const char* name : {"g_stso_gachadetail_nummedal", "g_gachadetail_num_medal_0", "g_gachadetail_num_medal_1"})
    zdpet_setText(widgetNameMap, name, medals);
  for (const char* name : {"g_gachadetail_num_dia_0", "g_gachadetail_num_dia_1"}) zdpet_setText(widgetNameMap, name, dia);
}

// Has a body only when QM_HOME_DEVELOPER_TOOLS is defined; otherwise the call does nothing. The
// checks run from the configured id to the gacha's items, and the first that fails reports and
// leaves before the page is shown.
void ZDSceneHome::gachaTestPage() {
#ifdef QM_HOME_DEVELOPER_TOOLS
  const std::string gachaId =
      QMDebugConfig::isCreated() ? QMDebugConfig::getInstance()->getString("テストするガチャID") : "";
  if (gachaId.empty() || gachaId == "undefined") {
    QMAlertDialog::createMessageBox("DebugConfigにテストするガチャIDがセットされていません");
    return;
  }
  const QMCSVData::Row row = mstGacha ? mstGacha->getData()->getDataById(gachaId) : QMCSVData::Row();
  if (row.empty()) {
    QMAlertDialog::createMessageBox("不明なガチャIDです:" + gachaId);
    return;
  }
  const std::string start = zdsh_datetimeToYYYYMMDDHHMISS(qm_mapAt(row, "開始"));
  const std::string end = zdsh_datetimeToYYYYMMDDHHMISS(qm_mapAt(row, "終了"));
  // Comparing the texts works as comparing the times, since both are digits of fixed width from
  // year down to second. Equal times pass.
  if (start > end) {
    QMAlertDialog::createMessageBox("開始と終了が逆転しています");
    return;
  }
  // Each fault found gets its own box, so all can be mended in one go; no test draws are made
  // while there are any.
  const std::vector<std::string> faults = mstGacha->validateItems(gachaId);
  if (!faults.empty()) {
    for (const std::string& fault : faults) QMAlertDialog::createMessageBox(fault);
    return;
  }
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_gachatest_list");
  if (!list) {
    QMAlertDialog::createMessageBox("g_home_gachatest_listが見つかりません。");
    return;
  }
  list->removeAllItems();
  for (const auto& [petId, count] : zdgacha_testDrawCounts(*mstGacha, gachaId, uint32_t(qm_getTimestamp()))) {
    std::string name = mstPet ? qm_mapAt(mstPet->getData()->getDataById(petId), "名前") : "";
    // An unknown pet is reported but still gets its row, under its id, so its count is not lost
    // from the result.
    if (name.empty()) {
      QMAlertDialog::createMessageBox("不明なペットIDです:" + petId);
      name = petId;
    }
    list->pushBackDefaultItem();
    if (list->getItems().empty()) break;
    kit::ui::Widget* item = list->getItems().back();
    zdsh_setNodeText(item->getChildByName("name"), name);
    zdsh_setNodeText(item->getChildByName("x"), "x" + qm_itos(count));
  }
  // "YYYYMMDDHHMISS" as the page writes a date.
  auto written = [](const std::string& digits) {
    // Passing each part through a number drops leading zeros: "20240307090500" becomes "2024年3月7日
    // 9時5分". The seconds are left out.
    return digits.substr(0, 4) + "年" + qm_itos(qm_stoir(digits.substr(4, 2), 0)) + "月" +
           qm_itos(qm_stoir(digits.substr(6, 2), 0)) + "日 " + qm_itos(qm_stoir(digits.substr(8, 2), 0)) + "時" +
           qm_itos(qm_stoir(digits.substr(10, 2), 0)) + "分";
  };
  kit::ui::Widget* test = zdsh_widget(widgetNameMap, "g_home_gachatest");
  // The dates are written only when the page has its panel; the back button below depends on the
  // page alone.
  if (kit::Node* panel = test ? test->getChildByName("panel") : nullptr) {
    zdsh_setNodeText(panel->getChildByName("start"), written(start));
    zdsh_setNodeText(panel->getChildByName("end"), written(end));
  }
  if (test) {
    qm_setTapCallback(test->getChildByName("btn_back"), [this, test] {
      sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(test, "ガチャテスト画面消える");
    });
  }
  showWidget(test, "ガチャテスト画面出現");
#endif
}
