/*
 * Plays the billing service: setup stores the event names, and requestBilling picks one by the
 * configured outcome and starts a thread that posts it after the configured delay. The store's
 * mutex guards the state these steps share. Threads stay in the store until
 * waitForPurchaseAnswers() joins them, which installPurchase() does before it clears the names.
 */
#include "platform/HostPurchase.h"

#include <picojson.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bridges/QMAppConfig.h"
#include "jni/NativeBridge.h"
#include "kit/Clock.h"
#include "kit/JniHelper.h"
#include "kit/Log.h"
#include "platform/HostJavaSide.h"

namespace qmhost {
namespace {

using kit::JniHelper;

// Every field below the mutex is read and written only while it is held.
struct Store {
  std::mutex mutex;
  bool isSetUp = false;
  std::string finishEvent, cancelEvent, errorEvent;
  std::vector<std::thread> answers;
  // Not reset by installPurchase(), so order numbers keep rising for the life of the process.
  int orders = 0;
};

Store& store() {
  static Store* s = new Store;  // answer threads may outlive static destruction
  return *s;
}

std::string text(const jvalue& v) { return JniHelper::jstring2string(static_cast<jstring>(v.l)); }

// Calls the native entry directly, as the Java side would, with null for the class argument. It
// runs on the answer's thread, so it asks for that thread's own JNIEnv and drops its two local
// references itself.
void post(const std::string& event, const std::string& param) {
  JNIEnv* env = kit::jni::getEnv();
  jstring e = env->NewStringUTF(event.c_str());
  jstring p = env->NewStringUTF(param.c_str());
  Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(env, nullptr, e, p);
  env->DeleteLocalRef(e);
  env->DeleteLocalRef(p);
}

std::string finishParameter(const QMAppConfig::Purchase& config, const std::string& productId,
                            const std::string& payload, int order) {
  std::string receipt = config.receipt;
  // A configured receipt is passed on unchanged; otherwise one is built from the request, the
  // first with the orderId "TEST.1".
  if (receipt.empty()) {
    picojson::object r;
    r["orderId"] = picojson::value("TEST." + std::to_string(order));
    r["productId"] = picojson::value(productId);
    r["developerPayload"] = picojson::value(payload);
    r["purchaseTime"] = picojson::value(static_cast<int64_t>(kit::clock::nowMillis()));
    receipt = picojson::value(r).serialize();
  }
  picojson::object o;
  // The receipt is itself JSON text stored as a string value, so its quotes are escaped in the
  // result and the receiver has to parse twice.
  o["receipt"] = picojson::value(receipt);
  if (!config.signature.empty()) o["signature"] = picojson::value(config.signature);
  return picojson::value(o).serialize();
}

}  // namespace

void waitForPurchaseAnswers() {
  std::vector<std::thread> running;
  {
    std::lock_guard<std::mutex> lock(store().mutex);
    // The threads are moved out under the lock and joined without it. An event handler that asks
    // for another purchase needs this mutex, and joining while holding it would deadlock. Do not
    // call this from such a handler, since a thread cannot join itself.
    running.swap(store().answers);
  }
  for (auto& t : running) t.join();
}

void installPurchase() {
  // A fresh store: answers still under way are delivered first.
  waitForPurchaseAnswers();
  {
    std::lock_guard<std::mutex> lock(store().mutex);
    store().isSetUp = false;
    store().finishEvent.clear();
    store().cancelEvent.clear();
    store().errorEvent.clear();
  }
  const std::string cls = "jp/quillmoor/proj7/QMPurchase";
  JniHelper::registerStaticMethod(
      cls, "setup", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
      [](JNIEnv*, const std::vector<jvalue>& a) {
        // The store key is kept out of the record and the log.
        std::string finish = text(a[1]), cancel = text(a[2]), error = text(a[3]);
        // Only whether a key was given is kept: the record shows "key" or "".
        bool hasKey = !text(a[0]).empty();
        {
          std::lock_guard<std::mutex> lock(store().mutex);
          store().isSetUp = true;
          store().finishEvent = finish;
          store().cancelEvent = cancel;
          store().errorEvent = error;
        }
        recordCall("QMPurchase", "setup", {hasKey ? "key" : "", finish, cancel, error});
        return JniHelper::none();
      });
  JniHelper::registerStaticMethod(
      cls, "requestBilling", "(Ljava/lang/String;Ljava/lang/String;)V",
      [](JNIEnv*, const std::vector<jvalue>& a) {
        std::string productId = text(a[0]), payload = text(a[1]);
        recordCall("QMPurchase", "requestBilling", {productId, payload});
        auto config = QMAppConfig::current().purchase;
        std::lock_guard<std::mutex> lock(store().mutex);
        Store& s = store();
        // The request has already been recorded at this point, so tests see it even though no
        // event follows.
        if (!s.isSetUp) {
          kit::log("QMPurchase: requestBilling before setup; no answer");
          return JniHelper::none();
        }
        // Any outcome other than "finish" and "cancel" selects the error event.
        std::string event = config.outcome == "finish"   ? s.finishEvent
                            : config.outcome == "cancel" ? s.cancelEvent
                                                         : s.errorEvent;
        // The order number advances only for a finished purchase; a cancel or an error leaves the
        // counter alone.
        std::string param =
            config.outcome == "finish" ? finishParameter(config, productId, payload, ++s.orders) : "";
        int delay = config.delayMillis;
        // The thread gets copies of the event, parameter and delay and never touches the store, so
        // it can start while this body still holds the lock.
        s.answers.emplace_back([event, param, delay] {
          if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
          post(event, param);
        });
        return JniHelper::none();
      });
  JniHelper::registerStaticMethod(cls, "checkHasPurchase", "(Ljava/lang/String;)V",
                                  [](JNIEnv*, const std::vector<jvalue>& a) {
                                    recordCall("QMPurchase", "checkHasPurchase", {text(a[0])});
                                    return JniHelper::none();
                                  });
}

}  // namespace qmhost
