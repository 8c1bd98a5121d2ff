#pragma once
// Crystals bought in the store: a purchase is started on the Java side, the
// receipt it hands back is stored in the user data ("purchase data,
// signature"), and stored receipts are sent to the server one after another.
// A receipt leaves the user data only when the server answered it finally
// (credited, or refused with result 1 or 2).
#include <functional>
#include <string>

// Sends "GAME_EVENT_START_PURCHASE", then asks the store for the product
// with the connection sequence as payload.
void zdsh_startPurchase(const std::string& productId);
// Stores the receipt of the purchase JSON ("receipt" and "signature"),
// saves and sends "GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT". Text that is
// no JSON object, or has neither member, is dropped; null does nothing.
void zdsh_doPurchaseProcess(const char* json);
// Sends the stored receipts from position index on; onDone(true) once none
// is left to send.
void zdsh_doPurchaseReceipt(int index, std::function<void(bool)> onDone);
