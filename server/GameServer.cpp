/*
 * Turns HTTP requests into signed game answers. start() readies keys, store, seeds and assets,
 * then gives HttpService three hooks: admit() judges a request before its body is read, quick()
 * picks the group of threads that answers it, and answer() does the work there. Asset paths go to
 * the AssetFolder. The rest pass through handle(), which counts them, checks signature and fields,
 * applies the fault switches and signs the result, while runEndpoint() wraps the endpoint in one
 * store transaction. Requests are answered on several threads, so the clock and the counters share
 * a mutex.
 */
#include "server/GameServer.h"

#include <openssl/crypto.h>

#include <chrono>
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
#include "server/StoreConnections.h"
#include "server/Utf8Text.h"

namespace qmserver {

namespace {

constexpr const char* kAppId = "proj7";

// The path pieces and form fields that carry whole numbers; one that does
// not fit 64 bits is refused before any endpoint reads it.
const char* const kIntegerKeys[] = {"debug_ts", "seq", "num", "present_id", "id", "listid",
                                    "to_user_id", "friend_user_id", "user_id"};

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes of both texts. Its
// running time does not depend on where they differ, so timing does not tell how much of a
// signature was right.
bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

struct GameServer::Impl {
  ServerOptions options;
  HttpService http;
  EndpointTable endpoints;
  mutable std::mutex statsMutex;  // the clock and the counters
  std::function<int64_t()> clock = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  // Keyed by endpoint name. Only names found in the endpoint table are added, so unknown paths
  // cannot make it grow.
  std::map<std::string, int64_t> counts;
  StoreConnections store;
  // Never opened: the store of the endpoints that use none, on which any
  // statement fails.
  PlayerStore noStore;
  // Null when no folder was asked for or it could not be opened; answer() then treats "/assets/"
  // paths like any other request.
  std::unique_ptr<AssetFolder> assets;
};

// Only fills the endpoint table; files, database and port wait for start(). The table is not
// changed afterwards, which lets the answering threads read it without a lock and keeps the
// pointers from endpointOf() valid.
GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  addAccountEndpoints(impl_->endpoints);
  addCrystalEndpoints(impl_->endpoints);
  addSyncEndpoint(impl_->endpoints);
  addBackupEndpoints(impl_->endpoints);
  addPresentEndpoints(impl_->endpoints);
  addFriendEndpoints(impl_->endpoints);
}

// The threads must be gone before any member is: switches_ is destroyed before impl_, and requests
// under way use both.
GameServer::~GameServer() { stop(); }

// Holds port 0 until a start() has succeeded.
std::string GameServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string GameServer::baseUrl() const { return "http://" + host(); }

bool GameServer::isRunning() const { return impl_->http.isRunning(); }

// The key is derived from the text itself, so two texts are not signed with one fixed key. The key
// material must be loaded: given in the options or read by start().
std::string GameServer::sign(const std::string& text) const {
  const QMKeyMaterial& keys = impl_->options.keys;
  return qmhost::hmacSha256Hex(text, qm_makeSecretKeyForSignature(text, keys.keyArray2, keys.xorKey));
}

void GameServer::withStore(const std::function<void(PlayerStore&)>& fn) {
  // The lease lasts until fn returns. Requests that write wait meanwhile, and get a 503 once
  // kStoreWait has passed.
  StoreConnections::Lease writer = impl_->store.writer();
  fn(*writer);
}

// handle() calls the clock while holding statsMutex, which is not recursive, so the function given
// here must not call setClock() or requestCount().
void GameServer::setClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> lock(impl_->statsMutex);
  impl_->clock = std::move(clock);
}

// Counting comes before the signature check, so requests answered 403 are included. A name never
// requested gives 0.
int64_t GameServer::requestCount(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(impl_->statsMutex);
  auto it = impl_->counts.find(endpoint);
  return it == impl_->counts.end() ? 0 : it->second;
}

