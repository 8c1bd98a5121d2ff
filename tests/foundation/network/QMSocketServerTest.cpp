/*
 * Checks the TCP server with real connections on the loopback address, together with its choice of
 * address and its UDP announcements. Peer plays the remote end with plain sockets, and EventLog
 * gathers client events from the server's worker threads under a lock. Received texts take another
 * path: they wait in the server until run() is called and reach the listener on the test's thread.
 * Because the threads work on their own time, the tests wait for a condition with a time limit
 * before they go on. The last tests read the announcements with a search client or a bare
 * receiver.
 */
#include "foundation/network/QMSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/network/QMSocketClient.h"
#include "tests/support/LoopbackPort.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 500;  // 10 ms each: 5 s at most

// Waits for the condition, calling tick between looks; false when it never held.
bool waitFor(const std::function<bool()>& condition, const std::function<void()>& tick = [] {}) {
  for (int round = 0; round < kRounds; ++round) {
    // The tick comes before the look, so whatever it delivers counts in the same round. It runs on
    // the caller's thread, which is how run() gets called while waiting.
    tick();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// A peer on 127.0.0.1.
class Peer {
 public:
  explicit Peer(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection is only noted here; the test has to look at `connected`.
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() { ::close(fd); }
  bool send(const std::string& text) {
    // MSG_NOSIGNAL keeps a write to a closed connection from ending the process with SIGPIPE; the
    // call then returns false. A partly sent text counts as failed too.
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What arrives until `size` bytes came, the server closed or time ran out.
  std::string read(size_t size) {
    std::string got;
    for (int round = 0; round < kRounds && got.size() < size; ++round) {
      // One pump can bring up to 4096 bytes, so the result may be longer than `size`, and a test
      // sees bytes it did not expect.
      if (!pump(got)) break;
    }
    return got;
  }
  // True when the server closes the connection in time; what came before
  // goes to `got`.
  bool waitClosed(std::string* got = nullptr) {
    std::string text;
    for (int round = 0; round < kRounds; ++round) {
      if (!pump(text)) {
        if (got) *got = text;
        return true;
      }
    }
    return false;
  }
  bool connected = false;

 private:
  // Returns false only when the connection has ended, by an orderly close (0) or an error (-1). A
  // poll that times out after 10 ms returns true, so callers count rounds to limit the wait.
  bool pump(std::string& got) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 10) <= 0) return true;
    char chunk[4096];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    got.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int fd = -1;
};

// Client events as the worker threads report them.
struct EventLog {
  void add(const QMSocketServer::CLIENT_EVENT_DATA& event) {
    std::lock_guard<std::mutex> lock(mutex);
    // Keeps the type and the id, as the event itself is only borrowed for the call.
    events.emplace_back(event.type, event.client.id);
  }
  size_t count(int type) const {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (const auto& event : events) n += event.first == type ? 1 : 0;
    return n;
  }
  int lastId(int type) const {
    std::lock_guard<std::mutex> lock(mutex);
    // Searches from the newest event back, and gives -1 when there is none of this type.
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
      if (event->first == type) return event->second;
    }
    return -1;
  }
  // Mutable so that the const readers can lock it too.
  mutable std::mutex mutex;
  std::vector<std::pair<int, int>> events;
};

class QMSocketServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held by pointer so that a test can destroy the server at a moment of its choosing.
    server = std::make_unique<QMSocketServer>();
    server->setClientEventListener([this](const QMSocketServer::CLIENT_EVENT_DATA& event) { log.add(event); });
    // Needs no lock, since run() calls this listener on the test's thread.
    server->setRecvListener([this](int id, const std::string& text) { received.emplace_back(id, text); });
  }
  bool openServer(int capacity) { return server->open(20000, 60000, capacity); }
  bool waitConnected(size_t n) {
    return waitFor([&] { return log.count(QMSocketServer::CLIENT_CONNECTED) >= n; });
  }

  EventLog log;
  std::vector<std::pair<int, std::string>> received;
  // Declared last and so destroyed first: the listeners use `log` and `received`, which must
  // outlive the worker threads.
  std::unique_ptr<QMSocketServer> server;
};

