// The server's frame: start-up, request signatures, answer signatures and
// the switches that make it misbehave.
#include <gmock/gmock.h>
#include <httplib.h>

#include <chrono>

#include "ServerTestFixture.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using qmserver::Fault;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Runs servers inside the test process and sends them HTTP requests over loopback. Most tests
// register a player, turn on a switch or alter a request, then check both the reply and the stored
// player, because a refusal must also leave the data alone. Signatures are made over the method,
// host, path and form fields, so tests that need an invalid one sign a different text or change
// the result. The asset tests build their own server over a temporary folder instead of using the
// shared fixture.
TEST(GameServerStartTest, ReportsAFreePortAndRefusesToStartWithoutKeys) {
  qmserver::ServerOptions options;
  options.keyFile = testKeyFile();
  qmserver::GameServer a(options), b(options);
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  EXPECT_GT(a.port(), 0);
  EXPECT_NE(a.port(), b.port());
  EXPECT_EQ(a.baseUrl(), "http://127.0.0.1:" + std::to_string(a.port()));

  qmserver::ServerOptions none;
  none.keyFile = (fixturesDir() / "keys" / "missing.json").string();
  qmserver::GameServer c(none);
  std::string error;
  EXPECT_FALSE(c.start(&error));
  EXPECT_THAT(error, HasSubstr("key file"));

  // The port taken by another server cannot be bound again.
  qmserver::ServerOptions same = options;
  // Server a must still be listening here, so its stop comes only after d has failed to start.
  same.port = a.port();
  qmserver::GameServer d(same);
  EXPECT_FALSE(d.start(&error));
  a.stop();
  // A repeated stop must do no harm.
  a.stop();
}

TEST_F(GameServerTest, AnswersAreSignedAndCarryTheServerTime) {
  // A fixed clock lets the Timestamp header be compared exactly.
  server->setClock([] { return int64_t{1700000000}; });
  ServerReply r = get("/usr/appver/do", {}, "", -1);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"android_min_app_ver\":0,\"res_code\":0}");
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.header("Timestamp"), "1700000000");
}

TEST_F(GameServerTest, RequestsWithoutAValidSignatureChangeNothing) {
  const std::string path = "/usr/add/do/name/x" + commonPath("", 0);
  const std::string good = sign(signingText("GET", path, {}));
  // The signed text is the method, the host and the path, each ended by a newline. This signature
  // is genuine for its own text and differs from the good one only in the host.
  const std::string otherHost =
      sign("GET\nexample.net\n" + path + "\n");  // signed for another host
  // Keeps the length but shifts every character: "abcd" would become "bcd0".
  const std::string wrong = good.substr(1) + "0";
  struct Case {
    const char* what;
    const std::string* signature;
  } cases[] = {{"missing", nullptr}, {"wrong", &wrong}, {"other host", &otherHost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(raw("GET", path, "", c.signature).status, 403);
  }
  // The path asks for a new player, so an empty store shows that the 403s came before anything was
  // carried out.
  server->withStore([](qmserver::PlayerStore& s) { EXPECT_TRUE(s.players().empty()); });

  // A POST signs its fields: a changed body no longer matches.
  auto reg = registerPlayer("p");
  const std::string postPath = "/usr/udbk/do" + commonPath(reg.uuid, 0);
  // Made over data=abc. It is sent first with data=abd and then with the body it was made for, so
  // the 200 shows that only the body caused the 403.
  const std::string signature = sign(signingText("POST", postPath, {{"data", "abc"}}));
  EXPECT_EQ(raw("POST", postPath, "data=abd", &signature).status, 403);
  EXPECT_EQ(raw("POST", postPath, "data=abc", &signature).status, 200);
  EXPECT_EQ(dailyBackup(reg.uuid), "abc");
}

TEST_F(GameServerTest, UnknownEndpointsMethodsAndPlayersAreRefused) {
  auto reg = registerPlayer("p");
  EXPECT_EQ(get("/usr/nothing/do", {}, reg.uuid, 0).status, 404);
  EXPECT_EQ(post("/usr/appver/do", {}, "", -1).status, 404) << "appver is a GET";
  EXPECT_EQ(get("/usr/getodud/do", {}, "", 0).status, 404) << "getodud is a POST";
  // The endpoint exists and the method is right, so an unknown player gives 400 and not 404.
  EXPECT_EQ(post("/usr/sync/do", {}, "nobody", 0).status, 400);
  const std::string path = "/usr/appver/do/app_id/other/ver/12/plt/android";
  // The odd path is signed correctly, so the refusal is a 400 for what the path says and not a 403
  // for its signature.
  const std::string signature = sign(signingText("GET", path, {}));
  EXPECT_EQ(raw("GET", path, "", &signature).status, 400);
}

TEST_F(GameServerTest, MaintenanceAnswersWithItsTimesAndResCodeFirst) {
  auto reg = registerPlayer("p", 10);
  server->switches().setMaintenanceTimes("2026-12-27 10:00", "2026-12-27 12:00");
  server->switches().set(Fault::Maintenance);
  // One endpoint would change a player and the other names none; both must give the same answer.
  // The spend would take 3 from the 10 held.
  for (const char* endpoint : {"/dia/dec/do", "/usr/appver/do"}) {
    SCOPED_TRACE(endpoint);
    ServerReply r = std::string(endpoint) == "/dia/dec/do"
                        ? get(endpoint, {}, reg.uuid, 0, {{"type", "modefy"}, {"num", "3"}, {"ts", "1"}})
                        : get(endpoint, {}, "", -1);
    EXPECT_EQ(r.status, 200);
    // Compared as text because parsing would lose the order of the keys: res_code has to come
    // before data.
    EXPECT_EQ(r.body,
              "{\"res_code\":510,\"data\":{\"maintenanceEnd\":\"2026-12-27 12:00\","
              "\"maintenanceStart\":\"2026-12-27 10:00\"}}");
    EXPECT_TRUE(signedCorrectly(r));
  }
  EXPECT_EQ(player(reg.uuid).dia, 10) << "nothing is carried out during maintenance";
  server->switches().clear(Fault::Maintenance);
  EXPECT_EQ(get("/usr/appver/do", {}, "", -1).json()["res_code"].to_str(), "0");
}

TEST_F(GameServerTest, EveryOutcomeCarriesTheServerTime) {
  server->setClock([] { return int64_t{1700000123}; });
  auto reg = registerPlayer("p");
  auto sync = [&] { return post("/usr/sync/do", {{"q", "1"}}, reg.uuid, 0); };
  ServerReply ok = sync();
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.header("Timestamp"), "1700000123");
  for (Fault f : {Fault::Status500, Fault::Maintenance, Fault::WrongSignature, Fault::WrongDataLength}) {
    // The scope is a path and a number of requests. With 1, each fault is used up by the sync that
    // follows, so the faults never overlap.
    server->switches().set(f, {"/usr/sync/do", 1});
    ServerReply r = sync();
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.header("Timestamp"), "1700000123") << r.status << " " << r.body;
  }
  EXPECT_EQ(post("/usr/sync/do", {{"q", "1"}}, "nobody", 0).header("Timestamp"), "1700000123");
}

