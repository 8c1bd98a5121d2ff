// The server program: its arguments, its port line, its database file and
// the ways it stops. Every wait is bounded.
#include <gmock/gmock.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;

namespace {

// Registers a player and gives the reply's body, or an empty string when no reply came. The signed
// text names the same host, port and path as the request, each ended by a line break; a change to
// one must be made in both.
std::string registerOver(int port, const std::string& name) {
  QMKeyMaterial keys;
  EXPECT_TRUE(QMKeyMaterial::readFile(testKeyFile(), keys));
  qmserver::ServerOptions options;
  options.keys = keys;
  qmserver::GameServer signer(options);  // only for its signing function
  const std::string path = "/usr/add/do/name/" + name + "/app_id/proj7/ver/12/plt/android/uid//seq/0";
  const std::string host = "127.0.0.1:" + std::to_string(port);
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10, 0);
  auto r = client.Get(path.c_str(), {{"Signature", signer.sign("GET\n" + host + "\n" + path + "\n")}});
  return r ? r->body : "";
}

class ServerExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("qmserver"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// The second number of the reply is the player's. The second server giving 2 and not 1 shows that
// the file outlived the first. Each block ends its server before the next opens the file, and the
// two signals must both lead to exit status 0.
TEST_F(ServerExecutableTest, ServesOnItsPortKeepsPlayersInItsFileAndStopsOnASignal) {
  const std::string db = (dir / "players.sqlite").string();
  {
    ServerProcess server({"0", db, testKeyFile()});
    const int port = portOf(server.firstLine());
    ASSERT_GT(port, 0);
    EXPECT_THAT(registerOver(port, "first"), ::testing::StartsWith("[0,1,"));
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitExit(), 0);
  }
  {
    ServerProcess server({"0", db, testKeyFile()});
    const int port = portOf(server.firstLine());
    ASSERT_GT(port, 0);
    EXPECT_THAT(registerOver(port, "second"), ::testing::StartsWith("[0,2,")) << "the first is kept";
    server.signal(SIGINT);
    EXPECT_EQ(server.waitExit(), 0);
  }
}

TEST_F(ServerExecutableTest, WithSampleFriendsTheFirstPlayerAsksEveryNewPlayer) {
  const std::string db = (dir / "players.sqlite").string();
  // Three seeded players take numbers 1 to 3, so the first newcomer is 4. The second start has the
  // same arguments and file and must give 5: seeding again would have used up more numbers.
  writeFile(dir / "players.json", R"([{"name":"first"},{"name":"second"},{"name":"third"}])");
  for (const char* expected : {"[0,4,", "[0,5,"}) {
    SCOPED_TRACE(expected);
    ServerProcess server(
        {"0", db, testKeyFile(), "--players", (dir / "players.json").string(), "--sample-friends"});
    const int port = portOf(server.firstLine());
    ASSERT_GT(port, 0);
    EXPECT_THAT(registerOver(port, "new"), ::testing::StartsWith(expected));
    server.send("stop\n");
    EXPECT_EQ(server.waitExit(), 0);
  }
  // Opened here only after both servers have exited.
  qmserver::PlayerStore store;
  ASSERT_TRUE(store.open(db));
  ASSERT_EQ(store.players().size(), 5u);
  EXPECT_EQ(store.players()[0].name, "first");
  for (int64_t player : {4, 5}) {
    auto requests = store.friendRequestsTo(player);
    ASSERT_EQ(requests.size(), 1u) << player;
    EXPECT_EQ(requests[0].from, 1);
  }
  EXPECT_TRUE(store.friendRequestsTo(2).empty()) << "the seeded players ask none of themselves";
}

TEST_F(ServerExecutableTest, StopsWhenToldOnItsInput) {
  ServerProcess server({"0", (dir / "db").string(), testKeyFile(), "--assets", dir.string()});
  ASSERT_GT(portOf(server.firstLine()), 0);
  // The word is split over two writes, so the server must join pieces into lines, and the line
  // before it must not stop it.
  server.send("hello\nst");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // -1 means the wait ran out with the process still running.
  EXPECT_EQ(server.waitExit(50), -1) << "still serving";
  server.send("op\n");
  EXPECT_EQ(server.waitExit(), 0);
}

TEST_F(ServerExecutableTest, RefusesBadArgumentsAndAMissingKeyFile) {
  // Status 2 is for arguments that cannot be used, 1 for good arguments whose key file is missing.
  // 70000 is above the highest port, 65535.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"port", "db", "keys"}, 2},
      {{"70000", "db", "keys"}, 2},
      {{"0", "db", "keys", "--other", "x"}, 2},
      {{"0", "db", "keys", "--starting-dia", "many"}, 2},
      {{"0", "db", "keys", "--starting-dia"}, 2},
      {{"0", (dir / "db").string(), (dir / "no-keys.json").string()}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    ServerProcess server(c.args);
    EXPECT_EQ(server.waitExit(), c.status);
  }
}

}  // namespace
