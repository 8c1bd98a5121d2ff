// The binary layout reader (".csb").
#include "fuzz/FuzzInput.h"
#include "kit/ui/CSLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("layout.csb", qmfuzz::bytes(data, size));
  kit::ui::CSLoader::createNode(path);
  // Has to follow createNode, since it deletes layout.csb with the work folder and purges the
  // loader's timeline cache.
  qmfuzz::resetAll();
  return 0;
}
