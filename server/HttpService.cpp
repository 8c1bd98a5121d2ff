#include "server/HttpService.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "server/HttpHead.h"

namespace qmserver {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

constexpr size_t kHeadPieceBytes = 1024;

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

Clock::duration seconds(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

// The time of an answer's Date header.
std::string httpDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

// The bytes of an answer: its status line, its headers (those that frame it
// are the layer's own), and its body unless it answers a HEAD.
std::string answerBytes(const HttpAnswer& answer, bool head, bool close) {
  const auto status = static_cast<unsigned>(answer.status);
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " +
                    std::string(beast::http::obsolete_reason(beast::http::int_to_status(status))) + "\r\n";
  for (const auto& [name, value] : answer.headers) {
    const bool framing = sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding") ||
                         sameName(name, "Connection") || sameName(name, "Date");
    const bool broken = (name + value).find_first_of("\r\n") != std::string::npos;
    if (!framing && !broken) out += name + ": " + value + "\r\n";
  }
  out += "Date: " + httpDate() + "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head) out += answer.body;
  return out;
}

// The files the process holds open now.
unsigned openFiles() {
  unsigned count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] == '.' ? 0 : 1;
    closedir(dir);
    return count - 1;  // the folder's own
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  for (int fd = 0; fd < static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536)); ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}

}  // namespace

std::optional<unsigned long> raiseOpenFileLimit(unsigned long wanted) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return std::nullopt;
  if (files.rlim_cur < wanted) {
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return std::nullopt;
  }
  return static_cast<unsigned long>(files.rlim_cur);
}

std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name.c_str())) return value;
  return "";
}

void HttpAnswer::setHeader(const std::string& name, const std::string& value) {
  headers.erase(std::remove_if(headers.begin(), headers.end(),
                               [&](const auto& header) { return sameName(header.first, name.c_str()); }),
                headers.end());
  headers.emplace_back(name, value);
}

void HttpAnswer::setContent(std::string content, const std::string& contentType) {
  body = std::move(content);
  setHeader("Content-Type", contentType);
}

struct HttpService::Impl {
  struct Connection;
  // A set of answering threads and their queue.
  struct Pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Connection>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
  };

  HttpRoutes routes;
  std::unique_ptr<net::io_context> io;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<net::steady_timer> acceptAgain;
  std::vector<std::thread> pollers;
  int port = 0;
  bool running = false;
  std::atomic<bool> stopping{false};
  size_t cap = kMaxConnections;

  // Every connection, the oldest first.
  std::mutex connectionsMutex;
  std::condition_variable connectionsChanged;
  std::list<Connection*> connections;

  // The body budget (see kBodyBudgetBytes) and its keeper, which hands room
  // to waiting requests, lets those that waited too long go and takes the
  // room of bodies that arrive too slowly.
  std::mutex budgetMutex;
  std::condition_variable budgetChanged;
  size_t inHand = 0;
  std::deque<std::shared_ptr<Connection>> waiting;
  std::vector<Connection*> holding;
  bool budgetStopping = false;
  std::thread keeper;

  Pool quick, others;

  void accept();
  void take(tcp::socket socket);
  // Room for a connection's body: taken at once (true), or it waits and the
  // keeper resumes it. A refusal (the server stops) is said by `refused`.
  bool askRoom(const std::shared_ptr<Connection>& c, bool& refused);
  void takeRoom(Connection& c, Clock::time_point now);
  void releaseRoom(Connection& c);
  void revoke(Connection& c);
  bool makeRoom(Connection& waiter, Clock::time_point now);
  void keepBudget();
  void queue(const std::shared_ptr<Connection>& c);
  void answerJobs(Pool& pool);
};

// One connection from its accept to its close; its I/O runs on a strand of
// its own, its requests' work on an answering thread while no I/O of it is
// under way.
struct HttpService::Impl::Connection : std::enable_shared_from_this<Connection> {
  enum class Phase { Idle, Head, Waiting, Body, Answering, Writing, Closing };

