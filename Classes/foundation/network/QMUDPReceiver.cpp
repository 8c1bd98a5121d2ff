/*
 * Receives datagrams on a background thread and hands them over on the thread that calls run().
 * open() binds the socket and starts receiveLoop(), which appends each text to the queue; run()
 * takes one from the front. The mutex guards the queue and the listener, while the atomic closed
 * flag tells both sides to stop.
 */
#include "foundation/network/QMUDPReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {
// A longer datagram is cut to this many bytes, because recv drops whatever does not fit the
// buffer.
constexpr size_t kDatagramSize = 2048;
// The receiving thread looks at `closed` at least this often, whatever the
// socket does.
constexpr int kReceiveTimeoutMillis = 200;
}  // namespace

QMUDPReceiver::~QMUDPReceiver() { close(); }

QMUDPReceiver::RecvListener QMUDPReceiver::getRecvListener() const {
  std::lock_guard<std::mutex> lock(mutex);
  return recvListener;
}

void QMUDPReceiver::setRecvListener(RecvListener listener) {
  std::lock_guard<std::mutex> lock(mutex);
  recvListener = std::move(listener);
}

bool QMUDPReceiver::open(int port) {
  if (socket >= 0 || port < 0 || port > 65535) return false;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  timeval timeout{0, kReceiveTimeoutMillis * 1000};
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
    ::close(fd);
    return false;
  }
  socket = fd;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
  }
  // This must come before the thread starts, or receiveLoop() could see the old value and end at
  // once.
  closed = false;
  thread = std::thread(&QMUDPReceiver::receiveLoop, this);
  return true;
}

void QMUDPReceiver::receiveLoop() {
  while (!closed) {
    char buffer[kDatagramSize] = {};
    ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (received < 0) break;
    // An empty datagram is no end of anything (close wakes this thread with
    // the same result and sets `closed` first): anyone could send one.
    if (received == 0) continue;
    std::lock_guard<std::mutex> lock(mutex);
    queue.emplace_back(buffer, static_cast<size_t>(received));
  }
}

void QMUDPReceiver::run() {
  if (closed) return;
  RecvListener listener;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!recvListener || queue.empty()) return;
    // The listener is copied and called after the lock is released, so it may call
    // setRecvListener() without deadlocking on the mutex.
    listener = recvListener;
    text = std::move(queue.front());
    queue.pop_front();
  }
  listener(text);
}

void QMUDPReceiver::close() {
  closed = true;
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
  if (thread.joinable()) thread.join();
  // The descriptor is closed only after the join, so the thread cannot read from a number the
  // system has already given to another socket.
  if (socket >= 0) ::close(socket);
  socket = -1;
}
