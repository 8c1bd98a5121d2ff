/*
 * Keeps the game's analytics reports in one process-wide list guarded by g_mutex. The game reaches
 * it through the Plugin adapter, whose methods forward to the static Analytics methods; those
 * build a Record and pass it to add(). There the start check, the storing and the copy of the
 * listener happen under one lock, and logging follows only for what was kept.
 */
#include "platform/HostAnalytics.h"

#include <memory>
#include <mutex>

#include "foundation/bridges/QMAnalytics.h"
#include "kit/Log.h"

namespace qmhost {
namespace {
std::mutex g_mutex;
bool g_started = false;
std::vector<Analytics::Record> g_records;
std::function<void(const Analytics::Record&)> g_listener;

// False, and nothing kept, before the start.
bool add(Analytics::Record record) {
  // The listener is copied under the lock and called after it is released. The mutex is not
  // recursive, so a listener that calls records(), reset() or setListener() would deadlock if it
  // ran inside the block.
  std::function<void(const Analytics::Record&)> listener;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // START has to pass this test, since it is the record that sets g_started on the next line.
    if (!g_started && record.kind != Analytics::Kind::START) return false;
    if (record.kind == Analytics::Kind::START) g_started = true;
    g_records.push_back(record);
    listener = g_listener;
  }
  if (listener) listener(record);
  return true;
}

// Holds no state of its own, so several instances would all feed the same list.
class Plugin : public QMAnalytics::Plugin {
 public:
  void start() override { Analytics::start(); }
  void logScreen(const std::string& screenName) override { Analytics::logScreen(screenName); }
  void logEvent(const std::string& category, const std::string& action, const std::string& label,
                int64_t value) override {
    Analytics::logEvent(category, action, label, value);
  }
  void logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                 const std::string& label) override {
    Analytics::logTiming(category, milliseconds, name, label);
  }
};
}  // namespace

void installAnalytics() { QMAnalytics::install(std::make_shared<Plugin>()); }

void Analytics::start() {
  add({Kind::START, "", "", "", 0});
  kit::log("analytics: start");
}

bool Analytics::isStarted() {
  // g_started is written under the same mutex by add() and reset(), so reading it needs the lock
  // too.
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_started;
}

void Analytics::logScreen(const std::string& screenName) {
  if (add({Kind::SCREEN, "", screenName, "", 0})) kit::log("analytics: screen %s", screenName.c_str());
}

void Analytics::logEvent(const std::string& category, const std::string& action, const std::string& label,
                         int64_t value) {
  if (!add({Kind::EVENT, category, action, label, value})) return;
  kit::log("analytics: event %s / %s / %s / %lld", category.c_str(), action.c_str(), label.c_str(),
           static_cast<long long>(value));
}

void Analytics::logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                          const std::string& label) {
  // The milliseconds go last because Record keeps them in value: a 250 ms timing is stored with
  // value 250.
  if (!add({Kind::TIMING, category, name, label, milliseconds})) return;
  kit::log("analytics: timing %s / %lld ms / %s / %s", category.c_str(), static_cast<long long>(milliseconds),
           name.c_str(), label.c_str());
}

std::vector<Analytics::Record> Analytics::records() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_records;
}

void Analytics::reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_started = false;
  g_records.clear();
}

void Analytics::setListener(std::function<void(const Record&)> listener) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_listener = std::move(listener);
}

}  // namespace qmhost