TEST_F(GameServerTest, SignatureSwitchesSpoilOrDropTheAnswerSignature) {
  // An empty path matches any request.
  server->switches().set(Fault::WrongSignature, {"", 1});
  ServerReply wrong = get("/usr/appver/do", {}, "", -1);
  EXPECT_FALSE(wrong.header("Signature").empty());
  EXPECT_FALSE(signedCorrectly(wrong));
  EXPECT_TRUE(signedCorrectly(get("/usr/appver/do", {}, "", -1))) << "one request only";

  server->switches().set(Fault::MissingSignature);
  ServerReply missing = get("/usr/appver/do", {}, "", -1);
  EXPECT_EQ(missing.status, 200);
  // Counts the header instead of reading its value, so a header sent empty would fail too.
  EXPECT_EQ(missing.headers.count("Signature"), 0u);
}

TEST_F(GameServerTest, FaultsApplyToMatchingPathsForTheirNumberOfRequests) {
  auto reg = registerPlayer("p", 10);
  // The path may match in the middle: /type/modefy stands after the endpoint. The checkonly
  // request does not match and uses up none of the two, so the answers run 200, 500, 500, 200.
  server->switches().set(Fault::Status500, {"/type/modefy", 2});
  auto dec = [&](const char* type, const char* ts) {
    // Reads the player's current conSeq for each call, so it fits whether or not the earlier calls
    // were carried out.
    return get("/dia/dec/do", {}, reg.uuid, player(reg.uuid).conSeq,
               {{"type", type}, {"num", "1"}, {"ts", ts}});
  };
  EXPECT_EQ(dec("checkonly", "1").status, 200);
  EXPECT_EQ(dec("modefy", "1").status, 500);
  EXPECT_EQ(dec("modefy", "1").status, 500);
  EXPECT_EQ(player(reg.uuid).dia, 10) << "a 500 carries nothing out";
  // Sends the same ts as the two failed tries and still spends: 10 - 1 = 9.
  EXPECT_EQ(dec("modefy", "1").status, 200);
  EXPECT_EQ(player(reg.uuid).dia, 9);
}

TEST_F(GameServerTest, AClosedConnectionGetsNoAnswerAndChangesNothing) {
  auto reg = registerPlayer("p", 10);
  server->switches().set(Fault::CloseConnection, {"", 1});
  ServerReply r = get("/dia/dec/do", {}, reg.uuid, 0, {{"type", "modefy"}, {"num", "4"}, {"ts", "5"}});
  EXPECT_FALSE(r.answered);
  EXPECT_EQ(player(reg.uuid).dia, 10);
  // The dropped request is still counted, which shows it reached the server and that the unchanged
  // 10 is not from a request that never arrived.
  EXPECT_EQ(server->requestCount("/dia/dec/do"), 1);
}

