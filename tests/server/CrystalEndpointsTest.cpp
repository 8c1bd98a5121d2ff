// Crystal spending, presents' crystals and medals, and store receipts.
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "foundation/QMUtils.h"
#include "ServerTestFixture.h"
#include "server/Endpoints.h"

using namespace qmtest;
using qmserver::Fault;
using ::testing::ElementsAre;

namespace {

class CrystalTest : public GameServerTest {
 protected:
  ServerReply dec(const Registered& p, const std::string& type, int num, const std::string& ts,
                  int64_t seq = -1) {
    if (seq < 0) seq = player(p.uuid).conSeq;
    return get("/dia/dec/do", {}, p.uuid, seq,
               {{"type", type}, {"num", std::to_string(num)}, {"ts", ts}});
  }
  ServerReply purchase(const Registered& p, const std::string& data, const std::string& signature) {
    return post("/dia/purchaseandroid/do", {{"purchase_data", data}, {"signature", signature}}, p.uuid,
                player(p.uuid).conSeq);
  }
};

TEST_F(CrystalTest, RegistrationStartsAtTheClientsSequenceWithANewIdentifier) {
  ServerReply r = get("/usr/add/do", {{"name", "たろう a"}}, "", 4);
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(signedCorrectly(r));
  auto items = r.list();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "0");
  EXPECT_EQ(items[2].size(), 32u);
  qmserver::Player p = player(items[2]);
  EXPECT_EQ(std::to_string(p.number), items[1]);
  EXPECT_EQ(p.name, "たろう a");
  EXPECT_EQ(p.conSeq, 4);
  EXPECT_NE(registerPlayer("b").uuid, items[2]);
}

TEST_F(CrystalTest, AnswersCarryTheRequestsSequenceWhichTheServerKeeps) {
  auto p = registerPlayer("p", 10, 7);
  // The client sends 7, then advances after the passed check.
  ServerReply check = dec(p, "checkonly", 3, "100", 7);
  EXPECT_TRUE(signedCorrectly(check));
  EXPECT_THAT(check.list(), ElementsAre("0", "7", "3", "10"));
  EXPECT_EQ(player(p.uuid).dia, 10) << "a check takes nothing";
  EXPECT_THAT(dec(p, "modefy", 3, "100", 8).list(), ElementsAre("0", "8", "3", "7"));
  EXPECT_EQ(player(p.uuid).dia, 7);
  EXPECT_EQ(player(p.uuid).conSeq, 8);

  // Steps the client takes on its own between requests are taken up.
  EXPECT_THAT(dec(p, "checkonly", 1, "101", 12).list(), ElementsAre("0", "12", "1", "7"));
  EXPECT_EQ(player(p.uuid).conSeq, 12);
  // Refusals answer the sequence too and take nothing; a refused client
  // sends the same sequence again.
  EXPECT_THAT(dec(p, "checkonly", 8, "102", 13).list(), ElementsAre("1", "13", "0", "7"));
  EXPECT_THAT(dec(p, "modefy", 8, "102", 13).list(), ElementsAre("1", "13", "0", "7"));
  EXPECT_EQ(player(p.uuid).conSeq, 13);
  EXPECT_EQ(player(p.uuid).dia, 7);
  for (auto bad : {std::pair<std::string, int>{"take", 1}, {"modefy", 0}, {"checkonly", -2}}) {
    SCOPED_TRACE(bad.first);
    EXPECT_EQ(dec(p, bad.first, bad.second, "103", 20).status, 400);
  }
  EXPECT_EQ(dec(p, "modefy", 1, "", 20).status, 400);
  EXPECT_EQ(player(p.uuid).conSeq, 13) << "a bad request leaves the sequence";
}

