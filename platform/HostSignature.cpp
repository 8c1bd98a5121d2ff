/*
 * Computes the keyed digest with OpenSSL's one-shot HMAC call and offers it to Java as
 * makeSignature, which returns the hexadecimal text as a new Java string.
 */
#include "platform/HostSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "kit/JniHelper.h"
#include "kit/Hex.h"
#include "platform/HostJavaSide.h"

namespace qmhost {

std::string hmacSha256Hex(const std::string& message, const std::string& key) {
  // The buffer fits OpenSSL's largest digest; HMAC sets macLength to the bytes really written, 32
  // for SHA-256, which become 64 digits.
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &macLength))
    return "";
  return kit::toHex(mac, macLength);
}

void installSignature() {
  using kit::JniHelper;
  JniHelper::registerStaticMethod(
      "jp/quillmoor/proj7/QMSignature", "makeSignature",
      "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
      [](JNIEnv* env, const std::vector<jvalue>& a) {
        auto message = JniHelper::jstring2string(static_cast<jstring>(a[0].l));
        auto key = JniHelper::jstring2string(static_cast<jstring>(a[1].l));
        return JniHelper::object(JniHelper::newStringUTF(env, hmacSha256Hex(message, key)));
      });
}

}  // namespace qmhost
