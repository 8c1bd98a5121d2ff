/*
 * Turns injected touch points and named events into listener calls. The touch calls resolve ids to
 * the Touch objects in touches_ and pass them to dispatch() in an EventTouch; dispatchEvent()
 * serves custom events. Both walk a snapshot from orderedListeners() that Hold keeps alive, so
 * callbacks may add and remove listeners meanwhile, and live() is asked again before a listener is
 * called. perNode_ has to stay in step with the node listeners in listeners_, because look-ups,
 * removal by node and the drawing order rely on it.
 */
#include "kit/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "kit/Director.h"
#include "kit/EventListener.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "kit/Touch.h"

namespace kit {
namespace {

// Whether a listener of the snapshot may still be called: callbacks before it
// may have removed it or taken its node out of the scene.
bool live(const EventListener* l) {
  // Removal clears registered_, and Hold keeps the removed listener valid, so it can still be
  // asked here.
  return l->isRegistered() && l->isEnabled() && (!l->getAssociatedNode() || l->getAssociatedNode()->isRunning());
}

// The drawing order (children below z 0, the node, then the other children)
// of the nodes that have listeners; the others are passed by without a
// record.
void visitInDrawOrder(Node* node, const std::unordered_map<const Node*, size_t>& withListeners,
                      std::unordered_map<const Node*, size_t>& order) {
  // The split needs the children sorted by z: the first loop stops at the first child at 0 or
  // above.
  const auto& children = node->getChildren();
  size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    visitInDrawOrder(children[i], withListeners, order);
  // The position is the number of nodes recorded so far. If a node and its children at z -1, 0 and
  // 2 all have listeners, the child at -1 gets 0, the node 1 and the others 2 and 3.
  if (withListeners.count(node)) order.emplace(node, order.size());
  for (; i < children.size(); ++i) visitInDrawOrder(children[i], withListeners, order);
}

}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  auto* l = new EventListenerTouchOneByOne();
  l->autorelease();
  return l;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
  auto* l = new EventListenerTouchAllAtOnce();
  l->autorelease();
  return l;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
  auto* l = new EventListenerCustom(eventName);
  l->onEvent = std::move(callback);
  l->autorelease();
  return l;
}

EventDispatcher::~EventDispatcher() {
  removeAllEventListeners();
  clearTouches();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
  // A listener that is already registered stays as it is, which keeps it from being in listeners_
  // twice. To change its node or priority, remove it first.
  if (!listener || !node || listener->registered_) return;
  listener->retain();
  listener->registered_ = true;
  listener->node_ = node;
  listener->fixedPriority_ = 0;
  listeners_.push_back(listener);
  ++perNode_[node];
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
  if (!listener || listener->registered_) return;
  listener->retain();
  listener->registered_ = true;
  listener->node_ = nullptr;
  listener->fixedPriority_ = priority;
  listeners_.push_back(listener);
}

// Gives back the reference taken on adding, which may be the last one. Callers therefore take the
// listener out of listeners_ and settle perNode_ first, and don't use it afterwards.
void EventDispatcher::detach(EventListener* listener) {
  listener->registered_ = false;
  listener->node_ = nullptr;
  listener->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
  // The pointer is only compared until it is found, so null or a listener that was already removed
  // does nothing.
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  if (listener->node_) {
    auto count = perNode_.find(listener->node_);
    // An entry never stays at zero, since hasListenerFor() and the drawing order only test whether
    // the node is present.
    if (count != perNode_.end() && --count->second == 0) perNode_.erase(count);
  }
  detach(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  if (!node) return;
  auto count = perNode_.find(node);
  if (count == perNode_.end()) return;
  perNode_.erase(count);
  // Collected and erased before the first release: destroying a listener also destroys its
  // callbacks and what they captured, and that may call back into this dispatcher.
  std::vector<EventListener*> gone;
  for (EventListener* l : listeners_)
    if (l->node_ == node) gone.push_back(l);
  if (gone.empty()) return;
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [node](EventListener* l) { return l->node_ == node; }),
                   listeners_.end());
  for (EventListener* l : gone) detach(l);
}

void EventDispatcher::removeAllEventListeners() {
  std::vector<EventListener*> gone;
  // After the swap, code run by a release below finds listeners_ already empty.
  gone.swap(listeners_);
  perNode_.clear();
  for (EventListener* l : gone) detach(l);
}

bool EventDispatcher::hasListenerFor(const Node* node) const { return node && perNode_.count(node) > 0; }

