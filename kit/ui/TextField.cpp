/*
 * Adds the placeholder and the two alignments to what Text creates, describes and copies.
 */
#include "kit/ui/TextField.h"

namespace kit::ui {

TextField* TextField::create() {
  auto* field = new TextField();
  field->autorelease();
  return field;
}

std::string TextField::getDescription() const {
  return "<TextField | tag = " + std::to_string(getTag()) + " name = " + getName() + " text = " + getString() + ">";
}

Widget* TextField::createCloneInstance() const { return TextField::create(); }

void TextField::copySpecialProperties(const Widget* source) {
  // Text copies the typed string, font and effects; without this call a cloned field would get
  // only the members below.
  Text::copySpecialProperties(source);
  if (auto* field = dynamic_cast<const TextField*>(source)) {
    placeholder_ = field->placeholder_;
    hAlignment_ = field->hAlignment_;
    vAlignment_ = field->vAlignment_;
  }
}

}  // namespace kit::ui
