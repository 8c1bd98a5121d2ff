/*
 * Timers, the main-thread queue and actions are driven here by stepping frames by hand, so firings
 * can be checked to the exact frame. Callbacks count calls or record values in locals captured by
 * reference, and those locals are compared after frames() or advance() has run. Node timers are
 * found by a string key, while the scheduler used directly takes a target address as well. The
 * waiting test alone measures real time, because it blocks on a clock rather than on frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/Action.h"
#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "kit/Scheduler.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

class SchedulerTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    node = Node::create();
    scene->addChild(node);
  }
  Node* node = nullptr;
};

TEST_F(SchedulerTest, OnceAfterDelayFiresOnceWhenTheDelayHasPassed) {
  int fired = 0;
  node->scheduleOnce([&](float) { ++fired; }, 0.5f, "once");
  // 29 frames make 0.483 s, short of the 0.5 s delay, and two more make 0.517 s. Stepping from one
  // side to the other keeps frame 30, the exact boundary, out of this test.
  advance(29.0 / 60.0);
  EXPECT_EQ(fired, 0);
  advance(2.0 / 60.0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(node->isScheduled("once"));
  advance(1.0);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, DelaysAndIntervalsEndOnTheFrameTheirTimeHasPassed) {
  // Frame times are 1/60 s floats; whole seconds must not slip a frame.
  struct Case {
    // A negative interval marks a one-shot case. It picks scheduleOnce below and is never passed
    // to the scheduler.
    float delay, interval;
    std::vector<int> frames;  // frames (from 1) on which the timer fires
  };
  // With a delay of 1 s and an interval of 0.25 s the first call comes when the delay ends, at
  // frame 60, not a further interval later; then one follows every 15 frames. With no delay the
  // first call waits one full interval, so 1 s gives 60, 120, 180.
  const std::vector<Case> cases = {
      {0.5f, -1, {30}},  {1.0f, -1, {60}},   {1.5f, -1, {90}},          {2.0f, -1, {120}},
      {3.0f, -1, {180}}, {0, 1.0f, {60, 120, 180}}, {0, 0.5f, {30, 60, 90, 120, 150, 180}},
      {1.0f, 0.25f, {60, 75, 90, 105, 120, 135, 150, 165, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " interval " << c.interval);
    std::vector<int> fired;
    int frame = 0;
    if (c.interval < 0)
      node->scheduleOnce([&](float) { fired.push_back(frame); }, c.delay, "t");
    else
      node->schedule([&](float) { fired.push_back(frame); }, c.interval, Scheduler::kRepeatForever, c.delay, "t");
    // The callbacks hold frame by reference, so it must have its new value before the frame runs
    // for the recorded number to be right.
    for (frame = 1; frame <= 180; ++frame) frames(1);
    EXPECT_EQ(fired, c.frames);
    // The key is reused by the next case, and the callback refers to fired and frame, which end
    // with this pass.
    node->unschedule("t");
  }
}

TEST_F(SchedulerTest, ZeroDelayFiresOnTheNextFrame) {
  int fired = 0;
  node->scheduleOnce([&](float) { ++fired; }, 0, "next");
  EXPECT_EQ(fired, 0);
  frames(1);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, IntervalTimerFiresEveryIntervalWithElapsedTime) {
  std::vector<float> seen;
  node->schedule([&](float dt) { seen.push_back(dt); }, 0.1f, "iv");
  advance(0.5);
  // Five intervals of 0.1 s end right at 0.5 s, so rounding decides whether the fifth call falls
  // inside.
  ASSERT_GE(seen.size(), 4u);
  ASSERT_LE(seen.size(), 5u);
  // The callback gets the time since its last call, about 0.1 s, not the 1/60 s of one frame.
  for (float dt : seen) EXPECT_GE(dt, 0.1f - 1e-5f);
}

TEST_F(SchedulerTest, RepeatCountLimitsTheCalls) {
  int fired = 0;
  // The repeat count of 2 comes on top of the first call, which makes three. Ten frames leave room
  // for a surplus call to show.
  node->schedule([&](float) { ++fired; }, 0, 2, 0, "rep");
  frames(10);
  EXPECT_EQ(fired, 3);
}

TEST_F(SchedulerTest, UnscheduleFromInsideItsOwnCallbackIsSafe) {
  int fired = 0;
  node->schedule(
      [&](float) {
        ++fired;
        node->unschedule("self");
      },
      "self");
  frames(3);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, ACallbackCanUnscheduleAnotherKeyOfTheSameFrame) {
  int a = 0, b = 0;
  // Both timers are due in this frame and "a" was added first, so it removes "b" before its turn.
  // On the second frame the key is already gone and the call has nothing to remove.
  node->schedule([&](float) { ++a; node->unschedule("b"); }, "a");
  node->schedule([&](float) { ++b; }, "b");
  frames(2);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, ScheduledDuringACallbackStartsOnTheNextFrame) {
  int inner = 0;
  // The inner timer has no interval, so it would fire at once if new timers joined the pass that
  // is under way.
  node->scheduleOnce([&](float) { node->schedule([&](float) { ++inner; }, "inner"); }, 0, "outer");
  frames(1);
  EXPECT_EQ(inner, 0);
  frames(1);
  EXPECT_EQ(inner, 1);
}

TEST_F(SchedulerTest, SchedulingTheSameKeyReplacesTheTimer) {
  int first = 0, second = 0;
  node->schedule([&](float) { ++first; }, "k");
  node->schedule([&](float) { ++second; }, "k");
  frames(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
}

TEST_F(SchedulerTest, PausedNodeHoldsItsTimers) {
  int fired = 0;
  node->schedule([&](float) { ++fired; }, "k");
  node->pause();
  frames(3);
  EXPECT_EQ(fired, 0);
  // The three paused frames are not made up for: one frame after resuming gives one call.
  node->resume();
  frames(1);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, UpdateRunsEveryFrameBeforeTimers) {
  std::vector<std::string> order;
  auto* s = Director::getInstance()->getScheduler();
  int token = 0;
  // The timer is added before the update on purpose, so that the order seen can't come from the
  // order of registration.
  s->schedule([&](float) { order.push_back("timer"); }, &token, 0, false, "t");
  s->scheduleUpdate(&token, 0, false, [&](float) { order.push_back("update"); });
  frames(1);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], "update");
  EXPECT_EQ(order[1], "timer");
  // The target is the address of a local, which must leave the scheduler before the test returns.
  s->unscheduleAllForTarget(&token);
}

TEST_F(SchedulerTest, MainThreadQueueRunsQueuedWorkFromOtherThreadsAtFrameStart) {
  std::atomic<int> done{0};
  int ran = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 100; ++j)
        Director::getInstance()->getScheduler()->runOnMainThread([&] { ++ran; });
      ++done;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, 0);
  frames(1);
  EXPECT_EQ(ran, 400);
}

// Work under way on other threads counts while its ticket lives; a wait for
// the main-thread queue ends as soon as a function is queued, else at its
// time.
TEST_F(SchedulerTest, AwaitedWorkCountsWhileItsTicketLivesAndAWaitEndsWithTheQueue) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  Scheduler* s = Director::getInstance()->getScheduler();
  ASSERT_EQ(s->awaitedWorkCount(), 0u);
  {
    Scheduler::AwaitedWork ticket = s->awaitWork();
    EXPECT_EQ(s->awaitedWorkCount(), 1u);
    // Moving a ticket hands over its count, so the total stays at one.
    Scheduler::AwaitedWork moved = std::move(ticket);
    ticket.reset();  // empty: ends nothing
    EXPECT_EQ(s->awaitedWorkCount(), 1u);
    moved = s->awaitWork();  // the ticket it held ends
    EXPECT_EQ(s->awaitedWorkCount(), 1u);
    Scheduler::AwaitedWork other = s->awaitWork();
    EXPECT_EQ(s->awaitedWorkCount(), 2u);
    moved.reset();
    moved.reset();
    EXPECT_EQ(s->awaitedWorkCount(), 1u);
  }
  // The end of the scope destroys the last live ticket, which takes the count from 1 to 0.
  EXPECT_EQ(s->awaitedWorkCount(), 0u);
  // A ticket dropped on another thread counts down there.
  Scheduler::AwaitedWork elsewhere = s->awaitWork();
  std::thread([ticket = std::move(elsewhere)]() mutable { ticket.reset(); }).join();
  EXPECT_EQ(s->awaitedWorkCount(), 0u);

  // Nothing queued: the wait lasts until its time.
  Clock::time_point began = Clock::now();
  EXPECT_FALSE(s->waitForMainThreadQueue(began + 30ms));
  EXPECT_GE(Clock::now() - began, 30ms);
  // A function queued on another thread ends it early.
  std::thread worker([s] {
    std::this_thread::sleep_for(20ms);
    s->runOnMainThread([] {});
  });
  began = Clock::now();
  EXPECT_TRUE(s->waitForMainThreadQueue(began + 30s));
  // The worker queues after about 20 ms. The gap between 10 s and the 30 s limit tells an early
  // end from a timeout even on a slow machine.
  EXPECT_LT(Clock::now() - began, 10s);
  worker.join();
  // One queued already: at once, whatever the time.
  EXPECT_TRUE(s->waitForMainThreadQueue(Clock::now() - 1s));
  // Waiting leaves the queue as it is, so the worker's function was still there for the call
  // above. This frame runs it and empties the queue.
  frames(1);
  EXPECT_FALSE(s->waitForMainThreadQueue(Clock::now()));
}

// An action that ends after a number of steps, whatever time they cover, so a test can count
// frames by it.
class CountingAction : public Action {
 public:
  explicit CountingAction(int steps) : left_(steps) {}
  static CountingAction* create(int steps) {
    auto* a = new CountingAction(steps);
    a->autorelease();
    return a;
  }
  // The copy gets the steps still left, not the number first given, and its own stepped starts at
  // 0.
  Action* clone() const override { return create(left_); }
  bool isDone() const override { return left_ <= 0; }
  void step(float) override { --left_; ++stepped; }
  int stepped = 0;

 private:
  int left_;
};

TEST_F(SchedulerTest, ActionsRunUntilDoneAndStopWithCleanup) {
  auto* a = CountingAction::create(3);
  a->setTag(5);
  // Keeps the action readable after it is done and the node has let it go.
  a->retain();
  node->runAction(a);
  EXPECT_EQ(node->getActionByTag(5), a);
  frames(5);
  EXPECT_EQ(a->stepped, 3);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  a->release();

  auto* b = CountingAction::create(100);
  b->retain();
  node->runAction(b);
  frames(1);
  node->removeFromParentAndCleanup(true);
  frames(3);
  // 99 steps were left, so the count stays at 1 only if cleanup stopped the action.
  EXPECT_EQ(b->stepped, 1);
  b->release();
}

TEST_F(SchedulerTest, PausedDirectorRunsNoTimersButStillDrainsTheQueue) {
  int fired = 0, queued = 0;
  node->schedule([&](float) { ++fired; }, "k");
  Director::getInstance()->pause();
  Director::getInstance()->getScheduler()->runOnMainThread([&] { ++queued; });
  frames(2);
  EXPECT_EQ(fired, 0);
  // The function runs once although two paused frames passed, so draining removes it.
  EXPECT_EQ(queued, 1);
  Director::getInstance()->resume();
  frames(1);
  EXPECT_EQ(fired, 1);
}

}  // namespace
