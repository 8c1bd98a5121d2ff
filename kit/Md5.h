#pragma once
// MD5 digests as lower-case hexadecimal text, over bytes given piece by piece
// or over a whole file. Callable from any thread.
#include <cstddef>
#include <string>

namespace kit {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void update(const void* data, size_t size);
  // The digest of everything given; "" when the digest could not be made.
  std::string hex();

 private:
  struct State;
  State* state_;
};

// The digest of the file's bytes; false when the file cannot be read.
bool md5OfFile(const std::string& path, std::string& hex);

}  // namespace kit