TEST_F(CrystalTest, ARequestBehindTheLastSequenceIsAnsweredWithItAndChangesNothing) {
  auto p = registerPlayer("p", 10, 6);
  int64_t present = 0;
  server->withStore([&](qmserver::PlayerStore& s) { present = s.addPresent(p.number, {0, "item", "10", "c", 5}); });
  const std::string id = std::to_string(present);
  auto inc = [&](int64_t seq) { return get("/dia/inc/do", {}, p.uuid, seq, {{"present_id", id}}); };
  auto confirm = [&](int64_t seq) {
    return post("/usr/applies/do", {{"ids", id}, {"c", "1"}}, p.uuid, seq);
  };
  // Below the 6 the player registered with.
  for (int64_t seq : {5, 0}) {
    SCOPED_TRACE(seq);
    EXPECT_THAT(dec(p, "modefy", 3, "1", seq).list(), ElementsAre("1", "6", "0", "10"));
    EXPECT_THAT(inc(seq).list(), ElementsAre("1", "6", id, "10", "0"));
  }
  EXPECT_EQ(confirm(0).json()["con_seq"].to_str(), "6");
  qmserver::Player after = player(p.uuid);
  EXPECT_EQ(after.dia, 10);
  EXPECT_EQ(after.conSeq, 6);
  server->withStore([&](qmserver::PlayerStore& s) { EXPECT_TRUE(s.present(p.number, present)); });
  // At the last sequence the same requests go through.
  EXPECT_THAT(inc(6).list(), ElementsAre("0", "6", id, "15", "0"));
  EXPECT_EQ(confirm(7).json()["con_seq"].to_str(), "7");
}

TEST_F(CrystalTest, ASpendingSentAgainUnderItsKeyIsTakenOnce) {
  auto p = registerPlayer("p", 10, 0);
  EXPECT_THAT(dec(p, "modefy", 4, "555", 0).list(), ElementsAre("0", "0", "4", "6"));
  // The repeat is answered as taken, with the sequence it carries: the
  // client may have advanced in between (a medal draw, say).
  EXPECT_THAT(dec(p, "modefy", 4, "555", 0).list(), ElementsAre("0", "0", "4", "6"));
  EXPECT_THAT(dec(p, "modefy", 4, "555", 2).list(), ElementsAre("0", "2", "4", "6"));
  EXPECT_EQ(player(p.uuid).dia, 6);
  EXPECT_EQ(player(p.uuid).conSeq, 2);
  // The same key of another player is another spending.
  auto q = registerPlayer("q", 10, 0);
  EXPECT_THAT(dec(q, "modefy", 4, "555", 0).list(), ElementsAre("0", "0", "4", "6"));
  // Another key is another spending.
  EXPECT_THAT(dec(p, "modefy", 4, "556", 3).list(), ElementsAre("0", "3", "4", "2"));
}

TEST_F(CrystalTest, ADroppedSpendingAnswerIsCarriedOutOnceAndTheResendCatchesUp) {
  auto p = registerPlayer("p", 10, 3);
  ASSERT_THAT(dec(p, "checkonly", 5, "900", 3).list(), ElementsAre("0", "3", "5", "10"));
  // The client now stands at 4 and stores the spending under "900".
  server->switches().set(Fault::DropAnswerAfterChange, {"/type/modefy", 1});
  ServerReply lost = dec(p, "modefy", 5, "900", 4);
  EXPECT_FALSE(lost.answered);
  EXPECT_EQ(player(p.uuid).dia, 5) << "carried out before the answer was dropped";
  EXPECT_EQ(player(p.uuid).conSeq, 4);

  // The client still stands at 4 and resends the stored key.
  ServerReply resent = dec(p, "modefy", 5, "900", 4);
  EXPECT_THAT(resent.list(), ElementsAre("0", "4", "5", "5"));
  EXPECT_EQ(player(p.uuid).dia, 5) << "not charged twice";
  // After its own advance the client's next check matches the server.
  EXPECT_THAT(dec(p, "checkonly", 1, "901", 5).list(), ElementsAre("0", "5", "1", "5"));
}

TEST_F(CrystalTest, FreeCrystalsAreSpentBeforeTheBoughtOnes) {
  auto p = registerPlayer("p", 0, 0);
  server->withStore([&](qmserver::PlayerStore& s) {
    auto pl = *s.playerByUuid(p.uuid);
    pl.dia = 10;
    pl.diaPaid = 6;
    s.savePlayer(pl);
  });
  dec(p, "modefy", 3, "1");
  EXPECT_EQ(player(p.uuid).diaPaid, 6);
  dec(p, "modefy", 3, "2");
  EXPECT_EQ(player(p.uuid).dia, 4);
  EXPECT_EQ(player(p.uuid).diaPaid, 4);
}

