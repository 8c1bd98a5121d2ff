/*
 * Checks how a billing request turns into game events and what the Java side records on the way.
 * In the event tests an outcome goes into the app config, QMPurchase is set up and asked to bill,
 * and settle() waits for the answer and steps one frame so that it is delivered. The fixture's
 * listeners copy each delivered event into one list, which the assertions read. Other tests look
 * at the recorded Java calls or the log instead.
 */
#include <gtest/gtest.h>

#include <picojson.h>

#include <string>
#include <vector>

#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMPurchase.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/Log.h"
#include "platform/HostPurchase.h"
#include "tests/support/foundation/HostJavaSideFixture.h"

namespace {

struct Received {
  std::string event;
  std::string param;
};

class QMPurchaseTest : public qmtest::HostJavaSideTest {
 protected:
  void SetUp() override {
    HostJavaSideTest::SetUp();
    // The listeners below are added through this instance, so it has to exist first.
    QMGameEvent::createInstance();
    for (const char* name :
         {"GAME_EVENT_FINISH_PURCHASE", "GAME_EVENT_CANCEL_PURCHASE", "GAME_EVENT_ERROR_PURCHASE"}) {
      std::string event = name;
      // The name is captured by value because each listener outlives its pass of the loop. The
      // text is copied, and a null pointer is kept as "<null>" so that it stays distinct from an
      // empty text.
      QMGameEvent::getInstance()->addListener(event, "test", [this, event](void* data) {
        received.push_back({event, data ? static_cast<const char*>(data) : "<null>"});
      });
    }
  }
  void TearDown() override {
    // The listeners hold `this`, so answers still under way are delivered while the fixture is
    // intact.
    qmhost::waitForPurchaseAnswers();
    frames(1);
    HostJavaSideTest::TearDown();
  }
  void setOutcome(const std::string& outcome, const std::string& receipt = "",
                  const std::string& signature = "") {
    // Changes a copy of the current config, so settings other than these three keep their values.
    auto config = QMAppConfig::current();
    config.purchase.outcome = outcome;
    config.purchase.receipt = receipt;
    config.purchase.signature = signature;
    QMAppConfig::setCurrent(config);
  }
  void setUpStore() {
    QMPurchase::setup("store-key", "GAME_EVENT_FINISH_PURCHASE", "GAME_EVENT_CANCEL_PURCHASE",
                      "GAME_EVENT_ERROR_PURCHASE");
  }
  // Lets the answer thread post and the main thread deliver.
  void settle() {
    qmhost::waitForPurchaseAnswers();
    frames(1);
  }
  std::vector<Received> received;
};

TEST_F(QMPurchaseTest, ConfiguredOutcomeChoosesTheEventPostedBack) {
  struct Case {
    const char* outcome;
    const char* event;
  } cases[] = {
      {"finish", "GAME_EVENT_FINISH_PURCHASE"},
      {"cancel", "GAME_EVENT_CANCEL_PURCHASE"},
      {"error", "GAME_EVENT_ERROR_PURCHASE"},
      {"something else", "GAME_EVENT_ERROR_PURCHASE"},
  };
  setUpStore();
  for (const auto& c : cases) {
    // The list is emptied for each case, so a size of 1 means one event for this request alone.
    received.clear();
    setOutcome(c.outcome);
    QMPurchase::requestBilling("jp.quillmoor.proj7.dia100", "42");
    settle();
    ASSERT_EQ(received.size(), 1u) << c.outcome;
    EXPECT_EQ(received[0].event, c.event) << c.outcome;
    // A finished purchase carries a receipt, which the next test examines; the other events come
    // with an empty text, not with a null pointer.
    if (std::string(c.event) != "GAME_EVENT_FINISH_PURCHASE") {
      EXPECT_EQ(received[0].param, "") << c.outcome;
    }
  }
}

TEST_F(QMPurchaseTest, FinishedPurchaseCarriesAReceiptOfTheRequest) {
  setUpStore();
  setOutcome("finish");
  QMPurchase::requestBilling("jp.quillmoor.proj7.dia100", "42");
  settle();
  ASSERT_EQ(received.size(), 1u);
  picojson::value v;
  ASSERT_EQ(picojson::parse(v, received[0].param), "");
  ASSERT_TRUE(v.is<picojson::object>());
  // An empty configured signature leaves the key out altogether.
  EXPECT_FALSE(v.contains("signature"));
  picojson::value receipt;
  // The receipt is JSON held as a string inside the outer JSON, hence the second parse.
  // picojson::parse returns an error text, and an empty one means success.
  ASSERT_EQ(picojson::parse(receipt, v.get("receipt").to_str()), "");
  EXPECT_EQ(receipt.get("productId").to_str(), "jp.quillmoor.proj7.dia100");
  EXPECT_EQ(receipt.get("developerPayload").to_str(), "42");
}

TEST_F(QMPurchaseTest, ConfiguredReceiptAndSignatureArePassedOn) {
  setUpStore();
  setOutcome("finish", "R", "S");
  QMPurchase::requestBilling("p", "1");
  settle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].param, "{\"receipt\":\"R\",\"signature\":\"S\"}");
}

TEST_F(QMPurchaseTest, AnswerArrivesOnlyThroughTheMainThreadQueue) {
  setUpStore();
  QMPurchase::requestBilling("p", "1");
  qmhost::waitForPurchaseAnswers();
  // The answer has been posted by now, but listeners run only when a frame is stepped, on the main
  // thread. That is why `received` needs no lock.
  EXPECT_TRUE(received.empty());
  frames(1);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(QMPurchaseTest, BillingBeforeSetupIsNeverAnswered) {
  kit::JniHelper::unregisterAllStaticMethods();
  qmhost::installJavaSide();  // a fresh store that has not been set up
  QMPurchase::requestBilling("p", "1");
  settle();
  EXPECT_TRUE(received.empty());
  // The request did reach the Java side, so the missing event is due to the store and not to a
  // lost call.
  EXPECT_EQ(qmhost::recordedCalls("QMPurchase", "requestBilling").size(), 1u);
}

TEST_F(QMPurchaseTest, StoreKeyIsNeitherRecordedNorLogged) {
  setUpStore();
  auto calls = qmhost::recordedCalls("QMPurchase", "setup");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], "GAME_EVENT_FINISH_PURCHASE");
  // Every recorded argument is searched, as the key could also turn up inside a longer text.
  for (const auto& a : calls[0].args) EXPECT_EQ(a.find("store-key"), std::string::npos);
  EXPECT_FALSE(kit::logsink::contains("store-key"));
}

TEST_F(QMPurchaseTest, CheckHasPurchasePassesItsText) {
  QMPurchase::checkHasPurchase("item");
  auto calls = qmhost::recordedCalls("QMPurchase", "checkHasPurchase");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"item"});
}

}  // namespace
