/*
 * Holds a text's look as plain values that setters store and getters hand back; nothing here
 * measures or draws. The effects form a base class of their own with no node in it, which lets
 * other classes mix them in. Labels come from the static factories, as the constructor is
 * protected.
 */
#pragma once
// A text node: its string, font, colour and effects.
#include <string>

#include "kit/Node.h"

namespace kit {

// The defaults match the default arguments of enableShadow; the other values count only while
// enabled is true.
struct TextShadow {
  bool enabled = false;
  Color4B color{0, 0, 0, 255};
  Size offset{2, -2};
  int blurRadius = 0;
};

struct TextOutline {
  bool enabled = false;
  Color4B color{0, 0, 0, 255};
  int size = 0;
};

// Shadow and outline of a text, shared by labels and text widgets.
class TextEffects {
 public:
  void enableShadow(const Color4B& color = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                    int blurRadius = 0) {
    // The braces fill the members in the order they are declared, so reordering TextShadow means
    // changing this call too. The former shadow is replaced whole, not merged.
    shadow_ = TextShadow{true, color, offset, blurRadius};
  }
  void enableOutline(const Color4B& color, int size = 1) { outline_ = TextOutline{true, color, size}; }
  // Drops every effect.
  void disableEffect() {
    // Assigning fresh values resets colours, offset and sizes along with the flags.
    shadow_ = TextShadow();
    outline_ = TextOutline();
  }
  const TextShadow& getShadow() const { return shadow_; }
  const TextOutline& getOutline() const { return outline_; }

 protected:
  // Disabled effects are copied too, so the target loses an effect that the source does not have.
  void copyEffects(const TextEffects& o) {
    shadow_ = o.shadow_;
    outline_ = o.outline_;
  }

 private:
  TextShadow shadow_;
  TextOutline outline_;
};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node, public TextEffects {
 public:
  static Label* create();
  static Label* createWithSystemFont(const std::string& text, const std::string& font, float size);
  static Label* createWithTTF(const std::string& text, const std::string& fontFile, float size);
  // A text drawn with a bitmap font file; a maxLineWidth of 0 sets no limit.
  static Label* createWithBMFont(const std::string& fontFile, const std::string& text,
                                 TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
  std::string getDescription() const override;

  void setString(const std::string& text) { text_ = text; }
  const std::string& getString() const { return text_; }
  void setSystemFontName(const std::string& font) { fontName_ = font; }
  const std::string& getSystemFontName() const { return fontName_; }
  void setSystemFontSize(float size) { fontSize_ = size; }
  float getSystemFontSize() const { return fontSize_; }
  void setTextColor(const Color4B& c) { textColor_ = c; }
  const Color4B& getTextColor() const { return textColor_; }
  // Kept apart from the node's content size, which this call leaves as it was.
  void setDimensions(float width, float height) { dimensions_ = Size(width, height); }
  const Size& getDimensions() const { return dimensions_; }
  void copyEffectsFrom(const Label& other) { copyEffects(other); }
  // "" unless made with a bitmap font.
  const std::string& getBMFontFilePath() const { return bmFontFile_; }
  TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
  void setHorizontalAlignment(TextHAlignment alignment) { hAlignment_ = alignment; }
  int getMaxLineWidth() const { return maxLineWidth_; }
  void setMaxLineWidth(int width) { maxLineWidth_ = width; }

 protected:
  // Position then names the middle of the content, not its lower left corner.
  Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

 private:
  // fontName_ holds either a system font name or a font file path, depending on the factory used.
  std::string text_, fontName_, bmFontFile_;
  TextHAlignment hAlignment_ = TextHAlignment::LEFT;
  int maxLineWidth_ = 0;
  float fontSize_ = 12;
  Color4B textColor_{255, 255, 255, 255};
  Size dimensions_;
};

}  // namespace kit
