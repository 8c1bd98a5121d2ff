#pragma once
// A text input of a layout: a text widget whose text is what the player
// typed, with a placeholder shown while it is empty and the text's alignment
// inside the field. Nothing is drawn and no keyboard opens: the platform (and
// tests) put the typed text in with setString.
#include <string>

#include "kit/Label.h"
#include "kit/ui/Text.h"

namespace kit::ui {

class TextField : public Text {
 public:
  static TextField* create();
  std::string getDescription() const override;

  void setPlaceHolder(const std::string& text) { placeholder_ = text; }
  const std::string& getPlaceHolder() const { return placeholder_; }
  // Left and top until set.
  void setTextHorizontalAlignment(TextHAlignment alignment) { hAlignment_ = alignment; }
  TextHAlignment getTextHorizontalAlignment() const { return hAlignment_; }
  void setTextVerticalAlignment(TextVAlignment alignment) { vAlignment_ = alignment; }
  TextVAlignment getTextVerticalAlignment() const { return vAlignment_; }

 protected:
  TextField() = default;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string placeholder_;
  TextHAlignment hAlignment_ = TextHAlignment::LEFT;
  TextVAlignment vAlignment_ = TextVAlignment::TOP;
};

}  // namespace kit::ui
