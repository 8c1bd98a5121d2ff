#pragma once
// Faults a test can make the game server show. Each fault applies to the
// requests whose path holds its match text ("" matches every request), for
// the given number of requests or until it is cleared. Thread-safe.
#include <map>
#include <mutex>
#include <string>

namespace qmserver {

enum class Fault {
  // Answers {"res_code":510,"data":{"maintenanceStart":..,"maintenanceEnd":..}}.
  Maintenance,
  // The answer's "Signature" header is wrong, or missing.
  WrongSignature,
  MissingSignature,
  // Status 500, nothing done.
  Status500,
  // The connection is closed without an answer, nothing done.
  CloseConnection,
  // The request is carried out, then the connection is closed without an
  // answer: the client never learns that it went through.
  DropAnswerAfterChange,
  // The sync answer's "data" list lacks its last element; list answers lack
  // their last element.
  WrongDataLength,
  // The answer waits before it is written (see setDelay).
  Delay,
  // The answer carries no "Timestamp" header.
  MissingTimestamp,
  // A JSON object answer is sent without its "res_code" member.
  NoResultCode,
};

struct FaultRule {
  std::string match;  // part of the request path; "" for every request
  int times = -1;     // requests it applies to; -1 until cleared
};

class ServerSwitches {
 public:
  void set(Fault fault, FaultRule rule = {});
  void clear(Fault fault);
  // Clears every fault, the maintenance times, the delay and the minimums.
  void clearAll();

  // Whether the fault applies to this request; counts the request against
  // the fault's number of times.
  bool take(Fault fault, const std::string& path);

  void setMaintenanceTimes(const std::string& start, const std::string& end);
  std::string maintenanceStart() const;
  std::string maintenanceEnd() const;
  void setDelayMillis(int millis);
  int delayMillis() const;

  // The minimums of "/usr/appver/do" and of the sync answer's "appversion";
  // "" leaves a minimum out of the answer.
  void setMinimumVersions(const std::string& app, const std::string& gamedata);
  std::string minAppVersion() const;
  std::string minGamedataVersion() const;

  // Every crystal spending ("/dia/dec/do", check and change) is refused as
  // for too few crystals, and nothing is taken.
  void setRefuseSpending(bool refuse);
  bool refuseSpending() const;
  // The sync answer's gacha terms end this many seconds after the server's
  // now; -1 (the default) keeps the terms table's ends.
  void setGachaTermsEndIn(int64_t seconds);
  int64_t gachaTermsEndIn() const;
  // The free crystals a newly registered player starts with (0 by default).
  void setStartingDia(int64_t dia);
  int64_t startingDia() const;
  // Sample mode: the player of this number sends a friend request to each
  // newly registered player (0, the default, sends none).
  void setSampleRequester(int64_t number);
  int64_t sampleRequester() const;

 private:
  mutable std::mutex mutex_;
  std::map<Fault, FaultRule> faults_;
  std::string maintenanceStart_ = "2026-01-01 00:00:00";
  std::string maintenanceEnd_ = "2026-01-01 06:00:00";
  int delayMillis_ = 0;
  std::string minApp_;
  std::string minGamedata_;
  bool refuseSpending_ = false;
  int64_t gachaTermsEndIn_ = -1;
  int64_t startingDia_ = 0;
  int64_t sampleRequester_ = 0;
};

}  // namespace qmserver
