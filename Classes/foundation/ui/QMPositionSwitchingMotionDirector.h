#pragma once
// Pages a widget between fixed positions one page apart: the widget follows
// the finger, a swipe moves one page, a release settles on the nearest page,
// and beyond the first and last page the widget follows only partly (a
// rubber band). Taps on the widget reach onTap.
#include <functional>

#include "foundation/ui/QMWidgetBinding.h"
#include "kit/Node.h"
#include "kit/ui/Widget.h"

class QMGestureDetector;
class QMUITapHelper;
enum class XTTouchDirection : int;

class QMPositionSwitchingMotionDirector : public kit::Node {
 public:
  enum DIRECTION { HORIZONTAL = 1, VERTICAL = 2 };
  static constexpr float R1 = 0.3f;   // share of the finger's move followed beyond an end
  static constexpr float R2 = 0.45f;  // largest overshoot as a share of the page
  static constexpr int PAGE_ACTION_TAG = 93032;

  static QMPositionSwitchingMotionDirector* create();
  ~QMPositionSwitchingMotionDirector() override;

  // Page 0 is the widget's current position. A page size below 1 leaves the
  // director inert: touches reach only the tap helper.
  void setup(kit::ui::Widget* widget, DIRECTION direction, float pageSize, float duration);
  void setup(kit::ui::Widget* widget, DIRECTION direction, float pageSize) {
    setup(widget, direction, pageSize, 0.2f);
  }

  int getIndex() const { return index; }
  // The page of a widget x (horizontal) or y (vertical).
  int getIndex(float coordinate) const;
  bool isLeftEnd() const;
  bool isRightEnd() const;
  bool isTop() const;
  bool isBottom() const;
  bool isMotion() const;
  void jumpTo(int page);
  void scrollTo(int page, float duration);

  void onTouch(kit::Ref* sender, kit::ui::Widget::TouchEventType type);

  std::function<void(const kit::Vec2&)> onTap;
  std::function<void(QMPositionSwitchingMotionDirector*)> onPageChanged;

 protected:
  QMPositionSwitchingMotionDirector() = default;

 private:
  bool usable() const { return widget() && pageSize >= 1; }
  kit::ui::Widget* widget() const { return binding.widget(); }
  QMGestureDetector* detector() const;
  QMUITapHelper* tapHelper() const;
  float axisOffset() const;  // widget position - origin on the paging axis
  kit::Vec2 targetFor(float offset) const;
  void runPageMove(const kit::Vec2& target);
  void pageChanged();
  void dragTo(const kit::Vec2& m);
  void settle();
  void onSwipe(XTTouchDirection direction, float distance, float speed);

  QMWidgetBinding<QMPositionSwitchingMotionDirector> binding;
  float pageSize = 0;
  float duration = 0.2f;
  kit::Vec2 origin;
  DIRECTION direction = HORIZONTAL;
  bool swiped = false;
  bool dragging = false;
  kit::Vec2 lastTouch;
  bool overscrolling = false;
  kit::Vec2 overscrollStart;
  int index = 0;
};
