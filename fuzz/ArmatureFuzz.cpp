// The armature reader (".ExportJson" armature files), and armatures made
// from what it read.
#include "fuzz/FuzzInput.h"
#include "kit/armature/Armature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("Miner.ExportJson", qmfuzz::bytes(data, size));
  kit::armature::ArmatureDataManager* armatures = kit::armature::ArmatureDataManager::getInstance();
  if (armatures->addArmatureFileInfo(path)) kit::armature::Armature::create("Miner");
  qmfuzz::resetAll();
  return 0;
}
