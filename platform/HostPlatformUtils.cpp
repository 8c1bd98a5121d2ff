/*
 * Registers the platform utility methods the game calls through JNI. Those that would leave the
 * app share one generic body, which reads its argument types from the signature, turns the
 * arguments into text and passes them to recordCall(). The version and digest methods compute real
 * answers and return Java strings.
 */
#include <fstream>
#include <string>
#include <vector>

#include "foundation/bridges/QMAppConfig.h"
#include "kit/JniHelper.h"
#include "kit/Md5.h"
#include "platform/HostJavaSide.h"

namespace qmhost {
namespace {

using kit::JniHelper;
const char* const kClass = "jp/quillmoor/proj7/QMPlatformUtils";

std::string text(const jvalue& v) { return JniHelper::jstring2string(static_cast<jstring>(v.l)); }

// Registers a void method whose arguments are all recorded.
void recorded(const char* method, const char* signature) {
  // The registered body runs long after this function has returned, so it captures string copies
  // of the name and signature rather than the pointers.
  std::string name = method;
  JniHelper::registerStaticMethod(kClass, method, signature,
                                  [name, signature = std::string(signature)](
                                      JNIEnv*, const std::vector<jvalue>& a) {
                                    std::vector<char> codes;
                                    char result = 0;
                                    // Fills codes with one type code per argument. For
                                    // setNotification that is three strings and an int, so the
                                    // fourth code is 'I' and a[3].i is recorded in decimal, 60 as
                                    // "60".
                                    JniHelper::parseSignature(signature, codes, result);
                                    std::vector<std::string> args;
                                    // An argument is read only where both a value and a type code
                                    // exist. Everything that is not 'I' is read as a string, so a
                                    // signature with another type needs a new case here.
                                    for (size_t i = 0; i < a.size() && i < codes.size(); ++i)
                                      args.push_back(codes[i] == 'I' ? std::to_string(a[i].i) : text(a[i]));
                                    recordCall("QMPlatformUtils", name, std::move(args));
                                    return JniHelper::none();
                                  });
}

}  // namespace

void installPlatformUtils() {
  recorded("openURL", "(Ljava/lang/String;)V");
  recorded("mailTo", "(Ljava/lang/String;)V");
  recorded("setTextToClipBoard", "(Ljava/lang/String;)V");
  recorded("setNotification", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
  recorded("deleteLocalNotification", "(I)V");
  recorded("setIconBadgeNumber", "(I)V");
  recorded("openOfficialCommunity", "(Ljava/lang/String;Ljava/lang/String;)V");
  recorded("tweet", "(Ljava/lang/String;Ljava/lang/String;)V");

  JniHelper::registerStaticMethod(kClass, "getVersionCode", "()Ljava/lang/String;",
                                  [](JNIEnv* env, const std::vector<jvalue>&) {
                                    // The configuration is read at each call, not at registration,
                                    // so a later change of it shows in the next answer.
                                    return JniHelper::object(JniHelper::newStringUTF(
                                        env, QMAppConfig::current().versionCode));
                                  });
  JniHelper::registerStaticMethod(kClass, "getVersionName", "()Ljava/lang/String;",
                                  [](JNIEnv* env, const std::vector<jvalue>&) {
                                    return JniHelper::object(JniHelper::newStringUTF(
                                        env, QMAppConfig::current().versionName));
                                  });
  // The two md5 methods share a name and differ only in signature: this one takes a file path and
  // digests the file's content, the other digests the bytes it is given.
  JniHelper::registerStaticMethod(
      kClass, "md5", "(Ljava/lang/String;)Ljava/lang/String;", [](JNIEnv* env, const std::vector<jvalue>& a) {
        std::string hex;
        // A file that cannot be digested gives a null string, not an empty one.
        if (!kit::md5OfFile(text(a[0]), hex)) return JniHelper::object(nullptr);
        return JniHelper::object(JniHelper::newStringUTF(env, hex));
      });
  JniHelper::registerStaticMethod(
      kClass, "md5", "([B)Ljava/lang/String;", [](JNIEnv* env, const std::vector<jvalue>& a) {
        auto* array = static_cast<jbyteArray>(a[0].l);
        // A null array gives null, while an empty array goes on and gives the digest of zero
        // bytes.
        if (!array) return JniHelper::object(nullptr);
        kit::Md5 md5;
        md5.update(array->bytes.data(), array->bytes.size());
        return JniHelper::object(JniHelper::newStringUTF(env, md5.hex()));
      });
}

}  // namespace qmhost
