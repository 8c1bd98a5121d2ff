#pragma once
// Image handles: a texture is its file name and its size in pixels. Images
// read as bytes (from an archive or given as data) are decoded with libpng,
// and bytes that do not decode give no texture; plain files are not read:
// an installed probe tells whether they exist and their size (zero
// otherwise).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/Geometry.h"
#include "kit/Ref.h"
#include "kit/ZipArchive.h"

namespace kit {

struct ArchiveSettings;

class Texture2D : public Ref {
 public:
  static Texture2D* create(const std::string& name, const Size& size);
  const std::string& getName() const { return name_; }
  const Size& getContentSize() const { return size_; }
  // The filter of the picture when it is drawn scaled: smoothed
  // (anti-aliased, the default) or nearest-neighbour (aliased, for pixel
  // art that must keep its hard edges).
  void setAliasTexParameters() { antiAliased_ = false; }
  void setAntiAliasTexParameters() { antiAliased_ = true; }
  bool isAntiAliased() const { return antiAliased_; }

 private:
  Texture2D(const std::string& name, const Size& size) : name_(name), size_(size) {}
  std::string name_;
  Size size_;
  bool antiAliased_ = true;
};

enum class BlendFactor {
  ZERO, ONE, SRC_COLOR, ONE_MINUS_SRC_COLOR, SRC_ALPHA, ONE_MINUS_SRC_ALPHA,
  DST_COLOR, ONE_MINUS_DST_COLOR, DST_ALPHA, ONE_MINUS_DST_ALPHA,
};

struct BlendFunc {
  BlendFactor src = BlendFactor::ONE;
  BlendFactor dst = BlendFactor::ONE_MINUS_SRC_ALPHA;
  bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
};

// Textures by file name, kept until removed.
class TextureCache {
 public:
  static TextureCache* getInstance();
  // Tells whether an image exists and its size; without a probe every image
  // exists with size zero.
  using Probe = std::function<bool(const std::string& name, Size* size)>;
  void setProbe(Probe probe) { probe_ = std::move(probe); }
  // The cached texture of the file. When the image loaders have an archive
  // path, the file is the archive entry named by the part of `name` after its
  // last "/" (null when it cannot be read); otherwise null when the probe
  // denies it. A name the archive does not hold is remembered as missing
  // while the archive file stays as it was and the search paths the
  // archive's path was resolved through stay the same.
  Texture2D* addImage(const std::string& name);
  // The texture for a sprite made from a file: the cached one, else the
  // archive entry of exactly that name when the sprite loaders have an
  // archive path, else addImage(name).
  Texture2D* addImageForSprite(const std::string& name);
  // Caches the image in the bytes under the key (an earlier one of that key
  // stays); null for bytes that do not decode.
  Texture2D* addImageData(const std::string& bytes, const std::string& key);
  void removeTextureForKey(const std::string& name);
  // Drops the textures that only the cache still holds.
  void removeUnusedTextures();
  size_t getTextureCount() const { return textures_.size(); }
  Texture2D* getTextureForKey(const std::string& name) const;
  // Also forgets the names remembered as missing.
  void removeAllTextures();

 private:
  // The entry's bytes out of the family's archive; false when it cannot be
  // read, at once for a name remembered as missing.
  bool readFromArchive(const ArchiveSettings& settings, const std::string& entry, std::string& bytes);
  Texture2D* cache(const std::string& name, const Size& size);
  // Caches the decoded image; null when the bytes do not decode.
  Texture2D* cacheDecoded(const std::string& name, const std::string& bytes);
  std::map<std::string, Texture2D*> textures_;  // retained
  Probe probe_;
  // Names found missing in an archive, by the loaders' archive path.
  struct ArchiveMisses {
    std::vector<std::string> searchPaths;  // those the path was resolved through
    std::string archive;                   // the resolved path
    FileStamp stamp;                       // the archive file they are missing from
    std::unordered_set<std::string> names;
  };
  std::unordered_map<std::string, ArchiveMisses> missing_;
};

}  // namespace kit
