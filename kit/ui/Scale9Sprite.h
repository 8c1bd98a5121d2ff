#pragma once
#include <string>

#include "kit/Sprite.h"

namespace kit::ui {

// A nine-patch picture: its cap insets keep their size when it is stretched.
class Scale9Sprite : public Sprite {
 public:
  static Scale9Sprite* create();
  // Null when the image does not exist.
  static Scale9Sprite* create(const std::string& file);
  static Scale9Sprite* create(const std::string& file, const Rect& capInsets);
  // The picture named by a sprite frame; the frame itself is not looked up.
  static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName);
  // The picture of the cached sprite frame with the cap insets (in the
  // frame's pixels); null when the cache lacks the frame.
  static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets);
  void setCapInsets(const Rect& r) { capInsets_ = r; }
  const Rect& getCapInsets() const { return capInsets_; }
  void setPreferredSize(const Size& s) { setContentSize(s); }
  const Size& getPreferredSize() const { return getContentSize(); }
  const std::string& getSpriteFrameName() const { return frameName_; }

 protected:
  Scale9Sprite() = default;

 private:
  Rect capInsets_;
  std::string frameName_;
};

}  // namespace kit::ui
