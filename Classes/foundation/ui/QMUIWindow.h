#pragma once
// A popup window over a node tree whose child "window" is the panel that
// animates (its place in the tree is its resting position). Show and hide
// run the animations named by the action types and report the window events
// to one default handler per event and to ordered listeners.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

namespace kit {
class FiniteTimeAction;
class Node;
}  // namespace kit

class QMUIWindow {
 public:
  enum EVENT { WILL_SHOW = 1, DID_SHOW = 2, WILL_HIDE = 3, DID_HIDE = 4, FIRST_SHOW = 5 };
  using Params = std::unordered_map<std::string, std::string>;

  struct listenerData {
    int priority;  // lower runs first
    std::string name;
    std::function<void()> callback;
  };

  // Names the node, hides it and keeps it (retained) as the window's root.
  QMUIWindow(const std::string& name, kit::Node* node);
  virtual ~QMUIWindow();
  QMUIWindow(const QMUIWindow&) = delete;
  QMUIWindow& operator=(const QMUIWindow&) = delete;

  void show();
  // The same for handlers that take the map; no first-show event, the root
  // keeps its position.
  void show(const Params& params);
  void hide();

  // One default handler per event: setting either kind drops the other.
  void setDefalutHandlers(EVENT event, std::function<void()> handler);
  void setDefalutHandlers(EVENT event, std::function<void(const Params&)> handler);
  // Sorted by ascending priority; equal priorities keep the order of adding.
  void addListener(EVENT event, const std::string& name, std::function<void()> callback, int priority);
  // A listener removed after the next dispatch of its event.
  void addOnceListener(EVENT event, std::function<void()> callback, int priority);
  // Takes effect at the end of the next dispatch of an event with listeners.
  void removeListener(const std::string& name);

  virtual kit::Node* getVirtualRender() const { return virtualRender; }
  virtual bool isShowOnce() const { return showOnce; }
  virtual void setShowOnce(bool shown) { showOnce = shown; }
  virtual const std::string& getShowingActionType() const { return showingActionType; }
  virtual void setShowingActionType(const std::string& type) { showingActionType = type; }
  virtual const std::string& getHidingActionType() const { return hidingActionType; }
  virtual void setHidingActionType(const std::string& type) { hidingActionType = type; }
  const kit::Vec2& getWindowPosition() const { return windowPosition; }

 private:
  void dispatch(EVENT event, const Params* params);
  void showWith(const Params* params);
  kit::FiniteTimeAction* showingAction() const;
  kit::FiniteTimeAction* hidingAction() const;
  kit::Node* panel() const;

  kit::Node* virtualRender = nullptr;
  bool showOnce = false;
  std::string showingActionType, hidingActionType;
  std::unordered_map<EVENT, std::function<void(const Params&)>> defaultHandlersWithParams;
  std::unordered_map<EVENT, std::function<void()>> defaultHandlers;
  std::unordered_map<EVENT, std::vector<listenerData>> listeners;
  std::vector<std::string> removeQueue;
  kit::Vec2 windowPosition;
  // Expires with the window; callbacks and actions that outlive it check it.
  std::shared_ptr<QMUIWindow*> self;
};
