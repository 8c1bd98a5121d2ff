// The property-list reader over any text.
#include "fuzz/FuzzInput.h"
#include "kit/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kit::plist::mapFromBuffer(reinterpret_cast<const char*>(data), size);
  return 0;
}
