/*
 * Checks an event bus that calls listeners by event name and removes them by tag. A listener is
 * stored at once, while a removal by tag waits in a queue until the next send or registration. A
 * send walks the listeners that were there when it began, so changes made by a listener count from
 * the next send. The listeners write labels into a record, which shows both who ran and in what
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "kit/Log.h"

namespace {

// Has to match the logged line to the letter, since the log is searched for it.
const char* kAssertLine = "[QMAssert]\nyou must call createInstance() first.";

// A fresh bus per test and a record of which listener ran, in order.
class QMGameEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::logsink::clear();
    // Replaces the bus of the test before along with its listeners, which may hold a pointer to a
    // fixture that is already gone.
    QMGameEvent::createInstance();
    bus = QMGameEvent::getInstance();
  }
  // A listener that appends its label to the record.
  QMGameEvent::Callback recorder(const std::string& label) {
    return [this, label](void*) { calls.push_back(label); };
  }
  // getTagNames has one entry for each tagged listener, repeats included, so this counts listeners
  // and not distinct tags.
  long tagCount(const std::string& tag) const {
    const auto tags = bus->getTagNames();
    return std::count(tags.begin(), tags.end(), tag);
  }
  // Swapping empties the record, so each check sees only the calls made since the one before.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

  QMGameEvent* bus = nullptr;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Run in a re-executed child process, where no other test has made a bus.
TEST(QMGameEventInstanceTest, GetInstanceBeforeCreationLogsAndGivesNull) {
  // This style is what starts the test program anew; the "fast" style only forks the running
  // process, where an earlier test may have made a bus.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, as failed expectations inside it would not reach the
  // parent. The log count of exactly 1 also shows that isInstanceCreated logs nothing, while
  // getInstance logs once.
  EXPECT_EXIT(
      {
        const bool ok = !QMGameEvent::isInstanceCreated() && QMGameEvent::getInstance() == nullptr &&
                        kit::logsink::count(kAssertLine) == 1;
        QMGameEvent::createInstance();
        std::exit(ok && QMGameEvent::isInstanceCreated() && QMGameEvent::getInstance() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QMGameEventTest, ListenersRunInRegistrationOrderWithTheSendersData) {
  int payload = 7;
  void* seen = nullptr;
  bus->addListener("GAME_EVENT_A", "T1", recorder("a1"));
  bus->addListener("GAME_EVENT_B", "T1", recorder("b1"));
  bus->addListener("GAME_EVENT_A", "T2", [&](void* d) {
    seen = d;
    calls.push_back("a2");
  });
  bus->sendEvent("GAME_EVENT_A", &payload);
  EXPECT_EQ(takeCalls(), (Calls{"a1", "a2"}));
  EXPECT_EQ(seen, &payload);
  // Without a second argument the listener gets null, not the pointer from the send before.
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(seen, nullptr);
  bus->sendEvent("GAME_EVENT_NOBODY", &payload);
  EXPECT_EQ(takeCalls(), (Calls{"a1", "a2"}));
}

TEST_F(QMGameEventTest, DuplicatesAreCalledTwiceAndEmptyNamesRegisterNothing) {
  auto cb = recorder("x");
  bus->addListener("GAME_EVENT_A", "T", cb);
  bus->addListener("GAME_EVENT_A", "T", cb);
  bus->addListener("", "T", cb);
  bus->sendEvent("GAME_EVENT_A");
  bus->sendEvent("");
  EXPECT_EQ(takeCalls(), (Calls{"x", "x"}));
  // Two entries, not three: the registration with an empty event name was not stored, so its tag
  // does not show up either.
  EXPECT_EQ(bus->getTagNames(), (Calls{"T", "T"}));
}

TEST_F(QMGameEventTest, RemovalByTagReachesEveryEventAtTheNextSend) {
  bus->addListener("GAME_EVENT_A", "T", recorder("aT"));
  bus->addListener("GAME_EVENT_A", "U", recorder("aU"));
  bus->addListener("GAME_EVENT_B", "T", recorder("bT"));
  bus->addListener("GAME_EVENT_B", recorder("bUntagged"));
  bus->removeListenerByTag("T");
  bus->removeListenerByTag("");  // ignored: untagged listeners stay
  // Queued only: the table still shows the tag until the next send or add.
  EXPECT_EQ(tagCount("T"), 2);
  // One queued removal covers both events: bT is gone for this send and aT for the next.
  bus->sendEvent("GAME_EVENT_B");
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"bUntagged", "aU"}));
  EXPECT_EQ(tagCount("T"), 0);
}

TEST_F(QMGameEventTest, RemovalIsAppliedByTheNextRegistrationToo) {
  bus->addListener("GAME_EVENT_A", "T", recorder("aT"));
  bus->removeListenerByTag("T");
  // A registration for another event is enough to apply the queue, so T goes although nothing is
  // sent.
  bus->addListener("GAME_EVENT_B", "U", recorder("bU"));
  EXPECT_EQ(bus->getTagNames(), (Calls{"U"}));
}

TEST_F(QMGameEventTest, ListenerAddedDuringASendRunsFromTheNextSend) {
  bus->addListener("GAME_EVENT_A", "T", [this](void*) {
    calls.push_back("first");
    // True in both sends, because takeCalls empties the record between them. The second send
    // therefore adds another "late", which is not in the expected list since it could run only
    // from a third send.
    if (calls.size() == 1) bus->addListener("GAME_EVENT_A", "T", recorder("late"));
  });
  bus->addListener("GAME_EVENT_A", "T", recorder("second"));
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"first", "second"}));
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"first", "second", "late"}));
}

TEST_F(QMGameEventTest, TagRemovedDuringASendStillRunsInThatSendOnly) {
  bus->addListener("GAME_EVENT_A", "T", [this](void*) {
    calls.push_back("t1");
    // The listener removes its own tag while it runs. Its callback must stay intact until it
    // returns, and t2, further on in the walk, still gets its turn.
    bus->removeListenerByTag("T");
  });
  bus->addListener("GAME_EVENT_A", "U", recorder("u"));
  bus->addListener("GAME_EVENT_A", "T", recorder("t2"));
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"t1", "u", "t2"}));
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"u"}));
}

TEST_F(QMGameEventTest, NestedSendsRunToTheirEndBeforeTheOuterWalkGoesOn) {
  // The first listener records a0, raises depth to 1 and sends again. The inner send records a1,
  // raises depth to 2 and goes on to after2. Only then does the outer send reach its second
  // listener, which also sees 2 and so records after2, not after1.
  int depth = 0;
  bus->addListener("GAME_EVENT_A", "T", [&](void*) {
    calls.push_back("a" + std::to_string(depth));
    if (depth++ == 0) bus->sendEvent("GAME_EVENT_A");
  });
  bus->addListener("GAME_EVENT_A", "T", [&](void*) { calls.push_back("after" + std::to_string(depth)); });
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"a0", "a1", "after2", "after2"}));
}

TEST_F(QMGameEventTest, RemoveAllDropsListenersAndQueuedRemovals) {
  bus->addListener("GAME_EVENT_A", recorder("a"));
  // Leaves a removal in the queue, so removeListenerAll has both a listener and a queued tag to
  // clear.
  bus->removeListenerByTag("T");
  bus->removeListenerAll();
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_TRUE(bus->getTagNames().empty());
}

TEST_F(QMGameEventTest, ListenerMayReplaceTheBusDuringASend) {
  bus->addListener("GAME_EVENT_A", [this](void*) {
    calls.push_back("replacer");
    // Replaces the bus while its own sendEvent is still running. The walk must reach the second
    // listener all the same. The pointer bus is stale from here on, so the last check asks
    // getInstance for the new one.
    QMGameEvent::createInstance();
  });
  bus->addListener("GAME_EVENT_A", recorder("still called"));
  bus->sendEvent("GAME_EVENT_A");
  EXPECT_EQ(takeCalls(), (Calls{"replacer", "still called"}));
  EXPECT_TRUE(QMGameEvent::getInstance()->getTagNames().empty());
}

TEST_F(QMGameEventTest, CreateInstanceStartsEmpty) {
  bus->addListener("GAME_EVENT_A", "T", recorder("a"));
  QMGameEvent::createInstance();
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_A");
  EXPECT_TRUE(takeCalls().empty());
  // The log was cleared in SetUp just before the first createInstance, so a line here would mean
  // that getInstance found no bus between the two.
  EXPECT_FALSE(kit::logsink::contains(kAssertLine));
}

}  // namespace
