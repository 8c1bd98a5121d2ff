#pragma once
// The protocol's test switch of the clock: a request's "/debug_ts/" piece
// (Unix seconds) is the time the server answers it by, but only on a
// server in test mode (ServerOptions::testMode); any other server keeps
// its own clock and passes over the piece. Every app can sign a request,
// so the time is checked: one outside kEarliestTime to kLatestTime is
// refused (400) before anything computes with it.
#include <cstdint>
#include <optional>
#include <string>

namespace qmserver {

constexpr int64_t kEarliestTime = 0;
constexpr int64_t kLatestTime = 253402300799;  // 9999-12-31 23:59:59 UTC

struct DebugTime {
  std::optional<int64_t> now;  // the time to answer by, when the piece is honoured
  bool refused = false;        // a time outside the range
};

// The piece as given (a text that is no whole number is passed over).
DebugTime readDebugTime(const std::string& piece, bool testMode);

}  // namespace qmserver
