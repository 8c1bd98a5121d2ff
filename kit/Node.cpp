/*
 * Implements the tree node: a parent retains its children, keeps them sorted by z-order, and
 * passes entering, leaving, opacity and colour down to them. A child added to a running node
 * enters at once; removal runs its exit, then the optional clean-up, then drops the parent's
 * reference. Actions and schedules live in the director's managers under this node as target. They
 * start paused while the node is not running, and onEnter and onExit resume and pause them.
 * Callbacks may change the tree, so the walks that call them work on retained copies.
 */
#include "kit/Node.h"

#include <algorithm>
#include <cmath>

#include "kit/Action.h"
#include "kit/ActionManager.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/Scene.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/physics/PhysicsWorld.h"

namespace kit {
namespace {
// The last tree version given out; main thread only, as every tree change.
unsigned long long g_lastTreeVersion = 0;
// Reaches the scheduler through the director, so paths that can run during teardown, such as the
// destructor and cleanup(), test Director::exists() first.
Scheduler& scheduler() { return *Director::getInstance()->getScheduler(); }
ActionManager& actions() { return *Director::getInstance()->getActionManager(); }
}  // namespace

// A fresh number, so even a node placed at a freed node's address has a version not seen before.
Node::Node() : treeVersion_(++g_lastTreeVersion) {}

Node* Node::create() {
  Node* n = new Node();
  n->autorelease();
  return n;
}

Node::~Node() {
  for (Node* child : children_) {
    // A child retained elsewhere outlives this node and must not keep a dangling parent. Children
    // get no onExit or cleanup() from here.
    child->parent_ = nullptr;
    child->release();
  }
  children_.clear();
  if (userObject_) userObject_->release();
  setPhysicsBody(nullptr);
  if (Director::exists()) {
    scheduler().unscheduleAllForTarget(this);
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
  }
}

std::string Node::getDescription() const {
  return "<Node | tag = " + std::to_string(tag_) + " name = " + name_ + ">";
}

// --- tree ---------------------------------------------------------------

void Node::setName(const std::string& name) {
  name_ = name;
  treeChanged();
}

// Writes one new number to this node and its ancestors, so comparing a single node's version tells
// whether anything below it changed. If the last number was 7, renaming a leaf gives 8 to the
// leaf, its parent and the root; siblings keep theirs.
void Node::treeChanged() {
  const unsigned long long version = ++g_lastTreeVersion;
  for (Node* n = this; n; n = n->parent_) n->treeVersion_ = version;
}

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
  if (!child) return;
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) return;
  // Set before the insertion, so the child can already be found by its tag while its onEnter runs.
  child->setTag(tag);
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) return;
  child->setName(name);
  insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
  // A child that already has a parent stays there, with no error; to move it, remove it from the
  // old parent first.
  if (child->parent_ || child == this) return;  // a node has one parent
  child->retain();
  child->parent_ = this;
  child->localZOrder_ = localZOrder;
  placeChild(child);
  treeChanged();
  // The child may come from a parent that faded or tinted it.
  child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
  child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
  // Comes last, so the child's onEnter sees its parent, its place and its displayed colours
  // already set.
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::placeChild(Node* child) {
  // The children are in order, and the child is the latest arrival of its
  // z-order: its place is after every child whose z-order is not higher.
  const int z = child->localZOrder_;
  // With z-orders 0, 0, 2, a new child of order 0 goes to index 2, after its equals and before the
  // 2.
  children_.insert(std::upper_bound(children_.begin(), children_.end(), z,
                                    [](int order, const Node* c) { return order < c->localZOrder_; }),
                   child);
}

