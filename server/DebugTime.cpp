/*
 * Reads a time piece into a time to answer by, a refusal, or neither when test mode is off or the
 * text is no number.
 */
#include "server/DebugTime.h"

#include "server/Endpoints.h"

namespace qmserver {

DebugTime readDebugTime(const std::string& piece, bool testMode) {
  DebugTime out;
  if (!testMode) return out;
  const auto time = parseInteger(piece);
  if (!time) return out;
  if (*time < kEarliestTime || *time > kLatestTime) {
    out.refused = true;
    return out;
  }
  out.now = *time;
  return out;
}

}  // namespace qmserver
