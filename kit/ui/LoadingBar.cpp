/*
 * Holds the state of a progress bar: which picture, how much of it shows, and how it is stretched.
 * No texture is opened here; loadTexture only stores the name and type.
 */
#include "kit/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

namespace kit::ui {

LoadingBar* LoadingBar::create() {
  auto* b = new LoadingBar();
  b->autorelease();
  return b;
}

LoadingBar* LoadingBar::create(const std::string& texture, float percent) {
  LoadingBar* b = create();
  b->loadTexture(texture);
  b->setPercent(percent);
  return b;
}

void LoadingBar::loadTexture(const std::string& file, ImageView::TextureResType type) {
  file_ = file;
  type_ = type;
}

void LoadingBar::setPercent(float percent) {
  // NaN is tested first because std::clamp cannot order it; it becomes 0, while 130 becomes 100.
  percent_ = std::isnan(percent) ? 0 : std::clamp(percent, 0.0f, 100.0f);
}

Widget* LoadingBar::createCloneInstance() const { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(const Widget* source) {
  if (auto* b = dynamic_cast<const LoadingBar*>(source)) {
    file_ = b->file_;
    type_ = b->type_;
    percent_ = b->percent_;
    direction_ = b->direction_;
    scale9_ = b->scale9_;
    capInsets_ = b->capInsets_;
  }
}

}  // namespace kit::ui
