#pragma once
#include <functional>
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

// A box that a tap checks and unchecks, reporting each change.
class CheckBox : public Widget {
 public:
  enum class EventType { SELECTED, UNSELECTED };
  using Callback = std::function<void(Ref*, EventType)>;

  static CheckBox* create();
  static CheckBox* create(const std::string& background, const std::string& cross);

  void loadTextures(const std::string& background, const std::string& cross);
  const std::string& getBackgroundTexture() const { return background_; }
  const std::string& getCrossTexture() const { return cross_; }
  // Changes the state without an event.
  void setSelected(bool selected) { selected_ = selected; }
  bool isSelected() const { return selected_; }
  // Replaces the earlier callback; an empty one removes it.
  void addEventListener(Callback callback) { callback_ = std::move(callback); }

 protected:
  CheckBox();
  // A touch that ends on the box toggles it.
  void onTouchEnded(Touch* touch) override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;

 private:
  std::string background_, cross_;
  bool selected_ = false;
  Callback callback_;
};

}  // namespace kit::ui
