// The scenario runner over CSV scripts, run like the XML ones.
#include "foundation/scenario/ZDScenarioManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("Scenario.csv", qmfuzz::bytes(data, size));
  qmfuzz::runScript([&](ZDScenarioManager& manager) { manager.loadFromFile(path); });
  qmfuzz::resetAll();
  return 0;
}
