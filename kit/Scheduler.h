#pragma once
// The frame scheduler: keyed callbacks on a target (every frame, every
// interval, or once after a delay), per-frame update callbacks with a
// priority, and a thread-safe queue of functions run on the main thread at the
// start of each frame, with a count of the work under way on other threads
// that will answer through that queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  // Blocks until a function is queued for the main thread or `until` has
  // come; true when one is queued (at once when one already is).
  bool waitForMainThreadQueue(std::chrono::steady_clock::time_point until);

  // Work under way on another thread whose outcome comes through the
  // main-thread queue (a request in flight, a download), counted while its
  // ticket lives. The ticket goes when the outcome has been handled on the
  // main thread, or when the work is cancelled. A frame loop that steps
  // faster than real time looks at the count: while work is awaited it
  // waits for the queue instead of stepping frames, so that a wait the game
  // counts in frames lasts at least as long in real time. Tickets may be
  // made and dropped on any thread; the scheduler outlives its tickets.
  // Each ticket keeps what its work is ("GET /usr/appver/do") and since
  // when, so that a loop that gives up can say what it waited on.
  class AwaitedWork {
   public:
    AwaitedWork() = default;
    AwaitedWork(AwaitedWork&& other) noexcept : scheduler_(other.scheduler_), id_(other.id_) {
      other.scheduler_ = nullptr;
    }
    AwaitedWork& operator=(AwaitedWork&& other) noexcept;
    AwaitedWork(const AwaitedWork&) = delete;
    AwaitedWork& operator=(const AwaitedWork&) = delete;
    ~AwaitedWork() { reset(); }
    // Ends the count of this ticket's work (once; the ticket is then empty).
    void reset();

   private:
    friend class Scheduler;
    AwaitedWork(Scheduler* scheduler, unsigned long long id) : scheduler_(scheduler), id_(id) {}
    Scheduler* scheduler_ = nullptr;
    unsigned long long id_ = 0;
  };
  // `what` names the work for the one who reads why a wait lasted.
  AwaitedWork awaitWork(std::string what = {});
  // The tickets alive.
  size_t awaitedWorkCount() const { return awaited_.load(); }
  struct Awaited {
    std::string what;
    std::chrono::steady_clock::time_point since;
  };
  // The work awaited longest of the tickets alive; none when none is.
  std::optional<Awaited> longestAwaited() const;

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

  // Before the queue: the queue's functions may hold tickets, which count
  // down as the queue goes.
  std::atomic<size_t> awaited_{0};
  mutable std::mutex awaitedMutex_;
  std::map<unsigned long long, Awaited> awaitedWork_;  // by ticket, the oldest first
  unsigned long long nextTicket_ = 1;
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::vector<std::function<void()>> mainQueue_;
};

}  // namespace kit
