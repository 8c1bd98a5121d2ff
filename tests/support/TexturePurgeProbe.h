#pragma once
// Pictures in the kit's caches for tests of the purge of unused textures:
// one that a sprite holds (in use), one that only the texture cache holds,
// and a sprite frame that only the frame cache holds, on a picture of its
// own. Let one frame pass after making it (the autorelease pool lets go of
// the new objects) before the purge runs.
#include <string>
#include <vector>

#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "tests/support/AssetTestFixture.h"

namespace qmtest {

// The tuning rows of a scene's set-up with and without the purge switch, and
// what each leaves of the probe when the set-up purges frames and textures.
struct TexturePurgeCase {
  const char* tuningRows;
  const char* left;
};
inline const std::vector<TexturePurgeCase>& scenePurgeCases() {
  static const std::vector<TexturePurgeCase> cases = {{"", "used unused framed frame"},
                                                      {"未使用テクスチャを都度消去する,1\n", "used"}};
  return cases;
}

class TexturePurgeProbe {
 public:
  TexturePurgeProbe() {
    kit::TextureCache* cache = kit::TextureCache::getInstance();
    kit::Texture2D* used = cache->addImageData(pngBytes(2, 2), "probe_used.png");
    cache->addImageData(pngBytes(2, 2), "probe_unused.png");
    kit::Texture2D* framed = cache->addImageData(pngBytes(2, 2), "probe_framed.png");
    kit::SpriteFrameCache::getInstance()->addSpriteFrame(kit::SpriteFrame::create(framed, kit::Rect(0, 0, 1, 1)),
                                                         "probe_frame.png");
    holder_ = kit::Sprite::createWithTexture(used);
    holder_->retain();
  }
  ~TexturePurgeProbe() {
    holder_->release();
    kit::SpriteFrameCache::getInstance()->removeSpriteFrameByName("probe_frame.png");
    for (const char* name : {"probe_used.png", "probe_unused.png", "probe_framed.png"})
      kit::TextureCache::getInstance()->removeTextureForKey(name);
  }
  TexturePurgeProbe(const TexturePurgeProbe&) = delete;
  TexturePurgeProbe& operator=(const TexturePurgeProbe&) = delete;

  // What of the probe is still cached: "used", "unused", "framed" (the
  // frame's picture) and "frame", in that order.
  static std::string left() {
    std::string out;
    auto add = [&out](bool kept, const char* name) {
      if (kept) out += std::string(out.empty() ? "" : " ") + name;
    };
    kit::TextureCache* cache = kit::TextureCache::getInstance();
    add(cache->getTextureForKey("probe_used.png") != nullptr, "used");
    add(cache->getTextureForKey("probe_unused.png") != nullptr, "unused");
    add(cache->getTextureForKey("probe_framed.png") != nullptr, "framed");
    add(kit::SpriteFrameCache::getInstance()->getSpriteFrameByName("probe_frame.png") != nullptr, "frame");
    return out;
  }

 private:
  kit::Sprite* holder_ = nullptr;
};

}  // namespace qmtest