TEST_F(QMSocketServerTest, TextsTravelBothWays) {
  ASSERT_TRUE(openServer(4));
  Peer peer(server->getPort());
  ASSERT_TRUE(peer.connected);
  ASSERT_TRUE(waitConnected(1));
  const int id = log.lastId(QMSocketServer::CLIENT_CONNECTED);
  ASSERT_TRUE(peer.send("hello"));
  ASSERT_TRUE(waitFor([&] { return !received.empty(); }, [&] { server->run(); }));
  EXPECT_EQ(received, (std::vector<std::pair<int, std::string>>{{id, "hello"}}));
  server->send(id, "welcome");
  server->send(id, std::string("ab\0cd", 5));
  server->send(id + 1, "nobody");
  // The second text is cut at its zero byte, so 7 bytes of "welcome" and 2 of "ab" arrive, 9 in
  // all. The text for the unused id reaches nobody.
  EXPECT_EQ(peer.read(9), "welcomeab");
}

TEST_F(QMSocketServerTest, AThirdConnectionBeyondACapacityOfTwoIsRefused) {
  ASSERT_TRUE(openServer(2));
  auto first = std::make_unique<Peer>(server->getPort());
  Peer second(server->getPort());
  ASSERT_TRUE(waitConnected(2));
  Peer third(server->getPort());
  std::string got;
  // The refused peer is told the reason and then disconnected.
  ASSERT_TRUE(third.waitClosed(&got));
  EXPECT_EQ(got, "BeyondCapacity");
  // A disconnection that the listener heard of frees the place.
  first.reset();
  // The place is free only when the server has noticed the closed connection, so the test waits
  // for the event before it connects again.
  ASSERT_TRUE(waitFor([&] { return log.count(QMSocketServer::CLIENT_DISCONNECTED) == 1; }));
  Peer fourth(server->getPort());
  // The three are the first, second and fourth peers; the refused one is not reported as
  // connected.
  EXPECT_TRUE(waitConnected(3));
}

TEST_F(QMSocketServerTest, AfterAcceptingClosedNewConnectionsAreRefused) {
  ASSERT_TRUE(openServer(4));
  Peer served(server->getPort());
  ASSERT_TRUE(waitConnected(1));
  server->setAcceptingClosed();
  Peer late(server->getPort());
  std::string got;
  ASSERT_TRUE(late.waitClosed(&got));
  EXPECT_EQ(got, "AcceptingClosed");
  // Closing the door to new peers leaves the existing connection working.
  server->send(log.lastId(QMSocketServer::CLIENT_CONNECTED), "still here");
  EXPECT_EQ(served.read(10), "still here");
}

TEST_F(QMSocketServerTest, TheDrawTakesTheOnlyPortOfTheRangeOrFails) {
  const int port = qmtest::freeLoopbackPort(SOCK_STREAM);
  // The upper end is not part of the range, so [port, port + 1) holds exactly one port and the
  // draw is certain.
  ASSERT_TRUE(server->open(port, port + 1, 1));
  EXPECT_EQ(server->getPort(), port);
  EXPECT_FALSE(server->open(port, port + 1, 1)) << "already open";
  QMSocketServer other;
  EXPECT_FALSE(other.open(port, port + 1, 1)) << "the port is taken";
  EXPECT_FALSE(other.open(port, port, 1)) << "an empty range holds the lowest port";
  server->close();
  EXPECT_FALSE(server->open(port, port + 1, 1)) << "a closed server stays closed";
  // An open that failed leaves the server usable, unlike close(), so `other` can still take the
  // port once it is free.
  EXPECT_TRUE(other.open(port, port, 1));
  EXPECT_EQ(other.getPort(), port);
}

TEST_F(QMSocketServerTest, RemoveClientEndsItsConnection) {
  ASSERT_TRUE(openServer(4));
  Peer peer(server->getPort());
  ASSERT_TRUE(waitConnected(1));
  const int id = log.lastId(QMSocketServer::CLIENT_CONNECTED);
  server->removeClient(id);
  EXPECT_TRUE(peer.waitClosed());
  // Sending to an id that has been removed is allowed and does nothing.
  server->send(id, "gone");
  // A removal by the server is reported as a disconnection too, and once only.
  EXPECT_TRUE(waitFor([&] { return log.count(QMSocketServer::CLIENT_DISCONNECTED) == 1; }));
}