bool GameServer::start(std::string* error) {
  if (impl_->http.isRunning()) return true;
  ServerOptions& o = impl_->options;
  // The keys read are kept in the options, so a start after a stop does not read the file again.
  if (o.keys.empty()) {
    std::string reason;
    if (!QMKeyMaterial::readFile(o.keyFile, o.keys, &reason)) {
      if (error) *error = "key file: " + reason;
      return false;
    }
  }
  if (!impl_->store.open(o.database, error)) return false;
  {
    // The lease is confined to this block: the writer must be free again before the first request
    // can ask for it.
    StoreConnections::Lease writer = impl_->store.writer();
    if (!o.seedFile.empty() && !seedStore(*writer, o.seedFile, error)) return false;
    if (!o.playersFile.empty() && !seedPlayers(*writer, o.playersFile, error)) return false;
  }
  if (!o.assetFolder.empty()) {
    impl_->assets = std::make_unique<AssetFolder>();
    std::string reason;
    if (!impl_->assets->open(o.assetFolder, &reason)) {
      // A folder that failed to open must not stay behind, since answer() takes a non-null pointer
      // as ready to serve.
      impl_->assets.reset();
      if (error)
        *error = "asset folder " + o.assetFolder + " cannot be served: it " + reason +
                 ": give the folder of the remote asset manifest and its files";
      return false;
    }
  }
  HttpRoutes routes;
  // The hooks keep a plain pointer to this server. That holds because it cannot be copied and its
  // destructor stops the threads that call them.
  routes.admit = [this](const HttpRequest& req) { return admit(req); };
  routes.answer = [this](const HttpRequest& req, const std::string& body, HttpAnswer& res) { answer(req, body, res); };
  routes.quick = [this](const HttpRequest& req) { return quick(req); };
  // Comes last because requests may arrive as soon as it returns, or even before.
  if (!impl_->http.start(o.port, std::move(routes), error)) return false;
  // Asked of the service rather than taken from the options, where 0 means that the system
  // chooses.
  port_ = impl_->http.port();
  return true;
}

void GameServer::stop() { impl_->http.stop(); }

const Endpoint* GameServer::endpointOf(const HttpRequest& req) const {
  auto path = RequestPath::parse(req.target);
  auto endpoint = path ? impl_->endpoints.find(path->endpoint) : impl_->endpoints.end();
  // The method must match exactly, so a HEAD for an endpoint registered as GET finds nothing and
  // ends as a 404.
  const bool served = endpoint != impl_->endpoints.end() && req.method == endpoint->second.method &&
                      (!endpoint->second.testModeOnly || impl_->options.testMode);
  return served ? &endpoint->second : nullptr;
}

bool GameServer::quick(const HttpRequest& req) const {
  // Only the writers wait on the store; the assets, the version check, the
  // readers and what is refused unread do not (but for the readers of an
  // in-memory database, which read on the writer).
  const Endpoint* endpoint = endpointOf(req);
  return !endpoint || endpoint->store != StoreUse::Write;
}

int GameServer::admit(const HttpRequest& req) const {
  // A POST's body is read only for a known endpoint, and only as a form.
  if (req.method != "POST") return 0;
  if (!endpointOf(req)) return 404;
  // A prefix test, so a value with parameters, such as "multipart/form-data; boundary=x", is
  // refused too.
  if (req.header("Content-Type").rfind("multipart/form-data", 0) == 0) return 415;
  return 0;
}

void GameServer::answer(const HttpRequest& req, const std::string& body, HttpAnswer& res) {
  // Assets bypass handle(): they need no signature, are not counted and are untouched by the fault
  // switches.
  if ((req.method == "GET" || req.method == "HEAD") && impl_->assets &&
      req.target.rfind(AssetFolder::kPrefix, 0) == 0) {
    impl_->assets->serve(percentDecode(req.target, false), res);
    return;
  }
  handle(req, req.method == "POST" ? body : std::string(), res);
}

