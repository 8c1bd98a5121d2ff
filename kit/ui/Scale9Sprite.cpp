/*
 * Builds nine-patch sprites from an image file or a sprite frame name. Each factory starts from
 * the plain create(), so they share its centre anchor and autorelease, and those that look a
 * picture up return null when it is missing.
 */
#include "kit/ui/Scale9Sprite.h"

#include "kit/SpriteFrameCache.h"

namespace kit::ui {

Scale9Sprite* Scale9Sprite::create() {
  auto* s = new Scale9Sprite();
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  s->autorelease();
  return s;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
  Texture2D* t = TextureCache::getInstance()->addImage(file);
  if (!t) return nullptr;
  Scale9Sprite* s = create();
  s->setTexture(t);
  return s;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
  Scale9Sprite* s = create(file);
  if (s) s->setCapInsets(capInsets);
  return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName) {
  Scale9Sprite* s = create();
  // Only the name is stored, so an unknown frame still gives a sprite, without texture or cap
  // insets.
  s->frameName_ = frameName;
  return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
  if (!frame) return nullptr;
  Scale9Sprite* s = createWithSpriteFrameName(frameName);
  s->setTexture(frame->getTexture());
  s->setTextureRect(frame->getRect());
  s->setCapInsets(capInsets);
  return s;
}

}  // namespace kit::ui
