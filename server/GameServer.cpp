#include "server/GameServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignatureText.h"
#include "platform/HostSignature.h"
#include "server/AssetFolder.h"
#include "server/Endpoints.h"
#include "server/RequestPath.h"
#include "server/SeedPlayers.h"
#include "server/Utf8Text.h"

namespace qmserver {

namespace {

constexpr const char* kAppId = "proj7";

// The path pieces and form fields that carry whole numbers; one that does
// not fit 64 bits is refused before any endpoint reads it.
const char* const kIntegerKeys[] = {"debug_ts", "seq", "num", "present_id", "id", "listid",
                                    "to_user_id", "friend_user_id", "user_id"};

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

int socketPort(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  return -1;
}

// Shuts the request's connection (SHUT_RDWR, SHUT_RD). cpp-httplib gives a
// handler no socket, so the socket is found by its two ports among the
// process's descriptors; the server closes the descriptor as usual.
void shutdownConnection(const httplib::Request& req, int how) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    if (socketPort(local) == req.local_port && socketPort(peer) == req.remote_port) {
      ::shutdown(fd, how);
      break;
    }
  }
  closedir(dir);
}

// Ends the request's connection at once, so the client gets no answer at
// all; the server's own write then fails quietly.
void closeConnection(const httplib::Request& req) { shutdownConnection(req, SHUT_RDWR); }

// The answer to a request whose body was not read (or only in part). Once
// the answer is out (see the logger in start()) the connection reads
// nothing more, so what is left of the body is dropped with it instead of
// being taken for the next request.
void refuseUnreadBody(httplib::Response& res, int status) {
  res.status = status;
  res.set_header("Connection", "close");
}

}  // namespace

struct GameServer::Impl {
  ServerOptions options;
  httplib::Server http;
  std::thread thread;
  EndpointTable endpoints;
  mutable std::mutex mutex;  // the store, the clock and the counters
  PlayerStore store;
  std::function<int64_t()> clock = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  std::map<std::string, int64_t> counts;
  bool running = false;
  int listenSocket = -1;
  std::unique_ptr<AssetFolder> assets;
  // The room of the large bodies in hand (see kBodyBudgetBytes).
  std::mutex bodyMutex;
  std::condition_variable bodyRoom;
  size_t bodyBytes = 0;
};

namespace {

// Holds room for a large body while it is read and answered.
class BodyRoom {
 public:
  BodyRoom(std::mutex& mutex, std::condition_variable& room, size_t& inHand, size_t bytes)
      : mutex_(mutex), room_(room), inHand_(inHand), bytes_(bytes > kSmallBodyBytes ? bytes : 0) {
    if (bytes_ == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = room_.wait_for(lock, std::chrono::seconds(kBodyWaitSeconds),
                           [&] { return inHand_ + bytes_ <= kBodyBudgetBytes; });
    if (held_) inHand_ += bytes_;
  }
  ~BodyRoom() {
    if (bytes_ == 0 || !held_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inHand_ -= bytes_;
    }
    room_.notify_all();
  }
  BodyRoom(const BodyRoom&) = delete;
  BodyRoom& operator=(const BodyRoom&) = delete;
  bool granted() const { return bytes_ == 0 || held_; }

 private:
  std::mutex& mutex_;
  std::condition_variable& room_;
  size_t& inHand_;
  size_t bytes_;
  bool held_ = false;
};

}  // namespace

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  addAccountEndpoints(impl_->endpoints);
  addCrystalEndpoints(impl_->endpoints);
  addSyncEndpoint(impl_->endpoints);
  addBackupEndpoints(impl_->endpoints);
  addPresentEndpoints(impl_->endpoints);
  addFriendEndpoints(impl_->endpoints);
}

GameServer::~GameServer() { stop(); }

std::string GameServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string GameServer::baseUrl() const { return "http://" + host(); }

bool GameServer::isRunning() const { return impl_->running && impl_->http.is_running(); }

std::string GameServer::sign(const std::string& text) const {
  const QMKeyMaterial& keys = impl_->options.keys;
  return qmhost::hmacSha256Hex(text, qm_makeSecretKeyForSignature(text, keys.keyArray2, keys.xorKey));
}

void GameServer::withStore(const std::function<void(PlayerStore&)>& fn) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  fn(impl_->store);
}

void GameServer::setClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->clock = std::move(clock);
}

int64_t GameServer::requestCount(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->counts.find(endpoint);
  return it == impl_->counts.end() ? 0 : it->second;
}

