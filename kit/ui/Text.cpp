/*
 * Creates, describes and copies text widgets. A clone starts as an empty Text from create() and
 * gets its text, font, colour, line height and effects in copySpecialProperties.
 */
#include "kit/ui/Text.h"

namespace kit::ui {

Text* Text::create() {
  auto* t = new Text();
  t->autorelease();
  return t;
}

Text* Text::create(const std::string& text, const std::string& font, float size) {
  Text* t = create();
  t->text_ = text;
  t->fontName_ = font;
  t->fontSize_ = size;
  return t;
}

std::string Text::getDescription() const {
  return "<Text | tag = " + std::to_string(getTag()) + " name = " + getName() + " text = " + text_ + ">";
}

Widget* Text::createCloneInstance() const { return Text::create(); }

void Text::copySpecialProperties(const Widget* source) {
  if (auto* t = dynamic_cast<const Text*>(source)) {
    text_ = t->text_;
    fontName_ = t->fontName_;
    fontSize_ = t->fontSize_;
    textColor_ = t->textColor_;
    lineHeight_ = t->lineHeight_;
    // The effects belong to the TextEffects base, so the member copies above miss them.
    copyEffects(*t);
  }
}

}  // namespace kit::ui
