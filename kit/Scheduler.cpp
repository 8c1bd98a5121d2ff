/*
 * Runs per-frame updates and timers from one update call, and carries work from other threads to
 * the main thread. Removing an entry only marks it; compact() erases marked entries once no update
 * is running, so callbacks may schedule and unschedule freely. Entries added during an update stay
 * fresh, and so idle, until the outermost update ends. The main-thread queue and the awaited work
 * have a mutex each, whereas timers, updates and paused targets have no lock and belong to the
 * thread that calls update().
 */
#include "kit/Scheduler.h"

#include <algorithm>

namespace kit {
namespace {
// Frame times are floats; a little slack keeps 60 frames of 1/60 s at 1 s,
// as for actions.
constexpr double kTimeSlack = 1e-5;
}  // namespace

// A timer is identified by its target and key together. Held by shared pointer, so the snapshot in
// update() keeps it alive after it leaves the list.
struct Scheduler::Timer {
  Callback callback;
  void* target = nullptr;
  std::string key;
  float interval = 0;
  unsigned repeat = 0;
  float delay = 0;
  bool useDelay = false;
  double elapsed = 0;
  // Calls made so far, compared with repeat to find the last one.
  unsigned executed = 0;
  bool removed = false;
  bool fresh = true;  // added during this update: starts counting next frame
};

struct Scheduler::Update {
  Callback callback;
  void* target = nullptr;
  int priority = 0;
  bool removed = false;
  bool fresh = true;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// Skips marked timers, so a key can be used again in the same frame in which its old timer was
// removed.
Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
  for (const auto& t : timers_)
    if (!t->removed && t->target == target && t->key == key) return t.get();
  return nullptr;
}

bool Scheduler::hasAnything(void* target) const {
  for (const auto& t : timers_)
    if (!t->removed && t->target == target) return true;
  for (const auto& u : updates_)
    if (!u->removed && u->target == target) return true;
  return false;
}

void Scheduler::adoptPausedState(void* target, bool paused) {
  // A target keeps the paused state it has while anything stays scheduled.
  if (hasAnything(target)) return;
  // Reached only when the target has nothing live, so a state left over from earlier entries is
  // overwritten.
  if (paused)
    pausedTargets_[target] = true;
  else
    pausedTargets_.erase(target);
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
  if (!callback) return;
  // Must come before the old timer is marked: if that were the target's only entry, the target
  // would look empty and lose its current paused state.
  adoptPausedState(target, paused);
  if (Timer* existing = findTimer(key, target)) {
    existing->removed = true;
  }
  auto t = std::make_shared<Timer>();
  t->callback = std::move(callback);
  t->target = target;
  t->key = key;
  t->interval = std::max(0.0f, interval);
  t->repeat = repeat;
  t->delay = std::max(0.0f, delay);
  t->useDelay = delay > 0;
  // True only when called from inside a running update, which makes the timer start counting in
  // the next frame.
  t->fresh = updating_;
  timers_.push_back(std::move(t));
  if (!updating_) compact();
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused,
                         const std::string& key) {
  schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, void* target, float delay, const std::string& key) {
  // A repeat of 0 means one call. Without a delay the interval of 0 lets it fire on the next
  // update that counts it.
  schedule(std::move(callback), target, 0, 0, delay, false, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
  if (Timer* t = findTimer(key, target)) t->removed = true;
  if (!updating_) compact();
}

void Scheduler::unscheduleAllForTarget(void* target) {
  for (auto& t : timers_)
    if (t->target == target) t->removed = true;
  for (auto& u : updates_)
    if (u->target == target) u->removed = true;
  // Forgets the pause too, so the target starts anew when it is scheduled again.
  pausedTargets_.erase(target);
  if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
  for (auto& t : timers_) t->removed = true;
  for (auto& u : updates_) u->removed = true;
  pausedTargets_.clear();
  if (!updating_) compact();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
  return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback) {
  if (!callback) return;
  adoptPausedState(target, paused);
  // A target has at most one live update; the new one replaces it, priority included.
  for (auto& u : updates_)
    if (!u->removed && u->target == target) u->removed = true;
  auto u = std::make_shared<Update>();
  u->callback = std::move(callback);
  u->target = target;
  u->priority = priority;
  u->fresh = updating_;
  // Keep updates ordered by priority, stable among equals.
  auto pos = std::upper_bound(updates_.begin(), updates_.end(), priority,
                              [](int p, const std::shared_ptr<Update>& e) { return p < e->priority; });
  updates_.insert(pos, std::move(u));
  if (!updating_) compact();
}

// Timers and the paused state of the target stay as they are.
void Scheduler::unscheduleUpdate(void* target) {
  for (auto& u : updates_)
    if (u->target == target) u->removed = true;
  if (!updating_) compact();
}

void Scheduler::pauseTarget(void* target) { pausedTargets_[target] = true; }
void Scheduler::resumeTarget(void* target) { pausedTargets_.erase(target); }
bool Scheduler::isTargetPaused(void* target) const {
  auto it = pausedTargets_.find(target);
  return it != pausedTargets_.end() && it->second;
}

void Scheduler::runOnMainThread(std::function<void()> fn) {
  if (!fn) return;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainQueue_.push_back(std::move(fn));
  }
  // Notified after the lock is released, so a woken waiter need not block on the mutex at once.
  queued_.notify_all();
}

bool Scheduler::waitForMainThreadQueue(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  // The predicate guards against spurious wakeups and returns at once if something is already
  // queued. False means the time ran out with the queue empty; nothing is run here.
  return queued_.wait_until(lock, until, [this] { return !mainQueue_.empty(); });
}

// The returned object owns the ticket: the work counts as awaited until that object is reset.
Scheduler::AwaitedWork Scheduler::awaitWork(std::string what) {
  unsigned long long id = 0;
  {
    std::lock_guard<std::mutex> lock(awaitedMutex_);
    id = nextTicket_++;
    awaitedWork_.emplace(id, Awaited{std::move(what), std::chrono::steady_clock::now()});
  }
  awaited_.fetch_add(1);
  return AwaitedWork(this, id);
}

std::optional<Scheduler::Awaited> Scheduler::longestAwaited() const {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  if (awaitedWork_.empty()) return std::nullopt;
  return awaitedWork_.begin()->second;
}

Scheduler::AwaitedWork& Scheduler::AwaitedWork::operator=(AwaitedWork&& other) noexcept {
  if (this != &other) {
    // Gives back the ticket held so far before taking the other's. Clearing the other's scheduler
    // then ensures that the ticket is given back only once.
    reset();
    scheduler_ = other.scheduler_;
    id_ = other.id_;
    other.scheduler_ = nullptr;
  }
  return *this;
}

void Scheduler::AwaitedWork::reset() {
  if (scheduler_) {
    {
      std::lock_guard<std::mutex> lock(scheduler_->awaitedMutex_);
      scheduler_->awaitedWork_.erase(id_);
    }
    scheduler_->awaited_.fetch_sub(1);
  }
  // Makes a second reset do nothing.
  scheduler_ = nullptr;
}

void Scheduler::drainMainThreadQueue() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // The functions run outside the lock, so they may queue more themselves; such additions wait
    // for the next drain.
    batch.swap(mainQueue_);
  }
  for (auto& fn : batch) fn();
}

