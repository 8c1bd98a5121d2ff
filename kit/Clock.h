#pragma once
// Injectable wall clock. Production code asks kit::clock for the time; tests
// install a fake one so that time-based rules run without sleeping.
#include <cstdint>
#include <functional>

namespace kit::clock {

// Milliseconds since the Unix epoch.
int64_t nowMillis();
// Seconds since the Unix epoch.
int64_t nowSeconds();
// Microseconds since the Unix epoch; whole milliseconds while a fake clock
// is installed.
int64_t nowMicros();

// Replaces the clock; an empty function restores the system clock.
void setSource(std::function<int64_t()> millisSource);

// A settable clock for tests; installs itself while alive.
class FakeClock {
 public:
  explicit FakeClock(int64_t startMillis = 1700000000000LL);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  void setMillis(int64_t ms) { now_ = ms; }
  void setSeconds(int64_t s) { now_ = s * 1000; }
  void advanceMillis(int64_t ms) { now_ += ms; }
  void advanceSeconds(int64_t s) { now_ += s * 1000; }
  int64_t millis() const { return now_; }

 private:
  int64_t now_;
};

}  // namespace kit::clock
