#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"

namespace {

using qmtest::writeFile;

class ZDScenePlayFinishTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    QMGameEvent::getInstance()->addListener("GAME_EVENT_PLAY_FINISHED", "Test", [this](void* data) {
      finished.push_back(static_cast<const char*>(data));
    });
  }

  // Opens the dig on the ten-floor fixture field and gives its row the
  // figures the finish reads: experience 100, coins 7, a time limit of 120 s
  // with thresholds 60 and 90, boss "9001".
  void openField(const std::string& type) {
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    dig->fieldRow["経験値"] = "100";
    dig->fieldRow["コイン"] = "7";
    dig->fieldRow["制限時間"] = "120";
    dig->fieldRow["経過時間1"] = "60";
    dig->fieldRow["経過時間2"] = "90";
    dig->fieldRow["ボスID"] = "9001";
    dig->isTimeAttack = type == "タイマー";
    dig->isBattleField = type == "戦闘";
    dig->timeLimit = 120;
    dig->dailyQuestIds = {"110", "120", "210"};
  }
  void treasure(const std::string& id) {
    dig->fieldRow["宝ID1"] = id;
    dig->fieldRow["宝比1"] = "100";
  }
  std::string daily(const std::string& key) {
    return qm_mvss(store->getDictionary("dailyquest"), key, "");
  }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> finished;
};

struct FinishCase {
  const char* name;
  const char* kind;
  const char* fieldType;  // "", "タイマー" or "戦闘"
  int floor;              // the floor index reached
  float elapsed;
  bool usedRecover;
  std::map<std::string, int> items;  // what the user data holds after
  int64_t exp;
  int coins;
  int medals;
  const char* lastCleared;
  const char* bossCount;
};

TEST_F(ZDScenePlayFinishTest, WritesTheResultsOfEachKindAndField) {
  // Gained: three normal copper units, one high, one normal jewel.
  const std::vector<std::string> gained = {"1000", "1000", "1000", "1001", "2050"};
  const FinishCase cases[] = {
      // An ordinary clear: everything kept, the unknown treasure is the 5 % bonus.
      {"clear", "クリア", "", 9, 0, false, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 105, 0, 0, "100101", ""},
      // Stamina out on the third floor: half of each stack rounded up, 30 of 100 experience.
      {"stamina out", "スタミナ切れ", "", 2, 0, false, {{"1000", 2}, {"1001", 1}, {"2050", 1}}, 30, 0, 0, "", ""},
      // A lost battle keeps nothing and earns nothing.
      {"battle lost", "討伐失敗", "戦闘", 9, 0, false, {}, 0, 0, 0, "", "2"},
      // A battle won before its first turn: everything, the field's experience, coins, rank 4 with
      // all three medals, the boss count.
      {"battle won", "討伐成功", "戦闘", 9, 0, false, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 100, 7, 7, "100101", "3"},
      // A timed dig out of time: no medal, no coins, the floors' share of experience.
      {"time over", "タイムオーバー", "タイマー", 4, 130, false, {{"1000", 2}, {"1001", 1}, {"2050", 1}}, 50, 0, 0, "", ""},
      // Used 30 s of 120: fast, all three medals.
      {"fast clear", "クリア", "タイマー", 9, 30, false, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 100, 7, 7, "100101", ""},
      // As fast after a bought recover chance: medal 1 only.
      {"fast after recover", "クリア", "タイマー", 9, 30, true, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 100, 7, 1, "100101", ""},
      // Used exactly 60 s: not fast, but good.
      {"good clear", "クリア", "タイマー", 9, 60, false, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 100, 7, 3, "100101", ""},
      // Used 100 s: medal 1.
      {"slow clear", "クリア", "タイマー", 9, 100, false, {{"1000", 3}, {"1001", 1}, {"2050", 1}}, 100, 7, 1, "100101", ""},
  };
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    document(R"({"exp":0,"coin":0,"items":{},"timeattackMedals":{},"numClearBossId":{"9001":"2"},"dailyquest":{}})");
    ZDUserData::createInstance(store);
    finished.clear();
    openField(c.fieldType);
    dig->field->currentFloor = c.floor;
    dig->elapsedTime = c.elapsed;
    dig->usedRecoverChance = c.usedRecover;
    dig->gainedItemIds = gained;
    dig->doFinish(c.kind);

    ZDUserData* data = ZDUserData::getInstance();
    for (const char* id : {"1000", "1001", "2050"}) {
      auto expected = c.items.find(id);
      EXPECT_EQ(data->getNumPlayerItem(id), expected == c.items.end() ? 0 : expected->second) << id;
    }
    EXPECT_EQ(data->getPlayerExp(), c.exp);
    EXPECT_EQ(data->getCoin(), c.coins);
    int medals = 0;
    for (int bit : {1, 2, 4}) medals |= data->hasTimeAttackMedal("100101", bit) ? bit : 0;
    EXPECT_EQ(medals, c.medals);
    EXPECT_EQ(dig->wonMedal4, c.medals == 7);
    EXPECT_EQ(dig->wonMedal2, c.medals == 3);
    EXPECT_EQ(store->getString("lastClearedFieldId"), c.lastCleared);
    if (*c.bossCount) {
      EXPECT_EQ(qm_mvss(store->getDictionary("numClearBossId"), "9001", ""), c.bossCount);
    }
    // The daily counters take every unit dug, whatever was kept.
    EXPECT_EQ(daily("110_val"), "4");
    EXPECT_EQ(daily("210_val"), "4");
    EXPECT_EQ(daily("120_val"), "1");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished.front(), c.kind);
    // Everything was saved once, before the event.
    ASSERT_TRUE(openStore());
    EXPECT_EQ(user->getPlayerExp(), c.exp);
  }
}

