/*
 * Covers the offer a dig makes when stamina or time has run out: spend a crystal and go on, or
 * give up. showRecoverChance() gets the reason and a resume callback, and the reason decides what
 * is bought. The taps then go through a question box before anything is spent or ended. The tests
 * watch three results together: the callback's flag, the recorded events and the crystal balance,
 * on the client, the server or both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMGameEvent.h"
#include "tests/support/shell/LoopbackSceneFixture.h"

namespace {

// The dig with a loopback game server that counts the player's crystals.
class ZDScenePlayRecoverTest
    : public qmtest::LoopbackSceneTestOf<qmtest::ServerClientTestOf<qmtest::ScenePlayTest>> {
 protected:
  void SetUp() override {
    // The base set-up runs first, so that the fixture is in place before texts are loaded and
    // listeners added.
    LoopbackSceneTestOf::SetUp();
    loadIdTexts({"s013", "s024", "s025", "s038", "s039", "s141"});
    for (const char* name : {"GAME_EVENT_PLAY_FINISHED", "GAME_EVENT_ITEM_STAMINA_RECOVERY", "GAME_EVENT_ITEM_TIME_EXTENSION"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { events.push_back(name); });
  }

  // A registered player with these crystals on both sides, in a dig.
  void openWithCrystals(int dia) {
    registerWithCrystals(dia, "digger");
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
  }
  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(dig->widgetMap, name); }
  // Taps a button of the question box by its child name and gives the box 0.3 s to react before
  // the next check.
  void tapBox(const char* button) {
    tap(widget("g_message_box")->getChildByName<kit::ui::Widget>(button));
    advance(0.3);
  }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> events;
};

TEST_F(ZDScenePlayRecoverTest, ACrystalBuysFullStaminaAndTheDigGoesOn) {
  openWithCrystals(2);
  dig->setStamina(0);
  dig->isBusy = true;
  bool resumed = false;
  dig->showRecoverChance("スタミナ切れ", [&] { resumed = true; });
  EXPECT_TRUE(widget("g_failrecover_frame")->isVisible());
  kit::ui::Widget* buy = widget("g_stso_failed_btn_recover");
  tap(buy);
  advance(0.3);
  // The question first; cancelling it spends nothing.
  tapBox("stso_btn_cancel");
  EXPECT_EQ(user->getDia(), 2);
  EXPECT_FALSE(resumed);

  tap(buy);
  advance(0.3);
  tapBox("stso_btn_ok_red");
  // The purchase is answered by the server, so the resume callback comes some time after the tap.
  ASSERT_TRUE(waitUntil([&] { return resumed; }));
  EXPECT_EQ(dig->getStamina(), dig->getMaxStamina());
  EXPECT_TRUE(dig->usedRecoverChance);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(user->getDia(), 1);
  EXPECT_EQ(serverDia(), 1);
  // Comparing the whole list also shows that the cancelled question sent none of the recorded
  // events.
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_ITEM_STAMINA_RECOVERY"});
}

TEST_F(ZDScenePlayRecoverTest, BoughtTimeCountsFromNowAfterATimeTrap) {
  openWithCrystals(1);
  dig->isTimeAttack = true;
  dig->timeLimit = 60;
  dig->elapsedTime = 95.5f;  // a time trap pushed it 35 s past the limit
  bool resumed = false;
  dig->showRecoverChance("タイムオーバー", [&] { resumed = true; });
  tap(widget("g_stso_failed_btn_recover"));
  advance(0.3);
  tapBox("stso_btn_ok_red");
  ASSERT_TRUE(waitUntil([&] { return resumed; }));
  // The 20 s are added to the whole seconds already elapsed: 95.5 counts as 95, which gives 115.
  // Added to the old limit they would give 80, which is already past.
  EXPECT_FLOAT_EQ(dig->timeLimit, 95 + 20);
  EXPECT_EQ(dig->getRemainingTime(), 20);
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_ITEM_TIME_EXTENSION"});
}

TEST_F(ZDScenePlayRecoverTest, WithoutCrystalsTheShopOpensAndNothingIsSpent) {
  openWithCrystals(0);
  dig->setStamina(0);
  bool resumed = false;
  dig->showRecoverChance("スタミナ切れ", [&] { resumed = true; });
  tap(widget("g_stso_failed_btn_recover"));
  advance(0.3);
  // With no crystal to spend, the tap leads straight to the shop and the question box stays away.
  EXPECT_TRUE(widget("g_home_buydia")->isVisible());
  EXPECT_FALSE(widget("g_message_box")->isVisible());
  EXPECT_EQ(dig->getStamina(), 0);
  EXPECT_FALSE(dig->usedRecoverChance);
  EXPECT_FALSE(resumed);
}

TEST_F(ZDScenePlayRecoverTest, GivingUpEndsTheDigWithTheReason) {
  openWithCrystals(1);
  bool resumed = false;
  dig->showRecoverChance("スタミナ切れ", [&] { resumed = true; });
  kit::ui::Widget* close = widget("g_stso_failed_btn_close");
  tap(close);
  advance(0.3);
  tapBox("stso_btn_cancel");
  EXPECT_TRUE(events.empty()) << "cancelled: the offer stays";
  tap(close);
  advance(0.3);
  tapBox("stso_btn_ok_red");
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_PLAY_FINISHED"});
  EXPECT_FALSE(widget("g_failrecover_frame")->isVisible());
  EXPECT_FALSE(resumed);
  EXPECT_EQ(serverDia(), 1);

  // Any other reason offers nothing.
  events.clear();
  dig->showRecoverChance("クリア", [&] { resumed = true; });
  EXPECT_FALSE(resumed);
}

}  // namespace