void Scheduler::discardMainThreadQueue() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  mainQueue_.clear();
}

// Keeps the order of the remaining entries, on which the priority insertion in scheduleUpdate()
// relies.
void Scheduler::compact() {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->removed; }),
                timers_.end());
  updates_.erase(
      std::remove_if(updates_.begin(), updates_.end(), [](const auto& u) { return u->removed; }),
      updates_.end());
}

size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (const auto& t : timers_)
    if (!t->removed) ++n;
  return n;
}

void Scheduler::update(float dt) {
  // A callback may call update() again; only the outermost call clears the fresh marks and
  // compacts.
  const bool outer = !updating_;
  updating_ = true;
  // Scales updates and timers alike. At a scale of 0 callbacks still run with a step of 0, and
  // timers with interval 0 still fire.
  dt *= timeScale_;

  // Snapshots keep entries alive while their callbacks run, even when they
  // are unscheduled from inside.
  std::vector<std::shared_ptr<Update>> updates = updates_;
  for (auto& u : updates) {
    // Checked at each entry's turn, so removing or pausing a later target from a callback takes
    // effect in this same frame.
    if (u->removed || u->fresh || isTargetPaused(u->target)) continue;
    u->callback(dt);
  }

  std::vector<std::shared_ptr<Timer>> timers = timers_;
  for (auto& tp : timers) {
    Timer& t = *tp;
    if (t.removed || t.fresh || isTargetPaused(t.target)) continue;
    t.elapsed += dt;
    bool fire = false;
    // The delay replaces the interval for the first call only: delay 2 and interval 0.5 fire at 2,
    // 2.5, 3 and so on, given fine enough steps.
    if (t.useDelay) {
      if (t.elapsed + kTimeSlack >= t.delay) {
        fire = true;
        t.useDelay = false;
      }
    } else if (t.elapsed + kTimeSlack >= t.interval) {
      fire = true;
    }
    if (!fire) continue;
    const float passed = static_cast<float>(t.elapsed);
    // Time beyond the interval is not carried over: with interval 0.5 a step of 1.2 gives one
    // call, passed 1.2, and counting restarts at 0.
    t.elapsed = 0;
    ++t.executed;
    // The first call is not a repeat: with repeat 2 the third call makes executed 3, which is
    // above 2, and is the last.
    const bool last = t.repeat != kRepeatForever && t.executed > t.repeat;
    // Marked before the call, so the callback already sees the key as free and can schedule it
    // again.
    if (last) t.removed = true;
    Callback cb = t.callback;  // the callback may replace or remove the timer
    cb(passed);
  }

  if (outer) {
    updating_ = false;
    for (auto& t : timers_) t->fresh = false;
    for (auto& u : updates_) u->fresh = false;
    compact();
  }
}

}  // namespace kit
