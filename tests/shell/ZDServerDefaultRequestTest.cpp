/*
 * Sends the shell's default HTTP request, the presents confirmation and the app version check to a
 * loopback server and watches what reaches the callbacks, the boxes, the connecting overlay and
 * the connection sequence. A test prepares its player or the server's switches, sends, and then
 * runs frames with pump or settleRequests while the answer comes in. A fault set with a count of 1
 * hits one request, so a retry in the same test succeeds. Where a value must have been saved,
 * openStore reads the store again before the check.
 */
#include <gtest/gtest.h>

#include "shell/ZDServerDefaultRequest.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDServerAppVersion.h"
#include "shell/ZDServerPresents.h"
#include "LoopbackServerFixture.h"

namespace {

using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;
using qmserver::Fault;

using ServerFrameTest = LoopbackUiTest;

TEST_F(ServerFrameTest, GetParametersWithBlanksCommasAndTildesArriveSigned) {
  const qmserver::Player me = seedPlayer(0);
  qmserver::Player other;
  server->withStore([&](qmserver::PlayerStore& store) { other = store.addPlayer("other", 0); });
  // The number of an existing player has to give res_code 0 and the odd id not_found. Getting
  // not_found means the escaped id passed the signature check and reached the lookup.
  for (const std::string& id : {std::to_string(other.number), std::string("12 3,~x")}) {
    zdsh_defaultHttpRequestArgs args;
    args.path = "/fri/request/do";
    args.params = {{"to_user_id", id}};
    std::string result;
    // Failures write to the same string, so a rejected signature ends the wait and fails the
    // comparison instead of running into the pump's time limit.
    args.onError = [&](zdsh_defaultHttpRequestErrorData e) { result = "error " + std::to_string(e.code); };
    zdsh_defaultHttpRequest(widgets, args, [&](const picojson::object& root, const QMStringMap& headers) {
      result = qm_toStr(root, "res_code");
      EXPECT_FALSE(qm_mapAt(headers, "Timestamp").empty());
    });
    ASSERT_TRUE(pump([&] { return !result.empty(); })) << id;
    EXPECT_EQ(result, id == "12 3,~x" ? "not_found" : "0") << id;
  }
  bool requested = false;
  server->withStore([&](qmserver::PlayerStore& store) { requested = store.hasFriendRequest(me.number, other.number); });
  EXPECT_TRUE(requested);
}

// With 7 on both sides, the echo of 7 moves the client to 8 while the server still holds 7. The
// client is therefore one ahead after a confirmed request.
TEST_F(ServerFrameTest, PostBodyIsSignedAndTheSequenceAdvancesOnTheEcho) {
  const qmserver::Player me = seedPlayer(0, 7);
  user->getData()->setArray("uncommit_apply_ids", {"1", "2"});
  bool done = false;
  zdsh_appliesConsumeRequest(widgets, [&] { done = true; });
  EXPECT_TRUE(connectingShown());
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_TRUE(user->getData()->getArray("uncommit_apply_ids").empty());
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getConnectionSequence(), 8);
  EXPECT_EQ(serverPlayer(me.uuid)->conSeq, 7) << "the sequence the echo carried";
  frames(10);
  EXPECT_FALSE(connectingShown());
}

TEST_F(ServerFrameTest, PresentsTakenWhileTheConfirmationIsOutStayPending) {
  seedPlayer(0, 7);
  user->getData()->setArray("uncommit_apply_ids", {"1"});
  bool done = false;
  zdsh_appliesConsumeRequest(widgets, [&] { done = true; });
  // The request is already out with id 1 when 5 is added. Only the confirmed 1 may be removed;
  // clearing the whole list on the answer would lose 5.
  user->getData()->setArray("uncommit_apply_ids", {"1", "5"});
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_EQ(user->getData()->getArray("uncommit_apply_ids"), std::vector<std::string>{"5"});
}

