#pragma once
// Base of every action run on a node by the action manager. Concrete actions
// (intervals, instants, eases, sequences) derive from it.
#include "kit/Ref.h"

namespace kit {

class Node;

class Action : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  virtual Action* clone() const = 0;
  // The action reversed in time, or null when it has no reverse.
  virtual Action* reverse() const { return nullptr; }
  virtual bool isDone() const { return true; }
  virtual void startWithTarget(Node* target) {
    originalTarget_ = target;
    target_ = target;
  }
  // Called once when the action ends or is stopped.
  virtual void stop() { target_ = nullptr; }
  // Called once per frame with the frame's time.
  virtual void step(float /*dt*/) {}
  // Called with the action's progress from 0 to 1.
  virtual void update(float /*progress*/) {}

  Node* getTarget() const { return target_; }
  void setTarget(Node* target) { target_ = target; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Node* originalTarget_ = nullptr;
  Node* target_ = nullptr;
  int tag_ = kInvalidTag;
};

}  // namespace kit
