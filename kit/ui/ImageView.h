#pragma once
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A widget showing one picture, from a file or a sprite frame.
class ImageView : public Widget {
 public:
  enum class TextureResType { LOCAL, PLIST };
  static ImageView* create();
  static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);
  void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
  const std::string& getTextureFile() const { return file_; }
  // The size of the picture loaded last: the texture of a file, the
  // rectangle of a sprite frame; zero when it could not be found.
  const Size& getVirtualRendererSize() const { return rendererSize_; }
  TextureResType getTextureResType() const { return type_; }
  void setScale9Enabled(bool on) { scale9_ = on; }
  bool isScale9Enabled() const { return scale9_; }
  void setCapInsets(const Rect& r) { capInsets_ = r; }
  const Rect& getCapInsets() const { return capInsets_; }

 protected:
  ImageView() = default;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string file_;
  TextureResType type_ = TextureResType::LOCAL;
  Size rendererSize_;
  bool scale9_ = false;
  Rect capInsets_;
};

}  // namespace kit::ui
