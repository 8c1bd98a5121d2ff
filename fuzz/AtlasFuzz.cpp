// The atlas reader (sprite frames of a ".plist").
#include "fuzz/FuzzInput.h"
#include "kit/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kit::Texture2D* texture = kit::Texture2D::create("atlas.png", kit::Size(256, 256));
  kit::SpriteFrameCache::getInstance()->addSpriteFramesWithFileContent(qmfuzz::bytes(data, size), texture);
  qmfuzz::resetAll();
  return 0;
}
