#pragma once
// The base of the UI widgets. A touch-enabled widget takes touches through a
// swallowing one-by-one listener with scene-graph priority, so the front-most
// touch-enabled widget under the finger gets a touch first. It reports the
// touch's began, moved, ended and cancelled events to one callback and keeps
// the began, move and end positions (world coordinates).
#include <functional>
#include <string>

#include "kit/ActionInstant.h"
#include "kit/Node.h"

namespace kit {
class EventListenerTouchOneByOne;
class Touch;
}  // namespace kit

namespace kit::ui {

class Widget : public Node, public Flippable {
 public:
  enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
  using TouchCallback = std::function<void(Ref*, TouchEventType)>;

  static Widget* create();
  ~Widget() override;
  std::string getDescription() const override;

  // --- touches
  virtual void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setSwallowTouches(bool swallow);
  bool isSwallowTouches() const { return swallow_; }
  // A disabled widget takes no touches.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  bool isHighlighted() const { return highlighted_; }
  // The highlighted look, also worn while a touch presses the widget. It is
  // a state of its own: turning touches off leaves a highlight set here
  // alone, and ends only the look of a press in progress.
  void setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    pressLook_ = false;
  }
  // The normal look (true) or the greyed-out look (false).
  void setBright(bool bright) { bright_ = bright; }
  bool isBright() const { return bright_; }
  // Replaces the earlier callback; an empty one removes it.
  void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
  bool hasTouchEventListener() const { return static_cast<bool>(touchCallback_); }
  const Vec2& getTouchBeganPosition() const { return touchBegan_; }
  const Vec2& getTouchMovePosition() const { return touchMove_; }
  const Vec2& getTouchEndPosition() const { return touchEnd_; }
  // Whether a world point lies inside the widget's rectangle.
  virtual bool hitTest(const Vec2& world) const;
  // The widget and all its ancestors are visible.
  bool isAncestorsVisible() const;

  // --- geometry, in the parent's space
  float getLeftBoundary() const { return getBoundingBox().getMinX(); }
  float getRightBoundary() const { return getBoundingBox().getMaxX(); }
  float getBottomBoundary() const { return getBoundingBox().getMinY(); }
  float getTopBoundary() const { return getBoundingBox().getMaxY(); }
  Vec2 getWorldPosition() const;

  void setFlippedX(bool f) override { flippedX_ = f; }
  void setFlippedY(bool f) override { flippedY_ = f; }
  bool isFlippedX() const override { return flippedX_; }
  bool isFlippedY() const override { return flippedY_; }

  // Text the layout editor attached to the widget.
  void setCustomProperty(const std::string& text) { customProperty_ = text; }
  const std::string& getCustomProperty() const { return customProperty_; }
  // Whether the widget's own picture or text is drawn (its children are not
  // affected).
  void setVirtualRendererVisible(bool visible) { rendererVisible_ = visible; }
  bool isVirtualRendererVisible() const { return rendererVisible_; }
  // The number by which a layout's animations name the widget (0: none).
  void setActionTag(int tag) { actionTag_ = tag; }
  int getActionTag() const { return actionTag_; }

  // A deep copy: the widget's properties and its widget children (other
  // children and the touch callback are not copied).
  Widget* clone() const;

 protected:
  Widget();
  virtual Widget* createCloneInstance() const;
  virtual void copySpecialProperties(const Widget* source);
  // Whether clone() copies this child along with the widget's properties;
  // containers that copy some children themselves answer false for those.
  virtual bool isClonedWithWidget(const Node* /*child*/) const { return true; }

  virtual bool onTouchBegan(Touch* touch);
  virtual void onTouchMoved(Touch* touch);
  virtual void onTouchEnded(Touch* touch);
  virtual void onTouchCancelled(Touch* touch);
  void report(TouchEventType type);

 private:
  void copyProperties(const Widget* source);

  bool touchEnabled_ = false;
  bool swallow_ = true;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool pressLook_ = false;  // the highlight is a touch's pressed look
  bool bright_ = true;
  bool flippedX_ = false, flippedY_ = false;
  EventListenerTouchOneByOne* listener_ = nullptr;  // retained while touch-enabled
  TouchCallback touchCallback_;
  Vec2 touchBegan_, touchMove_, touchEnd_;
  std::string customProperty_;
  int actionTag_ = 0;
  bool rendererVisible_ = true;
};

}  // namespace kit::ui
