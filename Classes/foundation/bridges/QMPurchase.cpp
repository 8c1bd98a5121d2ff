/*
 * Passes store billing requests to static methods of a Java class. Every method returns nothing,
 * and when its Java method is not found it returns without telling the caller. Outcomes do not
 * come back through these calls.
 */
#include "foundation/bridges/QMPurchase.h"

#include "foundation/bridges/QMJavaCall.h"

namespace {
const char* const kClass = "jp/quillmoor/proj7/QMPurchase";
}

// All four arguments are Java strings, so a swapped pair would still compile and match the
// signature; the order here must follow the Java method.
void QMPurchase::setup(const std::string& storeKey, const std::string& finishEvent,
                       const std::string& cancelEvent, const std::string& errorEvent) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(
          t, kClass, "setup",
          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"))
    return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(storeKey), refs.string(finishEvent),
                              refs.string(cancelEvent), refs.string(errorEvent));
}

void QMPurchase::requestBilling(const std::string& productId, const std::string& payload) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, "requestBilling",
                                           "(Ljava/lang/String;Ljava/lang/String;)V"))
    return;
  // Declared after the lookup because it needs the environment pointer that the lookup fills in.
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(productId), refs.string(payload));
}

void QMPurchase::checkHasPurchase(const std::string& text) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, "checkHasPurchase", "(Ljava/lang/String;)V"))
    return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(text));
}