  Connection(Impl& service, tcp::socket socket) : service(service), stream(std::move(socket)) {}
  ~Connection() {
    {
      std::lock_guard<std::mutex> lock(service.budgetMutex);
      service.releaseRoom(*this);
    }
    std::lock_guard<std::mutex> lock(service.connectionsMutex);
    service.connections.erase(slot);
    service.connectionsChanged.notify_all();
  }

  Impl& service;
  beast::tcp_stream stream;
  beast::flat_buffer buffer{kConnectionMemoryBytes};
  std::list<Connection*>::iterator slot;
  std::atomic<Phase> phase{Phase::Idle};
  std::atomic<bool> evicting{false};

  // The request under way.
  HeadScan scan;
  std::optional<RequestParser> parser;
  HttpRequest request;
  std::string body;
  HttpAnswer answer;
  bool keepAlive = true;
  bool expectContinue = false;
  bool closeAfter = false;
  bool served = false;  // a request was answered before
  Clock::time_point headBy;
  std::string out;
  size_t written = 0;
  Clock::time_point writeBy;
  size_t drained = 0;

  // The body's room (under the budget's lock).
  size_t room = 0;
  bool held = false;
  bool bodyDone = false;
  Clock::time_point waitUntil, bodySince;
  std::atomic<size_t> received{0};
  std::atomic<bool> revoked{false};

  void post(void (Connection::*step)()) { net::post(stream.get_executor(), [self = shared_from_this(), step] { ((*self).*step)(); }); }

  void start() {
    if (service.stopping) return end();
    headBy = Clock::now() + std::chrono::seconds(kHeadSeconds);
    readHead();
  }

  void readHead() {
    // Blank lines between requests are passed over.
    while (scan.scanned == 0 && buffer.size() >= 2 && std::memcmp(buffer.data().data(), "\r\n", 2) == 0)
      buffer.consume(2);
    if (buffer.size() > 0) {
      scanHead({static_cast<const char*>(buffer.data().data()), buffer.size()}, scan);
      if (scan.status != 0) return refuse(scan.status);
      if (scan.end != 0) return headIn();
    }
    const bool waitsForNext = buffer.size() == 0 && phase == Phase::Idle;
    const unsigned silence = waitsForNext && served ? kKeepAliveSeconds : kReadTimeoutSeconds;
    stream.expires_at(std::min(Clock::now() + std::chrono::seconds(silence), headBy));
    // Heads are read in small pieces: what is read past a head (the start of
    // its body) stays in hand while the body waits for room.
    const size_t space = std::min<size_t>(kHeadPieceBytes, kConnectionMemoryBytes - buffer.size());
    stream.async_read_some(buffer.prepare(space), [self = shared_from_this()](error_code ec, size_t n) {
      if (ec) return self->end();
      self->buffer.commit(n);
      self->phase = Phase::Head;
      self->readHead();
    });
  }

  void headIn() {
    phase = Phase::Head;
    parser.emplace();
    RequestHead head = qmserver::readHead({static_cast<const char*>(buffer.data().data()), scan.end}, *parser);
    buffer.consume(scan.end);
    scan = {};
    if (buffer.size() == 0) buffer.shrink_to_fit();
    if (head.status != 0) return refuse(head.status);
    if (service.stopping) return end();
    request = std::move(head.request);
    keepAlive = head.keepAlive;
    expectContinue = head.expectContinue;
    const int status = service.routes.admit ? service.routes.admit(request) : 0;
    if (status != 0) return refuse(status);
    if (parser->is_done()) return dispatch();
    room = head.chunked ? kMaxBodyBytes : head.length;
    phase = Phase::Waiting;
    bool refused = false;
    if (service.askRoom(shared_from_this(), refused)) return roomGiven();
    if (refused) return refuse(503);
  }

