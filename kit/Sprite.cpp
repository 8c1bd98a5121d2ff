/*
 * Builds sprites and keeps texture, texture rectangle and content size in step. The factories that
 * take a picture lead to createWithTexture(), which gets an autoreleased sprite from create() and
 * then sets its texture; a null texture or frame gives null. A sprite owns one reference to its
 * texture, exchanged in setTexture() and given back in the destructor.
 */
#include "kit/Sprite.h"

#include "kit/SpriteFrameCache.h"

namespace kit {

Sprite* Sprite::create() {
  auto* s = new Sprite();
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  s->autorelease();
  return s;
}

Sprite* Sprite::create(const std::string& file) {
  Texture2D* t = TextureCache::getInstance()->addImageForSprite(file);
  return t ? createWithTexture(t) : nullptr;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  Texture2D* t = TextureCache::getInstance()->addImageForSprite(file);
  return t ? createWithTexture(t, rect) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  if (!texture) return nullptr;
  Sprite* s = create();
  s->setTexture(texture);
  return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
  if (!texture) return nullptr;
  Sprite* s = create();
  s->setTexture(texture);
  // Must follow setTexture(), which resets the rectangle to the whole texture and would overwrite
  // this one.
  s->setTextureRect(rect);
  return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  return frame ? createWithTexture(frame->getTexture(), frame->getRect()) : nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
  return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName));
}

Sprite::~Sprite() {
  if (texture_) texture_->release();
}

std::string Sprite::getDescription() const {
  return "<Sprite | tag = " + std::to_string(getTag()) + " texture = " + (texture_ ? texture_->getName() : "") +
         ">";
}

void Sprite::setTexture(Texture2D* texture) {
  // Retain before release: if this sprite holds the last reference and the same texture is set
  // again, the other order would destroy it first.
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
  setTextureRect(texture ? Rect(Vec2(), texture->getContentSize()) : Rect());
}

// When the cache has no texture to give, the null clears the current one and the rectangle becomes
// a default Rect.
void Sprite::setTexture(const std::string& file) { setTexture(TextureCache::getInstance()->addImage(file)); }

void Sprite::setTextureRect(const Rect& rect) {
  textureRect_ = rect;
  setContentSize(rect.size);
}

}  // namespace kit