bool GameServer::start(std::string* error) {
  if (impl_->running) return true;
  ServerOptions& o = impl_->options;
  if (o.keys.empty()) {
    std::string reason;
    if (!QMKeyMaterial::readFile(o.keyFile, o.keys, &reason)) {
      if (error) *error = "key file: " + reason;
      return false;
    }
  }
  if (!impl_->store.open(o.database, error)) return false;
  if (!o.seedFile.empty() && !seedStore(impl_->store, o.seedFile, error)) return false;
  if (!o.playersFile.empty() && !seedPlayers(impl_->store, o.playersFile, error)) return false;
  if (!o.assetFolder.empty()) {
    impl_->assets = std::make_unique<AssetFolder>();
    if (!impl_->assets->open(o.assetFolder)) {
      impl_->assets.reset();
      if (error) *error = "asset folder cannot be served: " + o.assetFolder;
      return false;
    }
  }
  // SO_REUSEADDR only: cpp-httplib's default SO_REUSEPORT would let a second
  // server share the port and take some of the first one's requests.
  impl_->http.set_socket_options([this](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    impl_->listenSocket = sock;
  });
  // A client gets kReadTimeoutSeconds between the bytes it sends and
  // kKeepAliveSeconds to begin its next request on a kept connection, then
  // it is let go; enough workers stay for the requests of other clients
  // while dozens of slow ones are held that long (the default is one a
  // core, at least eight).
  impl_->http.set_read_timeout(kReadTimeoutSeconds, 0);
  impl_->http.set_keep_alive_timeout(kKeepAliveSeconds);
  impl_->http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  impl_->http.set_payload_max_length(kMaxBodyBytes);
  // A body declared larger than the limit is refused before any of it is
  // read, whatever the path.
  impl_->http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      const auto declared = parseInteger(length);
      if (!declared || *declared < 0 || static_cast<uint64_t>(*declared) > kMaxBodyBytes) {
        refuseUnreadBody(res, declared || isOutOfRangeInteger(length) ? 413 : 400);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Called once an answer is written; shutting the reading side earlier
  // would keep cpp-httplib from writing the answer at all.
  impl_->http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (res.status >= 400 && res.get_header_value("Connection") == "close") shutdownConnection(req, SHUT_RD);
  });
  impl_->http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    if (impl_->assets && req.path.rfind(AssetFolder::kPrefix, 0) == 0) {
      impl_->assets->serve(req.path, res);
      return;
    }
    handle(req, std::string(), res);
  });
  // POST bodies are read here rather than by cpp-httplib, whose own reading
  // refuses every form body over 8,192 bytes; the body is read only for a
  // known endpoint and never past the limit.
  impl_->http.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& content) {
    if (!knownEndpoint(req)) {
      refuseUnreadBody(res, 404);
      return;
    }
    if (req.is_multipart_form_data()) {
      refuseUnreadBody(res, 415);
      return;
    }
    // A declared length is within the limit (see above); a body of unknown
    // length may reach it.
    const auto declared = parseInteger(req.get_header_value("Content-Length"));
    const size_t length = declared ? static_cast<size_t>(*declared) : kMaxBodyBytes;
    const BodyRoom room(impl_->bodyMutex, impl_->bodyRoom, impl_->bodyBytes, length);
    if (!room.granted()) {
      refuseUnreadBody(res, 503);
      return;
    }
    std::string body;
    // Taken at once, so the body is not copied as it grows.
    if (declared) body.reserve(length);
    bool tooLarge = false;
    const bool read = content([&](const char* data, size_t length) {
      if (length > kMaxBodyBytes - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (!read) {
      refuseUnreadBody(res, tooLarge ? 413 : 400);
      return;
    }
    handle(req, body, res);
  });

  if (o.port == 0) {
    port_ = impl_->http.bind_to_any_port("127.0.0.1");
  } else {
    port_ = impl_->http.bind_to_port("127.0.0.1", o.port) ? o.port : -1;
  }
  if (port_ <= 0) {
    if (error) *error = "cannot bind 127.0.0.1:" + std::to_string(o.port);
    port_ = 0;
    return false;
  }
  // cpp-httplib listens with a backlog of 5, which drops connections when
  // many clients connect at once; listening again only raises it.
  if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, SOMAXCONN);
  impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
  for (int i = 0; i < 1000 && !impl_->http.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  impl_->running = true;
  return true;
}

void GameServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->http.stop();
  impl_->thread.join();
  impl_->running = false;
}

bool GameServer::knownEndpoint(const httplib::Request& req) const {
  auto path = RequestPath::parse(req.target);
  auto endpoint = path ? impl_->endpoints.find(path->endpoint) : impl_->endpoints.end();
  return endpoint != impl_->endpoints.end() && req.method == endpoint->second.method &&
         (!endpoint->second.testModeOnly || impl_->options.testMode);
}

