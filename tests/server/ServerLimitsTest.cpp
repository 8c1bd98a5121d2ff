// The server program under clients that cost it: bodies far beyond the
// largest request, sent whole or in chunks, and clients that drip their
// request a byte at a time. Every socket is on 127.0.0.1 and every wait is
// bounded.
#include <gmock/gmock.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "ServerProcess.h"
#include "server/GameServer.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using Clock = std::chrono::steady_clock;

namespace {

using Socket = RawConnection;

class ServerLimitsTest : public ServerProgramTest {};

constexpr size_t kHundredMegabytes = 100u << 20;
const std::string kSyncPath = "/usr/sync/do/app_id/proj7/ver/12/plt/android/uid/x/seq/0";

// Four clients at once send unsigned bodies beyond the limit (100 MB, or
// one byte more than the limit) of a type that is no form, declared or
// chunked: a declared one is refused with 413 before any of it is read, a
// chunked one ends its connection once it passes the limit, and the
// server's peak memory stays far below one such body.
TEST_F(ServerLimitsTest, BodiesBeyondTheLimitAreRefusedWithoutBeingRead) {
  ASSERT_TRUE(SigningClient(port).get("/usr/appver/do", {}, "", -1).answered);
  const long before = server->statusKb("VmHWM");
  ASSERT_GT(before, 0);
  const std::string chunk(1u << 20, 'x');
  struct Case {
    const char* what;
    bool chunked;
    size_t size;
  } cases[] = {{"declared", false, kHundredMegabytes},
               {"declared past the limit by one", false, qmserver::kMaxBodyBytes + 1},
               {"chunked", true, kHundredMegabytes},
               {"chunked", true, kHundredMegabytes}};
  std::vector<std::string> answers(std::size(cases));
  std::vector<size_t> sentBytes(std::size(cases));
  std::vector<std::thread> clients;
  const auto began = Clock::now();
  for (size_t i = 0; i < std::size(cases); ++i) {
    clients.emplace_back([&, i] {
      Socket s(port);
      const Case& c = cases[i];
      const std::string framing = c.chunked ? "Transfer-Encoding: chunked\r\n"
                                            : "Content-Length: " + std::to_string(c.size) + "\r\n";
      if (!s.send(head("POST", kSyncPath, "Content-Type: application/octet-stream\r\n" + framing))) return;
      // A declared length is refused as soon as the server has the head.
      if (!c.chunked) answers[i] = s.receive(5000);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      for (size_t& sent = sentBytes[i]; sent < c.size; sent += chunk.size()) {
        if (!s.send(c.chunked ? size + chunk + "\r\n" : chunk)) break;
      }
      if (c.chunked) answers[i] = s.receive(5000);
    });
  }
  for (std::thread& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (cases[i].chunked) {
      // No answer can go out while a body is being read: the connection
      // ends at the limit, and the client's sending fails soon after (what
      // the socket buffers took on the way).
      EXPECT_EQ(answers[i], "");
      EXPECT_LT(sentBytes[i], kHundredMegabytes / 4);
    } else {
      EXPECT_THAT(answers[i], ::testing::StartsWith("HTTP/1.1 413 ")) << answers[i];
    }
  }
  const long afterLarge = server->statusKb("VmHWM");
  // Bodies at the limit that are not signed, sixteen at once: each is
  // refused (403), or finds no room in time (503), and only a few are in
  // hand at once.
  const std::string form = "d=" + std::string(qmserver::kMaxBodyBytes - 2, 'a');
  std::vector<std::thread> unsigned_;
  std::vector<std::string> refused(16);
  for (size_t i = 0; i < refused.size(); ++i) {
    unsigned_.emplace_back([&, i] {
      Socket s(port);
      if (s.send(head("POST", kSyncPath,
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(form.size()) + "\r\n") +
                 form))
        refused[i] = s.receive((qmserver::kBodyWaitSeconds + 10) * 1000);
    });
  }
  for (std::thread& t : unsigned_) t.join();
  for (const std::string& r : refused)
    EXPECT_THAT(r, ::testing::AnyOf(::testing::StartsWith("HTTP/1.1 403 "), ::testing::StartsWith("HTTP/1.1 503 ")))
        << r;

  const long after = server->statusKb("VmHWM");
  std::cout << "peak memory: " << before / 1024 << " MB before, " << afterLarge / 1024
            << " MB after four such bodies at once (" << seconds << " s), " << after / 1024
            << " MB after sixteen unsigned bodies at the limit at once\n";
  EXPECT_LT(afterLarge - before, 32 * 1024) << "kB more at the peak";
  EXPECT_LT(after - before, 100 * 1024) << "kB more at the peak";
  // The server still answers.
  EXPECT_EQ(SigningClient(port).get("/usr/appver/do", {}, "", -1).status, 200);
}

// Forty clients that send one byte of their request every two seconds do
// not keep a signed request waiting: each is let go once it has been
// silent for the read time-out, and workers remain for the others.
TEST_F(ServerLimitsTest, SlowClientsDoNotStarveASignedRequest) {
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<Socket>(port));
    ASSERT_TRUE(slow.back()->connected());
  }
  const std::string request = head("GET", "/usr/appver/do/app_id/proj7", "");
  const SigningClient client(port);
  for (int step = 0; step < 3; ++step) {
    for (auto& s : slow) s->send(request.substr(static_cast<size_t>(step), 1));
    const auto sent = Clock::now();
    ServerReply r = client.get("/usr/appver/do", {}, "", -1);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    EXPECT_EQ(r.status, 200) << "step " << step;
    EXPECT_LT(seconds, 3.0) << "step " << step;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000) - (Clock::now() - sent));
  }
  int closed = 0;
  for (auto& s : slow) closed += s->closedByPeer() ? 1 : 0;
  EXPECT_EQ(closed, 40) << "clients silent for two seconds are let go";
}

}  // namespace
