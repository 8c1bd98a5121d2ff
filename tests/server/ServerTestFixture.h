#pragma once
// A loopback game server started in-process with an in-memory database and
// the test key material, and a small signing client that talks to it over
// real HTTP the way the game client does.
#include <gtest/gtest.h>
#include <picojson.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridges/QMKeyMaterial.h"
#include "server/GameServer.h"

namespace qmtest {

struct ServerReply {
  bool answered = false;  // false when the connection ended without an answer
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
  std::string header(const std::string& name) const;
  // The list elements of a bracketed list answer.
  std::vector<std::string> list() const;
  picojson::object json() const;
};

using Pieces = std::vector<std::pair<std::string, std::string>>;

// Sends a request to the server at the port as it stands, signed with the
// given signature (or unsigned), on a connection of its own.
ServerReply sendRequest(int port, const std::string& method, const std::string& urlPath, const std::string& body,
                        const std::string* signature);

class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // GET endpoint + "/key/encoded value" pieces + the common path, then
  // `after` pieces (as the crystal request puts its own after it).
  ServerReply get(const std::string& endpoint, const Pieces& pieces, const std::string& uid,
                  int64_t seq, const Pieces& after = {});
  // POST endpoint + common path with a form body of the fields.
  ServerReply post(const std::string& endpoint, const Pieces& fields, const std::string& uid,
                   int64_t seq);
  // Sends a request as it stands, signed over the given text (or unsigned).
  ServerReply raw(const std::string& method, const std::string& urlPath, const std::string& body,
                  const std::string* signature);
  std::string signingText(const std::string& method, const std::string& urlPath,
                          const Pieces& fields) const;

 public:
  // "/app_id/proj7/ver/12/plt/android/uid/<uid>/seq/<seq>"; without uid and
  // seq for a negative seq.
  static std::string commonPath(const std::string& uid, int64_t seq);

 protected:
  struct Registered {
    int64_t number = 0;
    std::string uuid;
  };
  // Registers a player through the server and gives it crystals.
  Registered registerPlayer(const std::string& name, int64_t dia = 0, int64_t seq = 0);
  qmserver::Player player(const std::string& uuid);
  // The daily backup the server keeps for the player of the uuid.
  std::string dailyBackup(const std::string& uuid);

  // The signature of a text under the test key material, computed here
  // with the foundation's key builder and the host side's signing routine.
  std::string sign(const std::string& text) const;
  // Whether the answer's "Signature" header signs its body.
  bool signedCorrectly(const ServerReply& reply) const;

  std::unique_ptr<qmserver::GameServer> server;
  QMKeyMaterial keys;
};

std::string testKeyFile();

}  // namespace qmtest
