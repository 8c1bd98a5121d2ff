/*
 * Forwards each report to the installed plugin, or writes it to the log when there is none. Each
 * reporting call takes its own shared pointer first, so the plugin outlives that call even if it
 * installs a replacement meanwhile.
 */
#include "foundation/bridges/QMAnalytics.h"

#include <utility>

#include "kit/Log.h"

namespace {

// Returned by reference so that install() can assign to the slot itself.
std::shared_ptr<QMAnalytics::Plugin>& plugin() {
  static std::shared_ptr<QMAnalytics::Plugin> installed;
  return installed;
}

}  // namespace

void QMAnalytics::install(std::shared_ptr<Plugin> replacement) { plugin() = std::move(replacement); }

void QMAnalytics::start() {
  if (auto p = plugin()) {
    p->start();
    return;
  }
  kit::log("analytics start");
}

void QMAnalytics::logScreen(const std::string& screenName) {
  if (auto p = plugin()) {
    p->logScreen(screenName);
    return;
  }
  kit::log("screen %s", screenName.c_str());
}

void QMAnalytics::logEvent(const std::string& category, const std::string& action, const std::string& label,
                           int64_t value) {
  if (auto p = plugin()) {
    p->logEvent(category, action, label, value);
    return;
  }
  // The cast makes the argument match %lld on platforms where int64_t is a long.
  kit::log("event %s %s %s %lld", category.c_str(), action.c_str(), label.c_str(), static_cast<long long>(value));
}

void QMAnalytics::logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                            const std::string& label) {
  if (auto p = plugin()) {
    p->logTiming(category, milliseconds, name, label);
    return;
  }
  kit::log("timing %s %lld %s %s", category.c_str(), static_cast<long long>(milliseconds), name.c_str(),
           label.c_str());
}
