/*
 * Declares a button that stores picture names and owns one reference to a title label. The label
 * is reached through the title calls or directly through getTitleRenderer, and both change the
 * same object.
 */
#pragma once
#include <string>

#include "kit/ui/Widget.h"

namespace kit {
class Label;
}

namespace kit::ui {

// A touch-enabled widget with three pictures and a title.
class Button : public Widget {
 public:
  static Button* create();
  // Pictures left out are stored as empty names.
  static Button* create(const std::string& normal, const std::string& selected = "",
                        const std::string& disabled = "");
  ~Button() override;
  std::string getDescription() const override;

  void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled);
  const std::string& getNormalTexture() const { return normal_; }
  const std::string& getSelectedTexture() const { return selected_; }
  const std::string& getDisabledTexture() const { return disabled_; }

  void setTitleText(const std::string& text);
  const std::string& getTitleText() const;
  void setTitleFontSize(float size);
  float getTitleFontSize() const;
  void setTitleFontName(const std::string& font);
  void setTitleColor(const Color3B& color);
  // The label's alpha is dropped here; read it from the title renderer when it matters.
  Color3B getTitleColor() const;
  // The title's label (not a child of the tree).
  Label* getTitleRenderer() const { return title_; }

 protected:
  // Protected, so outside code gets its buttons from create, which hands them to autorelease.
  Button();
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  Label* title_;  // retained
  std::string normal_, selected_, disabled_;
};

}  // namespace kit::ui
