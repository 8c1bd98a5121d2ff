// The JSON layout reader (".ExportJson"), with its animations and atlases.
#include "fuzz/FuzzInput.h"
#include "kit/ui/GUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("layout.ExportJson", qmfuzz::bytes(data, size));
  kit::ui::GUIReader::getInstance()->widgetFromJsonFile(path);
  qmfuzz::resetAll();
  return 0;
}
