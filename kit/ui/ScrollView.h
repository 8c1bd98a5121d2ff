#pragma once
#include <string>

#include "kit/ui/Layout.h"

namespace kit::ui {

// A scrolling panel: the view shows a window of its inner container, which
// can be larger than the view. Nothing is drawn or dragged here; the kit
// keeps the inner container's size and position for the game to read.
class ScrollView : public Layout {
 public:
  static ScrollView* create();
  std::string getDescription() const override;

  // The inner container; its size never falls below the view's.
  Layout* getInnerContainer() const { return inner_; }
  void setInnerContainerSize(const Size& size);
  const Size& getInnerContainerSize() const;
  // Puts the inner container's top at the view's top, at once.
  void jumpToTop();

 protected:
  ScrollView();
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;
  // The clone makes its own inner container.
  bool isClonedWithWidget(const Node* child) const override { return child != inner_; }

 private:
  Layout* inner_ = nullptr;
};

}  // namespace kit::ui
