/*
 * Posts platform events through the JNI entry point from other threads and checks how they reach a
 * listener. The entry only queues; the listener runs on the main thread when the next frame is
 * stepped, so a test posts, joins the posting threads, steps a frame and then looks at what was
 * received. That order lets the listener fill a plain vector without a lock. The last test posts
 * with no event bus created, where the event is dropped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "jni/NativeBridge.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "tests/support/KitTestFixture.h"

namespace {

struct Received {
  std::string param;
  std::thread::id thread;
  // Tells a null pointer from an empty text, which look the same in param.
  bool nullData = false;
};

class PlatformEventEntryTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    QMGameEvent::createInstance();
    QMGameEvent::getInstance()->addListener("GAME_EVENT_PURCHASE", "Test", [this](void* data) {
      Received r;
      r.nullData = data == nullptr;
      if (data) r.param = static_cast<const char*>(data);
      r.thread = std::this_thread::get_id();
      received.push_back(r);
    });
  }
  // Calls the entry from a second thread, as the Java side does.
  void postFromJavaThread(const char* event, const char* param) {
    std::thread java([event, param] {
      // A JNIEnv belongs to one thread, so each posting thread fetches its own.
      JNIEnv* env = kit::jni::getEnv();
      jstring e = event ? env->NewStringUTF(event) : nullptr;
      jstring p = param ? env->NewStringUTF(param) : nullptr;
      Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(env, nullptr, e, p);
      // The Java side may drop its strings as soon as the call returns.
      env->DeleteLocalRef(e);
      env->DeleteLocalRef(p);
    });
    // Joined before returning, so the post is complete and an empty received afterwards is no
    // matter of timing.
    java.join();
  }
  std::vector<Received> received;
};

TEST_F(PlatformEventEntryTest, EventFromAnotherThreadIsSentOnTheMainThreadAtTheNextFrame) {
  postFromJavaThread("GAME_EVENT_PURCHASE", "{\"result\":\"ok\",\"name\":\"結晶\"}");
  EXPECT_TRUE(received.empty());  // nothing runs on the Java thread
  frames(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].param, "{\"result\":\"ok\",\"name\":\"結晶\"}");
  EXPECT_EQ(received[0].thread, std::this_thread::get_id());
  // A second frame must not deliver the same event again.
  frames(1);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(PlatformEventEntryTest, NullParameterArrivesAsAnEmptyText) {
  postFromJavaThread("GAME_EVENT_PURCHASE", nullptr);
  frames(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0].nullData);
  EXPECT_EQ(received[0].param, "");
}

TEST_F(PlatformEventEntryTest, EventsKeepTheirOrderAndANullNameReachesNoListener) {
  postFromJavaThread("GAME_EVENT_PURCHASE", "1");
  postFromJavaThread(nullptr, "ignored");
  postFromJavaThread("GAME_EVENT_PURCHASE", "2");
  frames(1);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].param, "1");
  EXPECT_EQ(received[1].param, "2");
}

TEST_F(PlatformEventEntryTest, ManyThreadsPostingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] {
      JNIEnv* env = kit::jni::getEnv();
      for (int n = 0; n < 50; ++n) {
        jstring e = env->NewStringUTF("GAME_EVENT_PURCHASE");
        jstring p = env->NewStringUTF("x");
        Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(env, nullptr, e, p);
        env->DeleteLocalRef(e);
        env->DeleteLocalRef(p);
      }
    });
  // Every post is finished before the frame: 8 threads x 50 posts = 400 events, all delivered in
  // that single frame. An unguarded queue could lose some.
  for (auto& t : threads) t.join();
  frames(1);
  EXPECT_EQ(received.size(), 400u);
}

// Run in a re-executed child process, where no other test has made a bus.
TEST(PlatformEventEntryWithoutBusTest, EventIsDroppedAfterTheAssertionLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The parent sees only how the child ends, so the child folds its checks into the exit code: 0
  // if the assertion line was logged exactly once and no bus exists, otherwise 1.
  EXPECT_EXIT(
      {
        std::thread java([] {
          JNIEnv* env = kit::jni::getEnv();
          Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(env, nullptr, env->NewStringUTF("GAME_EVENT_X"),
                                                                 env->NewStringUTF("p"));
        });
        java.join();
        kit::Director::getInstance()->step(1.0f / 60.0f);
        const bool logged = kit::logsink::count("[QMAssert]\nyou must call createInstance() first.") == 1;
        std::exit(logged && !QMGameEvent::isInstanceCreated() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
