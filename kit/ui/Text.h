/*
 * Holds the state of a text widget: the string, its font name and size, colour and line height,
 * with the effects coming from the TextEffects base. The setters only store values, so nothing is
 * measured or resized when the text changes. Widget::clone() reaches this type through the two
 * protected overrides.
 */
#pragma once
#include <string>

#include "kit/Label.h"
#include "kit/ui/Widget.h"

namespace kit::ui {

// A text widget.
class Text : public Widget, public TextEffects {
 public:
  static Text* create();
  static Text* create(const std::string& text, const std::string& font, float size);
  std::string getDescription() const override;

  void setString(const std::string& text) { text_ = text; }
  const std::string& getString() const { return text_; }
  void setFontName(const std::string& font) { fontName_ = font; }
  const std::string& getFontName() const { return fontName_; }
  void setFontSize(float size) { fontSize_ = size; }
  float getFontSize() const { return fontSize_; }
  void setTextColor(const Color4B& c) { textColor_ = c; }
  const Color4B& getTextColor() const { return textColor_; }
  // Distance between the baselines of two lines; 0 keeps the font's own.
  void setLineHeight(float height) { lineHeight_ = height; }
  float getLineHeight() const { return lineHeight_; }

 protected:
  Text() = default;
  // Without this override clone() would build a plain Widget and lose the text.
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string text_, fontName_;
  float fontSize_ = 10;
  float lineHeight_ = 0;
  Color4B textColor_{255, 255, 255, 255};
};

}  // namespace kit::ui
