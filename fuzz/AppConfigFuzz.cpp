// The app configuration reader.
#include "foundation/bridges/QMAppConfig.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("app-config.json", qmfuzz::bytes(data, size));
  QMAppConfig::loadFromFile(path);
  // The configuration is shared by the whole process and resetAll leaves it alone, so it goes back
  // to defaults here.
  QMAppConfig::resetToDefaults();
  qmfuzz::resetAll();
  return 0;
}
