#pragma once
// Delivers touches to listeners. Listeners with a scene-graph priority are
// called front-most node first (the reverse of drawing order) and only while
// their node runs in the running scene; fixed-priority listeners below 0 come
// before them, the others after. One-by-one listeners see each touch first;
// all-at-once listeners then get the touches nobody swallowed.
//
// Touches enter through the injection calls (the platform's touch input, and
// tests): touchBegan / touchMoved / touchEnded / touchCancelled. Named events
// (EventCustom) go, in the same order, to the custom listeners of their name.
#include <map>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

namespace kit {

class EventCustom;
class EventListener;
class EventTouch;
class Node;
class Touch;

class EventDispatcher {
 public:
  EventDispatcher() = default;
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // The listener is retained until it is removed.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  void addEventListenerWithFixedPriority(EventListener* listener, int priority);
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(Node* node);
  void removeAllEventListeners();
  size_t listenerCount() const { return listeners_.size(); }
  bool hasListenerFor(const Node* node) const;

  struct TouchPoint {
    int id;
    Vec2 location;
  };
  void touchesBegan(const std::vector<TouchPoint>& points);
  void touchesMoved(const std::vector<TouchPoint>& points);
  void touchesEnded(const std::vector<TouchPoint>& points);
  void touchesCancelled(const std::vector<TouchPoint>& points);
  void touchBegan(const Vec2& location, int id = 0) { touchesBegan({{id, location}}); }
  void touchMoved(const Vec2& location, int id = 0) { touchesMoved({{id, location}}); }
  void touchEnded(const Vec2& location, int id = 0) { touchesEnded({{id, location}}); }
  void touchCancelled(const Vec2& location, int id = 0) { touchesCancelled({{id, location}}); }
  // Forgets touches in progress.
  void clearTouches();

  // Calls the enabled custom listeners of the event's name; main thread.
  void dispatchEvent(EventCustom& event);

 private:
  class Hold;
  void dispatch(EventTouch& event);
  void finish(const std::vector<TouchPoint>& points, bool cancelled);
  std::vector<EventListener*> orderedListeners() const;
  void detach(EventListener* listener);

  std::vector<EventListener*> listeners_;  // retained, in order of adding
  // How many of them each node has: a node that dies without listeners (most
  // of them) costs one look-up, not a walk of every listener.
  std::unordered_map<const Node*, size_t> perNode_;
  std::map<int, Touch*> touches_;          // retained, began and not yet ended
};

}  // namespace kit
