// The debug item window: one row per coin, player item and mineral quality,
// each with an amount; OK asks the server for each non-zero row in turn to
// put it into the player's present box. Built into development builds only.
#include "home/ZDSceneHome.h"

#ifdef QM_HOME_DEVELOPER_TOOLS

#include <memory>
#include <string>
#include <vector>

#include "data/ZDFieldObjectIds.h"
#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAlertDialog.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/ui/QMUIWindow.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextField.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerDefaultRequest.h"

namespace {

const char* const kWindow = "Ui_DebugItemUpdate";
using Rows = std::vector<ZDSceneHome::TextMap>;

// A missing column reads as "".
std::string valueOf(const ZDSceneHome::TextMap& row, const char* key) {
  auto found = row.find(key);
  return found == row.end() ? "" : found->second;
}

// Builds the rows in the order they are listed: coin, player items, then minerals. Either table
// may be null, and its rows are then left out.
Rows debugItemRows(const QMCSVData* playerItems, const QMCSVData* blocks) {
  // The coin row names its own type; requestRows falls back to "item" for rows without one.
  Rows rows = {{{"名前", "コイン"}, {"id", "0"}, {"type", "coin"}}};
  if (playerItems)
    for (const QMCSVData::Row& item : playerItems->getDataAll()) rows.emplace_back(item.begin(), item.end());
  if (!blocks) return rows;
  // The quality digit is appended to the block id, so block "12" becomes items "120", "121" and
  // "122". Quality is the outer loop, so all minerals of one quality stand together.
  for (int quality = 0; quality < 3; ++quality) {
    for (const QMCSVData::Row& block : blocks->getDataAll()) {
      const std::string id = valueOf(ZDSceneHome::TextMap(block.begin(), block.end()), "id");
      const int number = qm_stoir(id, -1);
      if (!ZDFieldObjectIds::isKouseki(number) && !ZDFieldObjectIds::isJewel(number) &&
          !ZDFieldObjectIds::isKyoukaSeki(number))
        continue;
      const std::string itemId = id + qm_itos(quality);
      rows.push_back({{"名前", zddh_getPlayerItemName(itemId, playerItems, blocks)}, {"id", itemId}});
    }
  }
  return rows;
}

// What the developer typed into the row's amount field; "" without one.
std::string amountText(kit::Node* field) {
  auto* input = dynamic_cast<kit::ui::TextField*>(field);
  return input ? input->getString() : "";
}

// One request row per list row whose amount reads as a number other than 0.
Rows requestRows(kit::ui::ListView* list, const Rows& rows) {
  Rows requests;
  // Items and rows are paired by index, so both must keep the order in which the window listed
  // them. The double bound covers a list with fewer items than rows, and a null list gives no
  // requests.
  for (size_t i = 0; list && i < list->getItems().size() && i < rows.size(); ++i) {
    // Empty or unreadable text counts as 0 and is skipped; a negative amount is not.
    const int num = qm_stoir(amountText(list->getItems()[i]->getChildByName("num")), 0);
    if (num == 0) continue;
    const ZDSceneHome::TextMap& row = rows[i];
    requests.push_back({{"type", row.count("type") ? row.at("type") : "item"},
                        {"t_id", valueOf(row, "id")},
                        {"num", qm_itos(num)},
                        {"title", valueOf(row, "名前") + " x" + qm_itos(num)}});
  }
  return requests;
}

// Sends one row and calls itself with the next index from the success callback, so requests never
// overlap. An error ends the chain with a message, and rows already accepted are not taken back.
void sendRows(ZDSceneHome* home, std::shared_ptr<Rows> requests, size_t index) {
  if (index >= requests->size()) {
    // Reached only when every request has succeeded.
    QMAlertDialog::createMessageBox("付与しました。HOMEのプレゼントから受け取ってください");
    if (std::shared_ptr<QMUIWindow> window = home->getUi(kWindow)) window->hide();
    return;
  }
  zdsh_defaultHttpRequestArgs args;
  args.path = "/usr/appliesupd/do";
  args.params = zdsh_ParamMap((*requests)[index].begin(), (*requests)[index].end());
  args.onError = [](zdsh_defaultHttpRequestErrorData) { QMAlertDialog::createMessageBox("エラーが発生しました"); };
  // The callback below holds a plain pointer to the home, so the request is given the token of the
  // home's life.
  args.scene = home->liveness.token();
  zdsh_defaultHttpRequest(home->widgetNameMap, args, [home, requests, index](const picojson::object&) {
    sendRows(home, requests, index + 1);
  });
}

}  // namespace

// Creates the window once and reuses it; the one-time setup hangs on its first showing, the list
// on each showing.
void ZDSceneHome::showDebugItemUpdate() {
  createWindowToNodeIfEmpty(zdsh_widget(widgetNameMap, "g_common_frame_debug"), kWindow);
  std::shared_ptr<QMUIWindow> window = getUi(kWindow);
  if (!window) return;
  if (!window->isShowOnce()) {
    // The window stores this handler, so a strong pointer in it would make the window keep itself
    // alive.
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this, window = std::weak_ptr<QMUIWindow>(window)] {
      if (std::shared_ptr<QMUIWindow> ui = window.lock()) qm_setupListModel(ui->getVirtualRender());
      zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_debug_itemupdate_btn_cancel"), [this] {
        if (std::shared_ptr<QMUIWindow> ui = getUi(kWindow)) ui->hide();
      });
    });
  }
  // Rebuilds the list on every showing, so all amounts start again at "0".
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [this] {
    auto* list = dynamic_cast<kit::ui::ListView*>(zdsh_findNode(windowNodeNameMap, "g_debug_itemupdate_list"));
    const Rows rows = debugItemRows(mstPlayerItem.get(), mstBlock.get());
    if (list) {
      list->removeAllItems();
      for (const TextMap& row : rows) {
        kit::ui::Widget* item = qm_pushAndGetListModel(list);
        // Stops when the list yields no item; requestRows copes with the shorter list.
        if (!item) break;
        zdsh_setNodeText(item->getChildByName("name"), valueOf(row, "名前"));
        zdsh_setNodeText(item->getChildByName("num"), "0");
      }
    }
    // The handler takes a copy of the very rows just listed, which keeps the pairing by index true
    // when OK is tapped.
    zdsh_setTapPositive(zdsh_findNode(windowNodeNameMap, "g_debug_itemupdate_btn_ok"), [this, rows] {
      auto* shown = dynamic_cast<kit::ui::ListView*>(zdsh_findNode(windowNodeNameMap, "g_debug_itemupdate_list"));
      auto requests = std::make_shared<Rows>(requestRows(shown, rows));
      // With no amount entered nothing is sent and the window stays open.
      if (!requests->empty()) sendRows(this, requests, 0);
    });
  });
  window->show();
}

#else

// The empty body lets callers build without the developer tools.
void ZDSceneHome::showDebugItemUpdate() {}

#endif