TEST_F(CrystalTest, PresentsGiveCrystalsOrMedalsOnce) {
  auto p = registerPlayer("p", 2, 0);
  int64_t crystals = 0, medals = 0, coins = 0;
  server->withStore([&](qmserver::PlayerStore& s) {
    crystals = s.addPresent(p.number, {0, "item", "10", "crystals", 5});
    medals = s.addPresent(p.number, {0, "item", "5000", "medals", 3});
    coins = s.addPresent(p.number, {0, "item", "20", "coins", 100});
  });
  // The client advances after each accepted answer.
  int64_t seq = 0;
  auto inc = [&](int64_t id) {
    return get("/dia/inc/do", {}, p.uuid, seq++, {{"present_id", std::to_string(id)}});
  };
  EXPECT_THAT(inc(crystals).list(), ElementsAre("0", "0", std::to_string(crystals), "7", "0"));
  EXPECT_THAT(inc(medals).list(), ElementsAre("0", "1", std::to_string(medals), "7", "3"));
  EXPECT_THAT(inc(coins).list(), ElementsAre("0", "2", std::to_string(coins), "7", "0"));
  EXPECT_THAT(inc(crystals).list(), ElementsAre("1", "3", std::to_string(crystals), "7", "0"));
  EXPECT_EQ(player(p.uuid).medals, 3);
  EXPECT_EQ(player(p.uuid).conSeq, 3);
}

TEST_F(CrystalTest, ReceiptsAreCreditedOnceWithFinalResultsForTheRest) {
  auto p = registerPlayer("p", 1, 2);
  const std::string receipt =
      "{\"orderId\":\"GPA.1+2\",\"productId\":\"dia12\",\"purchaseTime\":1,\"note\":\"a&b=c %\"}";
  const std::string signature = "Zm9v+YmFy/YmF6==";
  ServerReply r = purchase(p, receipt, signature);
  EXPECT_TRUE(signedCorrectly(r));
  EXPECT_THAT(r.list(), ElementsAre("0", "2", "12", "13"));
  EXPECT_EQ(player(p.uuid).diaPaid, 12);
  EXPECT_EQ(player(p.uuid).conSeq, 2) << "receipts do not advance the sequence";

  EXPECT_THAT(purchase(p, receipt, signature).list(), ElementsAre("2", "2", "0", "13"));
  for (const std::string& bad :
       {std::string("{\"orderId\":\"o2\",\"productId\":\"gold\"}"), std::string("not json"), std::string("")}) {
    SCOPED_TRACE(bad);
    EXPECT_THAT(purchase(p, bad, signature).list(), ElementsAre("1", "2", "0", "13"));
  }
  EXPECT_EQ(player(p.uuid).dia, 13);
}

// A receipt whose crystals do not all fit under the cap is refused with
// result 3, which the client does not take as final: nothing is credited,
// the receipt is not marked, and the resend once there is room credits it
// whole.
TEST_F(CrystalTest, AReceiptThatDoesNotFitIsKeptForLaterAndThenCreditedWhole) {
  auto p = registerPlayer("p", 0, 4);
  auto hold = [&](int64_t dia, int64_t paid) {
    server->withStore([&](qmserver::PlayerStore& s) {
      auto pl = *s.playerByUuid(p.uuid);
      pl.dia = dia;
      pl.diaPaid = paid;
      s.savePlayer(pl);
    });
  };
  hold(999990, 50);
  const std::string receipt = "{\"orderId\":\"GPA.cap\",\"productId\":\"dia110\"}";
  EXPECT_THAT(purchase(p, receipt, "sig").list(), ElementsAre("3", "4", "0", "999990"));
  EXPECT_EQ(player(p.uuid).dia, 999990);
  EXPECT_EQ(player(p.uuid).diaPaid, 50);
  EXPECT_THAT(purchase(p, receipt, "sig").list(), ElementsAre("3", "4", "0", "999990")) << "still not credited";

  // Exactly room for it: credited whole, then answered as credited.
  hold(999999 - 110, 50);
  EXPECT_THAT(purchase(p, receipt, "sig").list(), ElementsAre("0", "4", "110", "999999"));
  EXPECT_EQ(player(p.uuid).diaPaid, 160);
  EXPECT_THAT(purchase(p, receipt, "sig").list(), ElementsAre("2", "4", "0", "999999"));
  EXPECT_EQ(player(p.uuid).dia, 999999);
}

