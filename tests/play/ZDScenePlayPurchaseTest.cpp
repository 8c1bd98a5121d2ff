/*
 * Runs purchase events through an open dig that talks to a loopback game server, and checks what
 * becomes of the user's stored receipt. openDig() has to come first, because it sets the scene and
 * the two widget pointers that the later checks read. A test stores a receipt, sends the finish
 * event and polls for the message box, since the answer arrives after sendEvent() has returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "tests/support/shell/LoopbackSceneFixture.h"
#include "tests/support/shell/ServerClientFixture.h"

namespace {

// The dig against the loopback game server.
class ZDScenePlayPurchaseTest : public qmtest::LoopbackSceneTestOf<qmtest::ServerClientTestOf<qmtest::ScenePlayTest>> {
 protected:
  void openDig() {
    // The tests compare the box's text with the bare ids, so these texts have to read as their own
    // ids.
    loadIdTexts({"s015", "s016", "s017"});
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    overlay = zdsh_widget(dig->widgetMap, "g_home_con");
    box = zdsh_widget(dig->widgetMap, "g_message_box");
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(box, nullptr);
  }
  bool boxShown() const { return box->getParent()->isVisible(); }
  std::string boxText() const { return box->getChildByName<kit::ui::Text>("label")->getString(); }

  ZDScenePlay* dig = nullptr;
  kit::ui::Widget* overlay = nullptr;
  kit::ui::Widget* box = nullptr;
};

TEST_F(ZDScenePlayPurchaseTest, AReceiptStaysUntilTheServerHasTakenIt) {
  openDig();
  QMGameEvent* bus = QMGameEvent::getInstance();
  bus->sendEvent("GAME_EVENT_START_PURCHASE");
  EXPECT_TRUE(overlay->isVisible());

  // Refused by a failing server: "s016", and the receipt is kept for the next try.
  user->addReceipt("{\"orderId\":\"x\"},c2ln");
  user->saveInBackground([] {});
  // Set before the finish event, since that event starts the request that has to fail.
  server->switches().set(qmserver::Fault::Status500, {"/dia/purchaseandroid/do"});
  bus->sendEvent("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT");
  EXPECT_EQ(user->getReceipts().size(), 1u) << "while the server has not answered";
  ASSERT_TRUE(waitUntil([&] { return boxShown(); }));
  EXPECT_EQ(boxText(), "s016");
  EXPECT_EQ(user->getReceipts().size(), 1u);
  advance(0.5);
  EXPECT_FALSE(overlay->isVisible());
}

TEST_F(ZDScenePlayPurchaseTest, ATakenReceiptTellsOfTheCrystals) {
  openDig();
  qmserver::Player player;
  // Server and client both start at 0 crystals, so the 3 counted at the end can come from the dia3
  // receipt alone.
  server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("buyer", 0); });
  registerPlayer(player.uuid, 0);
  user->addReceipt("{\"orderId\":\"o-1\",\"productId\":\"dia3\"},c2ln");
  user->saveInBackground([] {});
  QMGameEvent* bus = QMGameEvent::getInstance();
  bus->sendEvent("GAME_EVENT_START_PURCHASE");
  bus->sendEvent("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT");
  ASSERT_TRUE(waitUntil([&] { return boxShown(); }));
  EXPECT_EQ(boxText(), "s015");
  EXPECT_TRUE(user->getReceipts().empty());
  EXPECT_EQ(user->getDia(), 3);
  advance(0.5);
  EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
