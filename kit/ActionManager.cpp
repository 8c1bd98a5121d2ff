/*
 * Keeps one element per target, holding its actions in the order they were added, and steps them
 * once per update unless the target is paused. Actions and nodes may call back into the manager at
 * any point of this, so removal only empties a slot, and compact() erases empty slots and elements
 * once no update is running. Element pointers are looked up again after such calls.
 */
#include "kit/ActionManager.h"

#include <algorithm>

#include "kit/Action.h"
#include "kit/Node.h"

namespace kit {

ActionManager::~ActionManager() { removeAllActions(); }

// The result points into elements_, so adding an element or compacting can invalidate it.
ActionManager::Element* ActionManager::find(const Node* target) {
  for (auto& e : elements_)
    if (e.target == target) return &e;
  return nullptr;
}

const ActionManager::Element* ActionManager::find(const Node* target) const {
  for (const auto& e : elements_)
    if (e.target == target) return &e;
  return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  Element* e = find(target);
  if (!e) {
    // The paused argument counts only for a new element; a target already listed keeps its flag.
    elements_.push_back(Element{target, {}, paused});
    target->retain();
    e = &elements_.back();
  }
  action->retain();
  e->actions.push_back(action);
  action->startWithTarget(target);
}

// Searches all targets, as an action removed from one may have been added to another.
bool ActionManager::holds(const Action* action) const {
  for (const auto& e : elements_)
    if (std::find(e.actions.begin(), e.actions.end(), action) != e.actions.end()) return true;
  return false;
}

void ActionManager::detach(Element& e, size_t index, bool stopIt) {
  Action* a = e.actions[index];
  if (!a) return;
  // Emptied before stop() and release(), so that a call back from either does not find the action
  // here again.
  e.actions[index] = nullptr;
  if (stopIt && a != stepping_ && a->getTarget()) a->stop();
  a->release();
}

void ActionManager::compact() {
  // Erasing would shift the indexes that a running update uses; the outermost update compacts when
  // it ends.
  if (updating_) return;
  std::vector<Node*> toRelease;
  for (auto& e : elements_) {
    e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
    if (e.actions.empty()) toRelease.push_back(e.target);
  }
  elements_.erase(std::remove_if(elements_.begin(), elements_.end(),
                                 [](const Element& e) { return e.actions.empty(); }),
                  elements_.end());
  // Releasing a target can destroy it, which calls back into this manager.
  for (Node* n : toRelease) n->release();
}

void ActionManager::removeAllActions() {
  for (auto& e : elements_)
    for (size_t i = 0; i < e.actions.size(); ++i) detach(e, i);
  compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  if (Element* e = find(target)) {
    for (size_t i = 0; i < e->actions.size(); ++i) detach(*e, i);
    compact();
  }
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (auto& e : elements_)
    for (size_t i = 0; i < e.actions.size(); ++i)
      if (e.actions[i] == action) {
        detach(e, i);
        compact();
        // The loops cannot go on, as compact() may have erased what they walk.
        return;
      }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  if (Element* e = find(target))
    for (size_t i = 0; i < e->actions.size(); ++i)
      if (e->actions[i] && e->actions[i]->getTag() == tag) {
        detach(*e, i);
        compact();
        return;
      }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
  if (Element* e = find(target)) {
    // Slots can be null during an update, hence the check before getTag().
    for (size_t i = 0; i < e->actions.size(); ++i)
      if (e->actions[i] && e->actions[i]->getTag() == tag) detach(*e, i);
    compact();
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  if (const Element* e = find(target))
    for (Action* a : e->actions)
      if (a && a->getTag() == tag) return a;
  return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  const Element* e = find(target);
  if (!e) return 0;
  // The vector's size would also count slots emptied during an update.
  return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                           [](Action* a) { return a != nullptr; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
  size_t n = 0;
  for (const auto& e : elements_)
    for (Action* a : e.actions)
      if (a) ++n;
  return n;
}

void ActionManager::pauseTarget(Node* target) {
  // Has no effect on a target without actions. During an update, a target whose turn has begun
  // still steps its remaining actions this frame.
  if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (Element* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
  ++updating_;
  // Walk by target so that elements added meanwhile are seen next frame.
  std::vector<Node*> targets;
  // The plain pointers stay valid, as no element gives up its retain while updating_ is above
  // zero.
  targets.reserve(elements_.size());
  for (auto& e : elements_) targets.push_back(e.target);
  for (Node* target : targets) {
    Element* e = find(target);
    if (!e || e->paused) continue;
    // Fixed beforehand, so actions added by a step wait for the next frame.
    size_t count = e->actions.size();
    for (size_t i = 0; i < count; ++i) {
      e = find(target);  // the vector may have grown
      if (!e || i >= e->actions.size()) break;
      Action* a = e->actions[i];
      if (!a) continue;
      // The step may remove the action, and this retain keeps it alive for the checks below.
      a->retain();
      // Restored afterwards, as a step may itself call update().
      Action* outer = stepping_;
      stepping_ = a;
      a->step(dt);
      stepping_ = outer;
      e = find(target);
      if (e && i < e->actions.size() && e->actions[i] == a) {
        if (a->isDone()) {
          a->stop();
          e = find(target);
          // Already stopped, so detach() must not stop it again.
          if (e && i < e->actions.size() && e->actions[i] == a) detach(*e, i, false);
        }
      } else if (a->getTarget() && !holds(a)) {
        // An action added again during its step is spared by holds(), as a stop would end its new
        // run.
        a->stop();  // removed by its own step
      }
      a->release();
    }
  }
  --updating_;
  compact();
}

}  // namespace kit
