#pragma once
// A client of the kit's remote debug console on 127.0.0.1. While it waits
// for an answer it steps frames, so that commands queued for the main thread
// run. Every wait is bounded. A reply ends at the first prompt, so replies
// under test must not hold the prompt's text.
#include <memory>
#include <string>

namespace qmtest {

class ConsoleClient {
 public:
  // Starts the kit's shared console on a free port of 127.0.0.1 and
  // connects to it; null when either fails. Tests stop the console after.
  static std::unique_ptr<ConsoleClient> startSharedConsole();

  // Connects and reads the first prompt.
  explicit ConsoleClient(int port);
  ~ConsoleClient();
  ConsoleClient(const ConsoleClient&) = delete;
  ConsoleClient& operator=(const ConsoleClient&) = delete;

  // True while connected and after the first prompt came.
  bool ready() const { return ready_; }
  // Sends the line with a line end and returns what came before the next
  // prompt, or "<no prompt>" followed by what came when none came in time.
  std::string command(const std::string& line);
  bool sendRaw(const std::string& bytes);
  // What came before the next prompt (as command does).
  std::string readReply();
  // True when the console closes the connection in time.
  bool waitClosed();

 private:
  // Reads what is there after one frame; false when the peer closed.
  bool pump();

  int fd_ = -1;
  bool ready_ = false;
  std::string buffer_;
};

}  // namespace qmtest
