/*
 * Wraps an OpenSSL digest context with a flag that carries failure forward: after a failed step,
 * updates do nothing and hex() gives "".
 */
#include "kit/Md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <vector>

#include "kit/Hex.h"

namespace kit {

struct Md5::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = false;
};

Md5::Md5() : state_(new State()) {
  state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) == 1;
}

Md5::~Md5() {
  EVP_MD_CTX_free(state_->ctx);
  delete state_;
}

void Md5::update(const void* data, size_t size) {
  state_->ok = state_->ok && EVP_DigestUpdate(state_->ctx, data, size) == 1;
}

std::string Md5::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->ctx, digest, &length) != 1) return "";
  // A finished context takes no more data, so a second hex() gives "".
  state_->ok = false;
  return toHex(digest, length);
}

bool md5OfFile(const std::string& path, std::string& hex) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  Md5 md5;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read is usually short: 70000 bytes come as 65536 and then 4464, so gcount() gives
    // the size.
    md5.update(buffer.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  hex = md5.hex();
  return !hex.empty();
}

}  // namespace kit