Node* Node::getChildByTag(int tag) const {
  // Matches nothing, even a child that bears this tag; the empty name is treated likewise in
  // getChildByName.
  if (tag == kInvalidTag) return nullptr;
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void Node::detachChild(Node* child, bool cleanup) {
  // onExit and clean-up may remove other children, or this one: hold the
  // child and find its place again afterwards.
  child->retain();
  // parent_ is still set during the exit and the clean-up, so their code can reach the parent.
  if (child->running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  if (cleanup) child->cleanup();
  auto it = std::find(children_.begin(), children_.end(), child);
  // If a callback has already removed the child, that removal dropped the parent's reference, and
  // a second release here would be one too many.
  if (it != children_.end()) {
    child->parent_ = nullptr;
    children_.erase(it);
    treeChanged();
    child->release();
  }
  child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  if (std::find(children_.begin(), children_.end(), child) == children_.end()) return;
  detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  std::vector<Node*> old;
  // The list is emptied before any callback runs: a callback that removes one of these children
  // finds nothing and cannot release it twice, and children it adds are kept.
  old.swap(children_);
  if (!old.empty()) treeChanged();
  for (Node* child : old) {
    if (child->running_) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
  }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Moves the child without exit or entry, so its actions and schedules go on undisturbed. It lands
// after the children that already have the new z-order.
void Node::reorderChild(Node* child, int localZOrder) {
  if (!child || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->localZOrder_ = localZOrder;
  placeChild(child);
  treeChanged();
}

void Node::setLocalZOrder(int z) {
  // The same z-order again keeps the node's place among its equals.
  if (parent_ && z != localZOrder_)
    parent_->reorderChild(this, z);
  else
    localZOrder_ = z;
}

// Climbs to the root; null when the root is not a scene, as in a tree not yet attached. A scene
// without a parent returns itself.
Scene* Node::getScene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- lifecycle ------------------------------------------------------------

void Node::onEnter() {
  // Set before the children are walked: a child added by one of their callbacks is not in the
  // copy, and insertChild enters it because this flag is already true.
  running_ = true;
  joinPhysicsWorld();
  // Children may be removed by their own onEnter; walk a retained copy.
  std::vector<Node*> copy = children_;
  for (Node* c : copy) c->retain();
  for (Node* c : copy) {
    // Skips a child removed meanwhile, and one that was removed and added again, which is running
    // already.
    if (c->parent_ == this && !c->running_) c->onEnter();
  }
  for (Node* c : copy) c->release();
  resume();
}

void Node::onEnterTransitionDidFinish() {
  std::vector<Node*> copy = children_;
  for (Node* c : copy) c->retain();
  for (Node* c : copy)
    if (c->parent_ == this) c->onEnterTransitionDidFinish();
  for (Node* c : copy) c->release();
}

void Node::onExitTransitionDidStart() {
  std::vector<Node*> copy = children_;
  for (Node* c : copy) c->retain();
  for (Node* c : copy)
    if (c->parent_ == this) c->onExitTransitionDidStart();
  for (Node* c : copy) c->release();
}

void Node::onExit() {
  // The node's own actions and schedules stop before its children leave. With running_ false, a
  // child added during their exit is not entered.
  pause();
  running_ = false;
  // The body only leaves the world and stays attached to the node, so the next onEnter puts it
  // back.
  if (physicsBody_) physicsBody_->removeFromWorld();
  std::vector<Node*> copy = children_;
  for (Node* c : copy) c->retain();
  for (Node* c : copy)
    if (c->parent_ == this && c->running_) c->onExit();
  for (Node* c : copy) c->release();
}

void Node::setPhysicsBody(PhysicsBody* body) {
  if (body == physicsBody_) return;
  if (body && body->getNode()) body->getNode()->setPhysicsBody(nullptr);
  if (PhysicsBody* old = physicsBody_) {
    physicsBody_ = nullptr;
    old->removeFromWorld();
    old->setNode(nullptr);
    old->release();
  }
  if (!body) return;
  body->retain();
  body->setNode(this);
  physicsBody_ = body;
  // On a node that is not running the body waits for onEnter to join.
  if (running_) joinPhysicsWorld();
}

void Node::joinPhysicsWorld() {
  // A body already in a world stays where it is. With no scene above, or a scene without a physics
  // world, the body stays outside.
  if (!physicsBody_ || physicsBody_->getWorld()) return;
  Scene* scene = getScene();
  if (PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr) world->addBody(physicsBody_);
}

// Removes the actions and schedules of the whole subtree, so nothing resumes if the node is added
// again. Removal without clean-up leaves them paused instead, ready for the next onEnter.
void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  unscheduleUpdate();
  std::vector<Node*> copy = children_;
  for (Node* c : copy) c->retain();
  for (Node* c : copy) c->cleanup();
  for (Node* c : copy) c->release();
}

// --- geometry ---------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
  // Rotation is in degrees and clockwise, hence the minus: 90 gives cr 0 and sr -1, so at scale 1
  // the local x axis (1, 0) maps to (0, -1), pointing down where y points up.
  const float r = -rotation_ * 3.14159265358979f / 180.0f;
  const float cr = std::cos(r), sr = std::sin(r);
  AffineTransform t;
  t.a = cr * scaleX_;
  t.b = sr * scaleX_;
  t.c = -sr * scaleY_;
  t.d = cr * scaleY_;
  Vec2 ap = ignoreAnchor_ ? Vec2() : getAnchorPointInPoints();
  // Chosen so that the anchor point lands on position_. Unrotated at scale 2, with anchor point
  // (10, 10) and position (100, 50), the shift is (80, 30), and local (10, 10) maps to (100, 50).
  t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
  t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
  return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  // The operand order matters: the local transform acts first and each parent's after it, up to
  // the root. Nothing is cached, so the cost grows with depth.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
  return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(const Vec2& local) const { return getNodeToWorldTransform().apply(local); }
// The AR pair measures from the anchor point instead of the content's origin: subtracted after
// converting in, added before converting out.
Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
  return convertToNodeSpace(world) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& local) const {
  return convertToWorldSpace(local + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- appearance ---------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
  opacity_ = opacity;
  uint8_t parentOpacity = 255;
  // A parent that does not cascade counts as fully opaque, whatever its own opacity.
  if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
  updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  // The product is an int, so it does not wrap: 128 under 128 gives 16384 / 255 = 64. opacity_
  // itself is untouched, so restoring the parent restores the child exactly.
  displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
  if (cascadeOpacity_)
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool on) {
  cascadeOpacity_ = on;
  // Switching off recomputes the children against 255, which frees them from this node's fading at
  // once.
  for (Node* c : children_) c->updateDisplayedOpacity(on ? displayedOpacity_ : 255);
}

void Node::setColor(const Color3B& color) {
  color_ = color;
  Color3B parentColor = Color3B::white();
  if (parent_ && parent_->cascadeColor_) parentColor = parent_->displayedColor_;
  updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& p) {
  // Each channel scales on its own, so a white parent changes nothing: red 200 under red 100 gives
  // 20000 / 255 = 78.
  displayedColor_ = Color3B(static_cast<uint8_t>(color_.r * p.r / 255),
                            static_cast<uint8_t>(color_.g * p.g / 255),
                            static_cast<uint8_t>(color_.b * p.b / 255));
  if (cascadeColor_)
    for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool on) {
  cascadeColor_ = on;
  for (Node* c : children_) c->updateDisplayedColor(on ? displayedColor_ : Color3B::white());
}

void Node::setUserObject(Ref* object) {
  // Retained before the old one is released, so setting the same object again cannot free it in
  // between.
  if (object) object->retain();
  if (userObject_) userObject_->release();
  userObject_ = object;
}

// --- actions -------------------------------------------------------------------

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  // On a node that is not running the action is added paused and starts when onEnter resumes it.
  actions().addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() {
  if (Director::exists()) actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) { actions().removeAction(action); }
void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actions().removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
  return actions().getNumberOfRunningActionsInTarget(this);
}

// --- schedules -------------------------------------------------------------------

void Node::schedule(Scheduler::Callback callback, const std::string& key) {
  schedule(std::move(callback), 0.0f, key);
}

void Node::schedule(Scheduler::Callback callback, float interval, const std::string& key) {
  // Node and key together identify the schedule; unschedule and isScheduled look it up by the same
  // pair.
  scheduler().schedule(std::move(callback), this, interval, !running_, key);
}

void Node::schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
  scheduler().schedule(std::move(callback), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key) {
  scheduler().schedule(std::move(callback), this, 0, 0, delay, !running_, key);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(key, this); }

void Node::unscheduleAllCallbacks() {
  if (Director::exists()) scheduler().unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
  return scheduler().isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
  // The lambda holds a bare pointer to the node, so the entry must be gone before the node is.
  scheduler().scheduleUpdate(this, priority, !running_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
  if (Director::exists()) scheduler().unscheduleUpdate(this);
}

void Node::pause() {
  if (!Director::exists()) return;
  // Affects this node alone; its children are paused by their own onExit.
  scheduler().pauseTarget(this);
  actions().pauseTarget(this);
}

void Node::resume() {
  scheduler().resumeTarget(this);
  actions().resumeTarget(this);
}

}  // namespace kit
