// The server program under clients that cost it: bodies far beyond the
// largest request, sent whole or in chunks, and clients that drip their
// request a byte at a time. Every socket is on 127.0.0.1 and every wait is
// bounded.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// Four clients send bodies at the limit at 9 KiB/s, just above the minimum
// rate, so that they would hold the whole body budget for minutes: a signed
// daily backup of 200 KB sent meanwhile takes the room of the body that
// would be in last, and is answered 200, while the others go on.
TEST_F(ServerLimitsTest, BodiesSentJustAboveTheMinimumRateKeepNoBackupOut) {
  const SigningClient client(port);
  const ServerReply added = client.get("/usr/add/do", {{"name", "p"}}, "", 0);
  ASSERT_EQ(added.status, 200);
  const std::string uid = added.list().at(2);
  Connections slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<Socket>(port));
    ASSERT_TRUE(slow.back()->send(head("POST", kSyncPath,
                                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                           std::to_string(qmserver::kMaxBodyBytes) + "\r\n")));
  }
  // 9 KiB/s each, a tenth of it every 100 ms, for at most a minute.
  Drip sender(slow, std::string(9 * 1024 / 10, 'a'), std::chrono::milliseconds(100), 600);
  // Past their grace, they hold the budget.
  std::this_thread::sleep_for(std::chrono::seconds(qmserver::kBodyGraceSeconds) + std::chrono::milliseconds(500));
  const auto sent = Clock::now();
  const ServerReply backup = client.post("/usr/udbk/do", {{"data", std::string(200 * 1024, 'A')}}, uid, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  const size_t going = slow.size() - closedCount(slow);
  sender.stop();
  std::cout << "a signed 200 KB backup beside four bodies at the limit sent at 9 KiB/s: " << backup.status << " in "
            << seconds << " s; " << going << " of the four still sending\n";
  EXPECT_EQ(backup.status, 200);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(going, 3u) << "one slow body gives its room up, the others are read on";
}

// Clients that each declare a body of 64 KiB and send all but its last 100
// bytes, hundreds at once and round after round, cost the server no more
// memory than the body budget: every body in hand counts against it, small
// ones too. A signed request meanwhile is answered, and so is a signed POST
// of the game's usual size, which waits behind none of the larger bodies.
TEST(ServerBodyMemoryTest, EveryBodyInHandCountsAgainstTheBudget) {
  // QM_SERVER_FLOOD_FIGURES: the figures' size, 3,900 clients a round.
  const bool figures = std::getenv("QM_SERVER_FLOOD_FIGURES") != nullptr;
  const size_t clients = figures ? 3900 : 1500;
  const int rounds = figures ? 7 : 2;
  ASSERT_GE(raiseOpenFileLimit(clients + 256), clients + 64) << "this process cannot open enough files";
  const std::filesystem::path dir = makeTempDir("qmbodies");
  ServerProcess server({"0", (dir / "players.sqlite").string(), testKeyFile()}, ChildSetup{smallQuarantine()});
  const int port = portOf(server.firstLine());
  ASSERT_GT(port, 0);
  const SigningClient client(port);
  ASSERT_EQ(client.get("/usr/appver/do", {}, "", -1).status, 200);
  const ServerReply added = client.get("/usr/add/do", {{"name", "p"}}, "", 0);
  ASSERT_EQ(added.status, 200);
  const std::string uid = added.list().at(2);
  const long before = server.statusKb("VmHWM");
  ASSERT_GT(before, 0);

  const std::string request = "POST " + kSyncPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(64 * 1024) + "\r\n\r\nd=" + std::string(64 * 1024 - 102, 'a');
  double slowest = 0, slowestPost = 0;
  for (int round = 0; round < rounds; ++round) {
    Connections flood;
    for (size_t i = 0; i < clients; ++i) {
      flood.push_back(std::make_unique<Socket>(port));
      ASSERT_TRUE(flood.back()->send(request)) << "round " << round << ", client " << i;
    }
    const auto sent = Clock::now();
    EXPECT_EQ(client.get("/usr/appver/do", {}, "", -1).status, 200) << "round " << round;
    slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - sent).count());
    // A signed request with a body of the game's usual size waits behind
    // none of the flood's larger bodies.
    const auto posted = Clock::now();
    EXPECT_EQ(client.post("/usr/udbk/do", {{"data", "a small backup"}}, uid, 0).status, 200) << "round " << round;
    slowestPost = std::max(slowestPost, std::chrono::duration<double>(Clock::now() - posted).count());
    EXPECT_GT(flood.size() - closedCount(flood), clients / 2) << "round " << round << ": the flood was still on";
    // The round stands until the server has let go of the bodies of twice
    // what the budget holds: in hand, then silent past the read time-out.
    const size_t twice = 2 * qmserver::kBodyBudgetBytes / (64 * 1024);
    size_t letGo = 0;
    for (const auto end = Clock::now() + std::chrono::seconds(15); letGo < twice && Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      letGo = closedCount(flood);
    }
    EXPECT_GE(letGo, twice) << "round " << round;
  }
  const long after = server.statusKb("VmHWM");
  std::cout << rounds << " rounds of " << clients << " clients sending all but 100 bytes of a 64 KiB body: peak memory "
            << before / 1024 << " MB before, " << after / 1024 << " MB after (" << server.statusKb("VmRSS") / 1024
            << " MB now); the slowest signed request meanwhile " << slowest << " s, the slowest signed small POST "
            << slowestPost << " s\n";
  EXPECT_LT(slowest, 5.0);
  EXPECT_LT(slowestPost, 5.0);
  // Were every body in hand, they would take clients * 64 KiB.
  const long unbounded = static_cast<long>(clients * 64);
  EXPECT_LT(after - before, unbounded * 2 / 3) << "kB more at the peak";
  EXPECT_LT(after, 200 * 1024) << "kB at the peak";
  std::filesystem::remove_all(dir);
}

