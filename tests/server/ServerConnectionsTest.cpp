// The server program under clients that cost it by their connections:
// framing a proxy in front could read otherwise, header lines without end,
// thousands of idle connections, bodies dripped a byte at a time. Every
// socket is on 127.0.0.1 and every wait is bounded.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "ServerProcess.h"
#include "server/GameServer.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The bound on a signed request's answer while others cost the server.
constexpr double kAnswerSeconds = 5.0;

class ServerConnectionsTest : public ServerProgramTest {
 protected:
  // The time a signed request takes to be answered 200.
  double signedRequestSeconds() const {
    const auto sent = Clock::now();
    const ServerReply r = SigningClient(port).get("/usr/appver/do", {}, "", -1);
    EXPECT_EQ(r.status, 200);
    return secondsSince(sent);
  }
};

const std::string kSyncPath = "/usr/sync/do/app_id/proj7/ver/12/plt/android/uid/x/seq/0";

// Framing must be plain: a request a proxy in front could frame otherwise
// is refused (400) and its connection closed, as is a body the server does
// not take (too large, for no endpoint, no form). A plain one goes on to
// the signature check (403, the requests are not signed).
TEST_F(ServerConnectionsTest, FramingThatCouldBeReadTwoWaysIsRefused) {
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string chunkedBody = "3\r\na=b\r\n0\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"a plain length", head("POST", kSyncPath, form + "Content-Length: 3\r\n") + "a=b", 403},
      {"plain chunks", head("POST", kSyncPath, form + "Transfer-Encoding: chunked\r\n") + chunkedBody, 403},
      {"chunks named in capitals", head("POST", kSyncPath, form + "Transfer-Encoding: Chunked\r\n") + chunkedBody,
       403},
      // The blanks around a header's value are not part of it.
      {"a length after two blanks", head("POST", kSyncPath, form + "Content-Length:  3\r\n") + "a=b", 403},
      {"two different lengths", head("POST", kSyncPath, form + "Content-Length: 3\r\nContent-Length: 5\r\n") + "a=b&c",
       400},
      {"two equal lengths", head("POST", kSyncPath, form + "Content-Length: 3\r\nContent-Length: 3\r\n") + "a=b", 400},
      {"a length with a sign", head("POST", kSyncPath, form + "Content-Length: +3\r\n") + "a=b", 400},
      {"a negative length", head("POST", kSyncPath, form + "Content-Length: -3\r\n") + "a=b", 400},
      {"a length with a blank after it", head("POST", kSyncPath, form + "Content-Length: 3 \r\n") + "a=b", 400},
      {"a length in hexadecimal", head("POST", kSyncPath, form + "Content-Length: 0x3\r\n") + "a=b", 400},
      {"an empty length", head("POST", kSyncPath, form + "Content-Length:\r\n") + "a=b", 400},
      {"a list of lengths", head("POST", kSyncPath, form + "Content-Length: 3, 3\r\n") + "a=b", 400},
      {"chunks beside a length",
       head("POST", kSyncPath, form + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") + chunkedBody, 400},
      {"a length beside chunks",
       head("POST", kSyncPath, form + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n") + chunkedBody, 400},
      {"another coding", head("POST", kSyncPath, form + "Transfer-Encoding: gzip\r\n") + "a=b", 400},
      {"a list of codings", head("POST", kSyncPath, form + "Transfer-Encoding: gzip, chunked\r\n") + chunkedBody, 400},
      {"chunks twice in a list",
       head("POST", kSyncPath, form + "Transfer-Encoding: chunked, chunked\r\n") + chunkedBody, 400},
      {"chunks named twice",
       head("POST", kSyncPath, form + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") + chunkedBody,
       400},
      {"chunks in HTTP/1.0", head("POST", kSyncPath, form + "Transfer-Encoding: chunked\r\n", "HTTP/1.0") + chunkedBody,
       400},
      {"a GET with two lengths",
       head("GET", "/usr/appver/do/app_id/proj7", "Content-Length: 0\r\nContent-Length: 1\r\n") + "x", 400},
      {"a length past the limit",
       head("POST", kSyncPath, form + "Content-Length: " + std::to_string(qmserver::kMaxBodyBytes + 1) + "\r\n"), 413},
      {"a length past 64 bits", head("POST", kSyncPath, form + "Content-Length: 99999999999999999999999\r\n"), 413},
      {"a body for no endpoint",
       head("POST", "/usr/nothing/do/app_id/proj7", form + "Content-Length: 3\r\n") + "a=b", 404},
      {"a multipart body",
       head("POST", kSyncPath, "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 3\r\n") + "a=b",
       415},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection s(port);
    ASSERT_TRUE(s.send(c.request));
    const std::string answer = s.receive(5000);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(c.status) + " ")) << answer;
    if (c.status != 403) {
      const auto end = Clock::now() + std::chrono::seconds(5);
      while (!s.closedByPeer() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(s.closedByPeer()) << "the connection of a refused body is closed";
    }
  }
}

// A request's header lines are bounded in size and in number: past the
// bound it is refused (431) or its connection ends, and eight requests of a
// million short header lines at once cost the server little memory and
// keep no signed request waiting.
TEST_F(ServerConnectionsTest, HeaderLinesAreBounded) {
  auto lines = [](size_t count, size_t valueBytes) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += "X-H" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    return out;
  };
  struct Case {
    const char* what;
    std::string headers;
    bool served;
  } cases[] = {
      {"forty header lines of a hundred bytes", lines(40, 100), true},
      {"a header line of 8 KB", lines(1, 8 * 1024), true},
      {"a thousand short header lines", lines(1000, 4), false},
      {"a header line of 64 KB", lines(1, 64 * 1024), false},
      {"forty header lines of a kilobyte", lines(40, 1024), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection s(port);
    s.send(head("GET", "/usr/appver/do/app_id/proj7", c.headers));
    const std::string answer = s.receive(5000);
    if (c.served) {
      EXPECT_THAT(answer, StartsWith("HTTP/1.1 403 ")) << "an unsigned request that was read";
    } else {
      EXPECT_THAT(answer, ::testing::AnyOf(StartsWith("HTTP/1.1 431 "), ::testing::IsEmpty())) << answer;
    }
  }

  const long before = server->statusKb("VmHWM");
  ASSERT_GT(before, 0);
  // A million header lines of 13 bytes each (13 MB), from eight clients at once.
  std::string million;
  million.reserve(13'000'000);
  for (int i = 0; i < 1'000'000; ++i) million += "X-Pad: 1234\r\n";
  // The head without the empty line that ends it: the lines follow.
  std::string start = head("GET", "/usr/appver/do/app_id/proj7", "");
  start.resize(start.size() - 2);
  std::vector<std::thread> clients;
  std::vector<size_t> sent(8);
  std::atomic<size_t> flooding{sent.size()};
  const auto began = Clock::now();
  for (size_t i = 0; i < sent.size(); ++i) {
    clients.emplace_back([&, i] {
      struct Done {
        std::atomic<size_t>& flooding;
        ~Done() { --flooding; }
      } done{flooding};
      RawConnection s(port);
      if (!s.send(start)) return;
      for (size_t at = 0; at < million.size(); at += 64 * 1024) {
        const std::string piece = million.substr(at, 64 * 1024);
        if (!s.send(piece)) return;
        sent[i] = at + piece.size();
      }
      s.send("\r\n");
      s.receive(10000);
    });
  }
  // Signed requests while the clients send, the slowest of them.
  double signedSeconds = signedRequestSeconds();
  for (int i = 0; i < 100 && flooding > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    signedSeconds = std::max(signedSeconds, signedRequestSeconds());
  }
  for (std::thread& t : clients) t.join();
  const double floodSeconds = secondsSince(began);
  const long after = server->statusKb("VmHWM");
  std::cout << "eight requests of a million header lines at once: peak memory " << before / 1024 << " MB before, "
            << after / 1024 << " MB after (" << floodSeconds << " s); the slowest signed request meanwhile "
            << signedSeconds << " s\n";
  EXPECT_LT(signedSeconds, kAnswerSeconds);
  EXPECT_LT(after, 300 * 1024) << "kB at the peak";
  EXPECT_LT(after - before, 32 * 1024) << "kB more at the peak";
  for (size_t bytes : sent) EXPECT_LT(bytes, million.size() / 2) << "the server stopped reading early";
  EXPECT_LT(signedRequestSeconds(), kAnswerSeconds);
}

// Two thousand idle connections, half of them never sending a byte, half
// kept after an answer and sending no next request, keep no signed request
// waiting; each is let go once it has been idle for its time-out.
TEST_F(ServerConnectionsTest, IdleConnectionsDoNotDelayASignedRequest) {
  constexpr size_t kIdle = 2000;
  ASSERT_GE(raiseOpenFileLimit(kIdle + 256), kIdle + 64) << "this process cannot open enough files";
  const auto began = Clock::now();
  std::vector<std::unique_ptr<RawConnection>> idle;
  const std::string request = head("GET", "/usr/appver/do/app_id/proj7", "");
  for (size_t i = 0; i < kIdle / 2; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(idle.back()->connected()) << i;
    ASSERT_TRUE(idle.back()->send(request));
  }
  for (size_t i = 0; i < kIdle / 2; ++i)
    EXPECT_THAT(idle[i]->receive(5000), StartsWith("HTTP/1.1 403 ")) << "kept connection " << i;
  for (size_t i = 0; i < kIdle / 2; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  const double openSeconds = secondsSince(began);
  double slowest = 0;
  for (int i = 0; i < 3; ++i) slowest = std::max(slowest, signedRequestSeconds());
  std::cout << kIdle << " idle connections (opened in " << openSeconds << " s): the slowest of three signed requests "
            << slowest << " s\n";
  EXPECT_LT(slowest, kAnswerSeconds);

  // Idle past the keep-alive time-out, every one is let go.
  const auto end = Clock::now() + std::chrono::seconds(qmserver::kKeepAliveSeconds + 5);
  size_t open = idle.size();
  while (open > 0 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    open = 0;
    for (auto& s : idle) open += s->closedByPeer() ? 0 : 1;
  }
  EXPECT_EQ(open, 0u) << "connections the server still holds";
}

// Four clients that declare bodies at the limit, by length or in chunks, and
// send a byte every 0.8 s take the whole body budget for a moment only: they
// lose their room once they fall below the minimum rate, and a signed daily
// backup of 200 KB sent meanwhile is answered 200 within the bound. A body
// sent slowly but above the minimum rate is read whole.
TEST_F(ServerConnectionsTest, BodiesThatDripLoseTheirRoom) {
  const SigningClient client(port);
  const ServerReply added = client.get("/usr/add/do", {{"name", "p"}}, "", 0);
  ASSERT_EQ(added.status, 200);
  const std::string uid = added.list().at(2);
  const std::string document(200 * 1024, 'A');

  std::vector<std::unique_ptr<RawConnection>> drips;
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  for (int i = 0; i < 4; ++i) {
    drips.push_back(std::make_unique<RawConnection>(port));
    const std::string framing = i % 2 ? "Transfer-Encoding: chunked\r\n"
                                      : "Content-Length: " + std::to_string(qmserver::kMaxBodyBytes) + "\r\n";
    ASSERT_TRUE(drips.back()->send(head("POST", kSyncPath, form + framing) + (i % 2 ? "200000\r\n" : "")));
  }
  std::atomic<bool> dripping{true};
  std::thread dripper([&] {
    for (int step = 0; step < 12 && dripping; ++step) {
      for (auto& d : drips) d->send("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = Clock::now();
  const ServerReply backup = client.post("/usr/udbk/do", {{"data", document}}, uid, 0);
  const double seconds = secondsSince(sent);
  dripping = false;
  dripper.join();
  std::cout << "a signed 200 KB backup while four clients drip their bodies: " << backup.status << " in " << seconds
            << " s\n";
  EXPECT_EQ(backup.status, 200);
  EXPECT_LT(seconds, kAnswerSeconds);
  // Silent now, the dripping clients are let go within their read time-out.
  int closed = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(5); closed < 4 && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = 0;
    for (auto& d : drips) closed += d->closedByPeer() ? 1 : 0;
  }
  EXPECT_EQ(closed, 4) << "the dripping clients are let go";

  // 200 KB at 32 KB/s, three times the minimum rate, for some six seconds.
  const std::string path = "/usr/udbk/do" + GameServerTest::commonPath(uid, 0);
  const std::string slowDocument(200 * 1024, 'B');
  const std::string body = "data=" + slowDocument;
  RawConnection slow(port);
  ASSERT_TRUE(slow.send(head("POST", path,
                             form + "Signature: " + client.signature("POST", path, {{"data", slowDocument}}) +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n")));
  const auto slowBegan = Clock::now();
  for (size_t at = 0; at < body.size(); at += 8 * 1024) {
    ASSERT_TRUE(slow.send(body.substr(at, 8 * 1024)));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  const std::string answer = slow.receive(10000);
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 ")) << answer;
  EXPECT_GT(secondsSince(slowBegan), qmserver::kBodyGraceSeconds + 2.0) << "sent slower than the grace";
}

// Stopping the server while requests wait aside, one being answered (held
// by the delay switch) and one waiting for room for its body, answers or
// lets go of each, and the server stops.
TEST_F(GameServerTest, StopsWhileRequestsWaitAside) {
  server->switches().setDelayMillis(1000);
  server->switches().set(qmserver::Fault::Delay, {"/usr/appver/do", 1});
  ServerReply delayed;
  std::thread client([&] { delayed = get("/usr/appver/do", {}, "", -1); });
  const std::string path = "/usr/sync/do" + commonPath("x", 0);
  const std::string bodyHead = "POST " + path + " HTTP/1.1\r\nHost: " + server->host() +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                               std::to_string(qmserver::kMaxBodyBytes) + "\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> bodies;
  for (size_t i = 0; i <= qmserver::kBodyBudgetBytes / qmserver::kMaxBodyBytes; ++i) {
    bodies.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(bodies.back()->send(bodyHead));
  }
  // Within the delay: the request is being answered when the server stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto stopping = Clock::now();
  server->stop();
  client.join();
  EXPECT_LT(secondsSince(stopping), kAnswerSeconds);
  EXPECT_EQ(delayed.status, 200) << "the request being answered is answered";
  EXPECT_FALSE(server->isRunning());
  for (auto& body : bodies)
    EXPECT_THAT(body->receive(1000), ::testing::AnyOf(StartsWith("HTTP/1.1 503 "), ::testing::IsEmpty()));
}

}  // namespace
