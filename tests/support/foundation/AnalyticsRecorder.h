#pragma once
// The host's analytics stand-in installed as the game's plugin and started
// for the lifetime of one recorder, with the reports read back by kind:
// screens by name, events as "category/action/label/value", timings by
// category and name with their milliseconds.
#include <string>
#include <vector>

#include "foundation/bridges/QMAnalytics.h"
#include "platform/HostAnalytics.h"

namespace qmtest {

class AnalyticsRecorder {
 public:
  using Record = qmhost::Analytics::Record;
  using Kind = qmhost::Analytics::Kind;

  // Reports before the plugin's start are dropped: a recorder made not
  // started waits for the game's own start.
  explicit AnalyticsRecorder(bool started = true) {
    qmhost::Analytics::reset();
    qmhost::installAnalytics();
    if (started) QMAnalytics::start();
  }
  ~AnalyticsRecorder() {
    QMAnalytics::install(nullptr);
    qmhost::Analytics::reset();
  }
  AnalyticsRecorder(const AnalyticsRecorder&) = delete;
  AnalyticsRecorder& operator=(const AnalyticsRecorder&) = delete;

  std::vector<Record> of(Kind kind) const {
    std::vector<Record> out;
    for (const Record& r : qmhost::Analytics::records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }
  std::vector<std::string> screens() const {
    std::vector<std::string> out;
    for (const Record& r : of(Kind::SCREEN)) out.push_back(r.name);
    return out;
  }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const Record& r : of(Kind::EVENT))
      out.push_back(r.category + "/" + r.name + "/" + r.label + "/" + std::to_string(r.value));
    return out;
  }
  // The timings of one category and name, in the order reported.
  std::vector<Record> timings(const std::string& category, const std::string& name) const {
    std::vector<Record> out;
    for (const Record& r : of(Kind::TIMING))
      if (r.category == category && r.name == name) out.push_back(r);
    return out;
  }
  void clear() const {
    qmhost::Analytics::reset();
    QMAnalytics::start();
  }
};

}  // namespace qmtest
