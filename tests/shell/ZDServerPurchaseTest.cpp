/*
 * Follows a purchase from the store's JSON to crystals credited by the loopback server.
 * zdsh_doPurchaseProcess joins receipt and signature with a comma, saves the string in the user
 * data and posts an event; zdsh_doPurchaseReceipt sends the stored strings and removes those the
 * server has answered finally. Keeping them until then means a lost connection costs no purchase.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/services/QMGameEvent.h"
#include "foundation/bridges/QMPurchase.h"
#include "platform/HostPurchase.h"
#include "shell/ZDServerPurchase.h"
#include "LoopbackServerFixture.h"

namespace {

using namespace qmtest;
using qmserver::Fault;

class ZDServerPurchaseTest : public LoopbackServerTest {
 protected:
  void SetUp() override {
    LoopbackServerTest::SetUp();
    QMGameEvent::createInstance();
    QMGameEvent::getInstance()->addListener("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT", "test",
                                            [this](void*) { ++added; });
  }
  void TearDown() override {
    // Outstanding store answers are waited for and one frame is run while the fixture is still
    // whole, because the listener captures this object.
    qmhost::waitForPurchaseAnswers();
    frames(1);
    LoopbackServerTest::TearDown();
  }
  static std::string receipt(const std::string& order, const std::string& product, const std::string& signature) {
    return R"({"orderId":")" + order + R"(","productId":")" + product + R"("},)" + signature;
  }
  // One pass over the stored receipts; false when it did not end.
  bool pass() {
    bool finished = false;
    // finished takes the pass's own result, so a callback with false also counts as not ended and
    // pump runs to its limit.
    zdsh_doPurchaseReceipt(0, [&](bool ok) { finished = ok; });
    return pump([&] { return finished; });
  }
  int added = 0;
};

// One missing part still leaves a receipt: without the receipt it is ",S", without the signature
// it is "R" with no comma. Nothing is stored when both are absent or the text is not a JSON
// object.
TEST_F(ZDServerPurchaseTest, PurchaseJsonBecomesOneStoredReceipt) {
  struct Case {
    const char* json;
    const char* stored;  // "" for nothing stored
  };
  for (const Case& c : {Case{R"({"receipt":"R","signature":"S"})", "R,S"},
                        Case{R"({"signature":"S"})", ",S"},
                        Case{R"({"receipt":"R"})", "R"},
                        Case{R"({"other":1})", ""},
                        Case{R"(["receipt"])", ""},
                        Case{"not json", ""}}) {
    user->getData()->setArray("receipts", {});
    const int before = added;
    zdsh_doPurchaseProcess(c.json);
    const std::vector<std::string> expected = *c.stored ? std::vector<std::string>{c.stored} : std::vector<std::string>{};
    EXPECT_EQ(user->getReceipts(), expected) << c.json;
    EXPECT_EQ(added - before, *c.stored ? 1 : 0) << c.json;
  }
  zdsh_doPurchaseProcess(nullptr);
  user->getData()->setArray("receipts", {});
  // The receipt is itself JSON with a comma in it, so the stored string has several; the signature
  // is what follows the last one.
  zdsh_doPurchaseProcess(R"({"receipt":"{\"a\":1,\"b\":2}","signature":"S+/="})");
  ASSERT_TRUE(openStore());  // stored and saved
  EXPECT_EQ(user->getReceipts(), std::vector<std::string>{R"({"a":1,"b":2},S+/=)"});
}

TEST_F(ZDServerPurchaseTest, ReceiptsStayStoredUntilTheServerAnswersThemFinally) {
  const qmserver::Player p = seedPlayer(0);
  const std::string credited = receipt("A", "dia12", "c2ln+/8=");
  const std::string repeated = receipt("A", "dia12", "b3RoZXI=");
  const std::string unknown = receipt("B", "nothing", "eA==");
  const std::string malformed = "no-signature";
  for (const std::string& r : {credited, repeated, unknown, malformed}) user->addReceipt(r);

  // No connection: every receipt is tried once and kept.
  server->switches().set(Fault::CloseConnection);
  ASSERT_TRUE(pass());
  EXPECT_EQ(user->getReceipts().size(), 4u);
  // Four receipts but three requests: the one without a comma is never sent and just stays stored.
  EXPECT_EQ(server->requestCount("/dia/purchaseandroid/do"), 3);
  server->switches().clearAll();

  ASSERT_TRUE(pass());
  // Credited (0), known already (9) and unknown (7) are gone; the malformed one (8) stays.
  EXPECT_EQ(user->getReceipts(), std::vector<std::string>{malformed});
  // 12 and not 24, because both receipts name order A and the server credits an order once.
  EXPECT_EQ(user->getDia(), 12);
  EXPECT_EQ(serverPlayer(p.uuid)->dia, 12);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getReceipts(), std::vector<std::string>{malformed});
}

TEST_F(ZDServerPurchaseTest, PurchasePostedFromTheStoreThreadIsCreditedEndToEnd) {
  const qmserver::Player p = seedPlayer(0);
  QMAppConfig config = QMAppConfig::current();
  config.purchase.outcome = "finish";
  config.purchase.signature = "QUJD+/9=";
  config.purchase.delayMillis = 20;
  QMAppConfig::setCurrent(config);
  QMPurchase::setup("", "GAME_EVENT_FINISH_PURCHASE", "GAME_EVENT_CANCEL_PURCHASE", "GAME_EVENT_ERROR_PURCHASE");
  int started = 0;
  bool passed = false;
  QMGameEvent* bus = QMGameEvent::getInstance();
  bus->addListener("GAME_EVENT_START_PURCHASE", "test", [&](void*) { ++started; });
  // Two listeners form the chain: the finished purchase is stored, and storing it posts the event
  // that starts the pass. The wait below ends only when both have run.
  bus->addListener("GAME_EVENT_FINISH_PURCHASE", "test",
                   [](void* data) { zdsh_doPurchaseProcess(static_cast<const char*>(data)); });
  bus->addListener("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT", "test",
                   [&](void*) { zdsh_doPurchaseReceipt(0, [&](bool ok) { passed = ok; }); });

  zdsh_startPurchase("dia30");
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(pump([&] { return passed; }));
  EXPECT_TRUE(user->getReceipts().empty());
  EXPECT_EQ(user->getDia(), 30);
  EXPECT_EQ(serverPlayer(p.uuid)->dia, 30);
  const auto calls = qmhost::recordedCalls("QMPurchase", "requestBilling");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.back(), "5");  // the connection sequence as payload
}

}  // namespace
