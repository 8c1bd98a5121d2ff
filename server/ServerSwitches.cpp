/*
 * Holds the settings that change how the server answers, shared between the code that sets them
 * and the requests that read them. Each method holds the one mutex for its whole body, and getters
 * return copies, so no caller keeps a reference into the shared state. Faults are rules in a map
 * that take() matches and uses up; the other switches are plain values that reading leaves
 * unchanged.
 */
#include "server/ServerSwitches.h"

namespace qmserver {

// A new rule replaces the fault's old one together with its remaining count. Zero times erases
// instead, so the map never holds a count of 0, which take() would treat as lasting until cleared.
void ServerSwitches::set(Fault fault, FaultRule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (rule.times == 0) {
    faults_.erase(fault);
  } else {
    faults_[fault] = std::move(rule);
  }
}

void ServerSwitches::clear(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(fault);
}

void ServerSwitches::clearAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  delayMillis_ = 0;
  minApp_.clear();
  minGamedata_.clear();
  refuseSpending_ = false;
  // The reset value is -1 because the sync answer takes 0 and above as seconds from now: 0 would
  // end the gacha terms at once.
  gachaTermsEndIn_ = -1;
  startingDia_ = 0;
  sampleRequester_ = 0;
}

bool ServerSwitches::take(Fault fault, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(fault);
  if (it == faults_.end()) return false;
  // A path that does not match leaves before the count is touched, so it uses up nothing.
  if (!it->second.match.empty() && path.find(it->second.match) == std::string::npos) return false;
  // With times 2, the first matching request leaves 1 and the second erases the rule, yet both get
  // true; a third finds no rule. A negative count skips the decrement.
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return true;
}

void ServerSwitches::setMaintenanceTimes(const std::string& start, const std::string& end) {
  std::lock_guard<std::mutex> lock(mutex_);
  maintenanceStart_ = start;
  maintenanceEnd_ = end;
}

std::string ServerSwitches::maintenanceStart() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maintenanceStart_;
}

std::string ServerSwitches::maintenanceEnd() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maintenanceEnd_;
}

void ServerSwitches::setDelayMillis(int millis) {
  std::lock_guard<std::mutex> lock(mutex_);
  delayMillis_ = millis;
}

int ServerSwitches::delayMillis() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delayMillis_;
}

void ServerSwitches::setMinimumVersions(const std::string& app, const std::string& gamedata) {
  std::lock_guard<std::mutex> lock(mutex_);
  minApp_ = app;
  minGamedata_ = gamedata;
}

std::string ServerSwitches::minAppVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return minApp_;
}

std::string ServerSwitches::minGamedataVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return minGamedata_;
}

void ServerSwitches::setRefuseSpending(bool refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseSpending_ = refuse;
}

bool ServerSwitches::refuseSpending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refuseSpending_;
}

void ServerSwitches::setGachaTermsEndIn(int64_t seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  gachaTermsEndIn_ = seconds;
}

int64_t ServerSwitches::gachaTermsEndIn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gachaTermsEndIn_;
}

void ServerSwitches::setStartingDia(int64_t dia) {
  std::lock_guard<std::mutex> lock(mutex_);
  startingDia_ = dia;
}

int64_t ServerSwitches::startingDia() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startingDia_;
}

void ServerSwitches::setSampleRequester(int64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  sampleRequester_ = number;
}

int64_t ServerSwitches::sampleRequester() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sampleRequester_;
}

}  // namespace qmserver
