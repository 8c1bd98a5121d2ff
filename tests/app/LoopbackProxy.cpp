#include "LoopbackProxy.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qmtest {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Passes what `from` has on to `to`; false when `from` has closed.
bool pass(int from, int to) {
  char buffer[16384];
  const ssize_t n = read(from, buffer, sizeof buffer);
  return n > 0 && write(to, buffer, static_cast<size_t>(n)) == n;
}

}  // namespace

LoopbackProxy::LoopbackProxy(int serverPort, std::string holdAt, std::chrono::milliseconds answerDelay)
    : serverPort_(serverPort), marker_(std::move(holdAt)), answerDelay_(answerDelay) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackProxy::~LoopbackProxy() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  for (const Pair& pair : pairs_) {
    close(pair.client);
    close(pair.server);
  }
  if (listener_ >= 0) close(listener_);
}

void LoopbackProxy::serve() {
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
        pairs_.push_back({client, server, "", false, false});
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
          if (!marker_.empty() && pair.seen.find(marker_) != std::string::npos) {
            pair.holding = true;
            held_ = true;
          } else {
            open = write(pair.server, buffer, static_cast<size_t>(n)) == n;
          }
        }
      }
      if (open && !pair.holding && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP))) {
        // A slow server: the answer starts late (every connection waits
        // meanwhile, as with a server that answers one request at a time).
        if (!pair.answered && answerDelay_.count() > 0) std::this_thread::sleep_for(answerDelay_);
        pair.answered = true;
        open = pass(pair.server, pair.client);
      }
      if (!open) pair.holding = true;  // passes nothing more; closed at the end
    }
  }
}

}  // namespace qmtest
