// The JSON reader under every JSON reader of the project.
#include "fuzz/FuzzInput.h"
#include "kit/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  picojson::value value;
  if (kit::parseJsonText(qmfuzz::bytes(data, size), value)) value.serialize();
  return 0;
}