TEST_F(ServerFrameTest, PresentsConfirmationAsksAgainWhenItsBoxIsClosed) {
  seedPlayer(0, 7);
  user->getData()->setArray("uncommit_apply_ids", {"4"});
  server->switches().set(Fault::Status500, {"/usr/applies/", 1});
  bool done = false;
  zdsh_appliesConsumeRequest(widgets, [&] { done = true; });
  ASSERT_TRUE(settleRequests());
  frames(10);
  EXPECT_FALSE(done);
  ASSERT_TRUE(shown(false));
  EXPECT_EQ(boxText(false, "label"), "通信エラー");
  // The id stays pending through the failure, so the second request, started by closing the box,
  // can still confirm it.
  EXPECT_EQ(user->getData()->getArray("uncommit_apply_ids"), std::vector<std::string>{"4"});
  closeBox();
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_EQ(server->requestCount("/usr/applies/do"), 2);
  EXPECT_TRUE(user->getData()->getArray("uncommit_apply_ids").empty());
  frames(10);

  done = false;
  zdsh_appliesConsumeRequest(widgets, [&] { done = true; });
  EXPECT_TRUE(done);  // nothing pending: no request, no overlay
  EXPECT_FALSE(connectingShown());
  EXPECT_EQ(server->requestCount("/usr/applies/do"), 2);
}

TEST_F(ServerFrameTest, FailuresReachOnErrorAsTheirCodes) {
  seedPlayer(0, 7);
  struct Case {
    Fault fault;
    Code code;
  };
  for (const Case& c : {Case{Fault::Status500, Code::ERROR_CODE_HTTP_STATUS},
                        Case{Fault::CloseConnection, Code::ERROR_CODE_NO_RESPONSE},
                        Case{Fault::WrongSignature, Code::ERROR_CODE_INVALID_SIGNATURE},
                        Case{Fault::MissingSignature, Code::ERROR_CODE_INVALID_SIGNATURE},
                        Case{Fault::Maintenance, Code::ERROR_CODE_MAINTENANCE}}) {
    server->switches().set(c.fault, {"", 1});
    zdsh_defaultHttpRequestArgs args;
    args.method = "POST";
    args.path = "/usr/applies/do";
    args.params = {{"ids", ""}, {"c", "1"}};
    args.checkConnectionSequence = true;
    std::optional<zdsh_defaultHttpRequestErrorData> error;
    args.onError = [&](zdsh_defaultHttpRequestErrorData e) { error = e; };
    zdsh_defaultHttpRequest(widgets, args, [](const picojson::object&) { ADD_FAILURE() << "success"; });
    ASSERT_TRUE(pump([&] { return error.has_value(); })) << static_cast<int>(c.fault);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->maintenanceEnd, c.code == Code::ERROR_CODE_MAINTENANCE ? "2026-01-01 06:00:00" : "");
  }
  // With onError set, the reaction belongs to the caller: no box may appear even some frames
  // later, and five failures leave the sequence at 7 although its check was on.
  frames(10);
  EXPECT_FALSE(shown(false));
  EXPECT_FALSE(shown(true));
  EXPECT_EQ(user->getConnectionSequence(), 7);
}

TEST_F(ServerFrameTest, DefaultReactionsHideTheOverlayAndShowTheirBox) {
  seedPlayer(0, 7);
  zdsh_defaultHttpRequestArgs args;
  args.path = "/fri/getinfo/do";
  server->switches().set(Fault::Status500, {"", 1});
  // The test raises the overlay itself; a request without onError has to take it down again and
  // show a box.
  zdsh_showConnecting(widgets);
  zdsh_defaultHttpRequest(widgets, args, [](const picojson::object&) {});
  ASSERT_TRUE(settleRequests());
  frames(10);
  EXPECT_FALSE(connectingShown());
  ASSERT_TRUE(shown(false));
  EXPECT_EQ(boxText(false, "label"), "通信エラー");
  closeBox();

  server->switches().setMaintenanceTimes("2026-05-01 10:00:00", "2026-05-01 12:00:00");
  server->switches().set(Fault::Maintenance, {"", 1});
  zdsh_defaultHttpRequest(widgets, args, [](const picojson::object&) {});
  ASSERT_TRUE(settleRequests());
  frames(10);
  ASSERT_TRUE(shown(true));
  EXPECT_EQ(boxText(true, "title"), "メンテナンス中");
  EXPECT_EQ(boxText(true, "label"), "2026-05-01 12:00:00まで");
}

