/*
 * Creates and copies bitmap-font texts; the font file is kept by name and not opened here.
 */
#include "kit/ui/TextBMFont.h"

namespace kit::ui {

TextBMFont* TextBMFont::create() {
  auto* t = new TextBMFont();
  t->autorelease();
  return t;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
  TextBMFont* t = create();
  t->text_ = text;
  t->fntFile_ = fntFile;
  return t;
}

Widget* TextBMFont::createCloneInstance() const { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(const Widget* source) {
  // A source of another type leaves the text and font file unchanged.
  if (auto* t = dynamic_cast<const TextBMFont*>(source)) {
    text_ = t->text_;
    fntFile_ = t->fntFile_;
  }
}

}  // namespace kit::ui
