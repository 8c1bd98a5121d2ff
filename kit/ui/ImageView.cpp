/*
 * Records which picture a widget shows and looks up its size, from the sprite-frame cache for
 * PLIST or the texture cache for a file.
 */
#include "kit/ui/ImageView.h"

#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"

namespace kit::ui {

ImageView* ImageView::create() {
  auto* v = new ImageView();
  v->autorelease();
  return v;
}

ImageView* ImageView::create(const std::string& file, TextureResType type) {
  ImageView* v = create();
  v->loadTexture(file, type);
  return v;
}

void ImageView::loadTexture(const std::string& file, TextureResType type) {
  file_ = file;
  type_ = type;
  // Cleared first, so an empty name or a failed lookup leaves zero instead of the previous
  // picture's size. The name and type are kept even then.
  rendererSize_ = Size();
  if (file.empty()) return;
  if (type == TextureResType::PLIST) {
    if (SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(file)) rendererSize_ = f->getRect().size;
  } else if (Texture2D* t = TextureCache::getInstance()->addImage(file)) {
    rendererSize_ = t->getContentSize();
  }
}

Widget* ImageView::createCloneInstance() const { return ImageView::create(); }

void ImageView::copySpecialProperties(const Widget* source) {
  if (auto* v = dynamic_cast<const ImageView*>(source)) {
    file_ = v->file_;
    type_ = v->type_;
    // The size is copied as found by the source, without another lookup.
    rendererSize_ = v->rendererSize_;
    scale9_ = v->scale9_;
    capInsets_ = v->capInsets_;
  }
}

}  // namespace kit::ui
