#pragma once
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Widget.h"

namespace kit::ui {

// A bar that shows a share of its picture, filling from the left or right.
class LoadingBar : public Widget {
 public:
  enum class Direction { LEFT, RIGHT };
  static LoadingBar* create();
  static LoadingBar* create(const std::string& texture, float percent = 0);

  void loadTexture(const std::string& file, ImageView::TextureResType type = ImageView::TextureResType::LOCAL);
  const std::string& getTextureFile() const { return file_; }
  ImageView::TextureResType getTextureResType() const { return type_; }
  // 0 to 100; other values are clamped.
  void setPercent(float percent);
  float getPercent() const { return percent_; }
  void setDirection(Direction d) { direction_ = d; }
  Direction getDirection() const { return direction_; }
  // A nine-slice picture keeps its cap insets unstretched.
  void setScale9Enabled(bool on) { scale9_ = on; }
  bool isScale9Enabled() const { return scale9_; }
  void setCapInsets(const Rect& r) { capInsets_ = r; }
  const Rect& getCapInsets() const { return capInsets_; }
  // The width of the part shown: the percent of the content width.
  float getBarWidth() const { return getContentSize().width * percent_ / 100; }

 protected:
  LoadingBar() = default;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string file_;
  ImageView::TextureResType type_ = ImageView::TextureResType::LOCAL;
  float percent_ = 0;
  Direction direction_ = Direction::LEFT;
  bool scale9_ = false;
  Rect capInsets_;
};

}  // namespace kit::ui
