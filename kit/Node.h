#pragma once
// The scene-graph node: name, tag, z-order, visibility, geometry, opacity and
// colour (optionally cascading to children), children retained by their
// parent, actions and keyed schedules that stop with clean-up.
#include <functional>
#include <string>
#include <vector>

#include "kit/Geometry.h"
#include "kit/Ref.h"
#include "kit/Scheduler.h"

namespace kit {

class Action;
class PhysicsBody;

class Node : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  static Node* create();
  ~Node() override;

  // --- identity
  const std::string& getName() const { return name_; }
  void setName(const std::string& name);
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Short description for logs.
  virtual std::string getDescription() const;

  // --- tree
  // The version of the tree below this node: it changes whenever the name
  // of this node or of a node below it changes, or a child is added to,
  // removed from or reordered in any of them. Each change takes a number
  // never given before (so does each new node), so a search of this tree by
  // name may keep its answer while the version stays, even when the node is
  // destroyed and another one takes its address.
  unsigned long long getTreeVersion() const { return treeVersion_; }
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void addChild(Node* child, int localZOrder, const std::string& name);
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  template <class T>
  T* getChildByName(const std::string& name) const {
    return dynamic_cast<T*>(getChildByName(name));
  }
  // Children in drawing order: local z-order, then order of addition (a
  // child reordered counts as added again).
  const std::vector<Node*>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  void reorderChild(Node* child, int localZOrder);
  int getLocalZOrder() const { return localZOrder_; }
  void setLocalZOrder(int z);
  // The scene at the root of this node's tree, or null.
  class Scene* getScene() const;

  // --- lifecycle
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  // Stops the node's actions and schedules, children included.
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // --- geometry
  virtual void setPosition(const Vec2& p) { position_ = p; }
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  virtual void setAnchorPoint(const Vec2& p) { anchorPoint_ = p; }
  const Vec2& getAnchorPoint() const { return anchorPoint_; }
  Vec2 getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
  }
  virtual void setContentSize(const Size& s) { contentSize_ = s; }
  const Size& getContentSize() const { return contentSize_; }
  void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
  virtual void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
  virtual void setScaleX(float s) { scaleX_ = s; }
  virtual void setScaleY(float s) { scaleY_ = s; }
  // The uniform scale; meaningful when x and y scale are equal.
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Degrees, clockwise.
  virtual void setRotation(float degrees) { rotation_ = degrees; }
  float getRotation() const { return rotation_; }
  void setSkewX(float s) { skewX_ = s; }
  void setSkewY(float s) { skewY_ = s; }
  float getSkewX() const { return skewX_; }
  float getSkewY() const { return skewY_; }

  AffineTransform getNodeToParentTransform() const;
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(const Vec2& world) const;
  Vec2 convertToWorldSpace(const Vec2& local) const;
  // The same, relative to the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& world) const;
  Vec2 convertToWorldSpaceAR(const Vec2& local) const;
  // The node's rectangle in its parent's space.
  virtual Rect getBoundingBox() const;

  // --- appearance
  virtual void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  virtual void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return opacity_; }
  uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
  virtual void updateDisplayedOpacity(uint8_t parentOpacity);
  void setCascadeOpacityEnabled(bool on);
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  virtual void setColor(const Color3B& color);
  const Color3B& getColor() const { return color_; }
  const Color3B& getDisplayedColor() const { return displayedColor_; }
  virtual void updateDisplayedColor(const Color3B& parentColor);
  void setCascadeColorEnabled(bool on);
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  void setGlobalZOrder(float z) { globalZOrder_ = z; }
  float getGlobalZOrder() const { return globalZOrder_; }

  // --- user data (not owned; the user object is retained)
  void setUserData(void* data) { userData_ = data; }
  void* getUserData() const { return userData_; }
  void setUserObject(Ref* object);
  Ref* getUserObject() const { return userObject_; }

  // --- physics: the body (retained) joins the physics world of the node's
  // scene while the node runs; replacing or removing it takes the old one
  // out of its world. A body belongs to one node at a time.
  void setPhysicsBody(PhysicsBody* body);
  PhysicsBody* getPhysicsBody() const { return physicsBody_; }

  // --- actions
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // --- schedules
  void schedule(Scheduler::Callback callback, const std::string& key);
  void schedule(Scheduler::Callback callback, float interval, const std::string& key);
  void schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay,
                const std::string& key);
  void scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key);
  void unschedule(const std::string& key);
  void unscheduleAllCallbacks();
  bool isScheduled(const std::string& key) const;
  // Calls update(dt) every frame while the node runs.
  void scheduleUpdate();
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  virtual void update(float /*dt*/) {}
  // Pauses or resumes this node's schedules and actions.
  void pause();
  void resume();

 protected:
  Node();
  void insertChild(Node* child, int localZOrder);
  void detachChild(Node* child, bool cleanup);
  // Puts the child after every child of its z-order or a lower one.
  void placeChild(Node* child);
  // Gives this node and every node above it a new tree version.
  void treeChanged();
  void joinPhysicsWorld();

 private:
  std::string name_;
  int tag_ = kInvalidTag;
  int localZOrder_ = 0;
  unsigned long long treeVersion_;
  float globalZOrder_ = 0;
  bool visible_ = true;
  Vec2 position_;
  Vec2 anchorPoint_;
  Size contentSize_;
  bool ignoreAnchor_ = false;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  float skewX_ = 0, skewY_ = 0;
  uint8_t opacity_ = 255, displayedOpacity_ = 255;
  bool cascadeOpacity_ = false;
  Color3B color_, displayedColor_;
  bool cascadeColor_ = false;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  bool running_ = false;
  void* userData_ = nullptr;
  Ref* userObject_ = nullptr;
  PhysicsBody* physicsBody_ = nullptr;
};

}  // namespace kit
