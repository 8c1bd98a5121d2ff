/*
 * Checks the search for servers over UDP and the receiver beneath it, using real datagrams on the
 * loopback address. The client does its work in run(), so deliver() sends its texts and then calls
 * run() until a marker server sent last has been collected. The marker is itself a server, so the
 * lists and counts include it.
 */
#include "foundation/network/QMSocketClient.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/network/QMSocketServer.h"
#include "foundation/network/QMUDPReceiver.h"
#include "foundation/network/QMUDPSender.h"
#include "tests/support/LoopbackPort.h"

namespace {

std::string announcement(const std::string& id, const std::string& name) {
  return QMSocketServer::makeAnnouncement("192.168.0.10", 40000, id, name);
}

class QMSocketClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = qmtest::freeLoopbackPort(SOCK_DGRAM);
    ASSERT_TRUE(client.searchServer(port, [this](const std::vector<picojson::object>& servers) {
      // Records how long the list was at each call, which shows both how often the callback came
      // and how the list grew.
      calls.push_back(servers.size());
    }));
  }
  // Sends the datagrams to the search and runs it until `marker`, sent
  // last, has come through (or a bounded time passed).
  void deliver(const std::vector<std::string>& datagrams) {
    for (const auto& datagram : datagrams) QMUDPSender::send("127.0.0.1", port, datagram);
    // No test may use the id 99998 for a server of its own, or deliver() would return early.
    const std::string marker = announcement("99998", "marker");
    QMUDPSender::send("127.0.0.1", port, marker);
    for (int round = 0; round < 500; ++round) {
      client.run();
      const auto& servers = client.getServers();
      if (!servers.empty() && text(servers.back(), "server_id") == "99998") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static std::string text(const picojson::object& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? "" : found->second.to_str();
  }

  int port = 0;
  QMSocketClient client;
  std::vector<size_t> calls;
};

TEST_F(QMSocketClientTest, EachServerIsCollectedOnceByItsId) {
  deliver({announcement("11111", "a"), announcement("11111", "a again"), "", "[1]", "{}", "not json",
           R"({"server_id":11111})", announcement("22222", "b")});
  // Of nine datagrams three add a server: "a", "b" and the marker. A repeated id keeps the first
  // name, and texts that are no usable object are dropped without a call.
  ASSERT_EQ(client.getServers().size(), 3u);
  EXPECT_EQ(text(client.getServers()[0], "server_name"), "a");
  EXPECT_EQ(text(client.getServers()[1], "server_name"), "b");
  EXPECT_EQ(calls, (std::vector<size_t>{1, 2, 3}));
}

TEST_F(QMSocketClientTest, ANewSearchStartsANewList) {
  deliver({announcement("11111", "a")});
  ASSERT_EQ(client.getServers().size(), 2u);
  std::vector<size_t> second;
  EXPECT_FALSE(client.searchServer(port, [&](const std::vector<picojson::object>& servers) {
    second.push_back(servers.size());
  })) << "the receiver is already open";
  deliver({announcement("11111", "a")});
  EXPECT_EQ(client.getServers().size(), 2u);
  // Although searchServer() returned false, it emptied the list and took the new callback: the
  // sizes begin again at 1.
  EXPECT_EQ(second, (std::vector<size_t>{1, 2}));
  client.stopSearching();
  // Once the search has stopped, the same port can be opened again, and the callback may be null.
  EXPECT_TRUE(client.searchServer(port, nullptr));
  EXPECT_TRUE(client.getServers().empty());
}

TEST(QMUDPReceiverTest, OpensOncePerPortAndHandsOneTextPerRun) {
  const int port = qmtest::freeLoopbackPort(SOCK_DGRAM);
  QMUDPReceiver receiver;
  ASSERT_TRUE(receiver.open(port));
  EXPECT_FALSE(receiver.open(port)) << "already open";
  QMUDPReceiver other;
  EXPECT_FALSE(other.open(port)) << "the port is taken";
  QMUDPSender::send("127.0.0.1", port, "one");
  // The length of 10 covers "two", the zero byte and "hidden", so all of it is sent, but the
  // received text ends at the zero byte.
  QMUDPSender::send("127.0.0.1", port, std::string("two\0hidden", 10));
  // This is no address, so nothing arrives and the run after "two" finds no text.
  QMUDPSender::send("no address", port, "lost");
  // The datagrams get time to arrive, as a single run() does not wait for them here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  receiver.run();  // no listener: the texts wait
  std::vector<std::string> texts;
  receiver.setRecvListener([&](const std::string& text) { texts.push_back(text); });
  receiver.run();
  EXPECT_EQ(texts, std::vector<std::string>{"one"});
  receiver.run();
  receiver.run();
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
  receiver.close();
  EXPECT_FALSE(receiver.isOpen());
  EXPECT_TRUE(other.open(port));
}

}  // namespace
