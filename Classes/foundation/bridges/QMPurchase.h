#pragma once
#include <string>

// Store billing done by the Java side. Results come back later as the events
// named in setup, posted through the platform-event entry.
class QMPurchase {
 public:
  static void setup(const std::string& storeKey, const std::string& finishEvent,
                    const std::string& cancelEvent, const std::string& errorEvent);
  // Starts the purchase of a product; the payload is handed back with the receipt.
  static void requestBilling(const std::string& productId, const std::string& payload);
  static void checkHasPurchase(const std::string& text);
};
