#include "server/HttpService.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace qmserver {

namespace {

using Clock = std::chrono::steady_clock;

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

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

namespace {

// One request from its head to its answer; it lives from the first call of
// the access handler to the notice that the request is done.
struct Exchange {
  MHD_Connection* connection = nullptr;
  HttpRequest request;
  enum class Phase { WaitingForRoom, Body, Answered } phase = Phase::Body;
  // The room the body takes in the budget (0 for a small body).
  size_t room = 0;
  std::string body;
  HttpAnswer answer;
  // Set under the budget's lock.
  bool held = false;      // the room is taken
  bool refused = false;   // it found no room in time (or the server stops)
  bool bodyDone = false;  // the whole body is in
  Clock::time_point waitUntil, bodySince;
  // Shared between the polling thread and the budget's keeper.
  std::atomic<size_t> received{0};
  std::atomic<bool> revoked{false};  // lost its room: arriving too slowly
  // Waiting aside; counted until the handler sees it again.
  bool suspended = false;
};

// Whether the text is one or more decimal digits and nothing else.
bool plainDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The status refusing a request's framing (0: it is plain), and the room
// its body takes. libmicrohttpd itself refuses (400) a Content-Length that
// is not digits and reads a chunked body; it takes the first of two
// lengths and lets Transfer-Encoding win over a length, which a proxy in
// front may read otherwise, so both are refused here.
int framingStatus(const HttpRequest& request, const char* version, size_t& room) {
  int lengths = 0, encodings = 0;
  std::string length, encoding;
  for (const auto& [key, value] : request.headers) {
    if (sameName(key, "Content-Length")) {
      ++lengths;
      length = value;
    } else if (sameName(key, "Transfer-Encoding")) {
      ++encodings;
      encoding = value;
    }
  }
  if (lengths > 1 || encodings > 1) return 400;
  size_t bodyBytes = 0;
  if (encodings == 1) {
    // Chunked alone, and only in HTTP/1.1; its length is known only at its end.
    if (lengths != 0 || !sameName(encoding, "chunked") || std::strcmp(version, MHD_HTTP_VERSION_1_1) != 0) return 400;
    bodyBytes = kMaxBodyBytes;
  } else if (lengths == 1) {
    if (!plainDigits(length)) return 400;
    const size_t digits = length.size() - std::min(length.find_first_not_of('0'), length.size());
    if (digits > 9 || std::stoull(length) > kMaxBodyBytes) return 413;
    bodyBytes = static_cast<size_t>(std::stoull(length));
  }
  room = bodyBytes > kSmallBodyBytes ? bodyBytes : 0;
  return 0;
}

MHD_Result queueAnswer(MHD_Connection* connection, const HttpAnswer& answer, bool close) {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  for (const auto& [key, value] : answer.headers) MHD_add_response_header(response, key.c_str(), value.c_str());
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

// The answer to a request whose body is not read (or only in part): its
// connection is closed once the answer is out, so what is left of the body
// is not taken for the next request.
MHD_Result refuse(MHD_Connection* connection, int status) {
  HttpAnswer answer;
  answer.status = status;
  return queueAnswer(connection, answer, true);
}

// The request path is kept as sent: the game's paths are decoded piece by
// piece by the server.
size_t keepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

}  // namespace

struct HttpService::Impl {
  HttpRoutes routes;
  MHD_Daemon* daemon = nullptr;
  int port = 0;

  // The body budget (see kBodyBudgetBytes) and its keeper, which hands room
  // to waiting requests, lets those that waited too long go and takes the
  // room of bodies that arrive too slowly.
  std::mutex budgetMutex;
  std::condition_variable budgetChanged;
  size_t inHand = 0;
  std::deque<Exchange*> waiting;
  std::vector<Exchange*> holding;
  bool budgetStopping = false;
  std::thread keeper;

  // The answering threads and their queue.
  std::mutex jobsMutex;
  std::condition_variable jobsChanged;
  std::deque<Exchange*> jobs;
  bool jobsStopping = false;
  std::vector<std::thread> workers;

  std::atomic<int> suspended{0};

