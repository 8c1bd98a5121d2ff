#pragma once
// The game server's HTTP layer: GNU libmicrohttpd bound to 127.0.0.1, a few
// polling threads (epoll) that hold every connection, idle or not, and a
// small pool of answering threads on which the requests' work runs while
// their connections wait aside (suspended), so neither idle connections nor
// a slow answer keep the others waiting.
//
// Every connection is bounded: its memory (the request line and header
// lines must fit kConnectionMemoryBytes, else 431), its silence
// (kReadTimeoutSeconds within a request, kKeepAliveSeconds before the next
// one), the connections at once (kMaxConnections) and the body (see
// kMaxBodyBytes). The framing must be plain: one Content-Length of digits
// only, or Transfer-Encoding "chunked" alone, else 400.
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qmserver {

// The largest request body read: room for the largest request the game
// sends, a backup of the user document of over a megabyte (its Base64 text,
// percent-encoded, is some 40% larger than the document). A body declared
// larger is refused (413) before any of it is read; a chunked body that
// grows past it ends its connection without an answer.
constexpr size_t kMaxBodyBytes = 2 * 1024 * 1024;
// Bodies larger than kSmallBodyBytes are read and checked only while the
// bodies in hand stay within kBodyBudgetBytes in all (a request waits up to
// kBodyWaitSeconds for room, then is answered 503): reading, decoding and
// checking the signature of a body takes some times its size, so many large
// bodies at once, signed or not, cost no more than a few.
constexpr size_t kSmallBodyBytes = 64 * 1024;
constexpr size_t kBodyBudgetBytes = 4 * kMaxBodyBytes;
constexpr int kBodyWaitSeconds = 5;
// A body in hand (one over kSmallBodyBytes) must arrive at kMinBodyBytesPerSecond
// on average once kBodyGraceSeconds have passed since it got its room, or it
// loses its room at once and its connection ends without an answer: a
// client that drips its body cannot keep the others' bodies waiting. 8 KiB/s
// (64 kbit/s) is below a weak mobile line's upload; smaller bodies, every
// request the game sends but the backups, have no minimum rate.
constexpr size_t kMinBodyBytesPerSecond = 8 * 1024;
constexpr int kBodyGraceSeconds = 2;
// A client that sends nothing for this long within a request is let go, as
// is a kept connection that does not begin its next request in time.
constexpr unsigned kReadTimeoutSeconds = 1;
constexpr unsigned kKeepAliveSeconds = 3;
// The memory of one connection: its request line and header lines must fit
// in it, with its read buffer (past it: 431), so a request's header lines are
// bounded in size and in number (a few hundred short lines).
constexpr size_t kConnectionMemoryBytes = 32 * 1024;
// Connections at once (the process's limit of open files is raised to hold
// them when it can be); a connection past them is closed at once.
constexpr unsigned kMaxConnections = 4000;
// The threads that hold the connections, and those that answer requests.
constexpr unsigned kPollingThreads = 4;
constexpr unsigned kWorkers = 16;

// A request as the HTTP layer read it.
struct HttpRequest {
  std::string method;
  std::string target;  // the path as sent (not decoded), without the query
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of the name (any case); "" when there is none.
  std::string header(const std::string& name) const;
};

// The answer to a request.
struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The connection ends without an answer (a test switch of the server).
  bool dropConnection = false;
  // Sets a header, replacing one of the same name.
  void setHeader(const std::string& name, const std::string& value);
  void setContent(std::string content, const std::string& contentType);
};

struct HttpRoutes {
  // Looks at a request once its head is in, before any of its body is read:
  // 0 lets it go on; a status refuses it, its body unread and its connection
  // closed after the answer. Runs on a polling thread: it must be quick.
  std::function<int(const HttpRequest&)> admit;
  // Answers a request with its whole body; runs on an answering thread and
  // may take its time.
  std::function<void(const HttpRequest&, const std::string& body, HttpAnswer&)> answer;
  // Whether a request is answered without waiting on the store's writes
  // (the version check, reads, assets); such requests run on answering
  // threads of their own, so that writes queued on the store never hold
  // them up. Unset: every request is taken as one that may wait.
  std::function<bool(const HttpRequest&)> quick;
};

class HttpService {
 public:
  HttpService();
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds 127.0.0.1:<port> (0: a free port) and serves; false with a reason
  // ("cannot bind 127.0.0.1:<port>" when the port is taken).
  bool start(int port, HttpRoutes routes, std::string* error);
  // Stops serving and waits for the threads; safe to call twice.
  void stop();
  bool isRunning() const;
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qmserver
