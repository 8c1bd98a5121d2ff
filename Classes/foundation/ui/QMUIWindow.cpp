/*
 * Drives a popup through showing and hiding by running actions on its panel and reporting events
 * through dispatch(). Animated changes end with a callback step that reports the DID event.
 * Handlers run inside dispatch() and may destroy the window, so show(), hide() and dispatch() hold
 * a weak copy of the self token and check it before touching members again. Actions on the panel
 * can outlive the window and check the same token.
 */
#include "foundation/ui/QMUIWindow.h"

#include <algorithm>

#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Node.h"
#include "kit/ui/Widget.h"

using kit::Vec2;

namespace {
const char* const kPanel = "window";
const char* const kFilter = "filter";
const char* const kOnceListener = "default_OnceListener_";

// Whether the window behind the token has gone (the token itself may be kept
// alive a little longer by a running callback).
bool expired(const std::weak_ptr<QMUIWindow*>& token) {
  auto t = token.lock();
  return !t || !*t;
}

void removeFilters(kit::Node* panel) {
  while (kit::Node* f = panel->getChildByName(kFilter)) panel->removeChild(f, true);
}
}  // namespace

QMUIWindow::QMUIWindow(const std::string& name, kit::Node* node)
    : virtualRender(node), self(std::make_shared<QMUIWindow*>(this)) {
  if (!node) return;
  node->retain();
  node->setName(name);
  node->setVisible(false);
  if (kit::Node* p = node->getChildByName(kPanel)) windowPosition = p->getPosition();
}

// Nulling the pointer makes expired() true even while someone holds a lock on the token; release()
// pairs with the retain() of the constructor.
QMUIWindow::~QMUIWindow() {
  *self = nullptr;
  if (virtualRender) virtualRender->release();
}

kit::Node* QMUIWindow::panel() const { return virtualRender ? virtualRender->getChildByName(kPanel) : nullptr; }

void QMUIWindow::setDefalutHandlers(EVENT event, std::function<void()> handler) {
  defaultHandlersWithParams.erase(event);
  defaultHandlers.erase(event);
  defaultHandlers[event] = std::move(handler);
}

void QMUIWindow::setDefalutHandlers(EVENT event, std::function<void(const Params&)> handler) {
  defaultHandlersWithParams.erase(event);
  defaultHandlers.erase(event);
  defaultHandlersWithParams[event] = std::move(handler);
}

void QMUIWindow::addListener(EVENT event, const std::string& name, std::function<void()> callback, int priority) {
  auto& list = listeners[event];
  list.push_back(listenerData{priority, name, std::move(callback)});
  std::stable_sort(list.begin(), list.end(),
                   [](const listenerData& a, const listenerData& b) { return a.priority < b.priority; });
}

void QMUIWindow::addOnceListener(EVENT event, std::function<void()> callback, int priority) {
  // All once listeners of an event share one name, such as "default_OnceListener_1" for WILL_SHOW,
  // so a single queue entry in dispatch() removes them together.
  addListener(event, kOnceListener + std::to_string(static_cast<int>(event)), std::move(callback), priority);
}

void QMUIWindow::removeListener(const std::string& name) { removeQueue.push_back(name); }

// Runs the default handler, then the listeners, then the queued removals. A call with a map looks
// only at handlers that take one, a call without only at plain ones; listeners run in both cases.
void QMUIWindow::dispatch(EVENT event, const Params* params) {
  // A handler may drop the last owner of this window.
  std::weak_ptr<QMUIWindow*> alive = self;
  auto gone = [&alive] { return expired(alive); };
  if (params) {
    auto it = defaultHandlersWithParams.find(event);
    if (it != defaultHandlersWithParams.end() && it->second) {
      // A copy, as the handler may replace itself through setDefalutHandlers() while it runs.
      auto handler = it->second;
      handler(*params);
      if (gone()) return;
    }
  } else {
    auto it = defaultHandlers.find(event);
    if (it != defaultHandlers.end() && it->second) {
      auto handler = it->second;
      handler();
      if (gone()) return;
    }
  }
  auto entry = listeners.find(event);
  if (entry == listeners.end()) return;
  // Iterates over a snapshot, since callbacks may add listeners and so reallocate the vector;
  // additions are not called in this round.
  const std::vector<listenerData> calls = entry->second;
  for (const listenerData& l : calls) {
    if (l.callback) l.callback();
    if (gone()) return;
  }
  removeQueue.push_back(kOnceListener + std::to_string(static_cast<int>(event)));
  std::vector<std::string> queue;
  queue.swap(removeQueue);
  for (auto& [e, list] : listeners)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&queue](const listenerData& l) {
                                return std::find(queue.begin(), queue.end(), l.name) != queue.end();
                              }),
               list.end());
}

