/*
 * Runs the spending of crystals and the taking of presents against a loopback server and compares
 * the counts on both sides. A spending sends two requests, a check and then the taking itself.
 * Between them the number is noted in the user's uncommits under a stamp, and the note goes away
 * once the server has answered. If that answer is lost the note stays, and the next spending first
 * sends it again under the same stamp, which lets the server take it just once. Accepted answers
 * also move the connection sequence on.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "shell/ZDServerCrystals.h"
#include "LoopbackServerFixture.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

namespace {

using namespace qmtest;
using qmserver::Fault;

class ZDServerCrystalsTest : public LoopbackUiTest {
 protected:
  // After an accepted answer the client stands one past the sequence the
  // server last answered.
  void expectInStep(const std::string& uuid) {
    // The store is opened again first, so the sequence compared is the saved one and not merely
    // the one in memory.
    ASSERT_TRUE(openStore());
    EXPECT_EQ(user->getConnectionSequence(), serverPlayer(uuid)->conSeq + 1);
  }
  int64_t serverDia(const std::string& uuid) { return serverPlayer(uuid)->dia; }
};

TEST_F(ZDServerCrystalsTest, FirstSpendingOfAnUnregisteredPlayerRegistersChecksAndTakes) {
  // The check waits at the server until the new player has crystals.
  server->switches().setDelayMillis(600);
  // Delays one request, which is the check. The identifier is set before the check is answered, so
  // the test has 600 ms to give the new player 10 crystals; without the delay the check could find
  // too few.
  server->switches().set(Fault::Delay, {"/dia/dec/", 1});
  bool done = false;
  zdsh_diaDecSequence(widgets, 3, [&] { done = true; });
  EXPECT_TRUE(connectingShown());
  ASSERT_TRUE(pump([&] { return !user->getUserIdentifier().empty(); }));
  const std::string uuid = user->getUserIdentifier();
  server->withStore([&](qmserver::PlayerStore& store) {
    qmserver::Player p = *store.playerByUuid(uuid);
    p.dia = 10;
    store.savePlayer(p);
  });
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_FALSE(user->getUserNumber().empty());
  EXPECT_EQ(user->getDia(), 7);
  EXPECT_TRUE(user->getUncommits().empty());
  EXPECT_EQ(serverDia(uuid), 7);
  EXPECT_EQ(server->requestCount("/usr/add/do"), 1);
  // The check and the taking, which leave 10 - 3 = 7.
  EXPECT_EQ(server->requestCount("/dia/dec/do"), 2);
  frames(10);
  EXPECT_FALSE(connectingShown());
  expectInStep(uuid);
}

TEST_F(ZDServerCrystalsTest, LostModefyAnswerIsResentUnderItsStampAndTakenOnce) {
  const qmserver::Player p = seedPlayer(10);
  // The server takes the 3 crystals and then drops its answer: its count is 7, while the client
  // cannot know and keeps the uncommit.
  server->switches().set(Fault::DropAnswerAfterChange, {"/type/modefy", 1});
  bool done = false;
  zdsh_diaDecSequence(widgets, 3, [&] { done = true; });
  ASSERT_TRUE(pump([&] { return done; }));  // the caller goes on
  ASSERT_EQ(user->getUncommits().size(), 1u);
  // Kept to look up the server's own record of this spending after the client has dropped its
  // note.
  const std::string stamp = user->getUncommits().begin()->first;
  EXPECT_EQ(user->getUncommits().begin()->second, "3");
  EXPECT_EQ(serverDia(p.uuid), 7);

  done = false;
  // Sends the old 3 again under its stamp before spending the 2, so both are settled when done
  // runs.
  zdsh_diaDecSequence(widgets, 2, [&] { done = true; });
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_TRUE(user->getUncommits().empty());
  EXPECT_EQ(serverDia(p.uuid), 5);  // 10 - 3 - 2: the resent 3 was not taken again
  EXPECT_EQ(user->getDia(), 5);
  int64_t taken = 0;
  server->withStore([&](qmserver::PlayerStore& store) { taken = store.spending(p.uuid, stamp)->num; });
  EXPECT_EQ(taken, 3);
  expectInStep(p.uuid);
}

TEST_F(ZDServerCrystalsTest, StampsOfSpendingsInOneSecondDiffer) {
  seedPlayer(10);
  // The first stamp has to be among the uncommits, as the new one is chosen to differ from those.
  // Uncommits are keyed by stamp, so two spendings under the same one could not be kept apart.
  user->addUncommit(zdsh_newChangeStamp(), 1);
  const std::string second = zdsh_newChangeStamp();
  EXPECT_EQ(user->getUncommits().count(second), 0u);
  EXPECT_GT(qm_stoi64r(second, 0), qm_stoi64r(user->getUncommits().begin()->first, 0));
  EXPECT_GE(qm_stoi64r(second, 0), qm_getTimestamp());
}

TEST_F(ZDServerCrystalsTest, RefusalsAndFailuresEndWithTheirBoxAndNoSpending) {
  struct Case {
    const char* name;
    int64_t dia;
    Fault fault;
    bool large;
    const char* text;
  };
  // In the first case the delay does not cause the refusal; having 2 crystals where 3 are asked
  // does. The maintenance case uses the large box, which shows the end time.
  for (const Case& c : {Case{"too few crystals", 2, Fault::Delay, false, "通信エラー"},
                        Case{"status 500", 10, Fault::Status500, false, "通信エラー"},
                        Case{"maintenance", 10, Fault::Maintenance, true, "2026-01-01 06:00:00まで"}}) {
    SCOPED_TRACE(c.name);
    const qmserver::Player p = seedPlayer(c.dia);
    // The fault meets the first request, the check, so the sequence ends before an uncommit is
    // noted.
    server->switches().set(c.fault, {"/dia/dec/", 1});
    bool done = false;
    zdsh_diaDecSequence(widgets, 3, [&] { done = true; });
    ASSERT_TRUE(settleRequests());
    frames(10);
    EXPECT_FALSE(done);
    EXPECT_FALSE(connectingShown());
    ASSERT_TRUE(shown(c.large));
    EXPECT_EQ(boxText(c.large, "label"), c.text);
    EXPECT_TRUE(user->getUncommits().empty());
    EXPECT_EQ(serverDia(p.uuid), c.dia);
    closeBox(c.large);
  }
}

TEST_F(ZDServerCrystalsTest, CheckThatWouldTakeAnotherNumberShowsItsBoxAndTakesNothing) {
  // A server of another mind: it would take 2 crystals where 3 were asked.
  seedPlayer(10, 8);
  httplib::Server other;
  other.Get(R"(/dia/dec/do/.*)", [](const httplib::Request&, httplib::Response& res) {
    const std::string body = "[0,8,2,10]";
    // The answer is properly signed, so that it is refused for its number, 2 instead of 3, and not
    // for its signature.
    res.set_header("Signature", signatureOf(body));
    res.set_content(body, "text/plain");
  });
  // Binding before the thread starts makes the port known and open before the client sends
  // anything.
  const int port = other.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { other.listen_after_bind(); });
  setServerAddress("http://127.0.0.1:" + std::to_string(port));
  bool done = false;
  zdsh_diaDecSequence(widgets, 3, [&] { done = true; });
  const bool answered = settleRequests();
  // The server is stopped and its thread joined before the next ASSERT. An early return with the
  // thread still joinable would end the whole test program.
  other.stop();
  serving.join();
  ASSERT_TRUE(answered);
  frames(10);
  EXPECT_FALSE(done);
  ASSERT_TRUE(shown(false));
  EXPECT_EQ(boxText(false, "label"), "数が合いません");
  EXPECT_FALSE(connectingShown());
  EXPECT_TRUE(user->getUncommits().empty());
  // The refused answer does not move the sequence, which stays at the seeded 8.
  EXPECT_EQ(user->getConnectionSequence(), 8);
}

TEST_F(ZDServerCrystalsTest, StoredSpendingOfNothingIsDroppedWithoutARequest) {
  const qmserver::Player p = seedPlayer(10);
  // A note of 0 crystals has nothing to take. Sending it again would make three requests instead
  // of the two counted below.
  user->addUncommit("1699990000", 0);
  bool done = false;
  zdsh_diaDecSequence(widgets, 4, [&] { done = true; });
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_TRUE(user->getUncommits().empty());
  EXPECT_EQ(server->requestCount("/dia/dec/do"), 2);  // the check and the spending
  EXPECT_EQ(serverDia(p.uuid), 6);
}

TEST_F(ZDServerCrystalsTest, PresentAddsCrystalsOrMedals) {
  const qmserver::Player p = seedPlayer(10);
  // The store hands out the present numbers, which the client needs to name the present it takes.
  int64_t diaPresent = 0;
  int64_t medalPresent = 0;
  server->withStore([&](qmserver::PlayerStore& store) {
    diaPresent = store.addPresent(p.number, {0, "item", "10", "crystals", 5});
    medalPresent = store.addPresent(p.number, {0, "item", "5000", "medals", 3});
  });
  int done = 0;
  zdsh_diaIncSequence(widgets, std::to_string(diaPresent), [&] { ++done; });
  ASSERT_TRUE(pump([&] { return done == 1; }));
  EXPECT_EQ(user->getDia(), 15);
  zdsh_diaIncSequence(widgets, std::to_string(medalPresent), [&] { ++done; });
  ASSERT_TRUE(pump([&] { return done == 2; }));
  // Medals are held as a player item under the id "5000", apart from the crystal count, which the
  // first present raised from 10 to 15.
  EXPECT_EQ(user->getNumPlayerItem("5000"), 3);
  expectInStep(p.uuid);

  // Taken already: the server refuses, the box tells, onDone does not run.
  zdsh_diaIncSequence(widgets, std::to_string(medalPresent), [&] { ++done; });
  ASSERT_TRUE(settleRequests());
  frames(10);
  EXPECT_EQ(done, 2);
  ASSERT_TRUE(shown(false));
  EXPECT_EQ(boxText(false, "label"), "通信エラー");
}

TEST_F(ZDServerCrystalsTest, SpendingWhoseSceneIsGoneIsStillSettled) {
  const qmserver::Player p = seedPlayer(10);
  // The token stands for the scene: once this object is destroyed, done must not run, though the
  // answer is still processed.
  auto liveness = std::make_unique<ZDSceneLiveness>();
  bool done = false;
  zdsh_diaDecSequence(widgets, 3, [&] { done = true; }, liveness->token());
  // The check passes; the scene goes before the spending's answer.
  ASSERT_TRUE(pump([&] { return !user->getUncommits().empty(); }));
  liveness.reset();
  ASSERT_TRUE(settleRequests());
  frames(10);
  EXPECT_FALSE(done);
  // The note is cleared and the new count and sequence are kept even without a scene. Otherwise
  // the next spending would have to send this one again.
  EXPECT_TRUE(user->getUncommits().empty());
  EXPECT_EQ(user->getDia(), 7);
  EXPECT_EQ(serverDia(p.uuid), 7);
  expectInStep(p.uuid);
}

// A development switch spends crystals on this device alone: no request,
// the server's count untouched. A production build always asks the server.
class ZDServerCrystalsDevelopmentTest : public ZDServerCrystalsTest {
 protected:
  void TearDown() override {
    // The switches go before the base class tears down, while the directory they lie in is still
    // in use by the fixture.
    dropDebugSwitches(tempDir());
    ZDServerCrystalsTest::TearDown();
  }
};

TEST_F(ZDServerCrystalsDevelopmentTest, TheLocalSwitchSpendsWithoutTheServer) {
  const qmserver::Player p = seedPlayer(10);
  // The local spending subtracts from the count on this device and gets none from the server, so
  // the device needs its own 10 to arrive at 7.
  user->setDia(10);
  useDebugSwitches(tempDir(), {{"クリスタル消費時にサーバと通信しない", "1"}});
  bool done = false, spent = false;
  zdsh_diaDecSequence(widgets, 3, [&] { done = true; }, zdsh_SceneToken(), [&] { spent = true; });
  ASSERT_TRUE(pump([&] { return done; }));
  EXPECT_TRUE(spent);
  EXPECT_EQ(user->getDia(), 7);
#ifdef QM_DEVELOPMENT_BUILD
  // The device shows 7 in either build, so the server's count and the number of requests tell
  // which way the spending went.
  EXPECT_EQ(serverDia(p.uuid), 10);
  EXPECT_EQ(server->requestCount("/dia/dec/do"), 0);
  EXPECT_TRUE(user->getUncommits().empty());
  // Without a server's answer in between, the local spending has to save the new count itself,
  // which loading the store again confirms.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getDia(), 7) << "saved";
#else
  EXPECT_EQ(serverDia(p.uuid), 7);
  EXPECT_GE(server->requestCount("/dia/dec/do"), 1);
#endif
}

}  // namespace