TEST_F(QMSocketServerTest, QuickTextsOfAPeerMayArriveTogetherAndNothingIsLost) {
  ASSERT_TRUE(openServer(4));
  Peer peer(server->getPort());
  ASSERT_TRUE(waitConnected(1));
  // TCP carries a stream of bytes without borders between texts, so the test compares the joined
  // text and not the number of pieces.
  std::string sent;
  for (int i = 0; i < 50; ++i) {
    sent += "m" + std::to_string(i) + ";";
    ASSERT_TRUE(peer.send("m" + std::to_string(i) + ";"));
  }
  std::string got;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& text : received) got += text.second;
        // Taken texts are cleared so that the next look does not add them a second time.
        received.clear();
        return got.size() >= sent.size();
      },
      [&] { server->run(); }));
  EXPECT_EQ(got, sent);
}

TEST_F(QMSocketServerTest, ClosingWithConnectedClientsEndsEveryThread) {
  ASSERT_TRUE(openServer(8));
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<Peer>(server->getPort()));
  ASSERT_TRUE(waitConnected(3));
  // Ids count up from 0, so the three peers have 0 to 2. Each is sent 100 texts of 1000 bytes that
  // it is not yet reading, so that closing happens with 100,000 bytes per peer under way.
  for (int id = 0; id < 3; ++id) {
    for (int i = 0; i < 100; ++i) server->send(id, std::string(1000, 'x'));
  }
  for (auto& peer : peers) peer->send("traffic");
  const auto start = Clock::now();
  server.reset();
  // Destroying the server must not wait for the peers to read or to leave.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // waitClosed() first reads off what had already been sent and then sees the end of the
  // connection.
  for (auto& peer : peers) EXPECT_TRUE(peer->waitClosed());
  // A thread left running would touch the freed server here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(QMSocketServerTest, CloseFromTheClientListenerOnAWorkerThread) {
  server->setClientEventListener([this](const QMSocketServer::CLIENT_EVENT_DATA& event) {
    log.add(event);
    // close() runs on one of the threads that it has to end, and a thread cannot join itself. The
    // destructor comes later, on the test's thread.
    if (event.type == QMSocketServer::CLIENT_CONNECTED) server->close();
  });
  ASSERT_TRUE(openServer(4));
  Peer peer(server->getPort());
  ASSERT_TRUE(waitConnected(1));
  // The event is logged before close() is called, so waitConnected() alone does not prove that
  // closing has begun; the ended connection does.
  EXPECT_TRUE(peer.waitClosed());
  EXPECT_TRUE(server->isClosed());
  server->run();  // closed: delivers nothing
  server.reset();
  EXPECT_EQ(log.count(QMSocketServer::CLIENT_DISCONNECTED), 0u) << "a closing server reports no disconnection";
}

