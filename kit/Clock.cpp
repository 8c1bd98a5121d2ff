/*
 * Answers time queries from one replaceable millisecond source behind a mutex, or from the system
 * clock while no source is set.
 */
#include "kit/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace kit::clock {
namespace {
std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}
std::function<int64_t()>& source() {
  static std::function<int64_t()> s;
  return s;
}
}  // namespace

int64_t nowMillis() {
  {
    std::lock_guard<std::mutex> lock(sourceMutex());
    // The source runs with the mutex held, so it must not call back into these clock functions.
    if (source()) return source()();
  }
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t nowSeconds() {
  int64_t ms = nowMillis();
  // Rounds down for times before the epoch too: -1500 ms gives -(2499 / 1000) = -2, where plain
  // division would give -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

int64_t nowMicros() {
  {
    std::lock_guard<std::mutex> lock(sourceMutex());
    if (source()) return source()() * 1000;
  }
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void setSource(std::function<int64_t()> millisSource) {
  std::lock_guard<std::mutex> lock(sourceMutex());
  source() = std::move(millisSource);
}

FakeClock::FakeClock(int64_t startMillis) : now_(startMillis) {
  setSource([this] { return now_; });
}

FakeClock::~FakeClock() { setSource({}); }

}  // namespace kit::clock
