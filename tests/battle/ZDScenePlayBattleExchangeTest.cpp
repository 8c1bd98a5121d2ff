// The exchange after a move, the boss hits on the pets and the next pet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "foundation/services/QMGameEvent.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

class ZDScenePlayBattleExchangeTest : public qmtest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    for (const char* event : {"GAME_EVENT_ALL_PET_ATTACK_FINISHED", "GAME_EVENT_NEXT_PET_CONFIRMED",
                              "GAME_EVENT_STAMINA_ZERO", "GAME_EVENT_PLAY_FINISHED"}) {
      const std::string name = event;
      QMGameEvent::getInstance()->addListener(name, "ExchangeTest", [this, name](void* data) {
        events.push_back(name == "GAME_EVENT_PLAY_FINISHED" ? std::string(static_cast<const char*>(data)) : name);
      });
    }
  }
  void TearDown() override {
    QMGameEvent::getInstance()->removeListenerByTag("ExchangeTest");
    BattleTest::TearDown();
  }
  // Three pets and an empty fourth slot against boss 20001 (attack 50).
  Battle* openBattle() {
    party({10000, 10001, 10002, 0}, {7010, 8010, 9010});
    Battle* battle = open();
    if (!battle) return nullptr;
    dig->fieldRow["ボスID"] = "20001";
    battle->setupPets();
    battle->setupBoss();
    battle->roll = [](int, int hi) { return hi; };  // never critical, never avoided
    return battle;
  }
  int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  std::vector<std::string> events;
};

TEST_F(ZDScenePlayBattleExchangeTest, TheBossAnswersOnlyAfterTheLastLivingPet) {
  struct Case {
    const char* name;
    int pet;
    int bossAttacks;
  };
  const Case cases[] = {
      {"pet 0 of 0 and 2", 0, 0},
      {"pet 2 of 0 and 2", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle* battle = openBattle();
    ASSERT_NE(battle, nullptr);
    events.clear();
    battle->petStatus[1]["HP"] = "0";
    battle->bossStatus["HP"] = "900";
    battle->petTurnNumber = c.pet;
    const std::string hp0 = battle->petStatus[0]["HP"];
    bool done = false;
    battle->doPetAndBossBattle([&] { done = true; });
    advance(8.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(count("GAME_EVENT_ALL_PET_ATTACK_FINISHED"), c.bossAttacks);
    EXPECT_EQ(battle->petStatus[0]["HP"] != hp0, c.bossAttacks == 1) << "the boss's hit reached pet 0";
    EXPECT_EQ(battle->petStatus[1]["HP"], "0");
    EXPECT_EQ(count("討伐成功"), 0);
  }
}

TEST_F(ZDScenePlayBattleExchangeTest, AFallenBossWinsTheBattle) {
  Battle* battle = openBattle();
  ASSERT_NE(battle, nullptr);
  battle->bossStatus["HP"] = "0";
  battle->petTurnNumber = 0;
  bool done = false;
  battle->doPetAndBossBattle([&] { done = true; });
  advance(5.0);
  EXPECT_FALSE(done);
  EXPECT_EQ(count("討伐成功"), 1);
}

TEST_F(ZDScenePlayBattleExchangeTest, TheHitThatFellsTheLastPetStillShowsItsNumber) {
  Battle* battle = openBattle();
  ASSERT_NE(battle, nullptr);
  battle->petStatus[0]["HP"] = "0";
  battle->petStatus[1]["HP"] = "0";
  battle->petStatus[2]["HP"] = "10";
  bool done = false;
  battle->doDamageToPetsAndAnimation({{"攻撃倍率", "100"}}, [&] { done = true; });
  EXPECT_TRUE(done) << "the last living pet hands on at once";
  EXPECT_EQ(battle->petStatus[2]["HP"], "0");
  auto* number = child<kit::Node>("g_Anim_disp_pets_HUD", "petDamage_2");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(textOf(number), "50");
  battle->petTurnNumber = 2;
  battle->doNextPetPrepare([] {});
  EXPECT_EQ(count("GAME_EVENT_STAMINA_ZERO"), 1);
}

TEST_F(ZDScenePlayBattleExchangeTest, TheHitsOnThePetsAreStaggered) {
  Battle* battle = openBattle();
  ASSERT_NE(battle, nullptr);
  const std::string full = battle->petStatus[2]["HP"];
  bool done = false;
  battle->doDamageToPetsAndAnimation({{"攻撃倍率", "100"}}, [&] { done = true; });
  EXPECT_NE(battle->petStatus[0]["HP"], battle->petStatus[0]["maxHP"]);
  EXPECT_EQ(battle->petStatus[2]["HP"], full);
  advance(0.35);
  EXPECT_NE(battle->petStatus[1]["HP"], battle->petStatus[1]["maxHP"]);
  EXPECT_FALSE(done);
  advance(0.35);
  EXPECT_TRUE(done);
  EXPECT_EQ(battle->petStatus[3]["HP"], "0") << "the empty slot is not struck";
}

TEST_F(ZDScenePlayBattleExchangeTest, TheNextPetSkipsTheDead) {
  Battle* battle = openBattle();
  ASSERT_NE(battle, nullptr);
  battle->petStatus[1]["HP"] = "0";
  std::vector<int> turns;
  battle->petTurnNumber = -1;
  for (int k = 0; k < 4; ++k) battle->doNextPetPrepare([&] { turns.push_back(battle->petTurnNumber); });
  EXPECT_EQ(turns, (std::vector<int>{0, 2, 0, 2})) << "the empty slot 3 is skipped too";
  EXPECT_EQ(count("GAME_EVENT_NEXT_PET_CONFIRMED"), 4);
}

}  // namespace
