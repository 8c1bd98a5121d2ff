/*
 * Keeps one inner container, made with the view and added as its child; scrolling means moving
 * that container.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>

namespace kit::ui {

ScrollView::ScrollView() {
  inner_ = Layout::create();
  inner_->setName("innerContainer");
  addChild(inner_);
}

ScrollView* ScrollView::create() {
  auto* view = new ScrollView();
  view->autorelease();
  return view;
}

std::string ScrollView::getDescription() const {
  return "<ScrollView | tag = " + std::to_string(getTag()) + " name = " + getName() + ">";
}

void ScrollView::setInnerContainerSize(const Size& size) {
  const Size& view = getContentSize();
  // Each axis is raised separately: a 200x300 view asked for 150x800 gets 200x800. The view's size
  // is read now, so set it first.
  inner_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
}

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

void ScrollView::jumpToTop() {
  // With a view 300 high and an inner container 1000 high, y becomes -700; x is kept.
  inner_->setPosition(Vec2(inner_->getPositionX(), getContentSize().height - inner_->getContentSize().height));
}

Widget* ScrollView::createCloneInstance() const { return ScrollView::create(); }

void ScrollView::copySpecialProperties(const Widget* source) {
  Layout::copySpecialProperties(source);
  if (auto* view = dynamic_cast<const ScrollView*>(source)) {
    inner_->setContentSize(view->inner_->getContentSize());
    inner_->setPosition(view->inner_->getPosition());
  }
}

}  // namespace kit::ui
