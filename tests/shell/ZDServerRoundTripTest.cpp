// Backup, restore and sync against the loopback server.
#include <gtest/gtest.h>

#include "shell/ZDServerBackup.h"
#include "shell/ZDServerDownload.h"
#include "shell/ZDServerSync.h"
#include "LoopbackServerFixture.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

namespace {

using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;
using qmserver::Fault;

// The sync tests share one helper here; the server, the store, the user and pump come from the
// loopback fixture. The development fixture further down derives from this class to reuse sync().
class ZDServerRoundTripTest : public LoopbackServerTest {
 protected:
  // Turns the callback into a return value: pump runs until the callback has filled the optional.
  // When no callback comes, the expectation fails but does not stop the test, and the caller gets
  // a default record, so callers still have to check the code.
  zdsh_NewsRemoteData sync(const zdsh_getNewsRemoteOption& option = {}) {
    std::optional<zdsh_NewsRemoteData> record;
    zdsh_getNewsRemote([&](zdsh_NewsRemoteData r) { record = std::move(r); }, option);
    EXPECT_TRUE(pump([&] { return record.has_value(); }));
    return record.value_or(zdsh_NewsRemoteData{});
  }
};

// Follows one backup through its life: upload, a wiped device, a refused password, a restore, and
// the consume request that retires it. Later stages need the password from the upload, so a stage
// the rest depends on is asserted and ends the test when it fails.
TEST_F(ZDServerRoundTripTest, BackupThenRestoreOnAnotherDeviceThenConsume) {
  const qmserver::Player p = seedPlayer(40);
  user->setName("こうざん");
  user->setDia(40);
  user->addReceipt("kept,c2ln");
  std::optional<zdsh_updateODUDReturnData> uploaded;
  zdsh_updateODUD([&](zdsh_updateODUDReturnData r) { uploaded = r; });
  ASSERT_TRUE(pump([&] { return uploaded.has_value(); }));
  ASSERT_EQ(uploaded->code, Code::ERROR_CODE_SUCCESS);
  EXPECT_EQ(uploaded->password.size(), 10u);
  // Opening the store again before the check shows that the password was saved, not just held in
  // memory.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getData()->getString("backup_password"), uploaded->password);

  // The new device: a first-run document.
  std::filesystem::remove(store->getUserFilePath());
  // Both files have to go, so that neither of them can bring the old player back when the store is
  // opened. The empty identifier checked below confirms it.
  std::filesystem::remove(store->getBackupFilePath());
  ASSERT_TRUE(openStore());
  ASSERT_EQ(user->getUserIdentifier(), "");

  std::optional<zdsh_restoreODUDReturnData> restored;
  zdsh_restoreODUD("0000000000", [&](zdsh_restoreODUDReturnData r) { restored = r; });
  ASSERT_TRUE(pump([&] { return restored.has_value(); }));
  EXPECT_EQ(restored->code, Code::ERROR_CODE_BACKUP_REFUSED);
  EXPECT_EQ(user->getUserIdentifier(), "");

  // Without the reset the optional would still hold the refusal, and pump's condition would be
  // true before the new answer has come.
  restored.reset();
  zdsh_restoreODUD(uploaded->password, [&](zdsh_restoreODUDReturnData r) { restored = r; });
  ASSERT_TRUE(pump([&] { return restored.has_value(); }));
  ASSERT_EQ(restored->code, Code::ERROR_CODE_SUCCESS);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getUserIdentifier(), p.uuid);
  EXPECT_EQ(user->getName(), "こうざん");
  EXPECT_EQ(user->getDia(), 40);
  EXPECT_EQ(user->getReceipts(), std::vector<std::string>{"kept,c2ln"});
  // The restored document holds the password as a pending consume request, not as a backup
  // password of its own. That entry lets the device tell the server later that the backup has been
  // used.
  EXPECT_EQ(user->getData()->getString("backup_password"), "");
  EXPECT_EQ(user->getData()->getString("restore_consume_request"), uploaded->password);

