// A client process killed with SIGKILL between storing a crystal spending
// and sending it, with a store receipt stored too: after the restart the
// spending is sent again and taken exactly once, and the receipt is sent.
// The client runs as a second process of this test executable (the disabled
// child test below), started with its stage in the environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/QMUserDataLocal.h"
#include "shell/ZDServerCrystals.h"
#include "shell/ZDServerPurchase.h"
#include "LoopbackServerFixture.h"

extern char** environ;

namespace {

using namespace qmtest;
using qmserver::Fault;

const char* const kStage = "QM_CLIENT_STAGE";
const char* const kStoreDir = "QM_CLIENT_STORE_DIR";
const char* const kServer = "QM_CLIENT_SERVER";
const char* const kReceipt = R"({"receipt":"{\"orderId\":\"K1\",\"productId\":\"dia12\"}","signature":"a2lsbA=="})";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class ZDServerReliabilityTest : public LoopbackServerTest {
 protected:
  // Starts this executable's child test at the stage; its output goes to a file.
  pid_t startClient(const std::string& stage) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.push_back(std::string(kStage) + "=" + stage);
    vars.push_back(std::string(kStoreDir) + "=" + tempDir().string());
    vars.push_back(std::string(kServer) + "=" + server->baseUrl());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ZDServerClientProcess.DISABLED_Run";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (tempDir() / ("client-" + stage + ".log")).string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  // The exit status, or -1 (after killing it) when it did not end in time.
  static int waitClient(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  static bool waitForFile(const std::filesystem::path& path, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (std::filesystem::exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(ZDServerReliabilityTest, KilledClientResendsItsSpendingOnceAndItsReceiptAfterRestart) {
  const qmserver::Player p = seedPlayer(10);
  // The spending waits at the server, which then drops it unseen: the kill
  // lands after the spending was stored and before the server took it.
  server->switches().setDelayMillis(1500);
  server->switches().set(Fault::Delay, {"/type/modefy", 1});
  server->switches().set(Fault::CloseConnection, {"/type/modefy", 1});

  const pid_t first = startClient("spend");
  ASSERT_GT(first, 0);
  const bool stored = waitForFile(tempDir() / "stored", 20);
  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  ASSERT_TRUE(stored) << readFile(tempDir() / "client-spend.log");
  EXPECT_TRUE(WIFSIGNALED(status));

  ASSERT_TRUE(openStore());
  ASSERT_EQ(user->getUncommits().size(), 1u);
  const std::string stamp = user->getUncommits().begin()->first;
  EXPECT_EQ(user->getReceipts().size(), 1u);
  // The spending either never left the killed process or, sent before the
  // kill, has waited out the server's delay and been dropped unseen.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_LE(server->requestCount("/dia/dec/do"), 2);
  EXPECT_EQ(serverPlayer(p.uuid)->dia, 10);
  server->switches().clearAll();

  const pid_t second = startClient("resume");
  ASSERT_GT(second, 0);
  EXPECT_EQ(waitClient(second, 30), 0) << readFile(tempDir() / "client-resume.log");

  ASSERT_TRUE(openStore());
  EXPECT_TRUE(user->getUncommits().empty());
  EXPECT_TRUE(user->getReceipts().empty());
  EXPECT_EQ(serverPlayer(p.uuid)->dia, 10 - 3 + 12);
  EXPECT_EQ(user->getDia(), 19);
  int64_t taken = 0;
  server->withStore([&](qmserver::PlayerStore& store) { taken = store.spending(p.uuid, stamp)->num; });
  EXPECT_EQ(taken, 3);
  // The receipt came last: its answer carried the client's sequence, which
  // a purchase does not advance.
  EXPECT_EQ(user->getConnectionSequence(), serverPlayer(p.uuid)->conSeq);

  // A second restart finds nothing left to send.
  const int64_t before = server->requestCount("/dia/dec/do");
  EXPECT_EQ(waitClient(startClient("resume"), 30), 0);
  EXPECT_EQ(server->requestCount("/dia/dec/do"), before);
  EXPECT_EQ(serverPlayer(p.uuid)->dia, 19);
}

// The client process of the test above; runs only when started by it.
class ZDServerClientProcess : public ServerClientTest {
 protected:
  void SetUp() override {
    if (env(kStage).empty()) GTEST_SKIP() << "started by ZDServerReliabilityTest only";
    ServerClientTest::SetUp();
    const std::filesystem::path dir = env(kStoreDir);
    QMUserDataLocal::createInstance("", (dir / "DefaultUserData.json").string(), "", (dir / "ODUD").string(), key);
    store = QMUserDataLocal::getInstance();
    bool loaded = false;
    store->loadInBackground([&] { loaded = true; });
    ASSERT_TRUE(loaded);
    user = ZDUserData::createInstance(store);
    setServerAddress(env(kServer));
  }
  bool pump(const std::function<bool()>& done, double seconds) { return pumpFrames(done, seconds); }
};

TEST_F(ZDServerClientProcess, DISABLED_Run) {
  const std::filesystem::path dir = env(kStoreDir);
  const WidgetNameMap noWidgets;
  if (env(kStage) == "spend") {
    zdsh_doPurchaseProcess(kReceipt);
    zdsh_diaDecSequence(noWidgets, 3, [] {});
    ASSERT_TRUE(pump([&] { return !user->getUncommits().empty(); }, 10));
    writeFile(dir / "stored", "");
    pump([] { return false; }, 20);  // killed while waiting for the spending's answer
    FAIL() << "not killed";
  }
  std::optional<bool> sent;
  zdsh_doUncommits(noWidgets, [&](bool ok) { sent = ok; });
  ASSERT_TRUE(pump([&] { return sent.has_value(); }, 10));
  EXPECT_TRUE(*sent);
  bool passed = false;
  zdsh_doPurchaseReceipt(0, [&](bool ok) { passed = ok; });
  ASSERT_TRUE(pump([&] { return passed; }, 10));
  kit::network::HttpClient::destroyInstance();
}

}  // namespace
