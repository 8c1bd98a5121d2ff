/*
 * Takes a store purchase from the billing request to the server's verdict on its receipt. The
 * receipt is cut out of the purchase JSON and saved in the user data first, and sending is a
 * separate walk over that stored list. The walk sends one receipt at a time, and the answer to one
 * request starts the next step.
 */
#include "shell/ZDServerPurchase.h"

#include "data/ZDUserData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/bridges/QMPurchase.h"
#include "foundation/QMUtils.h"
#include "shell/ZDServerListRequests.h"

void zdsh_startPurchase(const std::string& productId) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_START_PURCHASE", nullptr);
  ZDUserData* user = ZDUserData::getInstance();
  QMPurchase::requestBilling(productId, qm_itos(user ? user->getConnectionSequence() : 0));
}

void zdsh_doPurchaseProcess(const char* json) {
  if (!json) return;
  picojson::object purchase;
  if (qm_parseJSON(purchase, json) != 0) return;
  std::string receipt;
  const auto data = purchase.find("receipt");
  if (data != purchase.end()) receipt = qm_getStringFromJSONValue(data->second);
  const auto signature = purchase.find("signature");
  // A receipt "R" with the signature "S" is stored as the single text "R,S".
  if (signature != purchase.end()) receipt += "," + qm_getStringFromJSONValue(signature->second);
  ZDUserData* user = ZDUserData::getInstance();
  if (receipt.empty() || !user) return;
  user->addReceipt(receipt);
  user->saveInBackground([] {});
  if (QMGameEvent* bus = QMGameEvent::getInstance())
    bus->sendEvent("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT", nullptr);
}

void zdsh_doPurchaseReceipt(int index, std::function<void(bool)> onDone) {
  ZDUserData* user = ZDUserData::getInstance();
  const ZDUserData::StringList receipts = user ? user->getReceipts() : ZDUserData::StringList{};
  // This is the end of the walk, reached also with an empty list or no user data. The true means
  // that the walk is over, not that each receipt was credited.
  if (index < 0 || static_cast<size_t>(index) >= receipts.size()) {
    if (onDone) onDone(true);
    return;
  }
  const std::string receipt = receipts[static_cast<size_t>(index)];
  zdsh_doDiaPurchaseHttpRequest(receipt, [index, receipt, onDone = std::move(onDone)](
                                             ZDGameCommon::ERROR_CODE code, int dia) mutable {
    ZDUserData* user = ZDUserData::getInstance();
    const bool final = code == ZDGameCommon::ERROR_CODE_SUCCESS ||
                       code == ZDGameCommon::ERROR_CODE_PURCHASE_RESULT_1 ||
                       code == ZDGameCommon::ERROR_CODE_PURCHASE_RESULT_2;
    // With A, B and C stored and index 0, a final answer for A removes it and the walk stays at 0,
    // now B. If B then fails, it stays stored and index 1 sends C.
    if (final && user) {
      user->setDia(dia);
      user->removeReceipt(receipt);
      user->saveInBackground([] {});
      // The next receipt has moved into this place.
      zdsh_doPurchaseReceipt(index, std::move(onDone));
    } else {
      zdsh_doPurchaseReceipt(index + 1, std::move(onDone));
    }
  });
}
