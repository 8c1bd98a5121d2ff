#pragma once
// Runs the actions of every node, frame by frame. A node with actions is
// retained until its last action ends or is removed. An action is stopped
// once, whether it ends or is removed.
#include <cstddef>
#include <vector>

namespace kit {

class Action;
class Node;

class ActionManager {
 public:
  ActionManager() = default;
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  void addAction(Action* action, Node* target, bool paused);
  void removeAllActions();
  void removeAllActionsFromTarget(Node* target);
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsByTag(int tag, Node* target);
  Action* getActionByTag(int tag, const Node* target) const;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const;
  size_t getNumberOfRunningActions() const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);

  void update(float dt);

 private:
  struct Element {
    Node* target = nullptr;
    std::vector<Action*> actions;  // retained; null marks a removed slot
    bool paused = false;
  };
  Element* find(const Node* target);
  const Element* find(const Node* target) const;
  bool holds(const Action* action) const;
  // Drops the action; one taken away before it is done is stopped first,
  // unless it is the one stepping (it stops when its step returns).
  void detach(Element& e, size_t index, bool stopIt = true);
  void compact();

  std::vector<Element> elements_;
  int updating_ = 0;
  Action* stepping_ = nullptr;
};

}  // namespace kit
