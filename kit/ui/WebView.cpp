/*
 * Creates an autoreleased web view and describes it by its name alone.
 */
#include "kit/ui/WebView.h"

namespace kit::ui {

WebView* WebView::create() {
  auto* view = new WebView();
  view->autorelease();
  return view;
}

std::string WebView::getDescription() const { return "<WebView | name = " + getName() + ">"; }

}  // namespace kit::ui