TEST_F(ZDScenePlayFinishTest, TreasureDecidesTheReward) {
  struct TreasureCase {
    const char* id;
    const char* stored;  // treasureItemId after the finish
    int64_t exp;         // base 100 plus the bonus
    const char* item;
    int count;
    int coins;
  };
  const TreasureCase cases[] = {
      {"20", "20", 100, "", 0, 7},          {"3004", "3004", 200, "", 0, 0}, {"3001", "3001", 110, "", 0, 0},
      {"3000", "3000", 105, "", 0, 0},      {"3999", "3999", 105, "", 0, 0}, {"2053", "2053", 100, "2050", 3, 0},
      {"1053", "3000", 105, "1050", 0, 0},  {"5000", "5000", 100, "5000", 1, 0}, {"6010", "6010", 100, "6010", 1, 0},
      {"abc", "3000", 105, "", 0, 0},
  };
  for (const TreasureCase& c : cases) {
    SCOPED_TRACE(c.id);
    document(R"({"exp":0,"coin":0,"items":{},"collectionItems":{}})");
    ZDUserData::createInstance(store);
    openField("");
    treasure(c.id);
    dig->field->currentFloor = 9;
    dig->doFinish("クリア");
    EXPECT_EQ(dig->treasureItemId, c.stored);
    EXPECT_EQ(ZDUserData::getInstance()->getPlayerExp(), c.exp);
    EXPECT_EQ(ZDUserData::getInstance()->getCoin(), c.coins);
    if (*c.item) {
      EXPECT_EQ(ZDUserData::getInstance()->getNumPlayerItem(c.item), c.count);
    }
  }
}

TEST_F(ZDScenePlayFinishTest, CollectionItemsAreFoundUntilNoneIsLeft) {
  document(R"({"exp":0,"collectionItems":{"100101":"5"}})");
  ZDUserData::createInstance(store);
  openField("");
  dig->fieldRow["宝ID1"] = "40";
  dig->fieldRow["宝比1"] = "50";
  dig->fieldRow["宝ID2"] = "1000";
  dig->fieldRow["宝比2"] = "50";
  // Only item 2 is still unknown; once it is found, "40" is never drawn.
  dig->fieldRow["宝ID2"] = "";
  dig->fieldRow["宝比2"] = "0";
  dig->field->currentFloor = 9;
  dig->doFinish("クリア");
  EXPECT_EQ(dig->treasureItemId, "40");
  EXPECT_TRUE(ZDUserData::getInstance()->hasCollectionItem("100101", 2));
  EXPECT_EQ(ZDPlayData::getInstance()->newCollectionItems, std::vector<int>{2});

  dig->fieldRow["宝ID2"] = "1000";
  dig->fieldRow["宝比2"] = "50";
  for (int i = 0; i < 50; ++i) EXPECT_EQ(dig->decideTreasureItemId("100101"), "1000");
  dig->fieldRow["宝比2"] = "0";
  EXPECT_EQ(dig->decideTreasureItemId("100101"), "") << "no positive weight";
}

