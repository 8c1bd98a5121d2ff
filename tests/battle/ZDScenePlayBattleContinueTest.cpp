// The continue offered after the party's fall, paid in crystals through a
// loopback game server, and the party it brings back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "data/ZDUserData.h"
#include "kit/SimpleAudioEngine.h"
#include "server/ServerSwitches.h"
#include "tests/support/shell/LoopbackSceneFixture.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattleContinueTest
    : public qmtest::LoopbackSceneTestOf<qmtest::ServerClientTestOf<qmtest::BattleTest>> {
 protected:
  void SetUp() override {
    LoopbackSceneTestOf::SetUp();
    loadIdTexts({"s013", "s014", "s024", "s025", "s051", "s052", "s152", "s153"}, {{"s257", "あと__n__回"}});
    tuning("ボス戦コンティニュークリスタル量,2\nボス戦コンティニューHP回復量(%),30\nコンティニュー上限,3\n");
  }

  // A registered player with these crystals on both sides, in a battle of
  // two pets (maximum HP 100 and 2, both fallen) and an empty third slot.
  Battle* openWithCrystals(int dia) {
    registerWithCrystals(dia, "digger");
    party({10000, 10001, 0}, {7010});
    Battle* battle = open();
    if (!battle) return nullptr;
    dig->fieldRow["BGM"] = "BGM_boss";
    battle->setupPets();
    const char* stamina[] = {"100", "2", "0", "0"};
    for (size_t i = 0; i < battle->petStatus.size() && i < 4; ++i) {
      battle->petStatus[i]["Lv"] = "1";
      battle->petStatus[i]["スタミナ"] = stamina[i];
      battle->petStatus[i]["HP"] = "0";
      battle->petKoukaIds[i].clear();
    }
    dig->setStamina(0);
    return battle;
  }

  kit::ui::Widget* box() const { return w("g_message_box"); }
  std::string boxText() const {
    kit::ui::Widget* b = box();
    return b && b->isVisible() ? textOf(b->getChildByName("label")) : "";
  }
  void tapBox(const char* button) {
    tap(box()->getChildByName<kit::ui::Widget>(button));
    advance(0.3);
  }
  // Offers the continue; the answer lands in `answer`.
  void offer(Battle* battle) {
    answer.reset();
    battle->doSelectContinue([this](bool taken) { answer = taken; });
    advance(0.1);
  }

  // Taps the recover button and accepts the question; true once the
  // continue answered that it was taken.
  bool buyContinue() {
    tap(w("g_stso_failed_btn_recover"));
    advance(0.3);
    tapBox("stso_btn_ok_red");
    return waitUntil([&] { return answer.has_value(); }) && *answer;
  }

  std::optional<bool> answer;
};

TEST_F(ZDScenePlayBattleContinueTest, TheLimitEndsTheOffersAndTheTextCountsDown) {
  Battle* battle = openWithCrystals(10);
  ASSERT_NE(battle, nullptr);
  battle->numBossContinued = 2;
  offer(battle);
  tap(w("g_stso_failed_btn_recover"));
  advance(0.3);
  EXPECT_EQ(boxText(), "あと1回") << "the third continue leaves one";
  tapBox("stso_btn_cancel");

  battle->numBossContinued = 3;
  offer(battle);
  EXPECT_EQ(boxText(), "s152");
  EXPECT_FALSE(answer.has_value());
  tapBox("stso_btn_ok");
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
}

TEST_F(ZDScenePlayBattleContinueTest, AnAcceptedSpendBringsThePartyBack) {
  Battle* battle = openWithCrystals(5);
  ASSERT_NE(battle, nullptr);
  offer(battle);
  ASSERT_TRUE(buyContinue());
  EXPECT_EQ(battle->petStatus[0]["HP"], "30");
  EXPECT_EQ(battle->petStatus[1]["HP"], "1") << "30 % of 2 rounds up to one";
  EXPECT_EQ(battle->petStatus[2]["HP"], "0") << "the empty slot stays dead";
  EXPECT_TRUE(battle->isPetDied(2));
  EXPECT_EQ(battle->numBossContinued, 1);
  EXPECT_EQ(dig->getStamina(), dig->getMaxStamina());
  EXPECT_EQ(user->getDia(), 3);
  EXPECT_EQ(serverDia(), 3);
  const auto music = kit::SimpleAudioEngine::getInstance()->calls(kit::SimpleAudioEngine::Call::PlayMusic);
  EXPECT_TRUE(std::any_of(music.begin(), music.end(), [](const auto& call) {
    return call.file.find("BGM_boss") != std::string::npos && call.loop;
  })) << "the field's music again, looped";
}

TEST_F(ZDScenePlayBattleContinueTest, ARefusedOrFailedSpendChangesNothingAndTheOfferStays) {
  struct Case {
    const char* name;
    qmserver::Fault fault;
  } cases[] = {{"status 500", qmserver::Fault::Status500}, {"connection closed", qmserver::Fault::CloseConnection}};
  Battle* battle = openWithCrystals(5);
  ASSERT_NE(battle, nullptr);
  offer(battle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->switches().set(c.fault, {"/dia/dec/do", 1});
    tap(w("g_stso_failed_btn_recover"));
    advance(0.3);
    tapBox("stso_btn_ok_red");
    ASSERT_TRUE(waitUntil([&] { return boxText() == "s013"; }));
    tapBox("stso_btn_ok");
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(battle->petStatus[0]["HP"], "0");
    EXPECT_EQ(battle->numBossContinued, 0);
    EXPECT_EQ(dig->getStamina(), 0);
    EXPECT_EQ(serverDia(), 5);
  }
  // The offer still works.
  ASSERT_TRUE(buyContinue());
  EXPECT_EQ(serverDia(), 3);
}

TEST_F(ZDScenePlayBattleContinueTest, TooFewCrystalsOpenTheShop) {
  Battle* battle = openWithCrystals(1);
  ASSERT_NE(battle, nullptr);
  offer(battle);
  tap(w("g_stso_failed_btn_recover"));
  advance(0.3);
  EXPECT_TRUE(w("g_home_buydia")->isVisible());
  EXPECT_EQ(boxText(), "");
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(battle->petStatus[0]["HP"], "0");
}

TEST_F(ZDScenePlayBattleContinueTest, GivingUpAsksFirst) {
  Battle* battle = openWithCrystals(5);
  ASSERT_NE(battle, nullptr);
  offer(battle);
  kit::ui::Widget* close = w("g_stso_failed_btn_close");
  tap(close);
  advance(0.3);
  EXPECT_EQ(boxText(), "s153");
  tapBox("stso_btn_cancel");
  EXPECT_FALSE(answer.has_value()) << "cancelled: the offer stays";
  tap(close);
  advance(0.3);
  EXPECT_EQ(boxText(), "s153");
  tapBox("stso_btn_ok_red");
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  EXPECT_EQ(serverDia(), 5);
}

}  // namespace
