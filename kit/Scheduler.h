#pragma once
// The frame scheduler: keyed callbacks on a target (every frame, every
// interval, or once after a delay), per-frame update callbacks with a
// priority, and a thread-safe queue of functions run on the main thread at the
// start of each frame.
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

class Scheduler {
 public:
  using Callback = std::function<void(float)>;
  static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max() - 1;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the callback `repeat + 1` times (forever for kRepeatForever), the
  // first time once `delay` seconds have passed, then every `interval` seconds
  // (every frame for 0). Scheduling a key that the target already has replaces
  // that timer. `paused` applies when the target has nothing scheduled yet.
  void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                bool paused, const std::string& key);
  void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
  void scheduleOnce(Callback callback, void* target, float delay, const std::string& key);

  // Safe to call from inside any callback, including the timer's own.
  void unschedule(const std::string& key, void* target);
  void unscheduleAllForTarget(void* target);
  void unscheduleAll();
  bool isScheduled(const std::string& key, void* target) const;

  // Per-frame updates, lower priority first; they run before keyed timers.
  void scheduleUpdate(void* target, int priority, bool paused, Callback callback);
  void unscheduleUpdate(void* target);

  void pauseTarget(void* target);
  void resumeTarget(void* target);
  bool isTargetPaused(void* target) const;

  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  // Queues a function for the main thread; callable from any thread.
  void runOnMainThread(std::function<void()> fn);
  void drainMainThreadQueue();
  // Drops queued functions without running them.
  void discardMainThreadQueue();

  // Advances every timer and update by dt seconds.
  void update(float dt);

  size_t timerCount() const;

 private:
  struct Timer;
  struct Update;
  Timer* findTimer(const std::string& key, void* target) const;
  bool hasAnything(void* target) const;
  void adoptPausedState(void* target, bool paused);
  void compact();

  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<std::shared_ptr<Update>> updates_;
  std::unordered_map<void*, bool> pausedTargets_;
  bool updating_ = false;
  float timeScale_ = 1.0f;

  std::mutex queueMutex_;
  std::vector<std::function<void()>> mainQueue_;
};

}  // namespace kit
