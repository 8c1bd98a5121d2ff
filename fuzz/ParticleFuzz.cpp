// The particle reader (".plist" descriptions).
#include "fuzz/FuzzInput.h"
#include "kit/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("effect.plist", qmfuzz::bytes(data, size));
  // The result is dropped unchecked, so a description that yields no particle system still counts
  // as a normal run.
  kit::ParticleSystemQuad::create(path);
  qmfuzz::resetAll();
  return 0;
}
