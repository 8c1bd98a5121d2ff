/*
 * Drives an in-process game server over loopback HTTP and checks what comes back. SetUp loads the
 * test key file for the test's own use and hands the same file to the server, so signatures
 * computed here can match the server's. A call to get or post builds the path, signs its text and
 * passes through raw to sendRequest, which returns a ServerReply. The helpers for player records
 * go through the server's withStore instead, with no request sent. Nothing that needs the server
 * or the keys works before SetUp has succeeded.
 */
#include "ServerTestFixture.h"

#include <httplib.h>

#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignatureText.h"
#include "platform/HostSignature.h"
#include "foundation/QMUtils.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

std::string testKeyFile() { return (fixturesDir() / "keys" / "TEST-ONLY-keys.json").string(); }

std::string ServerReply::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

// Brackets and quotes are dropped wherever they stand, then the rest is split at commas:
// ["0","7","ab"] gives 0, 7 and ab. Nested lists are flattened, and a comma inside a quoted string
// splits it too. An empty body gives one empty element, not an empty list.
std::vector<std::string> ServerReply::list() const {
  std::string inner;
  for (char c : body)
    if (c != '[' && c != ']' && c != '"') inner += c;
  std::vector<std::string> out;
  size_t begin = 0;
  for (;;) {
    size_t comma = inner.find(',', begin);
    // Without a further comma the count is far larger than the text, and substr cuts it at the
    // end, which yields the last element.
    out.push_back(inner.substr(begin, comma - begin));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return out;
}

// A body that doesn't parse, or isn't an object, fails the test without stopping it; the caller
// gets an empty object.
picojson::object ServerReply::json() const {
  picojson::value v;
  std::string error = picojson::parse(v, body);
  EXPECT_EQ(error, "") << body;
  EXPECT_TRUE(v.is<picojson::object>()) << body;
  return v.is<picojson::object>() ? v.get<picojson::object>() : picojson::object();
}

void GameServerTest::SetUp() {
  ASSERT_TRUE(QMKeyMaterial::readFile(testKeyFile(), keys));
  qmserver::ServerOptions options;
  options.keyFile = testKeyFile();
  options.testMode = true;
  server = std::make_unique<qmserver::GameServer>(options);
  std::string error;
  ASSERT_TRUE(server->start(&error)) << error;
  ASSERT_GT(server->port(), 0);
}

void GameServerTest::TearDown() {
  // Runs even when SetUp stopped early, so the server may not exist.
  if (server) server->stop();
}

std::string GameServerTest::commonPath(const std::string& uid, int64_t seq) {
  std::string p = "/app_id/proj7/ver/12/plt/android";
  if (seq >= 0) p += "/uid/" + qm_urlEncode(uid) + "/seq/" + std::to_string(seq);
  return p;
}

std::string GameServerTest::signingText(const std::string& method, const std::string& urlPath,
                                        const Pieces& fields) const {
  // The map loses the order of the fields and holds one value for a repeated key, though post
  // would send both in the body.
  std::unordered_map<std::string, std::string> params(fields.begin(), fields.end());
  return qm_makeHttpRequestMessageForSignature(method, server->host(), urlPath, params);
}

ServerReply sendRequest(int port, const std::string& method, const std::string& urlPath, const std::string& body,
                        const std::string* signature) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  httplib::Headers headers;
  if (signature) headers.emplace("Signature", *signature);
  httplib::Result result =
      method == "POST"
          ? client.Post(urlPath.c_str(), headers, body, "application/x-www-form-urlencoded")
          : client.Get(urlPath.c_str(), headers);
  ServerReply reply;
  // No answer leaves answered false and status 0, so a status check fails too.
  if (!result) return reply;
  reply.answered = true;
  reply.status = result->status;
  reply.body = result->body;
  for (const auto& [k, v] : result->headers) reply.headers[k] = v;
  return reply;
}

ServerReply GameServerTest::raw(const std::string& method, const std::string& urlPath,
                                const std::string& body, const std::string* signature) {
  return sendRequest(server->port(), method, urlPath, body, signature);
}

ServerReply GameServerTest::get(const std::string& endpoint, const Pieces& pieces,
                                const std::string& uid, int64_t seq, const Pieces& after) {
  std::string path = endpoint;
  for (const auto& [k, v] : pieces) path += "/" + k + "/" + qm_urlEncode(v);
  path += commonPath(uid, seq);
  // Unlike the pieces before the common path, these values go in unencoded, so callers must pass
  // text that is fit for a URL.
  for (const auto& [k, v] : after) path += "/" + k + "/" + v;
  const std::string signature = sign(signingText("GET", path, {}));
  return raw("GET", path, "", &signature);
}

ServerReply GameServerTest::post(const std::string& endpoint, const Pieces& fields,
                                 const std::string& uid, int64_t seq) {
  const std::string path = endpoint + commonPath(uid, seq);
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += "&";
    body += k + "=" + qm_urlEncode(v);
  }
  // The signature covers the plain field values, while the body carries them URL-encoded.
  const std::string signature = sign(signingText("POST", path, fields));
  return raw("POST", path, body, &signature);
}

GameServerTest::Registered GameServerTest::registerPlayer(const std::string& name, int64_t dia,
                                                          int64_t seq) {
  ServerReply r = get("/usr/add/do", {{"name", name}}, "", seq);
  EXPECT_EQ(r.status, 200);
  auto items = r.list();
  EXPECT_EQ(items.size(), 3u) << r.body;
  Registered reg;
  // Returns number 0 and an empty uuid rather than reading past a short list.
  if (items.size() != 3) return reg;
  reg.number = std::stoll(items[1]);
  reg.uuid = items[2];
  if (dia > 0) {
    server->withStore([&](qmserver::PlayerStore& store) {
      // Writes the amount straight into the stored record, replacing what was there; the uuid must
      // be known to the store.
      auto p = *store.playerByUuid(reg.uuid);
      p.dia = dia;
      store.savePlayer(p);
    });
  }
  return reg;
}

std::string GameServerTest::dailyBackup(const std::string& uuid) {
  const int64_t number = player(uuid).number;
  std::string out;
  server->withStore([&](qmserver::PlayerStore& store) { out = store.dailyBackup(number); });
  return out;
}

qmserver::Player GameServerTest::player(const std::string& uuid) {
  qmserver::Player out;
  server->withStore([&](qmserver::PlayerStore& store) {
    auto p = store.playerByUuid(uuid);
    EXPECT_TRUE(p.has_value()) << "no player";
    if (p) out = *p;
  });
  return out;
}

std::string GameServerTest::sign(const std::string& text) const {
  // The signing key is itself derived from the text, so each text needs its own key.
  return qmhost::hmacSha256Hex(text, qm_makeSecretKeyForSignature(text, keys.keyArray2, keys.xorKey));
}

bool GameServerTest::signedCorrectly(const ServerReply& reply) const {
  return !reply.header("Signature").empty() && reply.header("Signature") == sign(reply.body);
}

}  // namespace qmtest
