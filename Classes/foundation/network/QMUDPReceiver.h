#pragma once
// Receives UDP datagrams on a port on a thread of its own; run() hands them
// to the listener on the caller's thread, one per call.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QMUDPReceiver {
 public:
  using RecvListener = std::function<void(const std::string& text)>;

  QMUDPReceiver() = default;
  // Closes an open receiver.
  virtual ~QMUDPReceiver();
  QMUDPReceiver(const QMUDPReceiver&) = delete;
  QMUDPReceiver& operator=(const QMUDPReceiver&) = delete;

  virtual RecvListener getRecvListener() const;
  virtual void setRecvListener(RecvListener listener);

  // Binds to any address at the port and starts receiving. False when
  // already open or the port cannot be bound.
  bool open(int port);
  // Hands the oldest received text to the listener, if there is one of each.
  void run();
  // Shuts the socket down and waits for the receiving thread.
  void close();
  bool isOpen() const { return socket >= 0; }

 private:
  void receiveLoop();

  RecvListener recvListener;
  mutable std::mutex mutex;
  std::thread thread;
  std::atomic<bool> closed{true};
  std::deque<std::string> queue;
  int socket = -1;
};