  // Resumed by the keeper: the body has its room, or none came in time.
  void roomGiven() {
    if (expectContinue) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      stream.expires_after(std::chrono::seconds(kReadTimeoutSeconds));
      return net::async_write(stream, net::buffer(kContinue, sizeof kContinue - 1),
                              [self = shared_from_this()](error_code ec, size_t) {
                                if (ec) return self->end();
                                self->readBody();
                              });
    }
    readBody();
  }
  void roomRefused() { refuse(503); }

  void readBody() {
    phase = Phase::Body;
    parser->eager(true);
    if (buffer.size() > 0) {
      error_code ec;
      const size_t used = parser->put(buffer.data(), ec);
      buffer.consume(used);
      received += used;
      if (ec == beast::http::error::need_more) ec = {};
      // A chunked body past the limit, or one that lost its room, ends its
      // connection: what is left of it would be read as the next request.
      if (ec == beast::http::error::body_limit || revoked) return end();
      if (ec || buffer.size() >= kConnectionMemoryBytes) return refuse(400);
      if (parser->is_done()) return bodyIn();
    }
    stream.expires_after(std::chrono::seconds(kReadTimeoutSeconds));
    const size_t space = std::min<size_t>(16 * 1024, kConnectionMemoryBytes - buffer.size());
    stream.async_read_some(buffer.prepare(space), [self = shared_from_this()](error_code ec, size_t n) {
      if (ec) return self->end();
      self->buffer.commit(n);
      self->readBody();
    });
  }

  void bodyIn() {
    bool lost;
    {
      std::lock_guard<std::mutex> lock(service.budgetMutex);
      bodyDone = true;
      lost = revoked;
    }
    if (lost) return end();
    body = std::move(parser->get().body());
    dispatch();
  }

  void dispatch() {
    parser.reset();
    phase = Phase::Answering;
    service.queue(shared_from_this());
  }

  // Back from an answering thread, or a refusal: the answer goes out.
  void write() {
    if (answer.dropConnection) return end();
    const bool close = closeAfter || !keepAlive || service.stopping;
    closeAfter = close;
    out = answerBytes(answer, request.method == "HEAD", close);
    answer = HttpAnswer();
    request = HttpRequest();
    written = 0;
    // A client must read its answer as fast as it may send a body.
    writeBy = Clock::now() + std::chrono::seconds(kBodyGraceSeconds) +
              seconds(static_cast<double>(out.size()) / kMinBodyBytesPerSecond);
    phase = Phase::Writing;
    writeSome();
  }

  void writeSome() {
    stream.expires_at(std::min(Clock::now() + std::chrono::seconds(kReadTimeoutSeconds), writeBy));
    stream.async_write_some(net::buffer(out.data() + written, out.size() - written),
                            [self = shared_from_this()](error_code ec, size_t n) {
                              if (ec) return self->end();
                              self->written += n;
                              if (self->written < self->out.size()) return self->writeSome();
                              self->answerSent();
                            });
  }

  void answerSent() {
    std::string().swap(out);
    if (closeAfter || service.stopping) return closeGently();
    served = true;
    phase = Phase::Idle;
    headBy = Clock::now() + std::chrono::seconds(kHeadSeconds);
    readHead();
  }

  // A refused request: its answer, then the connection closes (its body,
  // if any, unread).
  void refuse(int status) {
    answer = HttpAnswer();
    answer.status = status;
    closeAfter = true;
    write();
  }

  // The server's side is shut and what the client still sends is read and
  // dropped for a moment, so that the answer is not lost to a reset.
  void closeGently() {
    phase = Phase::Closing;
    error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return end();
    buffer.consume(buffer.size());
    stream.expires_after(std::chrono::seconds(kReadTimeoutSeconds));
    drain();
  }

  void drain() {
    stream.async_read_some(buffer.prepare(4096), [self = shared_from_this()](error_code ec, size_t n) {
      self->drained += n;
      if (ec || self->drained > 256 * 1024) return self->end();
      self->buffer.consume(self->buffer.size());
      self->drain();
    });
  }

  void end() {
    phase = Phase::Closing;
    error_code ec;
    stream.socket().close(ec);
    std::lock_guard<std::mutex> lock(service.budgetMutex);
    service.releaseRoom(*this);
  }

  // Another connection takes this one's place, if it still waits for a head.
  void evict() {
    const Phase now = phase;
    if (now == Phase::Idle || now == Phase::Head) return end();
    evicting = false;
  }

  // The server stops: a connection reading ends now, one with an answer to
  // come closes after it.
  void stopServing() {
    const Phase now = phase;
    if (now == Phase::Idle || now == Phase::Head || now == Phase::Body || now == Phase::Closing) return end();
    closeAfter = true;
  }
};

