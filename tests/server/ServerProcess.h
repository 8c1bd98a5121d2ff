#pragma once
// The server program run as a child process, and a client that signs its
// requests as the game does for a server at a given port. Every wait is
// bounded.
#include <sys/types.h>

#include <string>
#include <vector>

#include "ServerTestFixture.h"

namespace qmtest {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The first line of standard output, "" when none came in time.
  std::string firstLine(int timeoutMs = 10000);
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
  int stdin_ = -1, stdout_ = -1;
  bool exited_ = false;
};

// The port of a "listening 127.0.0.1:<port>" line, 0 for another line.
int portOf(const std::string& line);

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

}  // namespace qmtest