// Under a low limit of open files the server keeps room for its own files
// beside its connections: a signed request is answered while a hundred
// connections flood it and at once after they go. Below what it needs to
// start, it says so naming the limit.
TEST(ServerOpenFilesTest, ALowOpenFileLimitLeavesRoomForTheServersOwnFiles) {
  const std::filesystem::path dir = makeTempDir("qmfiles");
  const std::vector<std::string> args{"0", (dir / "players.sqlite").string(), testKeyFile()};
  for (rlim_t limit : {28, 24, 18}) {
    SCOPED_TRACE(limit);
    ServerProcess server(args, ChildSetup{smallQuarantine(), limit});
    const int port = portOf(server.firstLine());
    ASSERT_GT(port, 0);
    const SigningClient client(port);
    std::vector<std::unique_ptr<Socket>> flood;
    for (int i = 0; i < 100; ++i) {
      flood.push_back(std::make_unique<Socket>(port));
      flood.back()->send("GET /usr/appver/do/app_id/proj7 HTTP/1.1\r\n");
    }
    auto sent = Clock::now();
    const ServerReply during = client.get("/usr/appver/do", {}, "", -1);
    const double duringSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    flood.clear();
    // The first signed request after the flood, tried again until answered.
    sent = Clock::now();
    ServerReply r;
    for (int attempt = 0; attempt < 100 && r.status != 200; ++attempt) {
      r = client.get("/usr/appver/do", {}, "", -1);
      if (r.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double afterSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    std::cout << "open-file limit " << limit << ": a signed request during a flood of a hundred connections "
              << during.status << " in " << duringSeconds << " s, after it " << r.status << " in " << afterSeconds
              << " s\n";
    EXPECT_EQ(during.status, 200);
    EXPECT_LT(duringSeconds, 5.0);
    EXPECT_EQ(r.status, 200);
    EXPECT_LT(afterSeconds, 5.0);
  }
  ServerProcess low(args, ChildSetup{{}, 12, true});
  EXPECT_EQ(low.waitExit(), 1);
  const std::string said = low.errorText();
  std::cout << "open-file limit 12: " << said;
  EXPECT_THAT(said, ::testing::HasSubstr("qm_server: could not start: the open-file limit is 12 (ulimit -n)"));
  EXPECT_THAT(said, ::testing::HasSubstr("raise it with ulimit -n " + std::to_string(qmserver::kMinOpenFiles)));
  std::filesystem::remove_all(dir);
}

}  // namespace