  // The 1 limits the fault to a single request: the first consume gets a 500 and the second goes
  // through.
  server->switches().set(Fault::Status500, {"/usr/consumeodud/", 1});
  // True means that a request was sent, not that it succeeded: this one fails. A failure leaves
  // the entry as it was, so there is no changed value to pump for and the test waits for the
  // requests to settle instead.
  EXPECT_TRUE(zdsh_restoreConsumeRequestIfNeeded());
  ASSERT_TRUE(settleRequests());
  EXPECT_EQ(user->getData()->getString("restore_consume_request"), uploaded->password);  // still pending
  EXPECT_TRUE(zdsh_restoreConsumeRequestIfNeeded());
  // The entry is cleared once the server has accepted the request. After that the call has nothing
  // to send and returns false.
  ASSERT_TRUE(pump([&] { return user->getData()->getString("restore_consume_request").empty(); }));
  EXPECT_FALSE(zdsh_restoreConsumeRequestIfNeeded());
  // A consumed backup cannot be restored again.
  restored.reset();
  zdsh_restoreODUD(uploaded->password, [&](zdsh_restoreODUDReturnData r) { restored = r; });
  ASSERT_TRUE(pump([&] { return restored.has_value(); }));
  EXPECT_EQ(restored->code, Code::ERROR_CODE_BACKUP_REFUSED);
}

// A document of 200 KB (its upload, Base64 then percent-encoded, is larger
// still) goes up and comes back whole.
TEST_F(ZDServerRoundTripTest, ALargeDocumentIsBackedUpAndRestoredWhole) {
  const qmserver::Player p = seedPlayer(25);
  std::string large;
  // A fixed start value gives the same text on each run, and uint32_t arithmetic wraps by
  // definition. The first step gives the state 3554416254; shifted by 16 that is 54236, whose
  // remainder by 90 is 56, which makes the character 'Y'. The range runs from '!' to 'z' and so
  // includes quotes, backslashes and percent signs, which need escaping on the way.
  uint32_t state = 12345;
  while (large.size() < 200 * 1024) {
    state = state * 1103515245u + 12345u;
    large += static_cast<char>('!' + (state >> 16) % 90);
  }
  user->getData()->setString("large", large);
  std::optional<zdsh_updateODUDReturnData> uploaded;
  zdsh_updateODUD([&](zdsh_updateODUDReturnData r) { uploaded = r; });
  ASSERT_TRUE(pump([&] { return uploaded.has_value(); }));
  ASSERT_EQ(uploaded->code, Code::ERROR_CODE_SUCCESS);

  std::filesystem::remove(store->getUserFilePath());
  std::filesystem::remove(store->getBackupFilePath());
  ASSERT_TRUE(openStore());
  // Proves that the text has left the device, so that the match at the end can only come from the
  // restore.
  ASSERT_NE(user->getData()->getString("large"), large);
  std::optional<zdsh_restoreODUDReturnData> restored;
  zdsh_restoreODUD(uploaded->password, [&](zdsh_restoreODUDReturnData r) { restored = r; });
  ASSERT_TRUE(pump([&] { return restored.has_value(); }));
  ASSERT_EQ(restored->code, Code::ERROR_CODE_SUCCESS);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getUserIdentifier(), p.uuid);
  EXPECT_EQ(user->getData()->getString("large"), large);
}

TEST_F(ZDServerRoundTripTest, SyncCarriesTheServerTimeOnEveryOutcome) {
  const qmserver::Player p = seedPlayer(25);
  struct Case {
    const char* name;
    std::function<void(qmserver::ServerSwitches&)> set;
    Code code;
  };
  // The last two cases belong together. As text "13" sorts before "9", so a text comparison that
  // refuses the minimum 13 would have to refuse 9 as well; only a comparison by number gives both
  // results.
  const std::vector<Case> cases = {
      {"success", [](qmserver::ServerSwitches&) {}, Code::ERROR_CODE_SUCCESS},
      {"maintenance", [](qmserver::ServerSwitches& s) { s.set(Fault::Maintenance, {"", 1}); },
       Code::ERROR_CODE_MAINTENANCE},
      {"short data", [](qmserver::ServerSwitches& s) { s.set(Fault::WrongDataLength, {"", 1}); },
       Code::ERROR_CODE_INVALID_RESPONSE},
      {"wrong signature", [](qmserver::ServerSwitches& s) { s.set(Fault::WrongSignature, {"", 1}); },
       Code::ERROR_CODE_INVALID_RESPONSE},
      {"app too old", [](qmserver::ServerSwitches& s) { s.setMinimumVersions("13", ""); },
       Code::ERROR_CODE_APP_TOO_OLD},
      {"app new enough by number", [](qmserver::ServerSwitches& s) { s.setMinimumVersions("9", ""); },
       Code::ERROR_CODE_SUCCESS},
  };
  for (const Case& c : cases) {
    // Clears what the case before has set, so that an unspent fault cannot answer this case's
    // request.
    server->switches().clearAll();
    c.set(server->switches());
    // The four strings are sent as the parameters p, pd, t and td. The first one is the leader pet
    // id that the last line of the test finds on the server.
    const zdsh_NewsRemoteData record = sync({"10001", "{\"lv\":3}", "7010", ""});
    EXPECT_EQ(record.code, c.code) << c.name;
    EXPECT_GT(qm_stoi64r(record.timestamp, 0), 1600000000) << c.name;
    if (c.code == Code::ERROR_CODE_SUCCESS) {
      EXPECT_EQ(record.dia, 25) << c.name;
      EXPECT_GE(record.login, 1) << c.name;
    }
  }
  server->switches().clearAll();
  // A closed connection brings no headers to take a time from, so this is the one outcome here
  // with an empty timestamp.
  server->switches().set(Fault::CloseConnection, {"", 1});
  const zdsh_NewsRemoteData lost = sync();
  EXPECT_EQ(lost.code, Code::ERROR_CODE_NO_RESPONSE);
  EXPECT_EQ(lost.timestamp, "");
  EXPECT_EQ(serverPlayer(p.uuid)->leaderPetId, "10001");
}

