/*
 * Turns atlas property lists into SpriteFrames kept in a map by frame name. The file loaders parse
 * the plist, get a texture from TextureCache and pass both to addSpriteFramesWithDictionary(),
 * which makes a frame per entry and stores it through addSpriteFrame(). The map holds one
 * reference to each frame and a frame holds one to its texture, so a texture lives at least as
 * long as its frames. loadedFiles_ names the sheets already added, and a sheet listed there is not
 * read again.
 */
#include "kit/SpriteFrameCache.h"

#include <cstdlib>
#include <vector>

#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "kit/PropertyList.h"

namespace kit {

namespace {

// Picks out the numbers and skips all other characters, so braces and commas need no parsing:
// "{{2,4},{30,-1.5}}" gives 2, 4, 30, -1.5.
std::vector<float> numbersIn(const std::string& text) {
  std::vector<float> out;
  const char* p = text.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      char* end = nullptr;
      out.push_back(std::strtof(p, &end));
      // strtof leaves end at p when it can read nothing, as for a lone "-"; stepping on by one
      // character keeps the loop from running forever.
      if (end == p) ++p; else p = end;
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace

Rect rectFromString(const std::string& text) {
  auto n = numbersIn(text);
  // Too few numbers give a default Rect rather than a half-filled one; numbers after the fourth
  // are ignored.
  if (n.size() < 4) return Rect();
  return Rect(n[0], n[1], n[2], n[3]);
}

Vec2 pointFromString(const std::string& text) {
  auto n = numbersIn(text);
  if (n.size() < 2) return Vec2();
  return Vec2(n[0], n[1]);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated) {
  if (!texture) return nullptr;
  auto* f = new SpriteFrame(texture, rect, rotated);
  f->autorelease();
  return f;
}

// create() turns away a null texture, so the constructor and destructor use the pointer unchecked.
SpriteFrame::SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated)
    : texture_(texture), rect_(rect), rotated_(rotated) {
  texture_->retain();
}

SpriteFrame::~SpriteFrame() { texture_->release(); }

SpriteFrameCache* SpriteFrameCache::getInstance() {
  static SpriteFrameCache* cache = new SpriteFrameCache();
  return cache;
}

namespace {
ValueMap readAtlas(const std::string& plist) {
  return plist::mapFromString(FileUtils::getInstance()->getStringFromFile(plist));
}
}  // namespace

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
  if (loadedFiles_.count(plist)) return;
  ValueMap atlas = readAtlas(plist);
  // This return and the one for a null texture come before the insert into loadedFiles_, so a
  // sheet that failed can be tried again later.
  if (atlas.empty()) return;
  std::string texture;
  auto meta = atlas.find("metadata");
  if (meta != atlas.end()) {
    auto name = meta->second.asValueMap().find("textureFileName");
    if (name != meta->second.asValueMap().end()) texture = directoryOfPath(plist) + name->second.asString();
  }
  // Without a name in the metadata, "ui/icons.plist" leads to "ui/icons.png"; a name that has no
  // ".plist" just gets ".png" appended.
  if (texture.empty()) {
    texture = plist;
    size_t dot = texture.rfind(".plist");
    if (dot != std::string::npos) texture.erase(dot);
    texture += ".png";
  }
  Texture2D* t = TextureCache::getInstance()->addImage(texture);
  if (!t) return;
  addSpriteFramesWithDictionary(atlas, t);
  loadedFiles_.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
  if (loadedFiles_.count(plist)) return;
  ValueMap atlas = readAtlas(plist);
  Texture2D* t = TextureCache::getInstance()->addImage(textureFile);
  if (atlas.empty() || !t) return;
  addSpriteFramesWithDictionary(atlas, t);
  loadedFiles_.insert(plist);
}

// No file name is known here, so nothing goes into loadedFiles_: adding the same text again makes
// new frames that replace the old ones.
void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
  if (!texture) return;
  addSpriteFramesWithDictionary(plist::mapFromString(plistContent), texture);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& atlas, Texture2D* texture) {
  if (!texture) return;
  auto frames = atlas.find("frames");
  if (frames == atlas.end()) return;
  for (const auto& [name, value] : frames->second.asValueMap()) {
    const ValueMap& f = value.asValueMap();
    // A missing key reads as Value::Null, which the branches below use to tell the formats apart:
    // "frame" wins over "textureRect", and the four separate numbers come last.
    auto get = [&](const char* key) {
      auto it = f.find(key);
      return it == f.end() ? Value::Null : it->second;
    };
    Rect rect;
    if (!get("frame").isNull()) {
      rect = rectFromString(get("frame").asString());
    } else if (!get("textureRect").isNull()) {
      rect = rectFromString(get("textureRect").asString());
    } else {
      rect = Rect(get("x").asFloat(), get("y").asFloat(), get("width").asFloat(), get("height").asFloat());
    }
    bool rotated = get("rotated").asBool() || get("textureRotated").asBool();
    addSpriteFrame(SpriteFrame::create(texture, rect, rotated), name);
  }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame) return;
  // Taken before the old frame of that name is released, so adding the very frame already stored
  // does not destroy it.
  frame->retain();
  auto it = frames_.find(name);
  if (it != frames_.end()) {
    it->second->release();
    it->second = frame;
  } else {
    frames_[name] = frame;
  }
}

// The pointer is borrowed from the cache; a caller that keeps the frame beyond its removal must
// retain it.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = frames_.find(name);
  if (it == frames_.end()) return;
  it->second->release();
  frames_.erase(it);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  bool removed = false;
  for (auto it = frames_.begin(); it != frames_.end();) {
    // A count of 1 is the map's own reference, so nobody else holds the frame.
    if (it->second->getReferenceCount() == 1) {
      it->second->release();
      it = frames_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  // Frames do not record their sheet, so all sheets are forgotten; otherwise
  // addSpriteFramesWithFile() would return early and the dropped frames would not come back.
  if (removed) loadedFiles_.clear();
}

void SpriteFrameCache::removeSpriteFrames() {
  for (auto& [name, f] : frames_) f->release();
  frames_.clear();
  loadedFiles_.clear();
}

}  // namespace kit
