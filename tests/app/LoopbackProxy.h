#pragma once
// A loopback proxy in front of a server, for runs that must meet a slow or a
// stuck server: it passes the bytes of each connection both ways, each
// answer's first bytes after `answerDelay`, until the client's bytes hold
// `holdAt` (when not empty); from then on that connection passes nothing
// more, so the client waits for an answer that does not come. One thread
// serves every connection.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

class LoopbackProxy {
 public:
  LoopbackProxy(int serverPort, std::string holdAt,
                std::chrono::milliseconds answerDelay = std::chrono::milliseconds(0));
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;
  // Its port on 127.0.0.1; 0 when it could not listen.
  int port() const { return port_; }
  // Whether a request holding `holdAt` has come (and is held).
  bool held() const { return held_; }

 private:
  struct Pair {
    int client, server;
    std::string seen;  // the client's bytes so far, up to the marker
    bool holding = false;
    bool answered = false;  // the answer's first bytes have gone on
  };
  void serve();

  int serverPort_;
  std::string marker_;
  std::chrono::milliseconds answerDelay_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<Pair> pairs_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> held_{false};
};

}  // namespace qmtest
