/*
 * Describes a text by its string, a character-map picture, an item size and a start character,
 * kept together as plain values. setProperty replaces them all at once, while setString changes
 * the text and leaves the map as it is.
 */
#pragma once
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A text drawn with the glyphs of a character-map picture.
class TextAtlas : public Widget {
 public:
  static TextAtlas* create();
  static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                           int itemHeight, const std::string& startChar);
  void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                   const std::string& startChar);
  void setString(const std::string& text) { text_ = text; }
  const std::string& getString() const { return text_; }
  const std::string& getCharMapFile() const { return charMap_; }

 protected:
  TextAtlas() = default;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string text_, charMap_, startChar_;
  // Both stay 0 until setProperty runs.
  int itemWidth_ = 0, itemHeight_ = 0;
};

}  // namespace kit::ui
