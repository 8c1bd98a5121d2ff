#include <openssl/evp.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/bridges/QMAppConfig.h"
#include "kit/Hex.h"
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"

namespace qmhost {
namespace {

using kit::JniHelper;
const char* const kClass = "jp/quillmoor/proj7/QMPlatformUtils";

std::string text(const jvalue& v) { return JniHelper::jstring2string(static_cast<jstring>(v.l)); }

struct Md5 {
  Md5() : ctx(EVP_MD_CTX_new()) { ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1; }
  ~Md5() { EVP_MD_CTX_free(ctx); }
  void update(const void* data, size_t size) { ok = ok && EVP_DigestUpdate(ctx, data, size) == 1; }
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(ctx, digest, &length) != 1) return "";
    return kit::toHex(digest, length);
  }
  EVP_MD_CTX* ctx;
  bool ok = false;
};

// Registers a void method whose arguments are all recorded.
void recorded(const char* method, const char* signature) {
  std::string name = method;
  JniHelper::registerStaticMethod(kClass, method, signature,
                                  [name, signature = std::string(signature)](
                                      JNIEnv*, const std::vector<jvalue>& a) {
                                    std::vector<char> codes;
                                    char result = 0;
                                    JniHelper::parseSignature(signature, codes, result);
                                    std::vector<std::string> args;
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
                                    return JniHelper::object(JniHelper::newStringUTF(
                                        env, QMAppConfig::current().versionCode));
                                  });
  JniHelper::registerStaticMethod(kClass, "getVersionName", "()Ljava/lang/String;",
                                  [](JNIEnv* env, const std::vector<jvalue>&) {
                                    return JniHelper::object(JniHelper::newStringUTF(
                                        env, QMAppConfig::current().versionName));
                                  });
  JniHelper::registerStaticMethod(
      kClass, "md5", "(Ljava/lang/String;)Ljava/lang/String;", [](JNIEnv* env, const std::vector<jvalue>& a) {
        std::ifstream in(text(a[0]), std::ios::binary);
        if (!in) return JniHelper::object(nullptr);
        Md5 md5;
        std::vector<char> buffer(1 << 16);
        while (in) {
          in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
          md5.update(buffer.data(), static_cast<size_t>(in.gcount()));
        }
        return JniHelper::object(JniHelper::newStringUTF(env, md5.hex()));
      });
  JniHelper::registerStaticMethod(
      kClass, "md5", "([B)Ljava/lang/String;", [](JNIEnv* env, const std::vector<jvalue>& a) {
        auto* array = static_cast<jbyteArray>(a[0].l);
        if (!array) return JniHelper::object(nullptr);
        Md5 md5;
        md5.update(array->bytes.data(), array->bytes.size());
        return JniHelper::object(JniHelper::newStringUTF(env, md5.hex()));
      });
}

}  // namespace qmhost
