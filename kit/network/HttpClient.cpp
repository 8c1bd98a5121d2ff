#include "kit/network/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>

#include "kit/Director.h"
#include "kit/Scheduler.h"

namespace kit {
namespace network {

namespace {

constexpr std::chrono::milliseconds kDefaultConnectTimeout{30000};
constexpr std::chrono::milliseconds kDefaultTotalTimeout{60000};

HttpClient* g_instance = nullptr;

// What the awaited work of a request is called: its tag when it has one,
// else its method and the URL's path without the query.
std::string awaitedName(const HttpRequest& request) {
  if (!request.getTag().empty()) return request.getTag();
  const std::string& url = request.getUrl();
  const size_t scheme = url.find("://");
  const size_t path = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
  const std::string rest = path == std::string::npos ? "/" : url.substr(path, url.find('?', path) - path);
  return std::string(request.getRequestType() == HttpRequest::Type::POST ? "POST " : "GET ") + rest;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// State shared between the main thread, the worker and the answers queued
// for the main thread. One generation per worker: shutdown() retires it.
struct HttpClient::Shared {
  std::mutex mutex;
  CURLM* multi = nullptr;
  std::vector<Transfer*> incoming;  // sent, not yet picked up by the worker
  std::vector<Transfer*> leftover;  // cancelled by shutdown, freed on the main thread
  bool stopping = false;
  // Cleared on the main thread by shutdown(); queued answers check it there.
  bool alive = true;
  std::atomic<size_t> pending{0};
  std::atomic<long> connectMillis{kDefaultConnectTimeout.count()};
  std::atomic<long> totalMillis{kDefaultTotalTimeout.count()};

  ~Shared() {
    if (multi) curl_multi_cleanup(multi);
  }
};

// One request on its way. The request's reference taken by send() is
// dropped in the destructor, which always runs on the main thread.
struct HttpClient::Transfer {
  std::shared_ptr<Shared> shared;
  HttpRequest* request = nullptr;
  // Copied on the main thread, so the worker never reads the request object.
  HttpRequest::Type type = HttpRequest::Type::GET;
  std::string url;
  std::vector<char> body;
  std::vector<std::string> headerLines;
  long connectMillis = 0;
  long totalMillis = 0;
  Scheduler::AwaitedWork awaited;

  CURL* easy = nullptr;
  curl_slist* curlHeaders = nullptr;
  char errorText[CURL_ERROR_SIZE] = {0};

  bool succeed = false;
  long code = -1;
  std::vector<char> data;
  std::vector<char> header;
  std::string error;

  ~Transfer() {
    releaseCurl();
    if (request) request->release();
    shared->pending.fetch_sub(1);
  }

  void releaseCurl() {
    if (easy) {
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    if (curlHeaders) {
      curl_slist_free_all(curlHeaders);
      curlHeaders = nullptr;
    }
  }

  static size_t onData(char* ptr, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->data.insert(t->data.end(), ptr, ptr + size * n);
    return size * n;
  }

  // Keeps the header block of the final answer only: an interim answer such
  // as "100 Continue" is dropped when the next status line arrives.
  static size_t onHeader(char* ptr, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t len = size * n;
    if (len >= 5 && std::memcmp(ptr, "HTTP/", 5) == 0) t->header.clear();
    t->header.insert(t->header.end(), ptr, ptr + len);
    return len;
  }

  bool start(CURLM* multi) {
    easy = curl_easy_init();
    if (!easy) {
      error = "cannot create a transfer";
      return false;
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A reused connection that turns out dead makes libcurl send the request
    // again; a fresh connection per request keeps every request to one send.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMillis);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMillis);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    for (const auto& line : headerLines) {
      curl_slist* next = curl_slist_append(curlHeaders, line.c_str());
      if (!next) {
        error = "cannot hold the header lines";
        return false;
      }
      curlHeaders = next;
    }
    if (curlHeaders) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, curlHeaders);
    if (type == HttpRequest::Type::POST) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      error = "cannot start the transfer";
      return false;
    }
    return true;
  }

  void finish(CURLcode result) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    code = status > 0 ? status : -1;
    succeed = result == CURLE_OK;
    if (!succeed) error = errorText[0] ? errorText : curl_easy_strerror(result);
  }
};

HttpClient* HttpClient::getInstance() {
  if (!g_instance) g_instance = new HttpClient();
  return g_instance;
}

void HttpClient::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

HttpClient::HttpClient(Scheduler* mainQueue)
    : mainQueue_(mainQueue ? mainQueue : Director::getInstance()->getScheduler()),
      shared_(std::make_shared<Shared>()) {
  initCurlOnce();
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::setConnectTimeout(std::chrono::milliseconds timeout) {
  shared_->connectMillis = static_cast<long>(timeout.count());
}

std::chrono::milliseconds HttpClient::getConnectTimeout() const {
  return std::chrono::milliseconds(shared_->connectMillis.load());
}

void HttpClient::setTotalTimeout(std::chrono::milliseconds timeout) {
  shared_->totalMillis = static_cast<long>(timeout.count());
}

std::chrono::milliseconds HttpClient::getTotalTimeout() const {
  return std::chrono::milliseconds(shared_->totalMillis.load());
}

size_t HttpClient::pendingCount() const { return shared_->pending.load(); }

void HttpClient::send(HttpRequest* request) {
  if (!request) return;
  if (!worker_.joinable()) {
    shared_->multi = curl_multi_init();
    worker_ = std::thread(&HttpClient::run, this, shared_);
  }
  request->retain();
  auto* t = new Transfer;
  t->shared = shared_;
  t->request = request;
  t->type = request->getRequestType();
  t->url = request->getUrl();
  t->body = request->getRequestData();
  t->headerLines = request->getHeaders();
  t->connectMillis = shared_->connectMillis;
  t->totalMillis = shared_->totalMillis;
  t->awaited = mainQueue_->awaitWork(awaitedName(*request));
  shared_->pending.fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->incoming.push_back(t);
  }
  if (shared_->multi) curl_multi_wakeup(shared_->multi);
}

void HttpClient::shutdown() {
  std::shared_ptr<Shared> old = shared_;
  old->alive = false;
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(old->mutex);
      old->stopping = true;
    }
    curl_multi_wakeup(old->multi);
    worker_.join();
  }
  std::vector<Transfer*> cancelled;
  {
    std::lock_guard<std::mutex> lock(old->mutex);
    cancelled.swap(old->leftover);
    cancelled.insert(cancelled.end(), old->incoming.begin(), old->incoming.end());
    old->incoming.clear();
  }
  for (Transfer* t : cancelled) delete t;