  static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* data, size_t* size, void** context);
  static void onCompleted(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code);
  MHD_Result begin(MHD_Connection* connection, const char* url, const char* method, const char* version,
                   void** context);
  MHD_Result bodyEnds(Exchange& x);
  void suspend(Exchange& x) {
    x.suspended = true;
    ++suspended;
    MHD_suspend_connection(x.connection);
  }
  void resumed(Exchange& x) {
    if (!x.suspended) return;
    x.suspended = false;
    --suspended;
  }
  void takeRoom(Exchange& x, Clock::time_point now) {
    inHand += x.room;
    x.held = true;
    x.bodySince = now;
    x.body.reserve(x.room);
    holding.push_back(&x);
  }
  void releaseRoom(Exchange& x) {
    if (!x.held) return;
    x.held = false;
    inHand -= x.room;
    holding.erase(std::remove(holding.begin(), holding.end(), &x), holding.end());
  }
  void keepBudget();
  void answerJobs();
};

MHD_Result HttpService::Impl::onRequest(void* cls, MHD_Connection* connection, const char* url,
                                        const char* method, const char* version, const char* data, size_t* size,
                                        void** context) {
  Impl& self = *static_cast<Impl*>(cls);
  if (!*context) return self.begin(connection, url, method, version, context);
  Exchange& x = *static_cast<Exchange*>(*context);
  self.resumed(x);
  switch (x.phase) {
    case Exchange::Phase::WaitingForRoom: {
      bool refused;
      {
        std::lock_guard<std::mutex> lock(self.budgetMutex);
        refused = x.refused;
      }
      if (refused) return refuse(connection, 503);
      x.phase = Exchange::Phase::Body;
      return MHD_YES;
    }
    case Exchange::Phase::Body:
      if (*size == 0) return self.bodyEnds(x);
      // A body that lost its room, or that grows past the limit (a chunked
      // one), ends its connection: no answer can be sent before the end of
      // a body that is being read.
      if (x.revoked || *size > kMaxBodyBytes - x.body.size()) return MHD_NO;
      x.body.append(data, *size);
      x.received += *size;
      *size = 0;
      return MHD_YES;
    case Exchange::Phase::Answered:
      if (x.answer.dropConnection) return MHD_NO;
      return queueAnswer(connection, x.answer, false);
  }
  return MHD_NO;
}

MHD_Result HttpService::Impl::begin(MHD_Connection* connection, const char* url, const char* method,
                                    const char* version, void** context) {
  auto* x = new Exchange;
  *context = x;
  x->connection = connection;
  x->request.method = method;
  x->request.target = url;
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
        static_cast<HttpRequest*>(cls)->headers.emplace_back(std::string(key, keySize),
                                                             value ? std::string(value, valueSize) : std::string());
        return MHD_YES;
      },
      &x->request);
  // Within a request the read time-out holds again (see onCompleted).
  MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kReadTimeoutSeconds);
  int status = framingStatus(x->request, version, x->room);
  if (status == 0 && routes.admit) status = routes.admit(x->request);
  if (status != 0) return refuse(connection, status);
  if (x->room == 0) return MHD_YES;
  std::lock_guard<std::mutex> lock(budgetMutex);
  if (budgetStopping) return refuse(connection, 503);
  const Clock::time_point now = Clock::now();
  if (waiting.empty() && inHand + x->room <= kBodyBudgetBytes) {
    takeRoom(*x, now);
    return MHD_YES;
  }
  x->phase = Exchange::Phase::WaitingForRoom;
  x->waitUntil = now + std::chrono::seconds(kBodyWaitSeconds);
  waiting.push_back(x);
  suspend(*x);
  budgetChanged.notify_all();
  return MHD_YES;
}

MHD_Result HttpService::Impl::bodyEnds(Exchange& x) {
  {
    std::lock_guard<std::mutex> lock(budgetMutex);
    x.bodyDone = true;
    if (x.revoked) return MHD_NO;
  }
  std::lock_guard<std::mutex> lock(jobsMutex);
  if (jobsStopping) return MHD_NO;
  x.phase = Exchange::Phase::Answered;
  suspend(x);
  jobs.push_back(&x);
  jobsChanged.notify_one();
  return MHD_YES;
}

void HttpService::Impl::onCompleted(void* cls, MHD_Connection* connection, void** context,
                                    MHD_RequestTerminationCode code) {
  Impl& self = *static_cast<Impl*>(cls);
  auto* x = static_cast<Exchange*>(*context);
  *context = nullptr;
  if (x) {
    self.resumed(*x);
    {
      std::lock_guard<std::mutex> lock(self.budgetMutex);
      const bool held = x->held;
      self.releaseRoom(*x);
      if (held) self.budgetChanged.notify_all();
    }
    delete x;
  }
  // A kept connection has longer to begin its next request.
  if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kKeepAliveSeconds);
}

