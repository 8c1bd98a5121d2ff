#pragma once
// The tie between a director node and the widget whose touches it handles.
// The widget's touch callback holds the binding; the director holds it
// weakly. When the widget dies or its callback is replaced the director lets
// go of the widget, and when the director dies the callback does nothing.
#include <memory>

#include "kit/ui/Widget.h"

template <class Director>
class QMWidgetBinding {
 public:
  // Makes `director` the handler of the widget's touch events.
  void bind(Director* director, kit::ui::Widget* widget) {
    auto link = std::make_shared<Link>(Link{director});
    link_ = link;
    widget_ = widget;
    widget->addTouchEventListener([link](kit::Ref* sender, kit::ui::Widget::TouchEventType type) {
      if (link->director) link->director->onTouch(sender, type);
    });
  }
  void unbind() {
    if (auto link = link_.lock()) link->director = nullptr;
  }
  // The bound widget while it lives and still reports to the director.
  kit::ui::Widget* widget() const { return link_.expired() ? nullptr : widget_; }

 private:
  struct Link {
    Director* director;
  };
  std::weak_ptr<Link> link_;
  kit::ui::Widget* widget_ = nullptr;
};
