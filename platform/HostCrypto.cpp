/*
 * Encrypts and decrypts whole files with OpenSSL's AES-256-GCM and registers the Java methods that
 * use it. A write derives the key, draws an IV, builds the complete file in memory and hands it
 * over for an atomic replacement. A read loads the whole file, checks length and magic, decrypts,
 * and releases the text only once the tag has matched. Both directions must feed OpenSSL the same
 * magic and take the same offsets, or no file would authenticate.
 */
#include "platform/HostCrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "kit/AtomicFile.h"
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"

namespace qmhost {
namespace {

constexpr char kMagic[4] = {'Q', 'M', 'C', '1'};
constexpr size_t kIvBytes = 12;
constexpr size_t kTagBytes = 16;

// Owns the OpenSSL context and frees it on every way out of the function. ctx is null when the
// allocation failed, so users test it first. A copy would free the same context twice; pass it by
// reference.
struct CipherContext {
  CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
  EVP_CIPHER_CTX* ctx;
};

// SHA-256 yields exactly the 32 bytes an AES-256 key needs, whatever the length of the text.
void deriveKey(const std::string& keyText, unsigned char out[32]) {
  SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), out);
}

bool readWhole(const std::string& path, std::string& out) {
  // Binary mode keeps cipher bytes from being altered by newline translation on platforms that do
  // it.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

bool writeEncryptedFile(const std::string& text, const std::string& path, const std::string& key) {
  unsigned char k[32];
  deriveKey(key, k);
  unsigned char iv[kIvBytes];
  // Each write needs a new IV: repeating one under the same key breaks GCM's secrecy and its
  // authentication, so a failed draw ends the write.
  if (RAND_bytes(iv, sizeof iv) != 1) return false;
  CipherContext c;
  if (!c.ctx) return false;
  // The file's bytes in one buffer, written in one piece: magic, IV, cipher
  // text, tag. The cipher text is written straight into it, so the buffer
  // is not filled beforehand.
  const size_t head = sizeof kMagic + sizeof iv;
  // Room for every part: a 5-byte text needs 4 + 12 + 5 + 16 = 37 bytes.
  const size_t capacity = head + text.size() + kTagBytes;
  std::unique_ptr<unsigned char[]> out(new unsigned char[capacity]);
  std::memcpy(out.get(), kMagic, sizeof kMagic);
  std::memcpy(out.get() + sizeof kMagic, iv, sizeof iv);
  unsigned char* dst = out.get() + head;
  int len = 0;
  int total = 0;
  // The order matters: the cipher is chosen first, then the IV length, and only then are key and
  // IV loaded. The update with a null output adds the magic as authenticated data without
  // producing cipher text, so it must come before the text.
  bool ok = EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, k, iv) == 1 &&
            EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic),
                              sizeof kMagic) == 1 &&
            EVP_EncryptUpdate(c.ctx, dst, &len, reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<int>(text.size())) == 1;
  total = len;
  // GCM does not pad, so this adds no bytes and total stays at the length of the text; the call
  // completes the tag, which can be fetched only afterwards.
  ok = ok && EVP_EncryptFinal_ex(c.ctx, dst + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, dst + total) == 1;
  OPENSSL_cleanse(k, sizeof k);
  if (!ok) return false;
  return kit::writeFileAtomically(path, reinterpret_cast<const char*>(out.get()),
                                  head + static_cast<size_t>(total) + kTagBytes, kit::FolderFlush::byCaller);
}

bool readEncryptedFile(const std::string& path, const std::string& key, std::string& text) {
  std::string data;
  if (!readWhole(path, data)) return false;
  // The shortest valid file has 4 + 12 + 16 = 32 bytes and holds an empty text. This test also
  // keeps the subtraction for bodySize from wrapping below zero.
  if (data.size() < sizeof kMagic + kIvBytes + kTagBytes ||
      std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
    return false;
  unsigned char k[32];
  deriveKey(key, k);
  const auto* iv = reinterpret_cast<const unsigned char*>(data.data() + sizeof kMagic);
  const size_t bodyStart = sizeof kMagic + kIvBytes;
  // For a 37-byte file this is 37 - 16 - 16 = 5: the body lies at offsets 16 to 20 and the tag
  // from 21 on.
  const size_t bodySize = data.size() - bodyStart - kTagBytes;
  std::string tag = data.substr(data.size() - kTagBytes);
  std::string plain(bodySize, '\0');
  CipherContext c;
  int len = 0;
  int total = 0;
  bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, k, iv) == 1 &&
            EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic),
                              sizeof kMagic) == 1 &&
            EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(data.data() + bodyStart),
                              static_cast<int>(bodySize)) == 1;
  total = len;
  // The expected tag has to be set before the final call, which does the comparing.
  ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1;
  // Until this succeeds the bytes in plain are unverified: a wrong key or a changed byte shows up
  // only here, not in the updates above.
  ok = ok && EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
  // Done before ok is tested, so the derived key is wiped after success and failure alike.
  OPENSSL_cleanse(k, sizeof k);
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return false;
  }
  plain.resize(static_cast<size_t>(total + len));
  // The caller's string changes only here, so after a failed read it still holds what it held
  // before.
  text.swap(plain);
  return true;
}

void installCrypto() {
  using kit::JniHelper;
  const std::string cls = "jp/quillmoor/proj7/QMCrypto";
  JniHelper::registerStaticMethod(
      cls, "writeFileWithAES256FromString", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z",
      [](JNIEnv*, const std::vector<jvalue>& a) {
        // The document is read where the Java string holds it, as Java would.
        const std::string& text = kit::jni::stringChars(static_cast<jstring>(a[0].l));
        auto path = JniHelper::jstring2string(static_cast<jstring>(a[1].l));
        auto key = JniHelper::jstring2string(static_cast<jstring>(a[2].l));
        return JniHelper::boolean(writeEncryptedFile(text, path, key));
      });
  JniHelper::registerStaticMethod(
      cls, "getStringFromAES256File", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
      [](JNIEnv* env, const std::vector<jvalue>& a) {
        auto path = JniHelper::jstring2string(static_cast<jstring>(a[0].l));
        auto key = JniHelper::jstring2string(static_cast<jstring>(a[1].l));
        std::string text;
        // Null marks a failed read, which keeps it apart from a file that holds an empty text.
        if (!readEncryptedFile(path, key, text)) return JniHelper::object(nullptr);
        return JniHelper::object(JniHelper::newStringUTF(env, text));
      });
  // Encrypts the file at the first path into the second path under the key.
  JniHelper::registerStaticMethod(
      cls, "writeFileWithAES256FromFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z",
      [](JNIEnv*, const std::vector<jvalue>& a) {
        auto from = JniHelper::jstring2string(static_cast<jstring>(a[0].l));
        auto to = JniHelper::jstring2string(static_cast<jstring>(a[1].l));
        auto key = JniHelper::jstring2string(static_cast<jstring>(a[2].l));
        std::string text;
        // An unreadable source ends the call before the target path is touched.
        if (!readWhole(from, text)) return JniHelper::boolean(false);
        return JniHelper::boolean(writeEncryptedFile(text, to, key));
      });
}

}  // namespace qmhost
