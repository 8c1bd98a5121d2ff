/*
 * Has a Java method compute the signature from the message and key, passed as strings in that
 * order, and copies the returned text before the local references go.
 */
#include "foundation/bridges/QMSignature.h"

#include "foundation/bridges/QMJavaCall.h"

std::string QMSignature::makeSignature(const std::string& message, const std::string& key) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, "jp/quillmoor/proj7/QMSignature", "makeSignature",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"))
    return "";
  QMJavaLocalRefs refs(t.env);
  return refs.text(
      t.env->CallStaticObjectMethod(t.classID, t.methodID, refs.string(message), refs.string(key)));
}
