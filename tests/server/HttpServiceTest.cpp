// The HTTP layer on its own, with routes of the test's: requests a
// connection sends one after another are answered in order, and quick
// requests are answered while every other answering thread is held.
// Every socket is on 127.0.0.1 and every wait is bounded.
#include "server/HttpService.h"

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ServerProcess.h"

using namespace qmtest;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

namespace {

class HttpServiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    release();
    service.stop();
  }
  // Serves: "/slow..." waits until release(), anything else answers its
  // target and its body; "/quick..." is quick.
  void serve() {
    qmserver::HttpRoutes routes;
    routes.quick = [](const qmserver::HttpRequest& r) { return r.target.rfind("/quick", 0) == 0; };
    routes.answer = [this](const qmserver::HttpRequest& r, const std::string& body, qmserver::HttpAnswer& a) {
      if (r.target.rfind("/slow", 0) == 0) {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
      }
      a.setContent(r.target + ":" + body, "text/plain");
    };
    std::string error;
    ASSERT_TRUE(service.start(0, std::move(routes), &error)) << error;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  std::string head(const std::string& target, const std::string& headers = "") const {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) + "\r\n" + headers +
           "\r\n";
  }
  qmserver::HttpService service;
  std::mutex mutex;
  std::condition_variable changed;
  int held = 0;
  bool released = false;
};

// Everything that arrives on a connection until the server closes it.
std::string untilClosed(RawConnection& s) {
  std::string all;
  for (const auto end = Clock::now() + std::chrono::seconds(5); !s.closedByPeer() && Clock::now() < end;)
    all += s.receive(50);
  return all;
}

TEST_F(HttpServiceTest, RequestsSentTogetherAreAnsweredInOrder) {
  serve();
  const std::string post = "POST /b HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
                           "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nxyz\r\n2\r\nuv\r\n0\r\n\r\n";
  RawConnection s(service.port());
  ASSERT_TRUE(s.send(head("/a") + post + head("/c", "Connection: close\r\n")));
  const std::string all = untilClosed(s);
  const size_t a = all.find("\r\n\r\n/a:"), b = all.find("\r\n\r\n/b:xyzuv"), c = all.find("\r\n\r\n/c:");
  ASSERT_NE(a, std::string::npos) << all;
  ASSERT_NE(b, std::string::npos) << all;
  ASSERT_NE(c, std::string::npos) << all;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_THAT(all, StartsWith("HTTP/1.1 200 "));
}

TEST_F(HttpServiceTest, QuickRequestsAreAnsweredWhileEveryOtherThreadIsHeld) {
  serve();
  // More slow requests than there are answering threads for them.
  Connections slow;
  for (unsigned i = 0; i < qmserver::kWorkers + 2; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(slow.back()->send(head("/slow/" + std::to_string(i))));
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [this] { return held == static_cast<int>(qmserver::kWorkers); }));
  }
  RawConnection other(service.port());
  ASSERT_TRUE(other.send(head("/other")));
  RawConnection quick(service.port());
  ASSERT_TRUE(quick.send(head("/quick")));
  EXPECT_THAT(quick.receive(5000), StartsWith("HTTP/1.1 200 ")) << "a quick request while the others wait";
  EXPECT_EQ(other.receive(200), "") << "a request that may wait waits for a thread";
  release();
  EXPECT_THAT(other.receive(5000), StartsWith("HTTP/1.1 200 "));
  for (auto& s : slow) EXPECT_THAT(s->receive(5000), StartsWith("HTTP/1.1 200 "));
}

}  // namespace