// The counts a present's answer reports are those stored, at the caps too:
// crystals (the answer's total) up to 999,999, medals (those added) up to
// 99,999.
TEST_F(CrystalTest, APresentsAnswerReportsWhatIsStoredAtTheCaps) {
  struct Case {
    const char* name;
    const char* item;
    int64_t held, num;
    int64_t dia, medals;  // stored after it
    const char* answeredDia;
    const char* answeredMedals;
  } cases[] = {
      {"crystals below the cap", "10", 5, 10, 15, 0, "15", "0"},
      {"crystals past the cap", "10", 999990, 110, 999999, 0, "999999", "0"},
      {"medals below the cap", "5000", 10, 5, 0, 15, "0", "5"},
      {"medals past the cap", "5000", 0, 250000, 0, 99999, "0", "99999"},
      {"medals near the cap", "5000", 99990, 50, 0, 99999, "0", "9"},
      {"medals at the cap", "5000", 99999, 5, 0, 99999, "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = registerPlayer(c.name);
    int64_t id = 0;
    server->withStore([&](qmserver::PlayerStore& s) {
      auto pl = *s.playerByUuid(p.uuid);
      (std::string(c.item) == "10" ? pl.dia : pl.medals) = c.held;
      s.savePlayer(pl);
      id = s.addPresent(p.number, {0, "item", c.item, "present", c.num});
    });
    ServerReply r = get("/dia/inc/do", {}, p.uuid, 0, {{"present_id", std::to_string(id)}});
    EXPECT_THAT(r.list(), ElementsAre("0", "0", std::to_string(id), c.answeredDia, c.answeredMedals));
    EXPECT_EQ(player(p.uuid).dia, c.dia);
    EXPECT_EQ(player(p.uuid).medals, c.medals);
  }
}

// A sequence no honest client reaches from the last one seen (past the
// client's int, or further ahead than its own steps can take it) is
// refused like one behind and not stored, so the player's next ordinary
// request goes through; a step within reach is taken.
TEST_F(CrystalTest, ASequenceBeyondTheClientsReachIsRefusedAndNotStored) {
  constexpr int64_t kStart = 40;
  struct Case {
    const char* name;
    int64_t seq;
    bool accepted;
  } cases[] = {
      {"the largest 64-bit number", INT64_MAX, false},
      {"past the client's int", qmserver::kMaxSequence + 1, false},
      {"one past the reach", kStart + qmserver::kMaxSequenceStep + 1, false},
      {"at the reach", kStart + qmserver::kMaxSequenceStep, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = registerPlayer(c.name, 10, kStart);
    int64_t present = 0;
    server->withStore([&](qmserver::PlayerStore& s) { present = s.addPresent(p.number, {0, "item", "10", "c", 5}); });
    const std::string seq = std::to_string(c.seq);
    const std::string answered = c.accepted ? seq : std::to_string(kStart);
    EXPECT_EQ(dec(p, "checkonly", 1, "1", c.seq).list().at(1), answered);
    EXPECT_EQ(get("/dia/inc/do", {}, p.uuid, c.seq, {{"present_id", std::to_string(present)}}).list().at(1), answered);
    EXPECT_EQ(post("/usr/applies/do", {{"ids", "1"}, {"c", "1"}}, p.uuid, c.seq).json()["con_seq"].to_str(), answered);
    EXPECT_EQ(post("/dia/purchaseandroid/do", {{"purchase_data", "{}"}, {"signature", "s"}}, p.uuid, c.seq)
                  .list()
                  .at(1),
              answered);
    const int64_t stored = player(p.uuid).conSeq;
    EXPECT_EQ(stored, c.accepted ? c.seq : kStart);
    // The client's own next request, at the sequence it holds.
    EXPECT_THAT(dec(p, "modefy", 1, "2", stored).list(), ElementsAre("0", std::to_string(stored), "1", c.accepted ? "14" : "9"));
  }
  // A new player starts only at a sequence the client can hold.
  for (int64_t seq : {int64_t{-1}, qmserver::kMaxSequence + 1, INT64_MAX}) {
    SCOPED_TRACE(seq);
    EXPECT_EQ(get("/usr/add/do", {{"name", "n"}, {"uid", ""}, {"seq", std::to_string(seq)}}, "", -1).status, 400);
  }
  EXPECT_EQ(get("/usr/add/do", {{"name", "n"}}, "", qmserver::kMaxSequence).list().at(0), "0");
}

TEST_F(CrystalTest, AShortenedListLacksItsLastElement) {
  auto p = registerPlayer("p", 5, 0);
  server->switches().set(Fault::WrongDataLength, {"/dia/dec/do", 1});
  EXPECT_THAT(dec(p, "checkonly", 1, "1").list(), ElementsAre("0", "0", "1"));
}

TEST_F(CrystalTest, ManySpendingsAtOnceAreEachTakenOnce) {
  auto p = registerPlayer("p", 1000, 0);
  // 50 keys, each sent twice, all 100 requests in flight together.
  constexpr int kKeys = 50;
  std::vector<std::thread> senders;
  std::atomic<int> answered{0};
  for (int i = 0; i < 2 * kKeys; ++i) {
    senders.emplace_back([&, i] {
      ServerReply r = get("/dia/dec/do", {}, p.uuid, 0,
                          {{"type", "modefy"}, {"num", "1"}, {"ts", std::to_string(1000 + i % kKeys)}});
      if (r.status == 200 && r.list().size() == 4 && r.list()[0] == "0") ++answered;
    });
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(answered.load(), 2 * kKeys);
  EXPECT_EQ(player(p.uuid).dia, 1000 - kKeys);
  EXPECT_EQ(player(p.uuid).conSeq, 0) << "every request carried 0";
}

}  // namespace

namespace {

TEST_F(CrystalTest, TheRefusalSwitchRefusesEverySpendingAndTakesNothing) {
  auto p = registerPlayer("me", 30);
  server->switches().setRefuseSpending(true);
  for (const char* type : {"checkonly", "modefy"}) {
    ServerReply r = dec(p, type, 3, "100");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.list()[0], "1") << type;
  }
  EXPECT_EQ(player(p.uuid).dia, 30);
  server->switches().setRefuseSpending(false);
  EXPECT_EQ(dec(p, "checkonly", 3, "101").list()[0], "0");
}

TEST_F(CrystalTest, NewPlayersStartWithTheStartingCrystals) {
  server->switches().setStartingDia(30);
  ServerReply r = get("/usr/add/do", {{"name", "a"}}, "", 0);
  EXPECT_EQ(player(r.list()[2]).dia, 30);
}

// A repeat of a spending takes nothing and is answered as taken, with the
// first one's count and the crystals the player holds now.
TEST_F(CrystalTest, ARepeatedSpendingAnswersWithTheCrystalsHeldNow) {
  auto p = registerPlayer("p", 10, 0);
  ASSERT_EQ(dec(p, "modefy", 4, "700").list()[0], "0");
  ASSERT_EQ(dec(p, "modefy", 3, "701").list()[0], "0");
  const std::vector<std::string> repeat = dec(p, "modefy", 4, "700").list();
  ASSERT_EQ(repeat.size(), 4u);
  EXPECT_EQ(repeat[0], "0");
  EXPECT_EQ(repeat[2], "4");
  EXPECT_EQ(repeat[3], "3");
  EXPECT_EQ(player(p.uuid).dia, 3);
}

}  // namespace
