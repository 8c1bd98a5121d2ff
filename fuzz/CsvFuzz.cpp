// The CSV table reader over any text.
#include "foundation/services/QMCSVLoader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QMCSVLoader loader;
  loader.loadFromData(qmfuzz::bytes(data, size));
  qmfuzz::resetAll();
  return 0;
}
