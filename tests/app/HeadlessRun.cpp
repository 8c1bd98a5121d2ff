/*
 * Runs the game and its server as child processes with their output sent to files, and hands the
 * tests the text that was printed. Program starts, signals and reaps one child, and the functions
 * above it find the server's port and play the game against it. The shared runs are played once
 * per test process: two games in one run folder, with the server stopped and started between them
 * on the same player database. Tests read the kept outputs through headlessRuns and check them
 * with expectInOrder.
 */
#include "HeadlessRun.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <thread>

#include "LoopbackProxy.h"
#include "tests/support/KitTestFixture.h"

extern char** environ;

namespace qmtest {

// The file actions take effect in the child in the order they were added, so output is opened
// before errors are duplicated onto it. An older output file is emptied.
Program::Program(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& output,
                 bool withErrors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, which must neither grow nor go away before the
  // spawn. The closing null ends the list.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// A negative status_ means the child has not been reaped yet. Once it has been, its pid may belong
// to another process and must not be signalled.
Program::~Program() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Gives a negative value while the child still runs at the limit. The status is kept once known,
// so later calls return it at once and do not reap twice.
int Program::wait(std::chrono::seconds limit) {
  // Looked at once at least, so that a limit of 0 tells whether it has ended.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (status_ < 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      // A child ended by a signal gives 128 plus its number: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    } else if (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      break;
    }
  }
  return status_;
}

void Program::stop() { kill(pid_, SIGTERM); }

void Program::interrupt() { kill(pid_, SIGINT); }

std::string sampleKeys() { return std::string(QM_SOURCE_DIR_PATH) + "/sample/keys/SAMPLE-ONLY-keys.json"; }

// Polls the output up to 500 times, 20 ms apart, so for about ten seconds. 0 means that no port
// was announced; passing the server lets the wait end early when it has exited.
int announcedPort(const std::filesystem::path& serverOutput, Program* server) {
  const std::regex line("listening 127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 500; ++i) {
    std::smatch m;
    const std::string text = readFile(serverOutput);
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
    if (server && server->wait(std::chrono::seconds(0)) >= 0) return 0;  // it ended without serving
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

namespace {

// The game in runFolder, as the run command starts it; its output in `output`.
std::unique_ptr<Program> startGame(const std::filesystem::path& runFolder, int port, const std::string& name,
                                   const std::filesystem::path& output) {
  return std::make_unique<Program>(QM_GAME_EXE,
                                   std::vector<std::string>{"--run", runFolder.string(), "--package",
                                                            QM_SAMPLE_PACKAGE_DIR, "--server",
                                                            "http://127.0.0.1:" + std::to_string(port), "--keys",
                                                            sampleKeys(), "--name", name, "--seconds", "120"},
                                   output);
}

}  // namespace

// The output lies beside the run folder, and the next game there overwrites it, so it is read into
// `out` straight away. The wait is 30 seconds longer than the 120 given to the game.
int playGame(const std::filesystem::path& runFolder, int port, const std::string& name, std::string& out) {
  const auto output = runFolder.parent_path() / "game.out";
  auto game = startGame(runFolder, port, name, output);
  if (!game->started()) return -1;
  const int status = game->wait(std::chrono::seconds(150));
  out = readFile(output);
  return status;
}

int playGameUntilRequest(const std::filesystem::path& runFolder, int port, const std::string& name,
                         const std::string& path, std::string& out) {
  // Declared before the game, so that it is destroyed after it.
  LoopbackProxy proxy(port, path);
  if (proxy.port() == 0) return -1;
  const auto output = runFolder.parent_path() / "game.out";
  auto game = startGame(runFolder, proxy.port(), name, output);
  if (!game->started()) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!proxy.held() && std::chrono::steady_clock::now() < end) {
    if (game->wait(std::chrono::seconds(0)) >= 0) break;  // ended before the request
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read here too, so that a caller has the output when the request never came.
  out = readFile(output);
  if (!proxy.held()) return -1;
  game->interrupt();
  const int status = game->wait(std::chrono::seconds(20));
  out = readFile(output);
  return status;
}

// The database lies in `folder`, so a server started there again finds the same players. An empty
// `players` picks the sample's file.
std::unique_ptr<Program> startRunServer(const std::filesystem::path& folder, int port,
                                        const std::filesystem::path& output, const std::string& players) {
  const std::string sample = std::string(QM_SOURCE_DIR_PATH) + "/sample";
  return std::make_unique<Program>(
      QM_SERVER_EXE,
      std::vector<std::string>{std::to_string(port), (folder / "players.sqlite").string(), sampleKeys(), "--assets",
                               sample + "/remote", "--starting-dia", "33", "--seed", sample + "/server/seed.json",
                               "--players", players.empty() ? sample + "/server/SamplePlayers.json" : players,
                               "--sample-friends"},
      output);
}

namespace {

// The folder of the shared runs, removed when the test process ends.
struct RunFolder {
  // Stays empty when no folder could be made, which makeRuns checks before using it.
  std::filesystem::path path;
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-headless-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

HeadlessRuns makeRuns() {
  static RunFolder folder;
  HeadlessRuns runs;
  if (folder.path.empty()) {
    runs.failure = "no temporary folder";
    return runs;
  }
  runs.runFolder = folder.path / "run";
  const auto serverOut = folder.path / "server.out";
  auto startServer = [&](int port) { return startRunServer(folder.path, port, serverOut); };
  auto server = startServer(0);
  const int port = server->started() ? announcedPort(serverOut) : 0;
  if (port == 0) {
    runs.failure = "the server did not start: " + readFile(serverOut);
    return runs;
  }
  runs.firstStatus = playGame(runs.runFolder, port, "テスト", runs.first);
  // As the run command does, the server is started anew on the same port,
  // or on a free one when another program (a test beside this one) has
  // taken that port meanwhile.
  server->stop();
  server->wait(std::chrono::seconds(10));
  // Read once the server has ended and before the restart removes the file.
  runs.server = readFile(serverOut);
  int again = 0;
  for (const int asked : {port, 0}) {
    // Otherwise announcedPort could find the earlier server's line and return its port.
    std::filesystem::remove(serverOut);
    server = startServer(asked);
    again = announcedPort(serverOut, server.get());
    if (again != 0) break;
    server->stop();
    server->wait(std::chrono::seconds(10));
  }
  if (again == 0) {
    runs.failure = "the server did not start again: " + readFile(serverOut);
    return runs;
  }
  // Under another name: the saved player plays it.
  runs.secondStatus = playGame(runs.runFolder, again, "ベツ", runs.second);
  server->stop();
  server->wait(std::chrono::seconds(10));
  runs.server += readFile(serverOut);
  return runs;
}

}  // namespace

// The static is filled on the first call, and a failure is kept as well, so each test checks
// `failure` first.
const HeadlessRuns& headlessRuns() {
  static const HeadlessRuns runs = makeRuns();
  return runs;
}

// The search moves past each match, so a fragment listed twice must occur twice: "ab", "ab" is
// found in "abab" at 0 and 2. A miss ends only this function, and the calling test goes on.
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << line << "\n" << text;
    at = found + line.size();
  }
}

}  // namespace qmtest
