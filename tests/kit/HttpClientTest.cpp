/*
 * Runs the HTTP client against servers on the loopback address and checks what reaches the
 * response callback. A test builds a request whose callback copies the response into an Answer,
 * sends it, and steps the Director until the callback has run: answers come through the
 * main-thread queue, so none is delivered while no frame is stepped. Server handlers run on other
 * threads, so the locals they fill are either atomic or read only after the answer has arrived.
 * The fixture shuts the client down before it stops the server.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/Director.h"
#include "kit/Scheduler.h"
#include "kit/network/HttpClient.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/LoopbackHttp.h"

using namespace kit;
using namespace kit::network;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using qmtest::LoopbackHttp;

// What a response callback saw, copied out so that checks do not depend on how long the response
// lives. The call count starts at 0, which lets a test tell "not yet" from "once" and from a
// repeated call.
struct Answer {
  int calls = 0;
  bool succeed = false;
  long code = 0;
  std::string body;
  std::string header;
  std::string error;
  std::thread::id thread;
};

class HttpClientTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    port = http.start();
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a URL that
    // has no server behind it.
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // The test's Answer objects are already destroyed at this point, while request callbacks may
    // still point at them. Shutting down first ensures that no late answer is written through such
    // a pointer.
    client.shutdown();
    http.stop();
    KitTest::TearDown();
  }

  // Builds a request that reports into `answer`. The callback keeps the bare pointer, so the
  // Answer must stay at the same address until the callback has run or the client is shut down.
  RefPtr<HttpRequest> makeRequest(HttpRequest::Type type, const std::string& url, Answer* answer) {
    RefPtr<HttpRequest> r(new HttpRequest);
    r->release();  // the RefPtr holds the one reference
    r->setRequestType(type);
    r->setUrl(url);
    r->setResponseCallback([answer](HttpClient*, HttpResponse* response) {
      ++answer->calls;
      answer->succeed = response->isSucceed();
      answer->code = response->getResponseCode();
      // Copied from begin to end and not as a C string, so zero bytes in the body survive.
      answer->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
      answer->header.assign(response->getResponseHeader()->begin(),
                            response->getResponseHeader()->end());
      answer->error = response->getErrorBuffer();
      answer->thread = std::this_thread::get_id();
    });
    return r;
  }

  // Steps frames in real time until `done` holds or `seconds` have passed.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // Each pass tells the Director that 1/60 s went by but really sleeps only about 2 ms, so the
      // limit is measured on the steady clock and not by counting frames.
      Director::getInstance()->step(1.0f / 60);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    // One last look after the time is up. With a condition that is always false, the function
    // simply steps frames for the given time; tests use that to show that nothing arrives late.
    return done();
  }

  LoopbackHttp http;
  HttpClient client;
  int port = 0;
};

TEST_F(HttpClientTest, GetAnswersOnTheMainThreadWithStatusBodyBytesAndRawHeaders) {
  std::string seenHeader;
  http.server().Get("/bin", [&](const httplib::Request& req, httplib::Response& res) {
    seenHeader = req.get_header_value("Signature");
    res.set_header("Signature", "abc");
    // The length is passed because the text holds a zero byte: the four bytes are a, 0, b and
    // 0xff, and without the 4 the string would end after the a.
    res.set_content(std::string("a\0b\xff", 4), "application/octet-stream");
  });
  Answer answer;
  auto request = makeRequest(HttpRequest::Type::GET, http.url("/bin"), &answer);
  request->setHeaders({"Signature: s1"});
  Scheduler* queue = Director::getInstance()->getScheduler();
  ASSERT_EQ(queue->awaitedWorkCount(), 0u);
  client.send(request.get());
  EXPECT_EQ(client.pendingCount(), 1u);
  EXPECT_EQ(queue->awaitedWorkCount(), 1u) << "a request in flight is awaited work";
  // Waits in real time without stepping a frame. This proves that the answer is queued, so the
  // zero calls checked next mean "not delivered yet" and not "not received yet".
  ASSERT_TRUE(queue->waitForMainThreadQueue(std::chrono::steady_clock::now() + 10s)) << "no answer was queued";
  EXPECT_EQ(answer.calls, 0) << "answers wait for the main-thread queue";
  EXPECT_EQ(queue->awaitedWorkCount(), 1u) << "until its answer has been taken";

  ASSERT_TRUE(pumpUntil([&] { return answer.calls > 0; }));
  EXPECT_EQ(answer.calls, 1);
  // The transfer may run elsewhere, but the callback has to run on the thread that steps the
  // Director.
  EXPECT_EQ(answer.thread, std::this_thread::get_id());
  EXPECT_TRUE(answer.succeed);
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.body, std::string("a\0b\xff", 4));
  EXPECT_THAT(answer.header, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(answer.header, HasSubstr("Signature: abc\r\n"));
  EXPECT_EQ(answer.error, "");
  EXPECT_EQ(seenHeader, "s1");
  EXPECT_EQ(client.pendingCount(), 0u);
  EXPECT_EQ(queue->awaitedWorkCount(), 0u);
  EXPECT_EQ(request->getReferenceCount(), 1u) << "the client let go of the request";
}

TEST_F(HttpClientTest, PostSendsTheBodyBytesAndHeaderLines) {
  std::string body, type, extra;
  http.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    body = req.body;
    type = req.get_header_value("Content-Type");
    extra = req.get_header_value("X-Extra");
    res.set_content("[0]", "text/plain");
  });
  Answer answer;
  auto request = makeRequest(HttpRequest::Type::POST, http.url("/form"), &answer);
  const std::string sent = "ids=1%2C2&c=1";
  // The body must arrive byte for byte: the server's copy is compared with `sent`, so %2C may be
  // neither decoded nor escaped a second time.
  request->setRequestData(sent.data(), sent.size());
  request->setHeaders({"X-Extra: yes"});
  client.send(request.get());
  ASSERT_TRUE(pumpUntil([&] { return answer.calls > 0; }));
  EXPECT_TRUE(answer.succeed);
  EXPECT_EQ(answer.body, "[0]");
  EXPECT_EQ(body, sent);
  // The test sets no Content-Type, so this is the one the client sends by itself with a POST body.
  EXPECT_EQ(type, "application/x-www-form-urlencoded");
  EXPECT_EQ(extra, "yes");
}

TEST_F(HttpClientTest, StatusesAndFailedTransfersKeepTheSuccessFlagApart) {
  http.server().Get("/err", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  // A port that had a listener a moment ago and has none now.
  int closedPort = 0;
  {
    LoopbackHttp gone;
    closedPort = gone.start();
  }
  // Success means that an HTTP answer came back, whatever its status: 500 and 404 both succeed. A
  // refused connection fails with code -1, and so does the ftp URL, although its port has a live
  // listener.
  struct Case {
    std::string url;
    bool succeed;
    long code;
    std::string body;
  } cases[] = {
      {http.url("/err"), true, 500, "oops"},
      {http.url("/missing"), true, 404, ""},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", false, -1, ""},
      {"ftp://127.0.0.1:" + std::to_string(port) + "/x", false, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Answer answer;
    auto request = makeRequest(HttpRequest::Type::GET, c.url, &answer);
    client.send(request.get());
    ASSERT_TRUE(pumpUntil([&] { return answer.calls > 0; }));
    EXPECT_EQ(answer.succeed, c.succeed);
    EXPECT_EQ(answer.code, c.code);
    // The body is compared only when a transfer succeeded; a failed one is judged by its code and
    // its error text.
    if (c.succeed) {
      EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_EQ(answer.error.empty(), c.succeed);
  }
}

TEST_F(HttpClientTest, TheTotalTimeOutFailsASlowAnswer) {
  http.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(800ms);
    res.set_content("late", "text/plain");
  });
  client.setTotalTimeout(150ms);
  EXPECT_EQ(client.getTotalTimeout(), 150ms);
  Answer answer;
  auto request = makeRequest(HttpRequest::Type::GET, http.url("/slow"), &answer);
  const auto begin = std::chrono::steady_clock::now();
  client.send(request.get());
  ASSERT_TRUE(pumpUntil([&] { return answer.calls > 0; }));
  // The handler answers after 800 ms and the limit is 150 ms. Finishing in under 700 ms shows that
  // the client gave up by itself and did not wait for the late answer.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 700ms);
  EXPECT_FALSE(answer.succeed);
  EXPECT_EQ(answer.code, -1);
  EXPECT_EQ(answer.body, "");
}

TEST_F(HttpClientTest, SeveralRequestsAreInFlightAtOnce) {
  // `inside` counts the handlers sleeping right now and `most` keeps the highest count seen.
  std::atomic<int> inside{0}, most{0};
  http.server().Get(R"(/slow/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    int now = ++inside;
    // Raises `most` to `now` without a lock. A failed exchange reloads `seen`: with now = 3 and
    // seen = 1, another thread storing 2 causes a retry, while one storing 4 ends the loop because
    // 3 is no longer larger.
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(300ms);
    --inside;
    res.set_content(req.matches[1].str(), "text/plain");
  });
  constexpr int kCount = 6;
  // Sized once, before any request is made: the callbacks keep pointers to the elements, which a
  // growing vector would move.
  std::vector<Answer> answers(kCount);
  std::vector<RefPtr<HttpRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    requests.push_back(makeRequest(HttpRequest::Type::GET, http.url("/slow/" + std::to_string(i)),
                                   &answers[i]));
    client.send(requests.back().get());
  }
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& a : answers)
      if (a.calls == 0) return false;
    return true;
  }));
  // Asks only for some overlap, not for all six at once. The bodies below then show that each
  // answer reached its own request.
  EXPECT_GT(most.load(), 1);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(answers[i].body, std::to_string(i));
}

TEST_F(HttpClientTest, ShutdownCancelsRequestsInFlightAndNeverCallsBack) {
  std::atomic<bool> entered{false};
  http.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    entered = true;
    std::this_thread::sleep_for(600ms);
    res.set_content("late", "text/plain");
  });
  Answer answer;
  auto request = makeRequest(HttpRequest::Type::GET, http.url("/slow"), &answer);
  client.send(request.get());
  // Waits up to 500 × 2 ms for the handler to be entered, so that shutdown meets a request the
  // server is already working on.
  for (int i = 0; i < 500 && !entered; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(entered);

  const auto begin = std::chrono::steady_clock::now();
  client.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 400ms) << "shutdown does not wait for answers";
  EXPECT_EQ(client.pendingCount(), 0u);
  EXPECT_EQ(Director::getInstance()->getScheduler()->awaitedWorkCount(), 0u) << "cancelled work is not awaited";
  EXPECT_EQ(request->getReferenceCount(), 1u);
  // Stepping for 0.8 s outlasts the handler's 600 ms sleep, so an answer that slipped through
  // would show up here.
  pumpUntil([] { return false; }, 0.8);
  EXPECT_EQ(answer.calls, 0);
}

TEST_F(HttpClientTest, ShutdownDropsAnswersAlreadyQueuedForTheMainThread) {
  std::atomic<bool> answered{false};
  http.server().Get("/fast", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("now", "text/plain");
    answered = true;
  });
  Answer answer;
  auto request = makeRequest(HttpRequest::Type::GET, http.url("/fast"), &answer);
  client.send(request.get());
  // No frame is stepped, so the answer waits in the main-thread queue.
  ASSERT_TRUE(Director::getInstance()->getScheduler()->waitForMainThreadQueue(std::chrono::steady_clock::now() + 10s))
      << "no answer was queued";
  EXPECT_TRUE(answered);
  // The transfer is already over, so there is nothing left to cancel on the network; shutdown has
  // to keep the queued delivery from calling back.
  client.shutdown();
  pumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(answer.calls, 0);
  EXPECT_EQ(request->getReferenceCount(), 1u);
  EXPECT_EQ(Director::getInstance()->getScheduler()->awaitedWorkCount(), 0u);

  // The client can be used again afterwards.
  client.send(request.get());
  ASSERT_TRUE(pumpUntil([&] { return answer.calls > 0; }));
  EXPECT_EQ(answer.body, "now");
}

TEST_F(HttpClientTest, ACallbackMaySendTheNextRequest) {
  http.server().Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.matches[1].str(), "text/plain");
  });
  Answer first, second;
  auto next = makeRequest(HttpRequest::Type::GET, http.url("/n/2"), &second);
  auto request = makeRequest(HttpRequest::Type::GET, http.url("/n/1"), &first);
  // Replaces the callback set by makeRequest. It runs while the first answer is being delivered,
  // so send() has to work from inside a callback.
  request->setResponseCallback([&](HttpClient* c, HttpResponse* response) {
    ++first.calls;
    first.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
    c->send(next.get());
  });
  client.send(request.get());
  // Waiting for the second answer is enough, because its request is sent only by the first one's
  // callback.
  ASSERT_TRUE(pumpUntil([&] { return second.calls > 0; }));
  EXPECT_EQ(first.body, "1");
  EXPECT_EQ(second.body, "2");
}

// A bare TCP listener that answers the first request of a connection and
// closes the connection on every later request without an answer.
class ClosingListener {
 public:
  ClosingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    // The address was bound with port 0, which lets the system pick a free port; getsockname reads
    // back which one it chose.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started in the constructor's body, when all members are initialised. `stop_` and `requests_`
    // are declared after `thread_`, so a thread started in an initialiser could read them too
    // early.
    thread_ = std::thread([this] { serve(); });
  }
  ~ClosingListener() {
    // The order matters: the flag ends the loop, join waits for it, and only then is the listening
    // socket closed, as serve() uses it until its last pass.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  void serve() {
    // Bounded: the test stops it, and every wait is short.
    std::vector<int> open;
    while (!stop_) {
      // Rebuilt on each pass because `open` changes. Entry 0 is the listener, so connections start
      // at index 1; one accepted in this pass is first polled in the next.
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      for (int c : open) fds.push_back({c, POLLIN, 0});
      // The 20 ms limit lets the loop notice `stop_` even when no connection is active.
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) open.push_back(::accept(fd_, nullptr, nullptr));
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n <= 0 || std::string(buf, n).find("\r\n\r\n") == std::string::npos) {
          // Zero or less means that the peer closed or the read failed. Erasing from `open` does
          // not disturb the loop, which walks `fds`.
          if (n <= 0) closeFd(open, fds[i].fd);
          continue;
        }
        // The count runs over all connections together: the very first request is answered and
        // later ones are closed. The answer gives its length, so the client can tell where it ends
        // while the connection stays open.
        if (++requests_ == 1) {
          const char ok[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
          (void)!::write(fds[i].fd, ok, sizeof ok - 1);
        } else {
          closeFd(open, fds[i].fd);
        }
      }
    }
    for (int c : open) ::close(c);
  }
  static void closeFd(std::vector<int>& open, int fd) {
    ::close(fd);
    open.erase(std::remove(open.begin(), open.end(), fd), open.end());
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

TEST_F(HttpClientTest, AConnectionClosedWithoutAnAnswerFailsAndIsNotSentAgain) {
  ClosingListener listener;
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/dia/dec/do";
  Answer first, second;
  auto one = makeRequest(HttpRequest::Type::POST, url, &first);
  client.send(one.get());
  ASSERT_TRUE(pumpUntil([&] { return first.calls > 0; }));
  EXPECT_TRUE(first.succeed);
  EXPECT_EQ(first.body, "ok");

  auto two = makeRequest(HttpRequest::Type::POST, url, &second);
  client.send(two.get());
  ASSERT_TRUE(pumpUntil([&] { return second.calls > 0; }));
  EXPECT_FALSE(second.succeed);
  EXPECT_EQ(second.code, -1);
  pumpUntil([] { return false; }, 0.2);
  // One count for each send. A client that repeated a request after losing its connection would
  // bring this to 3, and the frames stepped just before give such a repeat time to arrive.
  EXPECT_EQ(listener.requests(), 2) << "the closed request was sent once";
}

}  // namespace
