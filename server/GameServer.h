#pragma once
// The loopback game server: bound to 127.0.0.1 on a free port (or the one
// asked for), speaking the game client's protocol over HttpService (whose
// header says its limits). Every request must carry a valid "Signature";
// every answer is signed with the same functions the client uses. Players
// live in SQLite (see PlayerStore).
// Optionally it serves a folder of remote assets (the asset manifest and
// its files) under "/assets/".
//
// Tests start it in-process and steer it with switches(); the executable
// in server/main wraps it for the run command.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/bridges/QMKeyMaterial.h"
#include "server/HttpService.h"
#include "server/PlayerStore.h"
#include "server/RequestPath.h"
#include "server/ServerSwitches.h"

namespace qmserver {

struct Answer;
struct Endpoint;

struct ServerOptions {
  int port = 0;  // 0: a free port chosen by the system
  std::string database = ":memory:";
  // The key file (see QMKeyMaterial); used when `keys` is empty.
  std::string keyFile;
  QMKeyMaterial keys;
  // Folder served under "/assets/"; "" serves none.
  std::string assetFolder;
  // A JSON file of what the server offers every player: {"news": [..],
  // "term": [..], "presents": [..]}; its news and terms are stored when the
  // database holds none yet, and every new player gets its presents (objects
  // with "type", "t_id", "num", "title"). "" seeds nothing.
  std::string seedFile;
  // A seed file of players that an empty database starts with: a JSON array
  // of objects with "name" and, each optional, "score", "qlv",
  // "leader_pet_id", "leader_pet_data", "leader_tool_id", "leader_tool_data"
  // (texts; the data members as JSON objects or texts). "" seeds none.
  std::string playersFile;
  // Test mode: the developer's endpoints (present grants) are served too,
  // and a request's "debug_ts" piece sets the clock of its answer; otherwise
  // those endpoints answer 404 like an unknown path and "debug_ts" is
  // ignored.
  bool testMode = false;
  // Told one line for each signed request the server could not serve: the
  // database failed (500, with SQLite's words), its lock was held past the
  // store's wait (503, naming the lock) or no player has the path's uid
  // (400). Unset, the lines go nowhere.
  std::function<void(const std::string& line)> onProblem;
};

class GameServer {
 public:
  explicit GameServer(ServerOptions options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Reads the keys, opens the database, binds and starts serving on a
  // thread of its own; false with a reason (which holds no key bytes).
  bool start(std::string* error = nullptr);
  // Stops serving and waits for the serving thread; safe to call twice.
  void stop();
  bool isRunning() const;

  int port() const { return port_; }
  // "127.0.0.1:<port>", the host part the client signs with.
  std::string host() const;
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;

  ServerSwitches& switches() { return switches_; }

  // Runs fn on the store's writer, once no request holds it (seeding and
  // checks).
  void withStore(const std::function<void(PlayerStore&)>& fn);
  // The clock of the answers (Unix seconds); the system clock by default.
  void setClock(std::function<int64_t()> clock);
  // Requests received that named a known endpoint.
  int64_t requestCount(const std::string& endpoint) const;

  // The signature of a text, as client and server compute it.
  std::string sign(const std::string& text) const;

 private:
  struct Impl;
  // The endpoint the request names, when it is served to its method;
  // nullptr otherwise.
  const Endpoint* endpointOf(const HttpRequest& req) const;
  // Refuses a request before its body is read (see HttpRoutes::admit).
  int admit(const HttpRequest& req) const;
  // Whether a request is answered without waiting on the store's writer
  // (see HttpRoutes::quick).
  bool quick(const HttpRequest& req) const;
  // Any request with its whole body: an asset or a game request.
  void answer(const HttpRequest& req, const std::string& body, HttpAnswer& res);
  // A game request with its body (a POST's; a GET's is not read).
  void handle(const HttpRequest& req, const std::string& body, HttpAnswer& res);
  // Runs an endpoint on the connection its use of the store asks for, in
  // one transaction; false once `problem` was told why it could not
  // (status and reason).
  using Problem = std::function<void(int status, const std::string& why)>;
  bool runEndpoint(const Endpoint& endpoint, const RequestPath& path, const Fields& form, int64_t now, bool shorten,
                   Answer& answer, const Problem& problem);
  std::unique_ptr<Impl> impl_;
  ServerSwitches switches_;
  int port_ = 0;
};

}  // namespace qmserver