// Sends no cancel. Later moves and ends of these ids are ignored until the id begins again, which
// also drops the claims listeners still have on it.
void EventDispatcher::clearTouches() {
  for (auto& [id, t] : touches_) t->release();
  touches_.clear();
}

// Fixed priorities -5 and 3, with node B drawn over node A, give the order -5, B, A, 3. A fixed
// priority of 0 belongs to the last group.
std::vector<EventListener*> EventDispatcher::orderedListeners() const {
  std::unordered_map<const Node*, size_t> order;
  order.reserve(perNode_.size());
  if (Scene* scene = Director::getInstance()->getRunningScene()) visitInDrawOrder(scene, perNode_, order);
  std::vector<EventListener*> before, graph, after;
  for (EventListener* l : listeners_) {
    if (!l->isEnabled()) continue;
    if (l->node_) {
      // A node outside the running scene has no position; leaving it out here also keeps
      // order.at() below from throwing.
      if (order.count(l->node_) && l->node_->isRunning()) graph.push_back(l);
    } else if (l->fixedPriority_ < 0) {
      before.push_back(l);
    } else {
      after.push_back(l);
    }
  }
  auto byPriority = [](EventListener* a, EventListener* b) { return a->fixedPriority_ < b->fixedPriority_; };
  std::stable_sort(before.begin(), before.end(), byPriority);
  std::stable_sort(after.begin(), after.end(), byPriority);
  // The highest position was drawn last and is front-most, so it goes first. The sort is stable,
  // so listeners of one node keep the order of adding.
  std::stable_sort(graph.begin(), graph.end(), [&order](EventListener* a, EventListener* b) {
    return order.at(a->node_) > order.at(b->node_);
  });
  std::vector<EventListener*> out;
  out.reserve(before.size() + graph.size() + after.size());
  out.insert(out.end(), before.begin(), before.end());
  out.insert(out.end(), graph.begin(), graph.end());
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// Listeners and their nodes stay alive while one event runs, whatever the
// callbacks remove.
class EventDispatcher::Hold {
 public:
  explicit Hold(std::vector<EventListener*> listeners) : listeners_(std::move(listeners)) {
    for (EventListener* l : listeners_) {
      l->retain();
      // Kept separately because removing a listener clears its node_, and the destructor must
      // still release the node retained here.
      nodes_.push_back(l->node_);
      if (l->node_) l->node_->retain();
    }
  }
  ~Hold() {
    for (Node* n : nodes_)
      if (n) n->release();
    for (EventListener* l : listeners_) l->release();
  }
  // A copy would release the same references a second time.
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  const std::vector<EventListener*>& listeners() const { return listeners_; }

 private:
  std::vector<EventListener*> listeners_;
  std::vector<Node*> nodes_;
};

void EventDispatcher::dispatchEvent(EventCustom& event) {
  // A listener added by a callback isn't in this snapshot and first hears the next event.
  Hold hold(orderedListeners());
  for (EventListener* base : hold.listeners()) {
    if (event.isStopped()) break;
    if (base->getType() != EventListener::Type::CUSTOM || !live(base)) continue;
    auto* l = static_cast<EventListenerCustom*>(base);
    // Calling an empty std::function would throw.
    if (l->getEventName() != event.getEventName() || !l->onEvent) continue;
    event.setCurrentTarget(l->node_);
    l->onEvent(&event);
  }
}

void EventDispatcher::dispatch(EventTouch& event) {
  Hold hold(orderedListeners());
  const std::vector<EventListener*>& snapshot = hold.listeners();
  // So do the touches: a callback may end, cancel, begin again or clear the
  // touch it is handling.
  const std::vector<Touch*> touches = event.getTouches();
  for (Touch* t : touches) t->retain();

  const auto code = event.getEventCode();
  // The touches that no one-by-one listener swallowed. If touches 1 and 2 begin and a swallowing
  // listener claims 1, the all-at-once listeners get only 2.
  std::vector<Touch*> remaining;
  for (Touch* touch : event.getTouches()) {
    bool swallowed = false;
    for (EventListener* base : snapshot) {
      // After a stop the loops still run out, but no further listener is called, in this pass or
      // the next.
      if (event.isStopped()) break;
      if (base->getType() != EventListener::Type::TOUCH_ONE_BY_ONE || !live(base)) continue;
      auto* l = static_cast<EventListenerTouchOneByOne*>(base);
      event.setCurrentTarget(l->node_);
      if (code == EventTouch::EventCode::BEGAN) {
        if (!l->onTouchBegan) continue;
        bool claimed = l->onTouchBegan(touch, &event);
        // A listener that removed itself in the callback gets no claim and swallows nothing, so
        // the touch goes on to the next one.
        if (claimed && l->isRegistered()) {
          l->claimed_.push_back(touch->getId());
          if (l->swallow_) swallowed = true;
        }
      } else {
        auto it = std::find(l->claimed_.begin(), l->claimed_.end(), touch->getId());
        if (it == l->claimed_.end()) continue;
        // Erased before the callback, which may begin the same id again: that changes claimed_,
        // and a new claim must not be the one erased.
        if (code != EventTouch::EventCode::MOVED) l->claimed_.erase(it);
        auto& fn = code == EventTouch::EventCode::MOVED   ? l->onTouchMoved
                   : code == EventTouch::EventCode::ENDED ? l->onTouchEnded
                                                          : l->onTouchCancelled;
        if (fn) fn(touch, &event);
        if (l->swallow_) swallowed = true;
      }
      if (swallowed) break;
    }
    if (!swallowed) remaining.push_back(touch);
  }

  if (!remaining.empty()) {
    for (EventListener* base : snapshot) {
      if (event.isStopped()) break;
      if (base->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE || !live(base)) continue;
      auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
      event.setCurrentTarget(l->node_);
      auto& fn = code == EventTouch::EventCode::BEGAN   ? l->onTouchesBegan
                 : code == EventTouch::EventCode::MOVED ? l->onTouchesMoved
                 : code == EventTouch::EventCode::ENDED ? l->onTouchesEnded
                                                        : l->onTouchesCancelled;
      if (fn) fn(remaining, &event);
    }
  }

  for (Touch* t : touches) t->release();
}

void EventDispatcher::touchesBegan(const std::vector<TouchPoint>& points) {
  std::vector<Touch*> touches;
  for (const auto& p : points) {
    auto it = touches_.find(p.id);
    if (it != touches_.end()) {
      // An id that begins twice drops its earlier touch without an end or cancel call.
      it->second->release();
      touches_.erase(it);
    }
    // A claim left over from an earlier touch of this id (its listener's node
    // left the scene before the end) must not catch the new one.
    for (EventListener* l : listeners_)
      if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->claimed_;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), p.id), claimed.end());
      }
    Touch* t = Touch::create(p.id, p.location);
    // This reference belongs to touches_ and is released by clearTouches(), finish() or a new
    // begin of the id.
    t->retain();
    touches_[p.id] = t;
    touches.push_back(t);
  }
  if (touches.empty()) return;
  EventTouch event(EventTouch::EventCode::BEGAN, touches);
  dispatch(event);
}

