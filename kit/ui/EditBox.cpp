/*
 * Edits the box's UTF-8 text from the keyboard, counting and cutting by code point instead of by
 * byte.
 */
#include "kit/ui/EditBox.h"

namespace kit::ui {
namespace {
// UTF-8 bytes after the first of a character have the form 10xxxxxx; "é" is C3 A9, and only A9
// matches.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t characters(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if (!isContinuation(c)) ++n;
  return n;
}
}  // namespace

EditBox* EditBox::create(const Size& size, const std::string& backgroundImage) {
  auto* box = new EditBox();
  box->background_ = backgroundImage;
  box->setContentSize(size);
  box->autorelease();
  return box;
}

std::string EditBox::getDescription() const { return "<EditBox | tag = " + std::to_string(getTag()) + ">"; }

void EditBox::insertText(const std::string& typed) {
  if (maxLength_ <= 0) {
    text_ += typed;
    return;
  }
  // setText may exceed the limit, so the comparison comes first to keep the unsigned subtraction
  // from wrapping. With a limit of 5 and "abc" present, room is 2 and typing "xyz" adds "xy".
  size_t room = characters(text_) < static_cast<size_t>(maxLength_) ? maxLength_ - characters(text_) : 0;
  size_t end = 0;
  // Take whole characters while there is room.
  while (end < typed.size()) {
    if (!isContinuation(typed[end])) {
      if (room == 0) break;
      --room;
    }
    ++end;
  }
  text_ += typed.substr(0, end);
}

void EditBox::deleteBackward() {
  if (text_.empty()) return;
  // For "aé" (61 C3 A9) end goes from 2 back to 1, and the erase leaves "a".
  size_t end = text_.size() - 1;
  while (end > 0 && isContinuation(text_[end])) --end;
  text_.erase(end);
}

void EditBox::pressReturn() {
  if (onReturn_) onReturn_(this);
}

}  // namespace kit::ui
