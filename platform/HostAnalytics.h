#pragma once
// The host's analytics stand-in: what the game reports (the start, screen
// names, events, timings) is kept in order for tests and the host program to
// read, and logged one line each. Reports sent before start() are dropped, as
// an analytics plugin that has not been started sends nothing. Thread-safe.
// installAnalytics() makes it the game's analytics plugin (QMAnalytics).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qmhost {

class Analytics {
 public:
  enum class Kind { START, SCREEN, EVENT, TIMING };
  struct Record {
    Kind kind;
    std::string category;  // events and timings
    std::string name;      // the screen name, the event's action, the timing's name
    std::string label;     // events and timings
    int64_t value = 0;     // the event's value, the timing's milliseconds
  };

  // Starts the reporting; a second start is recorded again, like a new session.
  static void start();
  static bool isStarted();
  static void logScreen(const std::string& screenName);
  static void logEvent(const std::string& category, const std::string& action, const std::string& label,
                       int64_t value);
  static void logTiming(const std::string& category, int64_t milliseconds, const std::string& name,
                        const std::string& label);

  static std::vector<Record> records();
  // Forgets the records and the start (the listener stays).
  static void reset();
  // Called with each record kept, after it is kept; an empty one stops it.
  static void setListener(std::function<void(const Record&)> listener);
};

// Installs the stand-in as the game's analytics plugin.
void installAnalytics();

}  // namespace qmhost