TEST_F(ServerFrameTest, AnswerAfterTheSceneIsGoneKeepsItsDataEffectsOnly) {
  seedPlayer(0, 7);
  auto liveness = std::make_unique<ZDSceneLiveness>();
  int calls = 0;
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/usr/applies/do";
  args.params = {{"ids", "3"}, {"c", "1"}};
  args.checkConnectionSequence = true;
  args.scene = liveness->token();
  zdsh_defaultHttpRequest(widgets, args, [&](const picojson::object&) { ++calls; });
  // A failing one too: no box may be shown for it.
  zdsh_defaultHttpRequestArgs failing = args;
  // The copy keeps the scene token and meets a fault limited to /fri/, so the POST to /usr/ still
  // succeeds while this GET fails.
  failing.checkConnectionSequence = false;
  server->switches().set(Fault::Status500, {"/fri/", 1});
  failing.method = "GET";
  failing.path = "/fri/getinfo/do";
  zdsh_defaultHttpRequest(widgets, failing, [&](const picojson::object&) { ++calls; });
  liveness.reset();  // the scene is replaced before the answers arrive
  ASSERT_TRUE(settleRequests());
  frames(10);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(shown(false));
  // The callback is dropped, but the confirmed answer must still move 7 to 8 and save it, or the
  // next request would be sent with 7 again.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getConnectionSequence(), 8);
}

// As text, 9 would sort after 12 and 100 before it, so both rows fail unless the codes are
// compared as numbers. An equal minimum, 12, asks for no update.
TEST_F(ServerFrameTest, AppVersionCompareIsNumericAndAFailureAsksAgainAfterTheBox) {
  struct Case {
    const char* minimum;
    bool required;
  };
  // The installed version code is 12.
  for (const Case& c : {Case{"9", false}, Case{"12", false}, Case{"13", true}, Case{"100", true}}) {
    server->switches().setMinimumVersions(c.minimum, "");
    std::optional<zdsh_AppVersionData> result;
    zdsh_checkAppVersion(widgets, [&](zdsh_AppVersionData d) { result = d; }, nullptr);
    ASSERT_TRUE(pump([&] { return result.has_value(); })) << c.minimum;
    EXPECT_EQ(result->minAppVersion, c.minimum);
    EXPECT_EQ(result->updateRequired, c.required) << c.minimum;
  }
  server->switches().set(Fault::Status500, {"/usr/appver/", 1});
  std::optional<zdsh_AppVersionData> result;
  zdsh_checkAppVersion(widgets, [&](zdsh_AppVersionData d) { result = d; }, nullptr);
  ASSERT_TRUE(settleRequests());
  frames(10);
  ASSERT_TRUE(shown(false));
  // Four rounds above plus the failed request make 5.
  EXPECT_EQ(server->requestCount("/usr/appver/do"), 5);
  closeBox();
  advance(2.5);
  EXPECT_EQ(server->requestCount("/usr/appver/do"), 5);  // not before 3 s
  // 2.5 s and 1.0 s add up to 3.5 s since the box was closed, which passes the 3 s wait and lets
  // the sixth request go.
  advance(1.0);
  ASSERT_TRUE(pump([&] { return result.has_value(); }));
  EXPECT_EQ(server->requestCount("/usr/appver/do"), 6);
}

}  // namespace
