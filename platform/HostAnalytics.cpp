#include "platform/HostAnalytics.h"

#include <mutex>

#include "kit/Log.h"

namespace qmhost {
namespace {
std::mutex g_mutex;
bool g_started = false;
std::vector<Analytics::Record> g_records;

// False, and nothing kept, before the start.
bool add(Analytics::Record record) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_started) return false;
  g_records.push_back(std::move(record));
  return true;
}
}  // namespace

void Analytics::start() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_started = true;
    g_records.push_back({Kind::START, "", "", "", 0});
  }
  kit::log("analytics: start");
}

bool Analytics::isStarted() {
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

}  // namespace qmhost
