/*
 * Builds buttons and keeps their three picture names and a title label, to which the title calls
 * are passed on. The constructor takes a reference on the label and the destructor gives it back,
 * so title_ stays valid for the button's whole life. A copy takes two steps: createCloneInstance
 * gives a blank button, then copySpecialProperties fills it from the source.
 */
#include "kit/ui/Button.h"

#include "kit/Label.h"

namespace kit::ui {

Button::Button() : title_(Label::create()) {
  // Without this reference the label could be freed while title_ still points to it.
  title_->retain();
  setTouchEnabled(true);
}

Button* Button::create() {
  auto* b = new Button();
  b->autorelease();
  return b;
}

Button* Button::create(const std::string& normal, const std::string& selected, const std::string& disabled) {
  Button* b = create();
  b->loadTextures(normal, selected, disabled);
  return b;
}

Button::~Button() { title_->release(); }

std::string Button::getDescription() const {
  return "<Button | tag = " + std::to_string(getTag()) + " name = " + getName() + ">";
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled) {
  normal_ = normal;
  selected_ = selected;
  disabled_ = disabled;
}

void Button::setTitleText(const std::string& text) { title_->setString(text); }
const std::string& Button::getTitleText() const { return title_->getString(); }
void Button::setTitleFontSize(float size) { title_->setSystemFontSize(size); }
float Button::getTitleFontSize() const { return title_->getSystemFontSize(); }
void Button::setTitleFontName(const std::string& font) { title_->setSystemFontName(font); }
// Alpha becomes 255 on each call, whatever the label had before.
void Button::setTitleColor(const Color3B& c) { title_->setTextColor(Color4B(c.r, c.g, c.b, 255)); }
Color3B Button::getTitleColor() const {
  const Color4B& c = title_->getTextColor();
  return Color3B(c.r, c.g, c.b);
}

Widget* Button::createCloneInstance() const { return Button::create(); }

void Button::copySpecialProperties(const Widget* source) {
  if (auto* b = dynamic_cast<const Button*>(source)) {
    loadTextures(b->normal_, b->selected_, b->disabled_);
    title_->setString(b->title_->getString());
    title_->setSystemFontName(b->title_->getSystemFontName());
    title_->setSystemFontSize(b->title_->getSystemFontSize());
    // Copied as a Color4B so the alpha survives; setTitleColor would reset it.
    title_->setTextColor(b->title_->getTextColor());
    title_->copyEffectsFrom(*b->title_);
  }
}

}  // namespace kit::ui
