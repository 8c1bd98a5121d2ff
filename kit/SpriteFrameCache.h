#pragma once
// Sprite frames: named parts of a texture, read from the ".plist" atlases of
// sprite sheets, kept by name until removed.
//
// Atlas format (an XML property list): a dict "frames" from frame name to a
// dict holding either "frame" (or "textureRect") as "{{x,y},{w,h}}" or the
// integers "x", "y", "width", "height", and optionally "rotated" (or
// "textureRotated"); a dict "metadata" may name the texture in
// "textureFileName" (relative to the atlas's folder).
#include <map>
#include <set>
#include <string>

#include "kit/Geometry.h"
#include "kit/Ref.h"
#include "kit/Texture2D.h"
#include "kit/Value.h"

namespace kit {

class SpriteFrame : public Ref {
 public:
  static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated = false);
  ~SpriteFrame() override;
  Texture2D* getTexture() const { return texture_; }
  const Rect& getRect() const { return rect_; }
  bool isRotated() const { return rotated_; }

 private:
  SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated);
  Texture2D* texture_;  // retained
  Rect rect_;
  bool rotated_;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* getInstance();

  // Reads the atlas file (plain file through the search paths); the texture
  // is the one the atlas names, else the atlas's name with ".png" in place of
  // ".plist". Nothing happens when the file is missing or was added before.
  void addSpriteFramesWithFile(const std::string& plist);
  void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
  // The atlas as text with its texture (null texture: nothing added).
  void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
  void addSpriteFramesWithDictionary(const ValueMap& atlas, Texture2D* texture);
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  bool isSpriteFramesWithFileLoaded(const std::string& plist) const { return loadedFiles_.count(plist) > 0; }

  SpriteFrame* getSpriteFrameByName(const std::string& name) const;
  size_t getSpriteFrameCount() const { return frames_.size(); }
  void removeSpriteFrameByName(const std::string& name);
  void removeSpriteFrames();
  // Drops the frames that only the cache still holds (so their textures can
  // go too); sheets read before are read again by the next add.
  void removeUnusedSpriteFrames();

 private:
  std::map<std::string, SpriteFrame*> frames_;  // retained
  std::set<std::string> loadedFiles_;
};

// "{{x,y},{w,h}}" and "{x,y}" texts of property lists.
Rect rectFromString(const std::string& text);
Vec2 pointFromString(const std::string& text);

}  // namespace kit