void HttpService::Impl::accept() {
  acceptor->async_accept(net::make_strand(*io), [this](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
      // Out of open files for a moment: the connection waits in the back-log.
      acceptAgain->expires_after(std::chrono::milliseconds(50));
      acceptAgain->async_wait([this](error_code waited) {
        if (!waited) accept();
      });
      return;
    }
    take(std::move(socket));
    accept();
  });
}

void HttpService::Impl::take(tcp::socket socket) {
  std::shared_ptr<Connection> evicted;
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex);
    if (stopping) return;
    if (connections.size() >= cap) {
      for (Connection* other : connections) {
        const Connection::Phase phase = other->phase;
        if ((phase != Connection::Phase::Idle && phase != Connection::Phase::Head) || other->evicting.exchange(true))
          continue;
        evicted = other->weak_from_this().lock();
        if (evicted) break;
      }
      // None waits for a head: the new one is closed at once.
      if (!evicted) return;
    }
    error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    c = std::make_shared<Connection>(*this, std::move(socket));
    c->slot = connections.insert(connections.end(), c.get());
  }
  if (evicted) evicted->post(&Connection::evict);
  c->post(&Connection::start);
}

bool HttpService::Impl::askRoom(const std::shared_ptr<Connection>& c, bool& refused) {
  std::lock_guard<std::mutex> lock(budgetMutex);
  if (budgetStopping) {
    refused = true;
    return false;
  }
  const Clock::time_point now = Clock::now();
  if (waiting.empty() && inHand + c->room <= kBodyBudgetBytes) {
    takeRoom(*c, now);
    return true;
  }
  c->waitUntil = now + std::chrono::seconds(kBodyWaitSeconds);
  // The smallest bodies are given room first (in the order they came among
  // bodies of one size): clients that hold larger bodies short of their end
  // keep no smaller request waiting behind them, so a request of the game's
  // usual size (a few hundred bytes) waits only for the next room freed,
  // and a stalled body frees its room within its read time-out.
  waiting.insert(std::upper_bound(waiting.begin(), waiting.end(), c->room,
                                  [](size_t room, const std::shared_ptr<Connection>& w) { return room < w->room; }),
                 c);
  budgetChanged.notify_all();
  return false;
}

void HttpService::Impl::takeRoom(Connection& c, Clock::time_point now) {
  inHand += c.room;
  c.held = true;
  c.bodySince = now;
  holding.push_back(&c);
}

void HttpService::Impl::releaseRoom(Connection& c) {
  if (!c.held) return;
  c.held = false;
  inHand -= c.room;
  holding.erase(std::remove(holding.begin(), holding.end(), &c), holding.end());
  budgetChanged.notify_all();
}

// A body in hand loses its room, and its connection ends.
void HttpService::Impl::revoke(Connection& c) {
  c.revoked = true;
  releaseRoom(c);
  if (auto self = c.weak_from_this().lock()) self->post(&Connection::end);
}

// Room for a waiting request from the bodies in hand that would not be in
// before its wait runs out, the latest first; false (and none taken) when
// they would not make room enough.
bool HttpService::Impl::makeRoom(Connection& waiter, Clock::time_point now) {
  std::vector<std::pair<Clock::time_point, Connection*>> late;
  size_t freed = 0;
  for (Connection* c : holding) {
    const double held = std::chrono::duration<double>(now - c->bodySince).count();
    if (c->bodyDone || held < kBodyGraceSeconds) continue;
    const double rate = static_cast<double>(c->received) / held;
    const size_t left = c->room - std::min<size_t>(c->room, c->received);
    const Clock::time_point in = rate > 0 ? now + seconds(static_cast<double>(left) / rate) : Clock::time_point::max();
    if (in <= waiter.waitUntil) continue;
    late.emplace_back(in, c);
    freed += c->room;
  }
  if (inHand - freed + waiter.room > kBodyBudgetBytes) return false;
  std::sort(late.begin(), late.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [in, c] : late) {
    if (inHand + waiter.room <= kBodyBudgetBytes) break;
    revoke(*c);
  }
  return true;
}

