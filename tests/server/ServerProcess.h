#pragma once
// The server program run as a child process, and a client that signs its
// requests as the game does for a server at a given port. Every wait is
// bounded.
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestFixture.h"

namespace qmtest {

// How the child starts beyond its arguments.
struct ChildSetup {
  // Adds or replaces variables ("NAME=value") of the child's environment.
  std::vector<std::string> environment;
  // The child's soft and hard limit of open files (as `ulimit -n` sets
  // them); 0 keeps this process's.
  rlim_t openFiles = 0;
  // Its standard error is kept for errorText() rather than shown.
  bool readErrors = false;
};

class ServerProcess {
 public:
  // `environment` adds or replaces variables ("NAME=value") of the child's.
  explicit ServerProcess(std::vector<std::string> args, const std::vector<std::string>& environment = {});
  ServerProcess(std::vector<std::string> args, const ChildSetup& setup);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The first line of standard output, "" when none came in time.
  std::string firstLine(int timeoutMs = 10000);
  // Its standard error until it closes (or the time is up); needs
  // ChildSetup::readErrors.
  std::string errorText(int timeoutMs = 10000);
  void send(const std::string& text);
  void signal(int sig);
  // The exit status (128 + the signal for a killed one), or -1 when it did
  // not exit in time.
  int waitExit(int timeoutMs = 10000);
  pid_t pid() const { return pid_; }
  // A line of /proc/<pid>/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
  long statusKb(const std::string& field) const;

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  bool exited_ = false;
};

// The port of a "listening 127.0.0.1:<port>" line, 0 for another line.
int portOf(const std::string& line);

// The environment of a server whose peak memory a test reads: the sanitizer
// keeps freed memory aside (its quarantine) and would count it in the peak;
// with a small one the peak is the server's own.
std::vector<std::string> smallQuarantine();

// Raises this process's soft limit of open files toward its hard limit so
// that it holds `files`; the soft limit reached.
rlim_t raiseOpenFileLimit(rlim_t files);

// A plain TCP connection to the server on 127.0.0.1, for requests no HTTP
// client sends. Every wait is bounded.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool connected() const { return fd_ >= 0; }
  // False once the connection refuses more, or when the peer takes no more
  // for 10 s.
  bool send(const std::string& bytes);
  // What arrives within the time, until the end of an answer's head (or
  // until the peer closes).
  std::string receive(int timeoutMs);
  // Whether the peer has closed the connection (end of stream or reset).
  bool closedByPeer();
  // Whether the peer closes it within the time.
  bool closesWithin(int timeoutMs);

 private:
  int fd_;
};

using Connections = std::vector<std::unique_ptr<RawConnection>>;

// How many of the connections the peer has closed.
size_t closedCount(const Connections& connections);

// Sends `piece` on each of the connections every `period`, at most `steps`
// times, on a thread of its own until stopped.
class Drip {
 public:
  Drip(Connections& connections, std::string piece, std::chrono::milliseconds period, int steps);
  ~Drip();
  Drip(const Drip&) = delete;
  Drip& operator=(const Drip&) = delete;
  void stop();

 private:
  std::atomic<bool> going_{true};
  std::thread thread_;
};

// Requests signed under the test key material, sent with a fresh connection
// each; `answered` is false when no answer came.
class SigningClient {
 public:
  explicit SigningClient(int port);
  ServerReply get(const std::string& endpoint, const Pieces& pieces, const std::string& uid, int64_t seq,
                  const Pieces& after = {}) const;
  ServerReply post(const std::string& endpoint, const Pieces& fields, const std::string& uid,
                   int64_t seq) const;
  // The signature the server expects of a request.
  std::string signature(const std::string& method, const std::string& urlPath, const Pieces& fields) const;
  int port() const { return port_; }

 private:
  int port_;
  QMKeyMaterial keys_;
};

// The server program started with a database in a temporary folder and a
// small sanitizer quarantine (see smallQuarantine), for tests that talk to
// it over plain connections.
class ServerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The head of a request to the server, ending with its empty line.
  std::string head(const std::string& method, const std::string& path, const std::string& headers,
                   const char* version = "HTTP/1.1") const;
  std::filesystem::path dir;
  std::unique_ptr<ServerProcess> server;
  int port = 0;
};

}  // namespace qmtest
