#pragma once
// The process-wide named-event bus. Listeners register a callback under an
// event name and an owner tag; a send calls every listener of the name at
// once, in registration order, with the sender's data pointer (owned by the
// sender and valid only during the send). Removal by tag is queued and takes
// effect at the start of the next send or registration. Main thread only.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QMGameEvent {
 public:
  using Callback = std::function<void(void*)>;

  // Replaces any existing bus, with its listeners, by a new empty one.
  static void createInstance();
  // The bus; logs an assertion line and returns null before createInstance().
  static QMGameEvent* getInstance();
  static bool isInstanceCreated();

  // Ignored for an empty event name. The same tag and callback registered
  // twice are called twice.
  void addListener(const std::string& eventName, const std::string& tag, Callback callback);
  void addListener(const std::string& eventName, Callback callback);
  // Queues the tag's removal from every event; ignored for "".
  void removeListenerByTag(const std::string& tag);
  // Drops every listener and every queued removal at once.
  void removeListenerAll();
  // The tag of every listener of every event (queued removals not yet applied).
  std::vector<std::string> getTagNames() const;

  // Calls the listeners that the event has when the send begins; listeners
  // added during the send are called from the next send on, and listeners
  // whose tag is removed during the send are still called in this one.
  void sendEvent(const std::string& eventName, void* data);
  void sendEvent(const std::string& eventName);

 private:
  QMGameEvent() = default;
  // Applies the queued removals.
  void updateStatus();

  struct Listener {
    std::string tag;
    Callback callback;
  };
  std::unordered_map<std::string, std::vector<Listener>> listeners_;
  std::vector<std::string> pendingRemovals_;
};
