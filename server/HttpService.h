#pragma once
// The game server's HTTP layer: Boost.Beast's HTTP/1.1 parser on Boost.Asio,
// bound to 127.0.0.1. A few polling threads run the I/O of every
// connection, idle or not, and two sets of answering threads run the
// requests' work while their connections wait aside: one for the requests
// HttpRoutes::quick names, one for the rest, so neither idle connections,
// slow clients nor a slow answer keep the others waiting.
//
// Every connection is bounded: its head (the request line and header lines
// must fit kConnectionMemoryBytes and kMaxHeaderLines, else 431; the whole
// head must be in within kHeadSeconds), its silence (kReadTimeoutSeconds
// within a request, kKeepAliveSeconds before the next one), its body (see
// kMaxBodyBytes and the body budget) and the connections at once
// (kMaxConnections, and what the open-file limit leaves). A head that could
// be read two ways is refused (400) and its connection closed: the framing
// must be plain (one Content-Length of digits only, or Transfer-Encoding
// "chunked" alone in HTTP/1.1), no header line may fold onto the one before
// it, lines end with CRLF, no NUL, no blank or nothing before a header's
// colon, and one Host (always one in HTTP/1.1).
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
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
// Every body is read only while the bodies in hand stay within
// kBodyBudgetBytes in all, each counted by its declared length (a chunked
// one by kMaxBodyBytes); a request waits up to kBodyWaitSeconds for room,
// then is answered 503, and the smallest waiting bodies get room first.
// Reading, decoding and checking the signature of a
// body takes some times its size, so many bodies at once, signed or not,
// cost no more than a few large ones.
constexpr size_t kBodyBudgetBytes = 4 * kMaxBodyBytes;
constexpr int kBodyWaitSeconds = 5;
// A body in hand must arrive at kMinBodyBytesPerSecond on average once
// kBodyGraceSeconds have passed since it got its room, or it loses its room
// at once and its connection ends without an answer: a client that drips
// its body cannot keep the others' bodies waiting. 8 KiB/s (64 kbit/s) is
// below a weak mobile line's upload. And while a request waits for room, a
// body in hand past its grace that would not be in before that request's
// wait runs out (at its pace so far) gives its room up, the slowest first:
// bodies sent just above the minimum rate cannot hold the budget for
// minutes.
constexpr size_t kMinBodyBytesPerSecond = 8 * 1024;
constexpr int kBodyGraceSeconds = 2;
// A client that sends nothing for this long within a request (or reads
// nothing of its answer) is let go, as is a kept connection that does not
// begin its next request in time.
constexpr unsigned kReadTimeoutSeconds = 1;
constexpr unsigned kKeepAliveSeconds = 3;
// A request's whole head, from the time the connection waits for it, must
// arrive within this: a client that drips its head a byte at a time holds
// its connection for no longer.
constexpr unsigned kHeadSeconds = 10;
// A request's head (its request line and header lines, and what is read
// with them) must fit in this, in at most kMaxHeaderLines header lines
// (past either: 431).
constexpr size_t kConnectionMemoryBytes = 32 * 1024;
constexpr size_t kMaxHeaderLines = 256;
// Connections at once. The process's limit of open files is raised to hold
// them when it can be; else they are as many as the limit leaves once the
// server's own open files and kSpareFiles are counted. A connection past
// them takes the place of the oldest connection that is waiting for its
// head or its next request (none: it is closed at once), so clients that
// hold connections idle or drip their heads keep no new request out.
constexpr unsigned kMaxConnections = 4000;
// Open files kept free beside the connections: SQLite's passing files, an
// asset being served, a connection accepted past the cap.
constexpr unsigned kSpareFiles = 4;
// The least open-file limit the server starts under: its own files (the
// standard streams, the database with its journal, the listening socket
// and the I/O loop's), kSpareFiles and a few connections.
constexpr unsigned kMinOpenFiles = 16;
// The threads that run the connections' I/O, and those that answer the
// requests: kQuickWorkers for those HttpRoutes::quick names, kWorkers for
// the rest.
constexpr unsigned kPollingThreads = 4;
constexpr unsigned kQuickWorkers = 8;
constexpr unsigned kWorkers = 16;

// The process's soft limit of open files, first raised toward its hard
// limit as far as `wanted`; nothing when it has no limit (or none is told).
std::optional<unsigned long> raiseOpenFileLimit(unsigned long wanted);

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
  // ("cannot bind 127.0.0.1:<port>" when the port is taken, "the open-file
  // limit ..." when it leaves no room for connections).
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
