// The server program under clients that cost it by their connections:
// framing a proxy in front could read otherwise, header lines without end,
// thousands of idle connections, bodies dripped a byte at a time. Every
// socket is on 127.0.0.1 and every wait is bounded.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
  // Sends a request on a connection of its own and expects its answer's
  // status; the connection, for what comes after.
  std::unique_ptr<RawConnection> expectAnswer(const std::string& request, int status) const {
    auto s = std::make_unique<RawConnection>(port);
    EXPECT_TRUE(s->send(request));
    const std::string answer = s->receive(5000);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(status) + " ")) << answer;
    return s;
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
    const auto s = expectAnswer(c.request, c.status);
    if (c.status != 403) {
      EXPECT_TRUE(s->closesWithin(5000)) << "the connection of a refused body is closed";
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
  // Eight clients at once send a million header lines of 13 bytes each
  // (13 MB) and, once the server has let them go, start again, until the
  // signed requests below are done.
  std::string million;
  million.reserve(13'000'000);
  for (int i = 0; i < 1'000'000; ++i) million += "X-Pad: 1234\r\n";
  // The head without the empty line that ends it: the lines follow.
  std::string start = head("GET", "/usr/appver/do/app_id/proj7", "");
  start.resize(start.size() - 2);
  std::atomic<bool> flooding{true};
  std::atomic<size_t> letGo{0};     // requests the server stopped
  std::atomic<size_t> largest{0};   // the most bytes one of them sent
  std::vector<std::thread> clients;
  for (int i = 0; i < 8; ++i) {
    clients.emplace_back([&] {
      for (int round = 0; round < 100'000 && flooding; ++round) {
        RawConnection s(port);
        size_t sent = 0;
        if (!s.send(start)) continue;
        for (size_t at = 0; at < million.size() && flooding; at += 64 * 1024) {
          const std::string piece = million.substr(at, 64 * 1024);
          if (!s.send(piece)) break;
          sent += piece.size();
        }
        for (size_t was = largest; sent > was && !largest.compare_exchange_weak(was, sent);) {
        }
        if (sent < million.size() && flooding) ++letGo;
      }
    });
  }
  const auto floodBegan = Clock::now();
  while (letGo < clients.size() && secondsSince(floodBegan) < 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Signed requests while the clients send, the slowest of them.
  const size_t letGoBefore = letGo;
  double signedSeconds = 0;
  for (int i = 0; i < 20; ++i) {
    signedSeconds = std::max(signedSeconds, signedRequestSeconds());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const size_t letGoMeanwhile = letGo - letGoBefore;
  flooding = false;
  for (std::thread& t : clients) t.join();
  const long after = server->statusKb("VmHWM");
  std::cout << "clients sending a million header lines, eight at once: peak memory " << before / 1024
            << " MB before, " << after / 1024 << " MB after; " << letGoMeanwhile
            << " of their requests let go while twenty signed requests were made, the slowest in " << signedSeconds
            << " s\n";
  EXPECT_GE(letGoMeanwhile, clients.size()) << "the clients kept sending while the signed requests were made";
  EXPECT_LT(signedSeconds, kAnswerSeconds);
  EXPECT_LT(after, 300 * 1024) << "kB at the peak";
  EXPECT_LT(after - before, 32 * 1024) << "kB more at the peak";
  EXPECT_LT(largest, million.size() / 2) << "the server stopped reading early";
  EXPECT_LT(signedRequestSeconds(), kAnswerSeconds);
}

// Two thousand idle connections, half of them never sending a byte, half
// kept after an answer and sending no next request, keep no signed request
// waiting; each is let go once it has been idle for its time-out.
TEST_F(ServerConnectionsTest, IdleConnectionsDoNotDelayASignedRequest) {
  constexpr size_t kIdle = 2000;
  ASSERT_GE(raiseOpenFileLimit(kIdle + 256), kIdle + 64) << "this process cannot open enough files";
  const auto began = Clock::now();
  Connections idle;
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
    open = idle.size() - closedCount(idle);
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

  Connections drips;
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  for (int i = 0; i < 4; ++i) {
    drips.push_back(std::make_unique<RawConnection>(port));
    const std::string framing = i % 2 ? "Transfer-Encoding: chunked\r\n"
                                      : "Content-Length: " + std::to_string(qmserver::kMaxBodyBytes) + "\r\n";
    ASSERT_TRUE(drips.back()->send(head("POST", kSyncPath, form + framing) + (i % 2 ? "200000\r\n" : "")));
  }
  Drip dripper(drips, "a", std::chrono::milliseconds(800), 12);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = Clock::now();
  const ServerReply backup = client.post("/usr/udbk/do", {{"data", document}}, uid, 0);
  const double seconds = secondsSince(sent);
  dripper.stop();
  std::cout << "a signed 200 KB backup while four clients drip their bodies: " << backup.status << " in " << seconds
            << " s\n";
  EXPECT_EQ(backup.status, 200);
  EXPECT_LT(seconds, kAnswerSeconds);
  // Silent now, the dripping clients are let go within their read time-out.
  size_t closed = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(5); closed < 4 && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = closedCount(drips);
  }
  EXPECT_EQ(closed, 4u) << "the dripping clients are let go";

  // 200 KB at 32 KB/s, four times the minimum rate, for some six seconds:
  // the server keeps reading it past its grace, answers once it is whole
  // and keeps all of it.
  const std::string path = "/usr/odud/do" + GameServerTest::commonPath(uid, 0);
  const std::string slowDocument(200 * 1024, 'B');
  const std::string body = "d=" + slowDocument;
  RawConnection slow(port);
  ASSERT_TRUE(slow.send(head("POST", path,
                             form + "Signature: " + client.signature("POST", path, {{"d", slowDocument}}) +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n")));
  const auto slowBegan = Clock::now();
  bool readPastGrace = false;
  for (size_t at = 0; at < body.size(); at += 8 * 1024) {
    ASSERT_EQ(slow.receive(1), "") << "an answer before the whole body";
    ASSERT_FALSE(slow.closedByPeer()) << "the server let the body go at byte " << at;
    readPastGrace = readPastGrace || secondsSince(slowBegan) > qmserver::kBodyGraceSeconds + 1.0;
    ASSERT_TRUE(slow.send(body.substr(at, 8 * 1024))) << "the server let the body go at byte " << at;
    std::this_thread::sleep_for(std::chrono::milliseconds(230));
  }
  EXPECT_TRUE(readPastGrace);
  const std::string answer = slow.receive(10000);
  ASSERT_THAT(answer, StartsWith("HTTP/1.1 200 ")) << answer;
  const std::string answerBody = answer.substr(answer.find("\r\n\r\n") + 4) + slow.receive(1000);
  picojson::value kept;
  ASSERT_TRUE(picojson::parse(kept, answerBody).empty()) << answerBody;
  const ServerReply back = client.post("/usr/getodud/do", {{"p", kept.get("password").to_str()}}, "", 0);
  ASSERT_EQ(back.status, 200);
  EXPECT_TRUE(back.json()["data"].to_str() == slowDocument) << "the whole slow body is kept";
}

// Heads that a proxy in front, or another parser, could read otherwise
// (a line folded onto the one before, a blank before a colon, a NUL, a bare
// LF, no Host or two, an empty header name) are refused (400) and their
// connection closed; a signed registration hidden after each head, where a
// lenient reading would take it for a request of its own, is not run. A
// sound head followed by the registration shows that it would be.
TEST_F(ServerConnectionsTest, HeadsThatCouldBeReadTwoWaysAreRefusedAndHideNoRequest) {
  const SigningClient client(port);
  const std::string registration = "/usr/add/do/name/hidden" + GameServerTest::commonPath("", 0);
  const std::string hidden =
      head("GET", registration, "Signature: " + client.signature("GET", registration, {}) + "\r\n");
  const std::string length = "Content-Length: " + std::to_string(hidden.size()) + "\r\n";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string post = "POST " + kSyncPath + " HTTP/1.1\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string request;
    int status;
    int hiddenRuns;
  } cases[] = {
      {"a sound head, then the registration", head("GET", "/usr/appver/do/app_id/proj7", "") + hidden, 403, 1},
      {"a length folded onto the next line", post + host + form + "Content-Length: " +
                                                  std::to_string(hidden.size()) + "\r\n 0\r\n\r\n" + hidden, 400, 0},
      {"a header folded with a tab", post + host + form + "X-Note: a\r\n\tb\r\n" + length + "\r\n" + hidden, 400, 0},
      {"a blank before the first header", post + " " + host + form + length + "\r\n" + hidden, 400, 0},
      {"a blank before a colon", post + host + form + "Transfer-Encoding : chunked\r\nContent-Length: 4\r\n\r\na=bc" +
                                     hidden, 400, 0},
      {"a NUL in a length", post + host + form + "Content-Length: 0" + nul + std::to_string(hidden.size()) +
                                "\r\n\r\n" + hidden, 400, 0},
      {"a NUL in a value", post + host + form + "X-Note: a" + nul + "b\r\n" + length + "\r\n" + hidden, 400, 0},
      {"a bare LF ending the head", "GET /usr/appver/do/app_id/proj7 HTTP/1.1\r\n" + host + "X-Note: a\n\n" + hidden,
       400, 0},
      {"a bare LF between header lines", post + host + form + "X-Note: a\n" + length + "\r\n" + hidden, 400, 0},
      {"a CR alone", post + host + form + "X-Note: a\rContent-Length: 0\r\n" + length + "\r\n" + hidden, 400, 0},
      {"a NUL in the target", "GET /usr/appver/do" + nul + "/app_id/proj7 HTTP/1.1\r\n" + host + length + "\r\n" +
                                  hidden, 400, 0},
      {"an empty header name", post + host + form + ": a\r\n" + length + "\r\n" + hidden, 400, 0},
      {"HTTP/1.1 without Host", post + form + length + "\r\n" + hidden, 400, 0},
      {"two different Host headers", post + host + "Host: example.com\r\n" + form + length + "\r\n" + hidden, 400, 0},
      {"the same Host twice", post + host + host + form + length + "\r\n" + hidden, 400, 0},
      {"a Host that is no host", post + "Host: 127.0.0.1/x\r\n" + form + length + "\r\n" + hidden, 400, 0},
  };
  int64_t players = 0;
  auto registerOne = [&] {
    const ServerReply r = client.get("/usr/add/do", {{"name", "p"}}, "", 0);
    EXPECT_EQ(r.status, 200);
    return r.status == 200 ? std::stoll(r.list().at(1)) : 0;
  };
  players = registerOne();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = expectAnswer(c.request, c.status);
    if (c.hiddenRuns == 0) {
      EXPECT_TRUE(s->closesWithin(5000)) << "the connection of a refused head is closed";
    } else {
      EXPECT_THAT(s->receive(5000), StartsWith("HTTP/1.1 200 ")) << "the registration after the sound head";
    }
    const int64_t next = registerOne();
    EXPECT_EQ(next, players + c.hiddenRuns + 1) << "players registered by the hidden request";
    players = next;
  }
}

// Clients that drip their heads a byte every 0.4 s (inside the read
// time-out), more of them than the server holds connections at once (its
// open-file limit makes it hold few), keep no signed request out while they
// drip, and each is let go at its head's deadline.
TEST(ServerHeadDeadlineTest, HeadsThatDripHoldTheirConnectionsNoLongerThanTheirDeadline) {
  // QM_SERVER_FLOOD_FIGURES: the figures' size, 4,100 clients at the
  // server's own limit; else a server whose limit leaves it a few dozen.
  const bool figures = std::getenv("QM_SERVER_FLOOD_FIGURES") != nullptr;
  const size_t clients = figures ? 4100 : 120;
  ASSERT_GE(raiseOpenFileLimit(clients + 256), clients + 64) << "this process cannot open enough files";
  const std::filesystem::path dir = makeTempDir("qmheads");
  const ChildSetup setup{smallQuarantine(), rlim_t{figures ? 0u : 64u}};
  ServerProcess server({"0", (dir / "players.sqlite").string(), testKeyFile()}, setup);
  const int port = portOf(server.firstLine());
  ASSERT_GT(port, 0);

  const std::string start = "GET /usr/appver/do/app_id/proj7 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nX-Pad: ";
  Connections drips;
  const auto began = Clock::now();
  for (size_t i = 0; i < clients; ++i) {
    drips.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(drips.back()->connected()) << i;
    drips.back()->send(start);
  }
  auto open = [&] { return drips.size() - closedCount(drips); };
  Drip dripper(drips, "a", std::chrono::milliseconds(400), 100);
  // Past the read time-out, the connections still held are held by their
  // dripping alone.
  std::this_thread::sleep_until(began + std::chrono::seconds(qmserver::kReadTimeoutSeconds) +
                                std::chrono::milliseconds(500));
  const size_t heldBefore = open();
  const auto sent = Clock::now();
  const ServerReply r = SigningClient(port).get("/usr/appver/do", {}, "", -1);
  const double seconds = secondsSince(sent);
  const size_t heldAfter = open();
  std::cout << clients << " clients dripping their heads: " << heldBefore
            << " held by the server, a signed request answered " << r.status << " in " << seconds << " s\n";
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(seconds, kAnswerSeconds);
  if (!figures) {
    EXPECT_LT(heldBefore, clients) << "the clients fill every connection the server holds";
  }
  EXPECT_GT(heldAfter, 0u) << "the clients still drip";

  // Dripping within the read time-out, they are let go at their deadline.
  std::this_thread::sleep_until(began + std::chrono::seconds(qmserver::kHeadSeconds - 2));
  const size_t heldLate = open();
  size_t held = heldLate;
  while (held > 0 && secondsSince(began) < qmserver::kHeadSeconds + 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held = open();
  }
  const double allGone = secondsSince(began);
  dripper.stop();
  std::cout << "  " << heldLate << " still held " << qmserver::kHeadSeconds - 2 << " s after they began, the last let go at "
            << allGone << " s\n";
  EXPECT_GT(heldLate, 0u) << "dripping clients are not let go before their deadline";
  EXPECT_EQ(held, 0u) << "dripping clients held past their deadline";
  EXPECT_EQ(SigningClient(port).get("/usr/appver/do", {}, "", -1).status, 200);
  std::filesystem::remove_all(dir);
}

// Stopping the server while requests wait aside, one being answered (held
// by the delay switch) and one waiting for room for its body, answers or
// lets go of each, and the server stops.
TEST_F(GameServerTest, StopsWhileRequestsWaitAside) {
  // One body more than the budget holds; those that have room are told to
  // go on (100 Continue), the last waits.
  const std::string path = "/usr/sync/do" + commonPath("x", 0);
  const std::string bodyHead = "POST " + path + " HTTP/1.1\r\nHost: " + server->host() +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                               "Content-Length: " +
                               std::to_string(qmserver::kMaxBodyBytes) + "\r\n\r\n";
  const size_t inHand = qmserver::kBodyBudgetBytes / qmserver::kMaxBodyBytes;
  std::vector<std::unique_ptr<RawConnection>> bodies;
  for (size_t i = 0; i <= inHand; ++i) {
    bodies.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(bodies.back()->send(bodyHead));
  }
  std::vector<bool> going(bodies.size());
  size_t goingOn = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(5); goingOn < inHand && Clock::now() < end;) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (going[i]) continue;
      const std::string told = bodies[i]->receive(1);
      if (told.empty()) continue;
      EXPECT_THAT(told, StartsWith("HTTP/1.1 100 "));
      going[i] = true;
      ++goingOn;
    }
  }
  ASSERT_EQ(goingOn, inHand) << "bodies that got their room";

  server->switches().setDelayMillis(1000);
  server->switches().set(qmserver::Fault::Delay, {"/usr/appver/do", 1});
  ServerReply delayed;
  std::thread client([&] { delayed = get("/usr/appver/do", {}, "", -1); });
  // The request is counted as it begins its delay: it is being answered
  // when the server stops.
  for (const auto end = Clock::now() + std::chrono::seconds(5);
       server->requestCount("/usr/appver/do") == 0 && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server->requestCount("/usr/appver/do"), 1);
  const auto stopping = Clock::now();
  server->stop();
  const double stopSeconds = secondsSince(stopping);
  client.join();
  EXPECT_LT(stopSeconds, kAnswerSeconds);
  EXPECT_EQ(delayed.status, 200) << "the request being answered is answered";
  EXPECT_FALSE(server->isRunning());
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    if (going[i]) {
      EXPECT_EQ(bodies[i]->receive(1000), "") << "a body being read ends without an answer";
      EXPECT_TRUE(bodies[i]->closedByPeer());
    } else {
      EXPECT_THAT(bodies[i]->receive(1000), StartsWith("HTTP/1.1 503 ")) << "the body waiting for room";
    }
  }
}

}  // namespace