  // The next send starts a new generation with the same settings.
  shared_ = std::make_shared<Shared>();
  shared_->connectMillis = old->connectMillis.load();
  shared_->totalMillis = old->totalMillis.load();
}

void HttpClient::run(std::shared_ptr<Shared> shared) {
  CURLM* multi = shared->multi;
  std::vector<Transfer*> active;
  Scheduler* queue = mainQueue_;

  HttpClient* client = this;
  auto deliver = [&](Transfer* t) {
    t->releaseCurl();
    std::shared_ptr<Transfer> done(t);
    // While the generation is alive the client has not been shut down, so
    // it still exists when the answer is delivered.
    queue->runOnMainThread([client, done = std::move(done)] {
      if (!done->shared->alive) return;
      HttpRequest* request = done->request;
      auto* response = new HttpResponse(request);
      response->setSucceed(done->succeed);
      response->setResponseCode(done->code);
      response->setResponseData(std::move(done->data));
      response->setResponseHeader(std::move(done->header));
      response->setErrorBuffer(done->error);
      if (const auto& callback = request->getResponseCallback()) callback(client, response);
      response->release();
    });
  };

  for (;;) {
    std::vector<Transfer*> fresh;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->stopping) break;
      fresh.swap(shared->incoming);
    }
    for (Transfer* t : fresh) {
      if (t->start(multi)) {
        active.push_back(t);
      } else {
        deliver(t);
      }
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode result = msg->data.result;
      Transfer* t = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
      t->finish(result);
      curl_multi_remove_handle(multi, easy);
      for (auto it = active.begin(); it != active.end(); ++it) {
        if (*it == t) {
          active.erase(it);
          break;
        }
      }
      deliver(t);
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  for (Transfer* t : active) {
    curl_multi_remove_handle(multi, t->easy);
    t->releaseCurl();
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->leftover.insert(shared->leftover.end(), active.begin(), active.end());
}

}  // namespace network
}  // namespace kit
