/*
 * Keeps one process-wide list of recorded calls behind one mutex and installs each group of Java
 * classes in turn. Registered bodies append through recordCall(), and readers get copies, so a
 * result stays valid while other threads append or clear.
 */
#include "platform/HostJavaSide.h"

#include <mutex>

#include "kit/Log.h"

namespace qmhost {
namespace {
// A function-local static is built on first use, so recording does not depend on the
// initialisation order of other source files.
std::mutex& recordMutex() {
  static std::mutex m;
  return m;
}
std::vector<RecordedCall>& records() {
  // Returns a reference to the shared list; hold recordMutex() for as long as it is used.
  static std::vector<RecordedCall> calls;
  return calls;
}
}  // namespace

void installJavaSide() {
  installCrypto();
  installPlatformUtils();
  installSignature();
  installPurchase();
  installAlertDialog();
}

std::vector<RecordedCall> recordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex());
  return records();
}

std::vector<RecordedCall> recordedCalls(const std::string& className, const std::string& method) {
  std::lock_guard<std::mutex> lock(recordMutex());
  std::vector<RecordedCall> out;
  for (const auto& c : records())
    if (c.className == className && c.method == method) out.push_back(c);
  return out;
}

void clearRecordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex());
  records().clear();
}

void recordCall(const std::string& className, const std::string& method,
                std::vector<std::string> args) {
  kit::log("%s.%s", className.c_str(), method.c_str());
  std::lock_guard<std::mutex> lock(recordMutex());
  records().push_back({className, method, std::move(args)});
}

}  // namespace qmhost
