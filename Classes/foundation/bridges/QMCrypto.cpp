/*
 * Hands file encryption and decryption to static methods of one Java class over JNI. Both writers
 * take three strings and return a boolean, so they share callThreeTexts, while the reader returns
 * a string and does its own lookup. If a lookup fails, the writers give false and the reader an
 * empty text.
 */
#include "foundation/bridges/QMCrypto.h"

#include "foundation/bridges/QMJavaCall.h"

namespace {
const char* const kClass = "jp/quillmoor/proj7/QMCrypto";
// Three String arguments and a boolean result (Z); it must match the Java methods exactly, or the
// lookup finds nothing.
const char* const kThreeTextsToBool = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z";

bool callThreeTexts(const char* method, const std::string& a, const std::string& b,
                    const std::string& c) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, method, kThreeTextsToBool)) return false;
  QMJavaLocalRefs refs(t.env);
  return t.env->CallStaticBooleanMethod(t.classID, t.methodID, refs.string(a), refs.string(b),
                                        refs.string(c)) != 0;
}
}  // namespace

bool QMCrypto::writeFileWithAES256FromString(const std::string& text, const std::string& path,
                                             const std::string& key) {
  // The order text, path, key matters: all three are strings, so a swap would still compile.
  return callThreeTexts("writeFileWithAES256FromString", text, path, key);
}

std::string QMCrypto::getStringFromAES256File(const std::string& path, const std::string& key) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, "getStringFromAES256File",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"))
    return "";
  QMJavaLocalRefs refs(t.env);
  return refs.text(
      t.env->CallStaticObjectMethod(t.classID, t.methodID, refs.string(path), refs.string(key)));
}

bool QMCrypto::writeFileWithAES256FromFile(const std::string& a, const std::string& b,
                                           const std::string& c) {
  return callThreeTexts("writeFileWithAES256FromFile", a, b, c);
}
