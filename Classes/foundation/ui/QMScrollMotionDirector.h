#pragma once
// Scrolls a widget freely with the finger, coasts after a flick with a decay
// of 0.9 per 16 ms, holds back beyond the ends and springs back to them on
// release. Taps on the widget reach onTap; onMove follows every position
// change the director makes.
#include <functional>

#include "foundation/ui/QMWidgetBinding.h"
#include "kit/Node.h"
#include "kit/ui/Widget.h"

namespace kit {
class Action;
}
class QMGestureDetector;
class QMUITapHelper;
enum class XTTouchDirection : int;

class QMScrollMotionDirector : public kit::Node {
 public:
  enum DIRECTION { HORIZONTAL = 1, VERTICAL = 2 };
  static constexpr int BOUNCE_ACTION_TAG = 93033;

  static QMScrollMotionDirector* create();
  ~QMScrollMotionDirector() override;

  void setup(kit::ui::Widget* widget, DIRECTION direction, const kit::Size& viewSize, const kit::Size& contentSize);
  // The content size is the widget's own.
  void setup(kit::ui::Widget* widget, DIRECTION direction, const kit::Size& viewSize);
  // At or beyond the start (left, or the top of a vertical list) and the end.
  bool isLeftEnd() const { return leftEnd; }
  bool isRightEnd() const { return rightEnd; }

  void onTouch(kit::Ref* sender, kit::ui::Widget::TouchEventType type);

  std::function<void(const kit::Vec2&)> onTap;
  std::function<void()> onMove;

 protected:
  QMScrollMotionDirector() = default;

 private:
  kit::ui::Widget* widget() const { return binding.widget(); }
  QMGestureDetector* detector() const;
  QMUITapHelper* tapHelper() const;
  float low() const;
  float high() const;
  void updateEndFlags();
  void moved();
  void drag(const kit::Vec2& m);
  void springBack();
  void onFlick(XTTouchDirection direction, float velocity);
  void inertiaStep(float dt);
  void setBounce(kit::Action* action);

  QMWidgetBinding<QMScrollMotionDirector> binding;
  DIRECTION direction = VERTICAL;
  kit::Vec2 origin;
  kit::Size viewSize, contentSize;
  kit::Vec2 lastTouch;
  kit::Action* bounceAction = nullptr;  // retained
  float inertiaTime = 0;
  kit::Vec2 velocity;
  bool leftEnd = true, rightEnd = false;
};