void HttpService::Impl::keepBudget() {
  std::unique_lock<std::mutex> lock(budgetMutex);
  for (;;) {
    budgetChanged.wait_for(lock, std::chrono::milliseconds(100));
    const Clock::time_point now = Clock::now();
    // Bodies in hand that arrive below the minimum rate give their room back.
    for (Connection* c : std::vector<Connection*>(holding)) {
      const double late = std::chrono::duration<double>(now - c->bodySince).count() - kBodyGraceSeconds;
      if (!c->bodyDone && late > 0 && static_cast<double>(c->received) < late * kMinBodyBytesPerSecond) revoke(*c);
    }
    // The waiting requests in turn: the first that finds no room keeps
    // those after it waiting, but each is let go at the end of its wait.
    std::vector<std::pair<std::shared_ptr<Connection>, bool>> resume;
    bool blocked = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      Connection& c = **it;
      bool granted = false;
      if (!budgetStopping && !blocked && (inHand + c.room <= kBodyBudgetBytes || makeRoom(c, now))) {
        granted = true;
        takeRoom(c, now);
      } else if (!budgetStopping && now < c.waitUntil) {
        blocked = true;
        ++it;
        continue;
      }
      resume.emplace_back(std::move(*it), granted);
      it = waiting.erase(it);
    }
    const bool stopping = budgetStopping;
    if (!resume.empty()) {
      lock.unlock();
      for (auto& [c, granted] : resume) c->post(granted ? &Connection::roomGiven : &Connection::roomRefused);
      // Dropped before the lock is taken again: a connection's end takes it.
      resume.clear();
      lock.lock();
    }
    if (stopping && waiting.empty()) return;
  }
}

void HttpService::Impl::queue(const std::shared_ptr<Connection>& c) {
  Pool& pool = routes.quick && routes.quick(c->request) ? quick : others;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.stopping) {
      pool.jobs.push_back(c);
      pool.changed.notify_one();
      return;
    }
  }
  c->end();
}

void HttpService::Impl::answerJobs(Pool& pool) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.changed.wait(lock, [&] { return pool.stopping || !pool.jobs.empty(); });
    if (pool.jobs.empty()) return;
    std::shared_ptr<Connection> c = std::move(pool.jobs.front());
    pool.jobs.pop_front();
    lock.unlock();
    try {
      routes.answer(c->request, c->body, c->answer);
    } catch (const std::exception&) {
      c->answer = HttpAnswer();
      c->answer.status = 500;
    }
    std::string().swap(c->body);
    {
      std::lock_guard<std::mutex> budget(budgetMutex);
      releaseRoom(*c);
    }
    c->post(&Connection::write);
    c.reset();
    lock.lock();
  }
}

HttpService::HttpService() : impl_(std::make_unique<Impl>()) {}

HttpService::~HttpService() { stop(); }

