/*
 * Each factory starts from an autoreleased label and fills in its fields, so a caller that keeps
 * one must retain it or add it to a parent.
 */
#include "kit/Label.h"

namespace kit {

Label* Label::create() {
  auto* l = new Label();
  l->autorelease();
  return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float size) {
  Label* l = create();
  l->text_ = text;
  l->fontName_ = font;
  l->fontSize_ = size;
  return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float size) {
  // The file path lands in fontName_, so getSystemFontName() returns it and getBMFontFilePath()
  // stays "".
  return createWithSystemFont(text, fontFile, size);
}

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text,
                               TextHAlignment alignment, int maxLineWidth) {
  Label* l = create();
  l->text_ = text;
  l->bmFontFile_ = fontFile;
  l->hAlignment_ = alignment;
  l->maxLineWidth_ = maxLineWidth;
  return l;
}

std::string Label::getDescription() const {
  return "<Label | tag = " + std::to_string(getTag()) + " text = " + text_ + ">";
}

}  // namespace kit
