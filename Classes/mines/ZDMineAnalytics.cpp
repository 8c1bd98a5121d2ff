/*
 * Passes screen and event reports on to two process-wide callbacks, which setReporters replaces
 * together.
 */
#include "mines/ZDMineAnalytics.h"

#include <utility>

namespace {

// A function-local static is built on first use, so setReporters works even when called during
// another file's static initialisation.
ZDMineAnalytics::ScreenReporter& screenReporter() {
  static ZDMineAnalytics::ScreenReporter reporter;
  return reporter;
}

ZDMineAnalytics::EventReporter& eventReporter() {
  static ZDMineAnalytics::EventReporter reporter;
  return reporter;
}

}  // namespace

void ZDMineAnalytics::setReporters(ScreenReporter onScreen, EventReporter onEvent) {
  screenReporter() = std::move(onScreen);
  eventReporter() = std::move(onEvent);
}

void ZDMineAnalytics::screen(const std::string& name) {
  // Calling an empty std::function throws std::bad_function_call, hence the test.
  if (screenReporter()) screenReporter()(name);
}

void ZDMineAnalytics::event(const std::string& category, const std::string& action, const std::string& label,
                            int64_t value) {
  if (eventReporter()) eventReporter()(category, action, label, value);
}
