/*
 * Creates panels and copies their background and clipping settings onto clones.
 */
#include "kit/ui/Layout.h"

namespace kit::ui {

// Puts the anchor at the panel's lower-left corner, so its position is that of the corner.
Layout::Layout() { setAnchorPoint(Vec2(0, 0)); }

Layout* Layout::create() {
  auto* l = new Layout();
  l->autorelease();
  return l;
}

std::string Layout::getDescription() const {
  return "<Layout | tag = " + std::to_string(getTag()) + " name = " + getName() + ">";
}

Widget* Layout::createCloneInstance() const { return Layout::create(); }

// A source that is not a Layout is ignored and the panel keeps its own values.
void Layout::copySpecialProperties(const Widget* source) {
  if (auto* l = dynamic_cast<const Layout*>(source)) {
    bgType_ = l->bgType_;
    bgColor_ = l->bgColor_;
    bgOpacity_ = l->bgOpacity_;
    bgImage_ = l->bgImage_;
    clipping_ = l->clipping_;
  }
}

}  // namespace kit::ui
