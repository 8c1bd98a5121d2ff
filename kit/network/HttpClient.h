#pragma once
// The kit's HTTP client, on libcurl's multi interface: requests run on one
// worker thread of the client, several at once; every answer is queued to the
// main-thread queue of a scheduler (the director's by default), so request
// callbacks run inside Director::step. Each request counts as work awaited
// by that scheduler (Scheduler::AwaitedWork) from send() until its callback
// has run or it was cancelled. Nothing is retried: every request
// gets a fresh connection, so a connection that dies is never replayed.
// shutdown() cancels what is in flight; no callback runs after it.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/network/HttpRequest.h"
#include "kit/network/HttpResponse.h"

namespace kit {

class Scheduler;

namespace network {

class HttpClient {
 public:
  // The game's shared client, answering on the director's main-thread queue.
  static HttpClient* getInstance();
  // Shuts the shared client down and deletes it.
  static void destroyInstance();

  // Answers go to `mainQueue`, or to the director's scheduler when null.
  explicit HttpClient(Scheduler* mainQueue = nullptr);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Main thread only. The client keeps a reference until the callback has
  // run; a null request is ignored. A client that was shut down starts afresh.
  void send(HttpRequest* request);

  // Time allowed to connect, and for the whole transfer; a request that
  // exceeds one fails (success flag false). Read when a request starts.
  void setConnectTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds getConnectTimeout() const;
  void setTotalTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds getTotalTimeout() const;

  // Main thread only. Cancels every request in flight or queued and drops
  // the answers not yet delivered; none of their callbacks runs, ever.
  void shutdown();

  // Requests sent and not yet answered on the main thread.
  size_t pendingCount() const;

 private:
  struct Transfer;
  struct Shared;
  void run(std::shared_ptr<Shared> shared);

  Scheduler* mainQueue_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace network
}  // namespace kit
