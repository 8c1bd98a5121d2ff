/*
 * Keeps a string and the name of its font file, which can be set in either order since neither
 * setter touches the other.
 */
#pragma once
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A text drawn with a bitmap font.
class TextBMFont : public Widget {
 public:
  static TextBMFont* create();
  static TextBMFont* create(const std::string& text, const std::string& fntFile);
  void setFntFile(const std::string& file) { fntFile_ = file; }
  const std::string& getFntFile() const { return fntFile_; }
  void setString(const std::string& text) { text_ = text; }
  const std::string& getString() const { return text_; }

 protected:
  TextBMFont() = default;
  // Gives clone() a TextBMFont to fill, which copySpecialProperties then does.
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string text_, fntFile_;
};

}  // namespace kit::ui
