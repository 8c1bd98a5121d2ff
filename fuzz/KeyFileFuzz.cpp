// The key file reader.
#include "foundation/bridges/QMKeyMaterial.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("keys.json", qmfuzz::bytes(data, size));
  QMKeyMaterial keys;
  std::string error;
  // Neither the result nor the error text is checked, since a malformed key file is an expected
  // input here.
  QMKeyMaterial::readFile(path, keys, &error);
  qmfuzz::resetAll();
  return 0;
}
