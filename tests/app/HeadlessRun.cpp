#include "HeadlessRun.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <regex>
#include <thread>

#include "tests/support/KitTestFixture.h"

extern char** environ;

namespace qmtest {

Program::Program(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& output,
                 bool withErrors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int Program::wait(std::chrono::seconds limit) {
  // Looked at once at least, so that a limit of 0 tells whether it has ended.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (status_ < 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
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

int announcedPort(const std::filesystem::path& serverOutput) {
  const std::regex line("listening 127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 500; ++i) {
    std::smatch m;
    const std::string text = readFile(serverOutput);
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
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

int playGame(const std::filesystem::path& runFolder, int port, const std::string& name, std::string& out) {
  const auto output = runFolder.parent_path() / "game.out";
  auto game = startGame(runFolder, port, name, output);
  if (!game->started()) return -1;
  const int status = game->wait(std::chrono::seconds(150));
  out = readFile(output);
  return status;
}

namespace {

// A loopback proxy in front of the server: it passes the bytes of each
// connection both ways until the client's bytes hold `marker`; from then on
// that connection passes nothing more, so the client waits for an answer
// that does not come. One thread serves every connection.
class HoldingProxy {
 public:
  HoldingProxy(int serverPort, std::string marker) : serverPort_(serverPort), marker_(std::move(marker)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HoldingProxy() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (const Pair& pair : pairs_) {
      close(pair.client);
      close(pair.server);
    }
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }
  bool held() const { return held_; }

 private:
  struct Pair {
    int client, server;
    std::string seen;  // the client's bytes so far, up to the marker
    bool holding = false;
  };
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  // Passes what `from` has on to `to`; false when `from` has closed.
  static bool pass(int from, int to) {
    char buffer[16384];
    const ssize_t n = read(from, buffer, sizeof buffer);
    return n > 0 && write(to, buffer, static_cast<size_t>(n)) == n;
  }
  void serve() {
    while (!stopping_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const Pair& pair : pairs_) {
        fds.push_back({pair.holding ? -1 : pair.client, POLLIN, 0});
        fds.push_back({pair.holding ? -1 : pair.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(serverPort_);
        if (client >= 0 && server >= 0 &&
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
          pairs_.push_back({client, server, "", false});
        } else {
          if (client >= 0) close(client);
          if (server >= 0) close(server);
        }
        continue;  // the list of descriptors changed
      }
      for (size_t i = 0; i < pairs_.size(); ++i) {
        Pair& pair = pairs_[i];
        bool open = true;
        if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP)) {
          // The marker is looked for before the bytes go on: a request that
          // holds it never reaches the server.
          char buffer[16384];
          const ssize_t n = read(pair.client, buffer, sizeof buffer);
          if (n <= 0) {
            open = false;
          } else {
            pair.seen.append(buffer, static_cast<size_t>(n));
            if (pair.seen.find(marker_) != std::string::npos) {
              pair.holding = true;
              held_ = true;
            } else {
              open = write(pair.server, buffer, static_cast<size_t>(n)) == n;
            }
          }
        }
        if (open && !pair.holding && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)))
          open = pass(pair.server, pair.client);
        if (!open) pair.holding = true;  // passes nothing more; closed at the end
      }
    }
  }

  int serverPort_;
  std::string marker_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<Pair> pairs_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> held_{false};
};

}  // namespace

int playGameUntilRequest(const std::filesystem::path& runFolder, int port, const std::string& name,
                         const std::string& path, std::string& out) {
  HoldingProxy proxy(port, path);
  if (proxy.port() == 0) return -1;
  const auto output = runFolder.parent_path() / "game.out";
  auto game = startGame(runFolder, proxy.port(), name, output);
  if (!game->started()) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!proxy.held() && std::chrono::steady_clock::now() < end) {
    if (game->wait(std::chrono::seconds(0)) >= 0) break;  // ended before the request
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  out = readFile(output);
  if (!proxy.held()) return -1;
  game->interrupt();
  const int status = game->wait(std::chrono::seconds(20));
  out = readFile(output);
  return status;
}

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
  // As the run command does, the server is started anew on the same port.
  server->stop();
  server->wait(std::chrono::seconds(10));
  runs.server = readFile(serverOut);
  std::filesystem::remove(serverOut);
  server = startServer(port);
  if (announcedPort(serverOut) != port) {
    runs.failure = "the server did not start again on port " + std::to_string(port) + ": " + readFile(serverOut);
    return runs;
  }
  // Under another name: the saved player plays it.
  runs.secondStatus = playGame(runs.runFolder, port, "ベツ", runs.second);
  server->stop();
  server->wait(std::chrono::seconds(10));
  runs.server += readFile(serverOut);
  return runs;
}

}  // namespace

const HeadlessRuns& headlessRuns() {
  static const HeadlessRuns runs = makeRuns();
  return runs;
}

void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << line << "\n" << text;
    at = found + line.size();
  }
}

}  // namespace qmtest