TEST_F(GameServerTest, TheDelaySwitchHoldsTheAnswer) {
  server->switches().setDelayMillis(300);
  server->switches().set(Fault::Delay, {"/usr/appver/do", 1});
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(get("/usr/appver/do", {}, "", -1).status, 200);
  // Only a lower bound is checked, since a busy machine can add time but not take it away.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
}

TEST_F(GameServerTest, ClearAllTakesEverySwitchBack) {
  auto& s = server->switches();
  for (Fault f : {Fault::Maintenance, Fault::WrongSignature, Fault::Status500, Fault::CloseConnection})
    s.set(f);
  // The minimum versions are not a Fault, yet clearAll must reset them as well: 99 goes back to 0.
  s.setMinimumVersions("99", "9.9");
  s.clearAll();
  ServerReply r = get("/usr/appver/do", {}, "", -1);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_EQ(r.json()["android_min_app_ver"].to_str(), "0");
}

// Gives each test a fresh asset folder and a server started on it, with a file beside the folder
// that must stay out of reach. The folder is set in the options before the server is constructed.
class AssetServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeTempDir("qmassets");
    writeFile(folder / "project_manifest_android.json", "{\"version\":\"1.0.1\"}");
    // The length is given because the text holds a NUL: without it the string would end after 4
    // bytes instead of 6.
    writeFile(folder / "img" / "a.png", std::string("\x89PNG\0\1", 6));
    // Lies next to the folder and begins with its name: folder X has the neighbour X-secret.txt. A
    // check that merely compared the start of the paths would take it for a file inside.
    writeFile(folder.parent_path() / (folder.filename().string() + "-secret.txt"), "secret");
    qmserver::ServerOptions options;
    options.keyFile = testKeyFile();
    options.assetFolder = folder.string();
    server = std::make_unique<qmserver::GameServer>(options);
    ASSERT_TRUE(server->start());
  }
  void TearDown() override {
    server->stop();
    std::filesystem::remove(folder.parent_path() / (folder.filename().string() + "-secret.txt"));
    // Removes links themselves without following them, so a link to the parent folder does not
    // endanger what is there.
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<qmserver::GameServer> server;
};

TEST_F(AssetServingTest, ServesTheFolderUnderAssetsAndNothingOutsideIt) {
  httplib::Client client("127.0.0.1", server->port());
  auto manifest = client.Get("/assets/project_manifest_android.json");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, 200);
  EXPECT_EQ(manifest->body, "{\"version\":\"1.0.1\"}");
  auto image = client.Get("/assets/img/a.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->body, std::string("\x89PNG\0\1", 6));
  // The first element is spelled as std::string because all elements of the braced list must have
  // one type. The last path hides the two dots in percent-encoding.
  for (std::string path : {std::string("/assets/missing.png"), "/assets/../" + folder.filename().string() + "-secret.txt",
                           "/assets/%2E%2E/" + folder.filename().string() + "-secret.txt"}) {
    SCOPED_TRACE(path);
    auto r = client.Get(path.c_str());
    ASSERT_TRUE(r);
    // The exact refusal is left open; what counts is that neither the status nor the body gives
    // the file away.
    EXPECT_NE(r->status, 200);
    EXPECT_THAT(r->body, ::testing::Not(HasSubstr("secret")));
  }
}

// Only files whose resolved path lies inside the folder are served: links
// planted in it that lead out of it are not followed.
TEST_F(AssetServingTest, LinksLeadingOutOfTheFolderAreNotFollowed) {
  const std::filesystem::path secret = folder.parent_path() / (folder.filename().string() + "-secret.txt");
  std::filesystem::create_symlink(secret, folder / "file-link.txt");
  std::filesystem::create_directory_symlink(folder.parent_path(), folder / "dir-link");
  // A relative target is resolved from the link's own folder, so this one stays inside and must be
  // served.
  std::filesystem::create_symlink("project_manifest_android.json", folder / "inside-link.json");
  std::filesystem::create_symlink("/proc/self/environ", folder / "proc-link");
  httplib::Client client("127.0.0.1", server->port());
  // The expected status follows from where a path ends up, not from how it is written: img/../
  // followed by the manifest is served, while img and the folder itself exist but are not files
  // and give 404.
  struct Case {
    std::string path;
    int status;
  } cases[] = {
      {"/assets/inside-link.json", 200},
      {"/assets/img/../project_manifest_android.json", 200},
      {"/assets/file-link.txt", 404},
      {"/assets/dir-link/" + secret.filename().string(), 404},
      {"/assets/img/../dir-link/" + secret.filename().string(), 404},
      {"/assets/proc-link", 404},
      {"/assets/img", 404},
      {"/assets/", 404},
  };
  for (const Case& c : cases) {
    auto r = client.Get(c.path.c_str());
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    // Every case with 200 leads to the manifest, so one text serves them all; a 404 must have an
    // empty body.
    EXPECT_EQ(r->body, c.status == 200 ? "{\"version\":\"1.0.1\"}" : "") << c.path;
  }
}

}  // namespace
