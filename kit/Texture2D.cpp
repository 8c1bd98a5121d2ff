#include "kit/Texture2D.h"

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
  Size size;
  if (probe_ && !probe_(name, &size)) return nullptr;
  Texture2D* t = Texture2D::create(name, size);
  t->retain();
  textures_[name] = t;
  return t;
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() {
  for (auto& [name, t] : textures_) t->release();
  textures_.clear();
}

}  // namespace kit
