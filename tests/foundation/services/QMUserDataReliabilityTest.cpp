/*
 * Kills a process at random moments while it saves user data, then checks that the file still
 * holds one whole document. A forked child stores an ever higher counter with a body derived from
 * it and reports each number through a pipe once its save call has returned. The parent kills it,
 * reads the remaining reports and loads the same file itself. Rounds share one directory, so each
 * child continues from the document that the previous kill left behind.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMUserDataLocal.h"
#include "tests/support/foundation/HostJavaSideFixture.h"

namespace {

// The document of save number n: a counter and a body that must match it.
std::string bodyFor(int n) {
  std::string body;
  // Whole pieces are appended, so the body can run slightly over: n = 12 gives 13334 times "12-",
  // 40002 characters.
  body.reserve(40000);
  while (body.size() < 40000) body += std::to_string(n) + "-";
  return body;
}

class QMUserDataReliabilityTest : public qmtest::HostJavaSideTest {
 protected:
  void SetUp() override {
    HostJavaSideTest::SetUp();
    const auto& m = QMKeyMaterial::deployment();
    key = qm_makeSecretKeyForAES(m.keyArray2, m.xorKey);
    // The body here is empty, unlike bodyFor(0), so falling back to this default can't pass the
    // check.
    qmtest::writeFile(tempDir() / "DefaultUserData.json", "{\"n\":0,\"body\":\"\"}");
  }
  void TearDown() override {
    QMUserDataLocal::createInstance("", "", "", "", "");
    HostJavaSideTest::TearDown();
  }
  QMUserDataLocal* load() {
    QMUserDataLocal::createInstance("", (tempDir() / "DefaultUserData.json").string(), "",
                                    (tempDir() / "ODUD").string(), key);
    QMUserDataLocal* store = QMUserDataLocal::getInstance();
    bool loaded = false;
    // The callback writes to a local variable, so it has to run before load() returns; the
    // expectation below relies on that.
    store->loadInBackground([&] { loaded = true; });
    EXPECT_TRUE(loaded);
    return store;
  }
  // Runs in the child: saves ever newer documents and reports each finished save.
  [[noreturn]] void saveForever(int reportFd) {
    QMUserDataLocal* store = load();
    int n = store->getInt("n");
    for (;;) {
      ++n;
      store->setInt("n", n);
      store->setString("body", bodyFor(n));
      store->saveInBackground(nullptr);
      // Four bytes go into a pipe in one piece, so a kill can't leave half a number. On failure
      // _exit ends the child without running the test program's exit handlers.
      if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(1);
    }
  }
  std::string key;
};

TEST_F(QMUserDataReliabilityTest, KilledSavesLeaveTheLastOrTheOneBeforeLastDocument) {
  // The fixed seed repeats the same series of delays in each run.
  std::mt19937 random(7);
  int lastReported = 0;
  for (int round = 0; round < 40; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      saveForever(fds[1]);
    }
    ::close(fds[1]);
    // At least one save of this round finishes, then the child dies at a
    // point somewhere in the following saves.
    int n = 0;
    // Blocks until the first save is reported. If the child ends before that, the closed pipe
    // gives 0 bytes and the assertion fails.
    ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    lastReported = n;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    // The child must be gone before the pipe is drained, so that the last number read is its final
    // report.
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) lastReported = n;
    ::close(fds[0]);

    QMUserDataLocal* store = load();
    const int found = store->getInt("n");
    // The child can die after a save but before its report: with 17 reported, the file may hold 17
    // or 18.
    EXPECT_TRUE(found == lastReported || found == lastReported + 1)
        << "round " << round << ": found " << found << " after " << lastReported;
    EXPECT_EQ(store->getString("body"), bodyFor(found)) << "round " << round;
    ASSERT_FALSE(std::filesystem::exists(tempDir() / "ODUD.unreadable")) << "round " << round;
    lastReported = found;
  }
}

}  // namespace
