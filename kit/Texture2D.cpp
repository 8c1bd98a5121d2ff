/*
 * Resolves image names to shared Texture2D handles, one per name in textures_. A request looks in
 * the map first, then in the loaders' archive or, without one, asks the probe; a new texture
 * enters the map through cache(), which takes the reference that the remove methods give back.
 * Returned pointers are borrowed from the map. Names an archive lacks go into missing_, so that
 * asking for them again need not read the archive.
 */
#include "kit/Texture2D.h"

#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "kit/ImageDecoder.h"

namespace kit {

Texture2D* Texture2D::create(const std::string& name, const Size& size) {
  auto* t = new Texture2D(name, size);
  t->autorelease();
  return t;
}

TextureCache* TextureCache::getInstance() {
  static TextureCache* cache = new TextureCache();
  return cache;
}

Texture2D* TextureCache::addImage(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  const ArchiveSettings& settings = LoaderSettings::shared().image;
  if (settings.usesArchive()) {
    std::string bytes;
    // Only the last path part selects the entry, but the full name is the cache key: "a/x.png" and
    // "b/x.png" read the same entry and become two textures.
    if (!readFromArchive(settings, lastPathComponent(name), bytes)) return nullptr;
    return cacheDecoded(name, bytes);
  }
  Size size;
  if (probe_ && !probe_(name, &size)) return nullptr;
  return cache(name, size);
}

Texture2D* TextureCache::addImageForSprite(const std::string& name) {
  if (name.empty()) return nullptr;
  if (Texture2D* t = getTextureForKey(name)) return t;
  const ArchiveSettings& settings = LoaderSettings::shared().sprite;
  if (!settings.usesArchive()) return addImage(name);
  std::string bytes;
  if (!readFromArchive(settings, name, bytes)) return nullptr;
  return cacheDecoded(name, bytes);
}

bool TextureCache::readFromArchive(const ArchiveSettings& settings, const std::string& entry, std::string& bytes) {
  FileUtils* files = FileUtils::getInstance();
  auto known = missing_.find(settings.zipFilename);
  if (known != missing_.end() && known->second.names.count(entry)) {
    FileStamp now;
    const ArchiveMisses& misses = known->second;
    // Any difference in search paths or file stamp makes the remembered miss void, and the request
    // falls through to a real read.
    if (misses.searchPaths == files->getSearchPaths() && FileStamp::of(misses.archive, now) && now == misses.stamp)
      return false;
  }
  if (readArchiveEntry(settings, entry, bytes)) return true;
  // Remembered only when the archive is there and stayed the same while it
  // was asked whether it holds the name.
  const std::string archive = files->fullPathForFilename(settings.zipFilename);
  FileStamp before, after;
  // An entry that is in the archive but could not be read also ends here unremembered, so the next
  // request tries again. Unequal stamps mean the file changed around the check, and its answer may
  // not fit the present file.
  if (archive.empty() || !FileStamp::of(archive, before) || files->isEntryInZip(archive, entry) ||
      !FileStamp::of(archive, after) || after != before)
    return false;
  ArchiveMisses& misses = missing_[settings.zipFilename];
  // Misses from another state of the archive are dropped together, since those names may exist
  // now. A record just created by operator[] has an empty archive path, so it is filled in here
  // too.
  if (misses.archive != archive || misses.stamp != before || misses.searchPaths != files->getSearchPaths())
    misses = ArchiveMisses{files->getSearchPaths(), archive, before, {}};
  misses.names.insert(entry);
  return false;
}

Texture2D* TextureCache::addImageData(const std::string& bytes, const std::string& key) {
  if (bytes.empty() || key.empty()) return nullptr;
  if (Texture2D* t = getTextureForKey(key)) return t;
  return cacheDecoded(key, bytes);
}

Texture2D* TextureCache::cacheDecoded(const std::string& name, const std::string& bytes) {
  Size size;
  if (!decodedImageSize(bytes, size)) return nullptr;
  return cache(name, size);
}

Texture2D* TextureCache::cache(const std::string& name, const Size& size) {
  Texture2D* t = Texture2D::create(name, size);
  // This reference keeps the autoreleased texture alive. Callers first make sure the name is not
  // in the map, because the assignment below would overwrite an older pointer without releasing
  // it.
  t->retain();
  textures_[name] = t;
  return t;
}

void TextureCache::removeTextureForKey(const std::string& name) {
  auto it = textures_.find(name);
  if (it == textures_.end()) return;
  it->second->release();
  textures_.erase(it);
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A count of 1 is the reference taken in cache(). Sprites and sprite frames hold their own, so
    // dropping unused frames first lets more textures go here.
    if (it->second->getReferenceCount() == 1) {
      it->second->release();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

// Textures retained elsewhere live on outside the map, and a later request for such a name makes a
// second, separate handle.
void TextureCache::removeAllTextures() {
  for (auto& [name, t] : textures_) t->release();
  textures_.clear();
  missing_.clear();
}

}  // namespace kit
