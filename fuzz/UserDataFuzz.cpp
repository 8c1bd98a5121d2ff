// The user-data load over any saved file: the first byte chooses a plain or
// an encrypted store, the rest is the user file read over fixed defaults.
#include "foundation/services/QMUserDataLocal.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string defaults =
      qmfuzz::writeInput("defaults.json", R"({"coins":"0","name":"","pets":["1"],"flags":{"a":"1"}})");
  const std::string user = qmfuzz::writeInput("U", qmfuzz::bytes(data + 1, size - 1));
  const std::string key = (data[0] & 1) ? "fuzz-user-key-0123456789abcdef" : "";
  QMUserDataLocal::createInstance("", defaults, "", user, key);
  QMUserDataLocal* store = QMUserDataLocal::getInstance();
  store->loadInBackground([] {});
  store->getInt("coins");
  store->getArray("pets");
  store->getDictionary("flags");
  qmfuzz::resetAll();
  return 0;
}
