/*
 * Steps a director frame by frame to pin down when callbacks handed to the next-frame and delay
 * helpers run. A pending callback is carried by a node hung under the given parent, or under the
 * running scene when no parent is given. Child counts therefore show whether a callback is still
 * waiting, and run counters show whether it has fired.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/QMUtils.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "tests/support/SceneTestFixture.h"

namespace {

// A running scene with one child layer that callbacks can hang under.
class QMUtilsScheduleTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    layer = kit::Node::create();
    scene->addChild(layer);
  }
  uint64_t frameNow() const { return kit::Director::getInstance()->getTotalFrames(); }

  kit::Node* layer = nullptr;
};

TEST(QMUtilsScheduleKeyTest, KeysAreUniqueAndCountUp) {
  const std::string a = qm_getUKeyForSchedule();
  const std::string b = qm_getUKeyForSchedule();
  ASSERT_TRUE(qm_startsWith("qmUKeyForSchedule", a));
  ASSERT_TRUE(qm_startsWith("qmUKeyForSchedule", b));
  // The prefix is 17 characters long, so the rest is the counter. The fallback -1 makes a key
  // without a number fail the next check.
  const int na = qm_stoir(a.substr(17), -1), nb = qm_stoir(b.substr(17), -1);
  EXPECT_GE(na, 0);
  EXPECT_EQ(nb, na + 1);
  std::set<std::string> keys;
  for (int i = 0; i < 1000; ++i) keys.insert(qm_getUKeyForSchedule());
  EXPECT_EQ(keys.size(), 1000u);
}

TEST_F(QMUtilsScheduleTest, NextFrameCalledDuringFrameNRunsDuringFrameNPlusOne) {
  frames(5);
  uint64_t requestedIn = 0, ranIn = 0;
  bool requested = false;
  int runs = 0;
  layer->scheduleOnce(
      [&](float) {
        requested = true;
        requestedIn = frameNow();
        qm_doNextFrame([&] {
          ranIn = frameNow();
          ++runs;
        }, layer);
      },
      0.0f, "request");
  frames(1);
  ASSERT_TRUE(requested);
  // The director has finished five frames before the request, so its counter reads 5 while the
  // sixth runs, and the callback must see 6.
  ASSERT_EQ(requestedIn, 5u);
  EXPECT_EQ(runs, 0);  // not in the frame that asked
  frames(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranIn, requestedIn + 1);
  frames(3);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(layer->getChildrenCount(), 0u);  // the carrier is gone
}

TEST_F(QMUtilsScheduleTest, NullParentUsesTheRunningScene) {
  int runs = 0;
  const size_t before = scene->getChildrenCount();
  qm_doNextFrame([&] { ++runs; });
  qm_delay(0.5f, [&] { ++runs; });
  EXPECT_EQ(scene->getChildrenCount(), before + 2);
  advance(1.0);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(scene->getChildrenCount(), before);
}

TEST_F(QMUtilsScheduleTest, DelayRunsOnceWhenTheTimeHasPassed) {
  int runs = 0;
  qm_delay(0.5f, [&] { ++runs; }, layer);
  ASSERT_EQ(layer->getChildrenCount(), 1u);
  advance(0.45);
  EXPECT_EQ(runs, 0);
  advance(0.1);
  EXPECT_EQ(runs, 1);
  advance(2.0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(layer->getChildrenCount(), 0u);
}

TEST_F(QMUtilsScheduleTest, RemovingTheParentFirstCancelsBoth) {
  int runs = 0;
  qm_delay(0.2f, [&] { ++runs; }, layer);
  qm_doNextFrame([&] { ++runs; }, layer);
  // Both carriers hang under the layer. Taking it off the scene before a frame has passed leaves
  // nothing to run them.
  layer->removeFromParent();
  advance(1.0);
  EXPECT_EQ(runs, 0);
}

TEST_F(QMUtilsScheduleTest, CallbackMayRemoveItsParentAndScheduleAgain) {
  int runs = 0;
  qm_delay(0.1f, [&] {
    ++runs;
    layer->removeFromParent();
    // No parent is passed, because the layer has just left the scene. The new carrier goes under
    // the running scene and still fires.
    qm_doNextFrame([&] { ++runs; });
  }, layer);
  advance(0.5);
  EXPECT_EQ(runs, 2);
}

TEST_F(QMUtilsScheduleTest, NoParentAndNoSceneLogsAndDoesNothing) {
  kit::Director::getInstance()->reset();
  ASSERT_EQ(kit::Director::getInstance()->getRunningScene(), nullptr);
  int runs = 0;
  qm_doNextFrame([&] { ++runs; });
  qm_delay(0.1f, [&] { ++runs; });
  advance(0.5);
  EXPECT_EQ(runs, 0);
  // One log line is expected from each of the two helpers.
  EXPECT_EQ(kit::logsink::count("no parent node and no running scene"), 2u);
}

}  // namespace
