#pragma once
// The mine screens' reports to the analytics plugin: the screens shown and
// the departure's events. The host program sets the reporters; without them
// nothing is reported.
#include <cstdint>
#include <functional>
#include <string>

class ZDMineAnalytics {
 public:
  using ScreenReporter = std::function<void(const std::string& screen)>;
  using EventReporter = std::function<void(const std::string& category, const std::string& action,
                                           const std::string& label, int64_t value)>;
  static void setReporters(ScreenReporter onScreen, EventReporter onEvent);
  static void screen(const std::string& name);
  static void event(const std::string& category, const std::string& action, const std::string& label,
                    int64_t value);
};
