/*
 * Builds character-map texts and copies them. The five-argument create() and the clone path both
 * go through setProperty, so a value added there must be passed by both.
 */
#include "kit/ui/TextAtlas.h"

namespace kit::ui {

TextAtlas* TextAtlas::create() {
  auto* t = new TextAtlas();
  t->autorelease();
  return t;
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startChar) {
  TextAtlas* t = create();
  t->setProperty(text, charMapFile, itemWidth, itemHeight, startChar);
  return t;
}

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startChar) {
  // Stores the values only; the picture is not opened here, so a wrong file name does not show up
  // in this call.
  text_ = text;
  charMap_ = charMapFile;
  itemWidth_ = itemWidth;
  itemHeight_ = itemHeight;
  startChar_ = startChar;
}

Widget* TextAtlas::createCloneInstance() const { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(const Widget* source) {
  if (auto* t = dynamic_cast<const TextAtlas*>(source))
    setProperty(t->text_, t->charMap_, t->itemWidth_, t->itemHeight_, t->startChar_);
}

}  // namespace kit::ui
