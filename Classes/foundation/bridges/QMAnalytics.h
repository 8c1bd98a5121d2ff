#pragma once
// The analytics plugin as the game reaches it: the start of a session, the
// screens shown, events and timings (load times in milliseconds). The host
// installs the plugin at start-up; until it does, and after install(null),
// each report is written to the log instead.
#include <cstdint>
#include <memory>
#include <string>

class QMAnalytics {
 public:
  class Plugin {
   public:
    virtual ~Plugin() = default;
    virtual void start() = 0;
    virtual void logScreen(const std::string& screenName) = 0;
    virtual void logEvent(const std::string& category, const std::string& action, const std::string& label,
                          int64_t value) = 0;
    virtual void logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                           const std::string& label) = 0;
  };

  // Replaces the plugin; null goes back to the log.
  static void install(std::shared_ptr<Plugin> plugin);
  static void start();
  static void logScreen(const std::string& screenName);
  static void logEvent(const std::string& category, const std::string& action, const std::string& label,
                       int64_t value);
  static void logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                        const std::string& label);
};