TEST_F(ZDScenePlayFinishTest, OnlyTheFirstFinishCounts) {
  document(R"({"exp":0,"coin":0,"items":{}})");
  ZDUserData::createInstance(store);
  openField("タイマー");
  dig->gainedItemIds = {"1000"};
  dig->field->currentFloor = 9;
  dig->doFinish("クリア");
  dig->doFinish("クリア");
  dig->doFinish("スタミナ切れ");
  EXPECT_EQ(ZDUserData::getInstance()->getCoin(), 7);
  EXPECT_EQ(ZDUserData::getInstance()->getNumPlayerItem("1000"), 1);
  EXPECT_EQ(finished, std::vector<std::string>{"クリア"});
}

TEST_F(ZDScenePlayFinishTest, ExperienceIsCappedOnlyByALevelTableThatHasTheLastLevel) {
  // The fixture's level table stops at level 3: no cap, the whole gain is stored.
  document(R"({"exp":50,"heart":1,"maxHeart":5})");
  ZDUserData::createInstance(store);
  openField("");
  dig->startExp = 50;
  dig->field->currentFloor = 9;
  dig->fieldRow["宝ID1"] = "3004";
  dig->fieldRow["宝比1"] = "100";
  dig->doFinish("クリア");
  EXPECT_EQ(ZDUserData::getInstance()->getPlayerExp(), 250);
  EXPECT_EQ(ZDUserData::getInstance()->getNumHeart(), ZDUserData::getInstance()->getMaxHeart())
      << "level 1 to 2 refills the hearts";
  EXPECT_EQ(dig->expAfterPlay, 250);
}

TEST_F(ZDScenePlayFinishTest, ExperienceStopsShortOfTheLastLevelsTotal) {
  std::string levels = "id,経験値合計,スタミナ\n";
  for (int level = 1; level <= 100; ++level) levels += std::to_string(level) + "," + std::to_string(level * 10) + ",150\n";
  writeFile(tempDir() / "MstPlayerLevel.csv", levels);
  document(R"({"exp":950})");
  ZDUserData::createInstance(store);
  openField("");
  dig->startExp = 950;
  dig->field->currentFloor = 9;
  dig->doFinish("クリア");
  EXPECT_EQ(ZDUserData::getInstance()->getPlayerExp(), 999);
  EXPECT_EQ(dig->expAfterPlay, 950 + 105) << "the presentation gets the whole gain";
}

TEST_F(ZDScenePlayFinishTest, DefeatedEnemiesAndPetEffectsAddExperience) {
  writeFile(tempDir() / "MstEnemy.csv", "id,名前,耐久度,スタミナ消費,変身,レベル,経験値\n500,スライム,2,3,0,1,12.5\n");
  writeFile(tempDir() / "MstKouka.csv", "id,名称,値\n131,経験,20\n");
  document(R"({"exp":0})");
  ZDUserData::createInstance(store);
  openField("");
  dig->petKoukaIds = {131};
  dig->field->currentFloor = 9;
  dig->field->fieldObjects[0]->objectId = 500;
  dig->field->fieldObjects[0]->isDugOut = true;
  dig->skillDefeatedEnemyIds = {500};
  dig->doFinish("クリア");
  // base 100, treasure 5 %, pets 20 %, two enemies of 12.5 % each.
  EXPECT_EQ(ZDUserData::getInstance()->getPlayerExp(), 100 + 5 + 20 + 25);
}

}  // namespace