// Null means no animation, and showWith() then runs only the final step. The slides end at a fixed
// coordinate on the moving axis and take the other from the resting position: with (300, 400),
// SlideFromBottom goes from (300, -600) to (300, 480). Other types pop up from scale 0.
kit::FiniteTimeAction* QMUIWindow::showingAction() const {
  using namespace kit;
  const Vec2 p = windowPosition;
  const std::string& type = showingActionType;
  if (type == "some action type") return nullptr;
  if (type == "SlideFromBottom")
    return Sequence::create(Place::create(Vec2(p.x, -600)), FadeTo::create(0, 255), Show::create(),
                            EaseCubicActionOut::create(MoveTo::create(0.2f, Vec2(p.x, 480))), nullptr);
  if (type == "SlideFromRight")
    return Sequence::create(Place::create(Vec2(1200, p.y)), FadeTo::create(0, 255), Show::create(),
                            EaseCubicActionOut::create(MoveTo::create(0.2f, Vec2(270, p.y))), nullptr);
  return Sequence::create(
      Place::create(p), ScaleTo::create(0, 0), FadeTo::create(0, 0), Show::create(),
      Spawn::create(EaseBackOut::create(ScaleTo::create(0.3f, 1)), FadeIn::create(0.2f), nullptr), nullptr);
}

// The slides leave the panel itself visible, since the final step in hide() hides the root.
kit::FiniteTimeAction* QMUIWindow::hidingAction() const {
  using namespace kit;
  const Vec2 p = windowPosition;
  const std::string& type = hidingActionType;
  if (type == "some action type") return nullptr;
  if (type == "SlideFromBottom") return EaseCubicActionOut::create(MoveTo::create(0.2f, Vec2(p.x, -600)));
  if (type == "SlideToLeft") return EaseCubicActionOut::create(MoveTo::create(0.2f, Vec2(-400, p.y)));
  return Sequence::create(
      Spawn::create(EaseBackIn::create(ScaleTo::create(0.3f, 0)), FadeOut::create(0.28f), nullptr), Hide::create(),
      nullptr);
}

void QMUIWindow::show() {
  if (!virtualRender) return;
  std::weak_ptr<QMUIWindow*> alive = self;
  // The first-show handler runs before WILL_SHOW; setShowOnce(false) arms it again.
  if (!showOnce) {
    auto it = defaultHandlers.find(FIRST_SHOW);
    if (it != defaultHandlers.end() && it->second) {
      auto handler = it->second;
      handler();
      if (expired(alive)) return;
    }
    showOnce = true;
  }
  showWith(nullptr);
}

void QMUIWindow::show(const Params& params) {
  if (virtualRender) showWith(&params);
}

void QMUIWindow::showWith(const Params* params) {
  std::weak_ptr<QMUIWindow*> alive = self;
  dispatch(WILL_SHOW, params);
  if (expired(alive)) return;
  virtualRender->setVisible(true);
  if (!params) virtualRender->setPosition(Vec2(0, 0));
  kit::Node* p = panel();
  if (!p) {
    dispatch(DID_SHOW, params);
    return;
  }
  // Also drops the final step of a running hide, which would hide the root again during this show.
  p->stopAllActions();
  // A hide cut short here never reaches its end step: lift its filter.
  removeFilters(p);
  if (showingActionType == "Instant") {
    p->setVisible(true);
    if (!params) {
      p->setOpacity(255);
      p->setPosition(windowPosition);
    }
    return;
  }
  // The caller's map may be gone when the animation ends, so the final step owns a copy.
  std::shared_ptr<Params> kept = params ? std::make_shared<Params>(*params) : nullptr;
  kit::FiniteTimeAction* done = kit::CallFunc::create([alive, kept] {
    if (auto w = alive.lock(); w && *w) (*w)->dispatch(DID_SHOW, kept.get());
  });
  kit::FiniteTimeAction* action = showingAction();
  if (action) {
    // Hidden until the Show step inside the action, so the panel is not seen at its old place
    // first.
    p->setVisible(false);
    p->runAction(kit::Sequence::create(action, done, nullptr));
  } else {
    p->setVisible(true);
    p->runAction(done);
  }
}

void QMUIWindow::hide() {
  if (!virtualRender) return;
  std::weak_ptr<QMUIWindow*> alive = self;
  dispatch(WILL_HIDE, nullptr);
  if (expired(alive)) return;
  kit::Node* p = panel();
  if (!p) {
    virtualRender->setVisible(false);
    dispatch(DID_HIDE, nullptr);
    return;
  }
  // One filter at a time, however often hide() is called.
  removeFilters(p);
  kit::ui::Widget* filter = kit::ui::Widget::create();
  filter->setName(kFilter);
  filter->setContentSize(kit::Size(2000, 2000));
  filter->setTouchEnabled(true);
  p->addChild(filter, 10000);
  // A show cut short here never reports DID_SHOW, and an earlier unfinished hide leaves DID_HIDE
  // to this one.
  p->stopAllActions();
  // Takes the panel as argument, so the filter goes away even if the window no longer exists.
  kit::FiniteTimeAction* done = kit::CallFuncN::create([alive](kit::Node* target) {
    removeFilters(target);
    if (auto w = alive.lock(); w && *w) {
      (*w)->virtualRender->setVisible(false);
      (*w)->dispatch(DID_HIDE, nullptr);
    }
  });
  kit::FiniteTimeAction* action = hidingAction();
  p->runAction(action ? kit::Sequence::create(action, done, nullptr) : done);
}
