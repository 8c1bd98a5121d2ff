#pragma once
// cpp-httplib on 127.0.0.1 and a free port, serving on its own thread.
// Test executables that include this link cpp-httplib (PkgConfig::HTTPLIB).
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace qmtest {

class LoopbackHttp {
 public:
  LoopbackHttp() = default;
  ~LoopbackHttp() { stop(); }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  httplib::Server& server() { return server_; }
  // The port served, below 1 when it could not bind.
  int start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return port_;
  }
  void stop() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qmtest
