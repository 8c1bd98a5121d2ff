/*
 * Keeps one list of listeners per event name and calls them from a copy of that list, so a
 * callback may change the bus. Removals by tag wait in pendingRemovals_ until updateStatus, which
 * addListener and sendEvent run first, erases the matching entries. A nested send inside a
 * callback applies them too, while the outer send goes on with its own copy.
 */
#include "foundation/services/QMGameEvent.h"

#include <algorithm>
#include <memory>

#include "kit/Log.h"

namespace {
std::unique_ptr<QMGameEvent> g_instance;
}

void QMGameEvent::createInstance() {
  g_instance.reset();
  g_instance.reset(new QMGameEvent());
}

QMGameEvent* QMGameEvent::getInstance() {
  if (!g_instance) {
    kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
    return nullptr;
  }
  return g_instance.get();
}

bool QMGameEvent::isInstanceCreated() { return g_instance != nullptr; }

void QMGameEvent::updateStatus() {
  if (pendingRemovals_.empty()) return;
  auto removed = [this](const Listener& l) {
    return std::find(pendingRemovals_.begin(), pendingRemovals_.end(), l.tag) != pendingRemovals_.end();
  };
  for (auto& entry : listeners_) {
    auto& list = entry.second;
    list.erase(std::remove_if(list.begin(), list.end(), removed), list.end());
  }
  pendingRemovals_.clear();
}

void QMGameEvent::addListener(const std::string& eventName, const std::string& tag, Callback callback) {
  // Queued removals must be applied before the new entry goes in: after removing tag "a" and
  // adding "a" again, only the new listener remains.
  updateStatus();
  if (eventName.empty()) return;
  listeners_[eventName].push_back(Listener{tag, std::move(callback)});
}

void QMGameEvent::addListener(const std::string& eventName, Callback callback) {
  addListener(eventName, "", std::move(callback));
}

void QMGameEvent::removeListenerByTag(const std::string& tag) {
  // Listeners added without a tag carry "", so queueing it would remove them all; they leave only
  // through removeListenerAll or a new bus.
  if (tag.empty()) return;
  pendingRemovals_.push_back(tag);
}

void QMGameEvent::removeListenerAll() {
  listeners_.clear();
  pendingRemovals_.clear();
}

std::vector<std::string> QMGameEvent::getTagNames() const {
  std::vector<std::string> tags;
  for (const auto& entry : listeners_)
    for (const auto& l : entry.second) tags.push_back(l.tag);
  return tags;
}

void QMGameEvent::sendEvent(const std::string& eventName, void* data) {
  updateStatus();
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return;
  // A copy of the list: listeners may add, remove or even replace the bus
  // while the walk goes on, and nothing here touches the bus afterwards.
  const std::vector<Listener> snapshot = it->second;
  for (const Listener& l : snapshot)
    if (l.callback) l.callback(data);
}

void QMGameEvent::sendEvent(const std::string& eventName) { sendEvent(eventName, nullptr); }
