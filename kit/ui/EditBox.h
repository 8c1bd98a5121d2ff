#pragma once
// A single-line text input over a nine-slice background. Nothing is drawn:
// the box keeps its text, placeholder, fonts, colours, limits and keyboard
// settings. The platform's keyboard (and tests) type through insertText,
// deleteBackward and pressReturn.
#include <functional>
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

class EditBox : public Widget {
 public:
  enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
  enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO };

  // A box of the size over the background picture (a file or sprite-frame name).
  static EditBox* create(const Size& size, const std::string& backgroundImage);
  std::string getDescription() const override;
  const std::string& getBackgroundImage() const { return background_; }

  // The text as set, whatever the maximum length.
  void setText(const std::string& text) { text_ = text; }
  const std::string& getText() const { return text_; }
  void setPlaceHolder(const std::string& text) { placeholder_ = text; }
  const std::string& getPlaceHolder() const { return placeholder_; }

  void setFont(const std::string& name, int size) {
    fontName_ = name;
    fontSize_ = size;
  }
  const std::string& getFontName() const { return fontName_; }
  int getFontSize() const { return fontSize_; }
  void setFontColor(const Color4B& color) { fontColor_ = color; }
  const Color4B& getFontColor() const { return fontColor_; }
  void setPlaceholderFont(const std::string& name, int size) {
    placeholderFontName_ = name;
    placeholderFontSize_ = size;
  }
  const std::string& getPlaceholderFontName() const { return placeholderFontName_; }
  int getPlaceholderFontSize() const { return placeholderFontSize_; }
  void setPlaceholderFontColor(const Color4B& color) { placeholderColor_ = color; }
  const Color4B& getPlaceholderFontColor() const { return placeholderColor_; }

  // The most characters (UTF-8 code points) the keyboard may type; 0 or less
  // means no limit.
  void setMaxLength(int length) { maxLength_ = length; }
  int getMaxLength() const { return maxLength_; }
  void setReturnType(KeyboardReturnType type) { returnType_ = type; }
  KeyboardReturnType getReturnType() const { return returnType_; }
  void setInputMode(InputMode mode) { inputMode_ = mode; }
  InputMode getInputMode() const { return inputMode_; }

  // --- the keyboard
  // Appends typed text, cut at the maximum length on a character boundary.
  void insertText(const std::string& typed);
  // Removes the last character.
  void deleteBackward();
  // The return key: the keyboard closes and the return callback runs.
  void pressReturn();
  void setReturnCallback(std::function<void(EditBox*)> callback) { onReturn_ = std::move(callback); }

 private:
  EditBox() = default;

  std::string background_;
  std::string text_, placeholder_;
  std::string fontName_, placeholderFontName_;
  int fontSize_ = 20, placeholderFontSize_ = 20;
  Color4B fontColor_{255, 255, 255, 255};
  Color4B placeholderColor_{128, 128, 128, 255};
  int maxLength_ = 0;
  KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
  InputMode inputMode_ = InputMode::SINGLE_LINE;
  std::function<void(EditBox*)> onReturn_;
};

}  // namespace kit::ui