namespace {

// Every path piece and form field, names and values, is UTF-8, and those
// that carry whole numbers fit 64 bits.
bool wellFormed(const Fields& fields) {
  for (const auto& [key, value] : fields)
    if (!isValidUtf8(key) || !isValidUtf8(value)) return false;
  // A key that is absent passes; only a value that is there is checked.
  for (const char* key : kIntegerKeys) {
    auto it = fields.find(key);
    if (it != fields.end() && isOutOfRangeInteger(it->second)) return false;
  }
  return true;
}

void answerBadRequest(HttpAnswer& res) {
  const Answer bad = badRequest();
  res.status = bad.status;
  res.setContent(bad.body, bad.contentType);
}

}  // namespace

void GameServer::handle(const HttpRequest& req, const std::string& body, HttpAnswer& res) {
  const Endpoint* known = endpointOf(req);
  if (!known) {
    res.status = 404;
    return;
  }
  const Endpoint& endpoint = *known;
  // Cannot be empty here: endpointOf() found an endpoint only because this same target parsed.
  const std::optional<RequestPath> path = RequestPath::parse(req.target);
  const std::string& raw = path->raw;
  // Every answer carries the server's time, whatever its outcome.
  int64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(impl_->statsMutex);
    ++impl_->counts[path->endpoint];
    now = impl_->clock();
  }
  // Remembered for the debug clock below, which must not put back a header this fault left out.
  // This switch and the delay act before the signature check, so they also touch requests that end
  // as 403.
  const bool stamped = !switches_.take(Fault::MissingTimestamp, raw);
  if (stamped) res.setHeader("Timestamp", std::to_string(now));
  if (switches_.take(Fault::Delay, raw))
    std::this_thread::sleep_for(std::chrono::milliseconds(switches_.delayMillis()));

  // Only what the signature covers is read before it is checked: the
  // form's fields, bounded by the body limit.
  const bool post = req.method == "POST";
  const Fields form = post ? parseFormBody(body) : Fields();
  // The Host header and the raw path are signed as received, so a client that signed another host
  // name or spelling of the path gets a 403.
  const std::string signingText = qm_makeHttpRequestMessageForSignature(
      req.method, req.header("Host"), raw, post ? form : Fields());
  if (!sameText(req.header("Signature"), sign(signingText))) {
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
      res.setHeader("Timestamp", std::to_string(now));
    }
  }
  if (path->piece("app_id") != kAppId) {
    res.status = 400;
    return;
  }
  if (switches_.take(Fault::CloseConnection, raw)) {
    res.dropConnection = true;
    return;
  }
  if (switches_.take(Fault::Status500, raw)) {
    res.status = 500;
    res.setContent("{\"res_code\":\"error\"}", "application/json");
    return;
  }

  Answer answer;
  // Maintenance takes the place of the endpoint, so the store is untouched, but its body is still
  // signed below like a normal answer.
  if (switches_.take(Fault::Maintenance, raw)) {
    answer.body = maintenanceBody(switches_.maintenanceStart(), switches_.maintenanceEnd());
  } else {
    const bool shorten = switches_.take(Fault::WrongDataLength, raw);
    const auto problem = [&](int status, const std::string& why) {
      // May be called from several answering threads at once, so the receiver must cope with that.
      const auto& told = impl_->options.onProblem;
      if (told) told(req.method + " " + path->endpoint + " answered " + std::to_string(status) + ": " + why);
      res.status = status;
      if (status == 503) {
        // Busy, not broken: the same request may go through in a moment.
        picojson::object busy;
        busy["res_code"] = text("busy");
        busy["reason"] = text(why);
        res.setHeader("Retry-After", "1");
        res.setContent(picojson::value(busy).serialize(), "application/json");
      } else if (status == 500) {
        res.setContent("{\"res_code\":\"error\"}", "application/json");
      }
    };
    // On false, `problem` has already filled in the response, which leaves without a Signature
    // header.
    if (!runEndpoint(endpoint, *path, form, now, shorten, answer, problem)) return;
  }
  // Done before signing, so the signature matches the altered body. A body that does not parse as
  // an object stays as it is.
  if (switches_.take(Fault::NoResultCode, raw)) {
    if (auto object = parseObject(answer.body)) {
      object->erase("res_code");
      answer.body = picojson::value(*object).serialize();
    }
  }
  // By now the transaction is committed: the change is kept while the client sees only a lost
  // connection, as when it must retry a request that in fact succeeded.
  if (switches_.take(Fault::DropAnswerAfterChange, raw)) {
    res.dropConnection = true;
    return;
  }

  res.status = answer.status;
  if (switches_.take(Fault::WrongSignature, raw)) {
    // A well-formed signature, but of the body plus a newline, so it does not match the body sent.
    res.setHeader("Signature", sign(answer.body + "\n"));
  } else if (!switches_.take(Fault::MissingSignature, raw)) {
    res.setHeader("Signature", sign(answer.body));
  }
  res.setContent(answer.body, answer.contentType);
}

