#pragma once
// Touch events and their listeners.
#include <functional>
#include <string>
#include <vector>

#include "kit/Ref.h"

namespace kit {

class Node;
class Touch;

class Event {
 public:
  enum class Type { TOUCH, CUSTOM };
  explicit Event(Type type) : type_(type) {}
  virtual ~Event() = default;
  Type getType() const { return type_; }
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }
  // The node of the listener being called, or null for a fixed-priority one.
  Node* getCurrentTarget() const { return currentTarget_; }
  void setCurrentTarget(Node* n) { currentTarget_ = n; }

 private:
  Type type_;
  bool stopped_ = false;
  Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
 public:
  enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
  EventTouch(EventCode code, std::vector<Touch*> touches)
      : Event(Type::TOUCH), code_(code), touches_(std::move(touches)) {}
  EventCode getEventCode() const { return code_; }
  const std::vector<Touch*>& getTouches() const { return touches_; }

 private:
  EventCode code_;
  std::vector<Touch*> touches_;
};

// A named event; its data belongs to the sender.
class EventCustom : public Event {
 public:
  explicit EventCustom(std::string eventName) : Event(Type::CUSTOM), name_(std::move(eventName)) {}
  const std::string& getEventName() const { return name_; }
  void setUserData(void* data) { userData_ = data; }
  void* getUserData() const { return userData_; }

 private:
  std::string name_;
  void* userData_ = nullptr;
};

class EventListener : public Ref {
 public:
  enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, CUSTOM };
  Type getType() const { return type_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool isRegistered() const { return registered_; }
  Node* getAssociatedNode() const { return node_; }
  int getFixedPriority() const { return fixedPriority_; }

 protected:
  explicit EventListener(Type type) : type_(type) {}

 private:
  friend class EventDispatcher;
  Type type_;
  bool enabled_ = true;
  bool registered_ = false;
  Node* node_ = nullptr;  // not retained; the node removes its listeners when it dies
  int fixedPriority_ = 0;
};

// Touches one at a time. A listener whose onTouchBegan returns true claims the
// touch and gets its moves and end; with swallowing, nobody behind it does.
class EventListenerTouchOneByOne : public EventListener {
 public:
  static EventListenerTouchOneByOne* create();
  void setSwallowTouches(bool on) { swallow_ = on; }
  bool isSwallowTouches() const { return swallow_; }

  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;

 private:
  friend class EventDispatcher;
  EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
  bool swallow_ = false;
  std::vector<int> claimed_;  // touch ids
};

// Every touch of an event that no one-by-one listener swallowed, together.
class EventListenerTouchAllAtOnce : public EventListener {
 public:
  static EventListenerTouchAllAtOnce* create();

  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

 private:
  EventListenerTouchAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE) {}
};

// Named events of one name.
class EventListenerCustom : public EventListener {
 public:
  static EventListenerCustom* create(const std::string& eventName, std::function<void(EventCustom*)> callback);
  const std::string& getEventName() const { return name_; }

  std::function<void(EventCustom*)> onEvent;

 protected:
  explicit EventListenerCustom(std::string eventName) : EventListener(Type::CUSTOM), name_(std::move(eventName)) {}

 private:
  std::string name_;
};

}  // namespace kit