void EventDispatcher::touchesMoved(const std::vector<TouchPoint>& points) {
  std::vector<Touch*> touches;
  for (const auto& p : points) {
    auto it = touches_.find(p.id);
    if (it == touches_.end()) continue;
    // The same Touch object serves from begin to end and is moved before the dispatch, so
    // callbacks see the new location.
    it->second->moveTo(p.location);
    touches.push_back(it->second);
  }
  if (touches.empty()) return;
  EventTouch event(EventTouch::EventCode::MOVED, touches);
  dispatch(event);
}

namespace {
// Ids that never began are skipped, and so is the second mention of an id, since the first has
// taken it out of the map.
void finishTouches(std::map<int, Touch*>& live, const std::vector<EventDispatcher::TouchPoint>& points,
                   std::vector<Touch*>& out) {
  for (const auto& p : points) {
    auto it = live.find(p.id);
    if (it == live.end()) continue;
    it->second->moveTo(p.location);
    out.push_back(it->second);  // the reference moves to out
    live.erase(it);
  }
}
}  // namespace

void EventDispatcher::finish(const std::vector<TouchPoint>& points, bool cancelled) {
  std::vector<Touch*> touches;
  // The touches leave touches_ before any callback runs, so one that begins the same id again gets
  // a fresh entry that this call doesn't remove.
  finishTouches(touches_, points, touches);
  if (touches.empty()) return;
  EventTouch event(cancelled ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, touches);
  dispatch(event);
  // Releases the references that finishTouches() took over from touches_.
  for (Touch* t : touches) t->release();
}

void EventDispatcher::touchesEnded(const std::vector<TouchPoint>& points) { finish(points, false); }
void EventDispatcher::touchesCancelled(const std::vector<TouchPoint>& points) { finish(points, true); }

}  // namespace kit