bool GameServer::runEndpoint(const Endpoint& endpoint, const RequestPath& path, const Fields& form, int64_t now,
                             bool shorten, Answer& answer, const Problem& problem) {
  if (endpoint.store == StoreUse::None) {
    Call call{path, form, impl_->noStore, nullptr, now, switches_, shorten};
    answer = endpoint.run(call);
    return true;
  }
  const bool writes = endpoint.store == StoreUse::Write;
  // One deadline covers both waits, for the connection and for the database lock. With a wait of
  // 1000 ms, a lease that took 300 ms leaves 700 ms for begin().
  const auto deadline = StoreConnections::Clock::now() + kStoreWait;
  const std::string wait = std::to_string(kStoreWait.count()) + " ms";
  std::string openError;
  StoreConnections::Lease lease = writes ? impl_->store.writer(deadline) : impl_->store.reader(deadline, &openError);
  if (!lease) {
    // Only the reader can fill openError. When it is empty, the lease is missing because the
    // deadline passed.
    if (!openError.empty()) {
      problem(500, "the database failed: a read connection could not be opened: " + openError);
    } else {
      problem(503, "the store's writer was held by other requests for " + wait);
    }
    return false;
  }
  // The request's reads (and writes) are one transaction: a request that
  // did not finish (an error, a crash of the server) changed nothing.
  PlayerStore& store = *lease;
  const auto failed = [&](const char* step) {
    if (store.busy()) {
      problem(503, std::string("the database is locked by another connection (") + step + " within " + wait + "): " + store.lastError());
    } else {
      problem(500, std::string("the database failed: ") + step + ": " + store.lastError());
    }
    return false;
  };
  if (writes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - StoreConnections::Clock::now());
    // At least 1 ms is passed on, even when the lease used up the whole wait and the rest is zero
    // or negative.
    if (!store.begin(static_cast<int>(std::max<int64_t>(1, left.count()))))
      return failed("the request's transaction could not begin");
  } else if (!store.beginRead()) {
    return failed("the request's read could not begin");
  }
  std::optional<Player> player;
  if (endpoint.needsPlayer) {
    player = store.playerByUuid(path.piece("uid"));
    if (!player) {
      // No player means either no such record or a failed read. The transaction is ended in both
      // cases, then failed() tells them apart: a database error or a 400.
      store.rollback();
      if (store.failed()) return failed("the player's record could not be read");
      problem(400, "no player has the uid of its path (a game folder kept from another database?)");
      return false;
    }
  }
  // The player pointer refers to a local of this call, so an endpoint must not keep it after run()
  // returns.
  Call call{path, form, store, player ? &*player : nullptr, now, switches_, shorten};
  answer = endpoint.run(call);
  // Reads are committed too, and a failure here discards the finished answer: handle() returns
  // without sending it, so no client is told of a change that was not kept.
  if (!store.commit()) return failed(writes ? "the request's changes could not be kept" : "the request's reads failed");
  return true;
}

}  // namespace qmserver