bool HttpService::start(int port, HttpRoutes routes, std::string* error) {
  Impl& s = *impl_;
  if (s.running) return true;
  s.io = std::make_unique<net::io_context>(static_cast<int>(kPollingThreads));
  // SO_REUSEADDR but no SO_REUSEPORT, so a second server cannot share the
  // port and take some of the requests, and the system's largest back-log,
  // so many clients can connect at once.
  s.acceptor = std::make_unique<tcp::acceptor>(net::make_strand(*s.io));
  s.acceptAgain = std::make_unique<net::steady_timer>(s.acceptor->get_executor());
  const tcp::endpoint wanted(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  error_code ec;
  s.acceptor->open(wanted.protocol(), ec);
  if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(wanted, ec);
  if (!ec) s.acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    s.acceptor.reset();
    s.acceptAgain.reset();
    s.io.reset();
    if (error) *error = "cannot bind 127.0.0.1:" + std::to_string(port);
    return false;
  }
  // Room among the open files for every connection the server takes, beside
  // its own (the listening socket and the I/O loop's are open by now).
  const unsigned own = openFiles();
  const std::optional<unsigned long> limit = raiseOpenFileLimit(kMaxConnections + own + kSpareFiles);
  if (limit && *limit <= own + kSpareFiles) {
    s.acceptor.reset();
    s.acceptAgain.reset();
    s.io.reset();
    if (error)
      *error = "the open-file limit " + std::to_string(*limit) + " leaves no room for connections beside the " +
               std::to_string(own) + " files the server holds and " + std::to_string(kSpareFiles) +
               " spare: raise it (ulimit -n)";
    return false;
  }
  s.cap = limit ? static_cast<size_t>(std::min<unsigned long>(kMaxConnections, *limit - own - kSpareFiles))
                : kMaxConnections;
  s.port = s.acceptor->local_endpoint().port();
  s.routes = std::move(routes);
  s.stopping = false;
  s.budgetStopping = false;
  s.quick.stopping = s.others.stopping = false;
  Impl* impl = impl_.get();
  s.keeper = std::thread([impl] { impl->keepBudget(); });
  for (unsigned i = 0; i < kQuickWorkers; ++i) s.quick.threads.emplace_back([impl] { impl->answerJobs(impl->quick); });
  for (unsigned i = 0; i < kWorkers; ++i) s.others.threads.emplace_back([impl] { impl->answerJobs(impl->others); });
  s.work.emplace(s.io->get_executor());
  net::post(s.acceptor->get_executor(), [impl] { impl->accept(); });
  for (unsigned i = 0; i < kPollingThreads; ++i) s.pollers.emplace_back([impl] { impl->io->run(); });
  s.running = true;
  return true;
}

void HttpService::stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.stopping = true;
  // No connection comes in any more.
  std::promise<void> closed;
  net::post(s.acceptor->get_executor(), [&s, &closed] {
    error_code ec;
    s.acceptor->close(ec);
    s.acceptAgain->cancel();
    closed.set_value();
  });
  closed.get_future().wait();
  // Requests waiting for room are answered 503.
  {
    std::lock_guard<std::mutex> lock(s.budgetMutex);
    s.budgetStopping = true;
  }
  s.budgetChanged.notify_all();
  s.keeper.join();
  // Connections reading end; those with an answer to come close after it.
  std::vector<std::shared_ptr<Impl::Connection>> open;
  {
    std::lock_guard<std::mutex> lock(s.connectionsMutex);
    for (Impl::Connection* c : s.connections)
      if (auto self = c->weak_from_this().lock()) open.push_back(std::move(self));
  }
  for (auto& c : open) c->post(&Impl::Connection::stopServing);
  open.clear();
  // Requests being answered are answered.
  for (Impl::Pool* pool : {&s.quick, &s.others}) {
    {
      std::lock_guard<std::mutex> lock(pool->mutex);
      pool->stopping = true;
    }
    pool->changed.notify_all();
    for (std::thread& t : pool->threads) t.join();
    pool->threads.clear();
  }
  {
    std::unique_lock<std::mutex> lock(s.connectionsMutex);
    s.connectionsChanged.wait_for(lock, std::chrono::seconds(10), [&s] { return s.connections.empty(); });
  }
  s.work.reset();
  s.io->stop();
  for (std::thread& t : s.pollers) t.join();
  s.pollers.clear();
  s.acceptAgain.reset();
  s.acceptor.reset();
  s.io.reset();
  s.running = false;
}

bool HttpService::isRunning() const { return impl_->running; }

int HttpService::port() const { return impl_->port; }

}  // namespace qmserver