TEST(QMSocketServerAddressTest, ThePrivateAddressIsChosenByClassThenByLastInterface) {
  struct Case {
    std::vector<std::string> addresses;
    std::string expected;
  };
  const Case cases[] = {
      {{"10.0.0.5", "192.168.1.20"}, "192.168.1.20"},
      {{"192.168.1.20", "10.0.0.5"}, "192.168.1.20"},
      {{"10.0.0.5", "172.20.3.4", "10.1.1.1"}, "172.20.3.4"},
      {{"172.15.0.1", "172.32.0.1", "10.9.9.9"}, "10.9.9.9"},
      {{"172.16.0.1", "172.31.255.1"}, "172.31.255.1"},
      {{"192.168.0.2", "192.168.7.7"}, "192.168.7.7"},
      {{"8.8.8.8", "127.0.0.1", "192.0.2.2", "192.169.0.1"}, ""},
      {{"192.168.1", "10.0.0.1.5", "10.2.3.4"}, "10.2.3.4"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    std::string list;
    for (const auto& address : c.addresses) list += address + " ";
    EXPECT_EQ(QMSocketServer::choosePrivateIpAddress(c.addresses), c.expected) << list;
  }
}

TEST(QMSocketServerAddressTest, TheAnnouncementIsACompactObjectOfTexts) {
  // The port goes in as a number and comes out as text, like the other values.
  EXPECT_EQ(QMSocketServer::makeAnnouncement("192.168.1.5", 40001, "12345", "部屋"),
            R"({"ip_address":"192.168.1.5","port":"40001","server_id":"12345","server_name":"部屋"})");
}

// A server that announces a fixed private address, whatever this machine's
// interfaces are.
class AnnouncingServer : public QMSocketServer {
 protected:
  std::string getAnnouncedAddress() const override { return "192.168.0.10"; }
};

TEST(QMSocketServerNotifyTest, RepeatedAnnouncementsReachTheSearchOnce) {
  const int udpPort = qmtest::freeLoopbackPort(SOCK_DGRAM);
  QMSocketClient client;
  std::vector<std::vector<picojson::object>> calls;
  ASSERT_TRUE(client.searchServer(udpPort, [&](const std::vector<picojson::object>& servers) {
    calls.push_back(servers);
  }));
  AnnouncingServer server;
  server.setBroadcastAddress("127.0.0.1");
  // The third argument is the number of announcements and the fourth the pause between them.
  server.notify("部屋", udpPort, 3, 0);
  EXPECT_EQ(server.getServerId(), "") << "not listening: no announcement";
  ASSERT_TRUE(server.open(20000, 60000, 2));
  server.notify("部屋", udpPort, 3, 0);
  ASSERT_TRUE(waitFor([&] { return !calls.empty(); }, [&] { client.run(); }));
  // The other two announcements come and go without a call.
  for (int i = 0; i < 20; ++i) {
    client.run();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // All three announcements carry the same server id, so the client calls back for the first one
  // alone.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1u);
  const picojson::object& found = calls[0][0];
  EXPECT_EQ(found.at("ip_address").get<std::string>(), "192.168.0.10");
  EXPECT_EQ(found.at("port").get<std::string>(), std::to_string(server.getPort()));
  EXPECT_EQ(found.at("server_name").get<std::string>(), "部屋");
  const std::string id = found.at("server_id").get<std::string>();
  EXPECT_EQ(id, server.getServerId());
  // The id is a text of five digits, from 10000 to 99998.
  EXPECT_GE(std::stoi(id), 10000);
  EXPECT_LE(std::stoi(id), 99998);
}

class AnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    udpPort = qmtest::freeLoopbackPort(SOCK_DGRAM);
    receiver.setRecvListener([this](const std::string& text) { texts.push_back(text); });
    ASSERT_TRUE(receiver.open(udpPort));
    server.setBroadcastAddress("127.0.0.1");
    ASSERT_TRUE(server.open(20000, 60000, 2));
  }
  bool waitTexts(size_t n) {
    // The receiver hands over one text per run, so each round brings at most one.
    return waitFor([&] { return texts.size() >= n; }, [&] { receiver.run(); });
  }

  int udpPort = 0;
  QMUDPReceiver receiver;
  std::vector<std::string> texts;
  // Declared last, so the server and its announcing thread are gone before the receiver is
  // destroyed.
  AnnouncingServer server;
};

TEST_F(AnnouncementTest, AnnouncingStopsWhenAcceptingCloses) {
  server.notify("room", udpPort, 1000, 1);
  ASSERT_TRUE(waitTexts(1));
  server.setAcceptingClosed();
  // The pause given above is 1, and 1200 ms leave time for another announcement if the thread were
  // still at work.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // Several runs are needed, because one run would show only the first of any waiting texts.
  for (int i = 0; i < 5; ++i) receiver.run();
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(AnnouncementTest, CloseWakesTheAnnouncingThread) {
  // With a pause of 60 the thread is asleep when close() is called, so finishing within 2 s means
  // that the sleep was cut short.
  server.notify("room", udpPort, 1000, 60);
  ASSERT_TRUE(waitTexts(1));
  server.notify("again", udpPort, 1, 0);
  const auto start = Clock::now();
  server.close();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  for (int i = 0; i < 5; ++i) receiver.run();
  EXPECT_EQ(texts.size(), 1u) << "a second notify while announcing does nothing";
}

TEST_F(AnnouncementTest, EachRepeatSendsOneDatagram) {
  server.notify("room", udpPort, 3, 0);
  ASSERT_TRUE(waitTexts(3));
  // Leaves time for a fourth datagram, which the comparison below would then catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 5; ++i) receiver.run();
  // The three texts are equal, so the server id stays the same from one repeat to the next.
  EXPECT_EQ(texts, std::vector<std::string>(3, QMSocketServer::makeAnnouncement("192.168.0.10", server.getPort(),
                                                                                server.getServerId(), "room")));
}

}  // namespace
