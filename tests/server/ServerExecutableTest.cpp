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

#include "ServerTestFixture.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;

namespace {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      static std::string exe = QM_SERVER_EXE;
      argv.push_back(exe.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
  }

  // The first line of standard output, "" when none came in time.
  std::string firstLine(int timeoutMs = 10000) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }
  void send(const std::string& text) { (void)!write(stdin_, text.data(), text.size()); }
  void signal(int sig) { kill(pid_, sig); }
  // The exit status, or -1 when it did not exit in time.
  int waitExit(int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool exited_ = false;
};

int portOf(const std::string& line) {
  const std::string prefix = "listening 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return std::stoi(line.substr(prefix.size()));
}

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
  server.send("hello\nst");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(server.waitExit(50), -1) << "still serving";
  server.send("op\n");
  EXPECT_EQ(server.waitExit(), 0);
}

TEST_F(ServerExecutableTest, RefusesBadArgumentsAndAMissingKeyFile) {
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