void HttpService::Impl::keepBudget() {
  std::unique_lock<std::mutex> lock(budgetMutex);
  for (;;) {
    budgetChanged.wait_for(lock, std::chrono::milliseconds(100));
    const Clock::time_point now = Clock::now();
    // Bodies in hand that arrive below the minimum rate give their room back.
    for (Exchange* x : std::vector<Exchange*>(holding)) {
      const double seconds = std::chrono::duration<double>(now - x->bodySince).count() - kBodyGraceSeconds;
      if (x->bodyDone || seconds <= 0 || static_cast<double>(x->received) >= seconds * kMinBodyBytesPerSecond)
        continue;
      x->revoked = true;
      releaseRoom(*x);
    }
    std::vector<Exchange*> resume;
    for (auto it = waiting.begin(); it != waiting.end();) {
      Exchange& x = **it;
      if (!budgetStopping && inHand + x.room <= kBodyBudgetBytes) {
        takeRoom(x, now);
      } else if (budgetStopping || now >= x.waitUntil) {
        x.refused = true;
      } else {
        ++it;
        continue;
      }
      resume.push_back(&x);
      it = waiting.erase(it);
    }
    const bool stopping = budgetStopping;
    if (!resume.empty()) {
      // A waiting connection stays until it is resumed, so the exchanges
      // outlive the unlocked stretch.
      lock.unlock();
      for (Exchange* x : resume) MHD_resume_connection(x->connection);
      lock.lock();
    }
    if (stopping && waiting.empty()) return;
  }
}

void HttpService::Impl::answerJobs() {
  std::unique_lock<std::mutex> lock(jobsMutex);
  for (;;) {
    jobsChanged.wait(lock, [&] { return jobsStopping || !jobs.empty(); });
    if (jobs.empty()) return;
    Exchange* x = jobs.front();
    jobs.pop_front();
    lock.unlock();
    try {
      routes.answer(x->request, x->body, x->answer);
    } catch (const std::exception&) {
      x->answer = HttpAnswer();
      x->answer.status = 500;
    }
    std::string().swap(x->body);
    MHD_resume_connection(x->connection);
    lock.lock();
  }
}

HttpService::HttpService() : impl_(std::make_unique<Impl>()) {}

HttpService::~HttpService() { stop(); }

bool HttpService::start(int port, HttpRoutes routes, std::string* error) {
  if (impl_->daemon) return true;
  const std::string cannotBind = "cannot bind 127.0.0.1:" + std::to_string(port);
  // Room among the open files for every connection the server takes.
  unsigned connections = kMaxConnections;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t wanted = kMaxConnections + 256;
    if (files.rlim_cur < wanted && files.rlim_cur != RLIM_INFINITY) {
      files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < wanted)
      connections = static_cast<unsigned>(files.rlim_cur > 256 ? files.rlim_cur - 128 : files.rlim_cur / 2);
  }
  // The listening socket is made here: SO_REUSEADDR but no SO_REUSEPORT, so
  // a second server cannot share the port and take some of the requests,
  // and the system's largest back-log, so many clients can connect at once.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int yes = 1;
  socklen_t length = sizeof address;
  if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    if (error) *error = cannotBind;
    return false;
  }
  impl_->routes = std::move(routes);
  impl_->budgetStopping = false;
  impl_->jobsStopping = false;
  Impl* impl = impl_.get();
  impl_->daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Impl::onRequest, impl,
      MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_THREAD_POOL_SIZE, kPollingThreads,
      MHD_OPTION_CONNECTION_LIMIT, connections, MHD_OPTION_CONNECTION_TIMEOUT, kReadTimeoutSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemoryBytes, MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted,
      impl, MHD_OPTION_UNESCAPE_CALLBACK, &keepEscapes, nullptr, MHD_OPTION_END);
  if (!impl_->daemon) {
    close(listener);
    if (error) *error = "the HTTP server could not start on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  impl_->port = ntohs(address.sin_port);
  impl_->keeper = std::thread([impl] { impl->keepBudget(); });
  for (unsigned i = 0; i < kWorkers; ++i) impl_->workers.emplace_back([impl] { impl->answerJobs(); });
  return true;
}

void HttpService::stop() {
  if (!impl_->daemon) return;
  // Every request set aside is let go (those waiting for room) or answered
  // (those being answered) before the daemon stops: it must hold none.
  {
    std::lock_guard<std::mutex> lock(impl_->budgetMutex);
    impl_->budgetStopping = true;
  }
  impl_->budgetChanged.notify_all();
  impl_->keeper.join();
  {
    std::lock_guard<std::mutex> lock(impl_->jobsMutex);
    impl_->jobsStopping = true;
  }
  impl_->jobsChanged.notify_all();
  for (std::thread& worker : impl_->workers) worker.join();
  impl_->workers.clear();
  // Resumed connections are taken up by the polling threads.
  for (int i = 0; i < 1000 && impl_->suspended > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  MHD_stop_daemon(impl_->daemon);
  impl_->daemon = nullptr;
}

bool HttpService::isRunning() const { return impl_->daemon != nullptr; }

int HttpService::port() const { return impl_->port; }

}  // namespace qmserver
