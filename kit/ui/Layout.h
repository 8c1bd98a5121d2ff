/*
 * Declares a panel whose setters just store background and clipping values for the getters to
 * return.
 */
#pragma once
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A panel: a container widget with an optional background and clipping.
class Layout : public Widget {
 public:
  enum class BackGroundColorType { NONE, SOLID, GRADIENT };
  static Layout* create();
  std::string getDescription() const override;

  void setBackGroundColorType(BackGroundColorType t) { bgType_ = t; }
  BackGroundColorType getBackGroundColorType() const { return bgType_; }
  void setBackGroundColor(const Color3B& c) { bgColor_ = c; }
  const Color3B& getBackGroundColor() const { return bgColor_; }
  void setBackGroundColorOpacity(uint8_t o) { bgOpacity_ = o; }
  uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }
  // The name is stored as given; no picture is loaded or checked here.
  void setBackGroundImage(const std::string& file) { bgImage_ = file; }
  const std::string& getBackGroundImage() const { return bgImage_; }
  void setClippingEnabled(bool on) { clipping_ = on; }
  bool isClippingEnabled() const { return clipping_; }

 protected:
  Layout();
  Widget* createCloneInstance() const override;
  // Copies the five fields below one by one; a new field must be added there too, or clones will
  // keep its default.
  void copySpecialProperties(const Widget* source) override;

 private:
  // A new panel has no background colour type, full opacity and no clipping.
  BackGroundColorType bgType_ = BackGroundColorType::NONE;
  Color3B bgColor_;
  uint8_t bgOpacity_ = 255;
  std::string bgImage_;
  bool clipping_ = false;
};

}  // namespace kit::ui