TEST_F(ZDServerRoundTripTest, DownloadWritesTheBodyOrReportsWhyNot) {
  // The length is given because a string built from the literal alone would end at the embedded
  // zero: 5 + 1 + 5 + 1 = 12 bytes.
  const std::string bytes("asset\0bytes\xff", 12);
  writeFile(tempDir() / "remote" / "a.bin", bytes);
  qmserver::ServerOptions options;
  options.keyFile = (fixturesDir() / "keys" / "TEST-ONLY-keys.json").string();
  options.assetFolder = (tempDir() / "remote").string();
  qmserver::GameServer assets(options);
  ASSERT_TRUE(assets.start());
  // The target already holds 24 characters against the 12 to come. A write that did not truncate
  // would leave a tail, which the comparison after the loop would show.
  writeFile(tempDir() / "download.bin", "older and longer content");
  struct Case {
    std::string url;
    std::filesystem::path target;
    Code code;
  };
  for (const Case& c : {Case{assets.baseUrl() + "/assets/a.bin", tempDir() / "download.bin", Code::ERROR_CODE_SUCCESS},
                        Case{assets.baseUrl() + "/nothing/here", tempDir() / "other.bin", Code::ERROR_CODE_HTTP_STATUS},
                        Case{assets.baseUrl() + "/assets/a.bin", tempDir() / "no" / "dir" / "x.bin",
                             Code::ERROR_CODE_FILE_NOT_WRITABLE},
                        Case{"http://127.0.0.1:1/a.bin", tempDir() / "other.bin", Code::ERROR_CODE_NO_RESPONSE}}) {
    std::optional<Code> code;
    zdsh_wget(c.url, c.target.string(), [&](Code result) { code = result; });
    ASSERT_TRUE(pump([&] { return code.has_value(); })) << c.url;
    EXPECT_EQ(*code, c.code) << c.url;
  }
  EXPECT_EQ(readFile(tempDir() / "download.bin"), bytes);
  // The failed status and the refused connection both aimed at this name, and neither may leave a
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "other.bin"));
  kit::network::HttpClient::destroyInstance();
  assets.stop();
}

// The sync's clock switch, turned on through the debug property lists: the
// request carries the device's time and the server answers by that clock. A
// production build reads the lists and keeps the server's own time.
class ZDServerRoundTripDevelopmentTest : public ZDServerRoundTripTest {
 protected:
  void TearDown() override {
    dropDebugSwitches(tempDir());
    ZDServerRoundTripTest::TearDown();
  }
};

TEST_F(ZDServerRoundTripDevelopmentTest, TheClockSwitchGivesTheServerTheDevicesTime) {
  seedPlayer(0);
  // The device's clock stands years away from the server's.
  const std::string device = qm_i64tos(qm_getTimestamp());
  struct Case {
    const char* value;
    bool deviceTime;
  } cases[] = {{"", false},
#ifdef QM_DEVELOPMENT_BUILD
               {"1", true}
#else
               {"1", false}
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    useDebugSwitches(tempDir(), {{"現在時刻を上書き", c.value}});
    const zdsh_NewsRemoteData record = sync();
    ASSERT_EQ(record.code, Code::ERROR_CODE_SUCCESS);
    // Comparing the equality with the flag checks both directions: where the switch has no effect,
    // an answer with the device's time fails too.
    EXPECT_EQ(record.timestamp == device, c.deviceTime) << record.timestamp << " against " << device;
  }
}

}  // namespace
