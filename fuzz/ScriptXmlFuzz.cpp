// The scenario runner over XML scripts: the script is read and run over a
// scene with a few registered nodes, then a few frames go by.
#include "foundation/scenario/ZDScenarioManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("Scenario.xml", qmfuzz::bytes(data, size));
  qmfuzz::runScript([&](ZDScenarioManager& manager) { manager.loadFromXMLFile(path); });
  qmfuzz::resetAll();
  return 0;
}
