#pragma once
// An invisible node that runs an action on itself and reports every frame,
// so that any value can follow the kit's actions and eases: the listener
// reads the capture node's position, scale, rotation or opacity and applies
// it where it likes. The target is not animated.
#include <functional>

#include "kit/Action.h"
#include "kit/ActionInterval.h"
#include "kit/Node.h"

class QMActionCapture : public kit::Node {
 public:
  // (capture node, finished)
  using Listener = std::function<void(kit::Node*, bool)>;

  // A new capture node added as a child of the target; null for a null target.
  static QMActionCapture* create(kit::Node* target);
  bool init(kit::Node* target);

  void setListener(Listener listener) { listener_ = std::move(listener); }
  using kit::Node::runAction;
  // Runs the action. Every frame while it runs the listener gets false; on
  // the first frame after it ends it gets true once, and the capture node
  // removes itself from its parent.
  void runAction(kit::FiniteTimeAction* action);
  bool isFinished() const { return finished_; }

 protected:
  QMActionCapture() = default;

 private:
  Listener listener_;
  bool finished_ = false;
};