namespace {

// Every path piece and form field, names and values, is UTF-8, and those
// that carry whole numbers fit 64 bits.
bool wellFormed(const Fields& fields) {
  for (const auto& [key, value] : fields)
    if (!isValidUtf8(key) || !isValidUtf8(value)) return false;
  for (const char* key : kIntegerKeys) {
    auto it = fields.find(key);
    if (it != fields.end() && isOutOfRangeInteger(it->second)) return false;
  }
  return true;
}

void answerBadRequest(httplib::Response& res) {
  const Answer bad = badRequest();
  res.status = bad.status;
  res.set_content(bad.body, bad.contentType);
}

}  // namespace

void GameServer::handle(const httplib::Request& req, const std::string& body, httplib::Response& res) {
  if (!knownEndpoint(req)) {
    res.status = 404;
    return;
  }
  const std::optional<RequestPath> path = RequestPath::parse(req.target);
  const Endpoint& endpoint = impl_->endpoints.at(path->endpoint);
  const std::string& raw = path->raw;
  // Every answer carries the server's time, whatever its outcome.
  int64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    ++impl_->counts[path->endpoint];
    now = impl_->clock();
  }
  const bool stamped = !switches_.take(Fault::MissingTimestamp, raw);
  if (stamped) res.set_header("Timestamp", std::to_string(now));
  if (switches_.take(Fault::Delay, raw))
    std::this_thread::sleep_for(std::chrono::milliseconds(switches_.delayMillis()));

  // Only what the signature covers is read before it is checked: the
  // form's fields, bounded by the body limit.
  const bool post = req.method == "POST";
  const Fields form = post ? parseFormBody(body) : Fields();
  const std::string signingText = qm_makeHttpRequestMessageForSignature(
      req.method, req.get_header_value("Host"), raw, post ? form : Fields());
  if (!sameText(req.get_header_value("Signature"), sign(signingText))) {
    res.status = 403;
    return;
  }
  if (!wellFormed(path->pieces) || !wellFormed(form)) {
    answerBadRequest(res);
    return;
  }
  const DebugTime debugTime = readDebugTime(path->piece("debug_ts"), impl_->options.testMode);
  if (debugTime.refused) {
    answerBadRequest(res);
    return;
  }
  if (auto debugNow = debugTime.now) {
    now = *debugNow;
    if (stamped) {
      res.headers.erase("Timestamp");
      res.set_header("Timestamp", std::to_string(now));
    }
  }
  if (path->piece("app_id") != kAppId) {
    res.status = 400;
    return;
  }
  if (switches_.take(Fault::CloseConnection, raw)) {
    closeConnection(req);
    return;
  }
  if (switches_.take(Fault::Status500, raw)) {
    res.status = 500;
    res.set_content("{\"res_code\":\"error\"}", "application/json");
    return;
  }

  Answer answer;
  if (switches_.take(Fault::Maintenance, raw)) {
    answer.body = maintenanceBody(switches_.maintenanceStart(), switches_.maintenanceEnd());
  } else {
    const bool shorten = switches_.take(Fault::WrongDataLength, raw);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The request's reads and writes are one transaction: a request that
    // did not finish (an error, a crash of the server) changed nothing.
    PlayerStore& store = impl_->store;
    const auto problem = [&](int status, const std::string& why) {
      const auto& told = impl_->options.onProblem;
      if (told) told(req.method + " " + path->endpoint + " answered " + std::to_string(status) + ": " + why);
      res.status = status;
    };
    const auto databaseFailed = [&](const char* step) {
      problem(500, std::string("the database failed: ") + step + ": " + store.lastError());
      res.set_content("{\"res_code\":\"error\"}", "application/json");
    };
    if (!store.begin()) {
      databaseFailed("the request's transaction could not begin");
      return;
    }
    std::optional<Player> player;
    if (endpoint.needsPlayer) {
      player = store.playerByUuid(path->piece("uid"));
      if (!player) {
        store.rollback();
        problem(400, "no player has the uid of its path (a game folder kept from another database?)");
        return;
      }
    }
    Call call{*path, form, store, player ? &*player : nullptr, now, switches_, shorten};
    answer = endpoint.run(call);
    if (!store.commit()) {
      databaseFailed("the request's changes could not be kept");
      return;
    }
  }
  if (switches_.take(Fault::NoResultCode, raw)) {
    if (auto object = parseObject(answer.body)) {
      object->erase("res_code");
      answer.body = picojson::value(*object).serialize();
    }
  }
  if (switches_.take(Fault::DropAnswerAfterChange, raw)) {
    closeConnection(req);
    return;
  }

  res.status = answer.status;
  if (switches_.take(Fault::WrongSignature, raw)) {
    res.set_header("Signature", sign(answer.body + "\n"));
  } else if (!switches_.take(Fault::MissingSignature, raw)) {
    res.set_header("Signature", sign(answer.body));
  }
  res.set_content(answer.body, answer.contentType);
}

}  // namespace qmserver
