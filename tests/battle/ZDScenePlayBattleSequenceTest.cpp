// The battle's start and its turns, driven through the director with the
// virtual clock and touches injected as the platform delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMGameEvent.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

// The tuning values the set-up insists on, thirteen in all. With any of them missing, the battle
// ends as lost before it begins, so a new guarded key has to be added here and in the count
// checked by the missing-value test.
const char* const kGuarded =
    "基本分母,100\nフォーク時のクリティカルアップ値,10\nスプーン時の回避率アップ値,10\nChain8攻撃アップ値,150\n"
    "Chain8クリティカルアップ値,30\nChain7攻撃アップ値,130\nChain7クリティカルアップ値,20\nChain6攻撃アップ値,110\n"
    "クリティカル倍率,150\nボスクリティカル倍率,150\nボス戦コンティニュークリスタル量,5\n"
    "ボス戦コンティニューHP回復量(%),100\nコンティニュー上限,3\n";
// Values outside the guarded set, loaded alone by the missing-value test. The bp entries are
// small, which keeps a turn to few steps of the clock.
const char* const kBoard = "bp001,0.1\nbp002,0.05\nbp003,0.1\nbp004,0.01\nbp017,0\nbp025,0.2\n攻撃ドロップポイント基準値,100\nドロップ係数値,10\n最大攻撃倍率,300\n";

// Column c's k-th scripted drop is colour (c + k) % 4 + 1: the start fill has
// no chain, and column 0 taken whole refills to match column 1 row by row,
// pairs that form no chain either.
std::string scriptedDrops() {
  // One line per k, one value per column: k = 0 gives 1,2,3,4,1 and k = 1 gives 2,3,4,1,2. Column
  // 0 starts as 1,2,3,4,1 and, once taken, refills from k = 5 with 2,3,4,1,2, which is how column
  // 1 started. Forty lines are eight fills of a column of five.
  std::string rows;
  for (int k = 0; k < 40; ++k) {
    for (int c = 0; c < 5; ++c) rows += (c ? "," : "") + std::to_string((c + k) % 4 + 1);
    rows += "\n";
  }
  return rows;
}

// Holds what a whole battle needs to run the same way each time: full tuning, texts, scripted
// drops and a record of the events in the order they were sent. The tests start a battle, step the
// clock until a route may be traced, and judge the turn by that record and the battle's state.
class ZDScenePlayBattleSequenceTest : public qmtest::BattleTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the texts are written into its temporary directory.
    BattleTest::SetUp();
    loadTexts();
    tuning(std::string(kGuarded) + kBoard);
    for (const char* event : {"GAME_EVENT_START_BATTLE", "GAME_EVENT_DROP_FIXED", "GAME_EVENT_COMBO_EFFECT_APPEARED",
                              "GAME_EVENT_MAX_CHAIN_EFFECT_FINISHED", "GAME_EVENT_ROUTE_DROP_DESTROYED",
                              "GAME_EVENT_NEXT_PET_CONFIRMED", "GAME_EVENT_ROUTE_CONFIRMED", "GAME_EVENT_PLAY_FINISHED"}) {
      // A copy, since the listener below outlives the loop variable.
      const std::string name = event;
      QMGameEvent::getInstance()->addListener(name, "SequenceTest", [this, name](void* data) {
        // The end of play is stored as its result text, 討伐成功 or 討伐失敗, and not under the event's
        // name. count() must therefore be asked for the result. The cast relies on this event
        // carrying a C string.
        events.push_back(name == "GAME_EVENT_PLAY_FINISHED" ? std::string(static_cast<const char*>(data)) : name);
      });
    }
    // Registered before a test opens the dig. The file name carries the field id 100101, the same
    // id a won battle records.
    extraEntries.push_back({"StaticDrops100101.csv", scriptedDrops()});
  }
  void TearDown() override {
    // The listeners hold this fixture's pointer and write to its events, so they have to go before
    // it does.
    QMGameEvent::getInstance()->removeListenerByTag("SequenceTest");
    BattleTest::TearDown();
  }

  // Texts with placeholders are filled in by the battle: __n__ターン becomes 1ターン on the first turn,
  // and __name__ gives way to the boss's name. The function returns void because ASSERT_TRUE can
  // be used only in such a function.
  void loadTexts() {
    qmtest::writeFile(tempDir() / "Texts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
              "<key>s020</key><string>とじる</string><key>s024</key><string>はい</string>"
              "<key>s025</key><string>いいえ</string><key>s051</key><string>回復</string>"
              "<key>s052</key><string>あきらめる</string><key>s153</key><string>あきらめますか</string>"
              "<key>s283</key><string>__n__ターン</string><key>s285</key><string>__name__があらわれた</string>"
              "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Texts.plist").string()));
  }

  // The dig with the given party against boss 20001, the battle started.
  Battle* start(const std::vector<int>& pets) {
    party(pets, {7010});
    Battle* battle = open();
    if (!battle) return nullptr;
    // The boss, the battle flag and the roll have to be set between open() and startBattle(),
    // which begins the sequence with them.
    dig->fieldRow["ボスID"] = "20001";
    dig->isBattleField = true;
    battle->roll = [](int, int hi) { return hi; };  // never critical, never avoided
    dig->startBattle({});
    return battle;
  }
  // Steps the clock until the player may trace a route; false after 20 s.
  bool untilRouteOpen(Battle* battle) {
    // Steps of 0.05 s, 400 at most. Stopping at the first step that opens the route lets a test
    // read the state before anything else moves.
    for (int i = 0; i < 400 && !battle->isRouteEnabled; ++i) advance(0.05);
    return battle->isRouteEnabled;
  }
  // A touch at the centre of the cell (row -1 just under the grid), in
  // window coordinates, through the director.
  kit::Vec2 at(Battle* battle, int c, int r) const {
    // For row -1 the offset is 90 instead of 48: -96 + 90 puts the touch 6 points under the grid's
    // lower edge, where 48 would put it 48 points under.
    return kit::Vec2(battle->fieldOrigin.x + float(c) * 96 + 48, battle->fieldOrigin.y + float(r) * 96 + (r < 0 ? 90 : 48));
  }
  // Column c from the top row down and out under the grid.
  void traceColumn(Battle* battle, int c) {
    // The finger goes down on row 4, visits rows 3 to 0, then -1, and lifts there. The lift has to
    // be under the grid: on a cell it would cancel the route. The short advances let the clock run
    // between touches.
    qmtest::touchDown(at(battle, c, 4));
    advance(0.02);
    for (int r = 3; r >= -1; --r) {
      qmtest::touchMove(at(battle, c, r));
      advance(0.02);
    }
    qmtest::touchUp(at(battle, c, -1));
  }
  int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  std::string text(const std::string& name) const { return textOf(w(name)); }

  std::vector<std::string> events;
};

// The turn loop is entered by the same steps that follow a route, but on the first pass there are
// no chains to reward and no drops to attack with. The step for the maximum chain still sends its
// event, because the sequence continues from it.
TEST_F(ZDScenePlayBattleSequenceTest, TheFirstPassPreparesTheFirstPetWithoutBonusOrAttack) {
  Battle* battle = start({10000, 10001, 10002});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_TRUE(dig->isBattleRunning);
  EXPECT_EQ(battle->petTurnNumber, 0);
  EXPECT_EQ(battle->turnCount, 1);
  EXPECT_EQ(text("g_label_kaisou"), "1ターン");
  EXPECT_EQ(count("GAME_EVENT_COMBO_EFFECT_APPEARED"), 0);
  EXPECT_EQ(count("GAME_EVENT_MAX_CHAIN_EFFECT_FINISHED"), 1);
  const std::vector<std::string> order = {"GAME_EVENT_START_BATTLE", "GAME_EVENT_DROP_FIXED",
                                          "GAME_EVENT_MAX_CHAIN_EFFECT_FINISHED", "GAME_EVENT_NEXT_PET_CONFIRMED"};
  // Compares the whole record, so an extra event, such as a combo or a destroyed route, would fail
  // the test as much as a missing one.
  EXPECT_EQ(events, order);
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) EXPECT_EQ(battle->field.dropIds[c][r] != 0, true) << c << "," << r;
  // 900 is the boss's full HP.
  EXPECT_EQ(battle->bossStatus["HP"], "900") << "no attack on the first pass";
}

// This is the production build, where every development switch reads off:
// the battle puts no cell labels over the grid.
TEST_F(ZDScenePlayBattleSequenceTest, AProductionBuildShowsNoCellLabels) {
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  kit::Node* root = dig->uiRoots["ScenePlayUi_001"];
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getChildByName("debugcells"), nullptr);
}

TEST_F(ZDScenePlayBattleSequenceTest, TheDeepestFloorOfABattleFieldStartsTheBattle) {
  // start() is not used here, because nextKaisou() itself has to lead to the battle.
  party({10000}, {7010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  dig->fieldRow["ボスID"] = "20001";
  dig->isBattleField = true;
  // Standing on the last floor, the dig has no further floor to go to, so the next step is the
  // boss.
  dig->field->currentFloor = dig->lastFloorIndex();
  dig->nextKaisou();
  advance(1.0);
  EXPECT_FALSE(dig->isBattleRunning) << "the music fades first";
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_TRUE(dig->isBattleRunning);
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 1);
  // The dig's touches now reach the battle.
  qmtest::touchDown(at(battle, 3, 4));
  advance(0.02);
  // One touch on the top row makes one cursor, which shows that the touch went through the dig to
  // the battle.
  EXPECT_EQ(battle->cursors.size(), 1u);
  qmtest::touchUp(at(battle, 3, 4));
}

TEST_F(ZDScenePlayBattleSequenceTest, TheIntroNamesTheBossBeforeTheBattleBegins) {
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  advance(1.0);
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 0);
  // The clock is now at 2.2 s: the name is on screen, but the start event has not been sent. The
  // battle must not begin under the message.
  advance(1.2);
  EXPECT_EQ(text("g_stso_disp_message"), "ボス岩があらわれた");
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 0);
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 1);
}

TEST_F(ZDScenePlayBattleSequenceTest, TheEntranceMovementPlaysToItsEndWithoutTheNestFrame) {
  // The entrance's own movement of one second, in a layout without "g_nest_frame".
  qmtest::writeFile(tempDir() / "Anim_Play.ExportJson",
                    R"({"armatures":[{"name":"Anim_Play","bones":[{"name":"boss","parent":"","displays":[]}]}],)"
                    R"("animations":[{"name":"Anim_Play","movements":[{"name":"ボス出現","frame_count":60,)"
                    R"("duration_to":0,"loop":false,"bones":{}}]}],"config_file_path":[]})");
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  // Confirms the premise: without the frame, the wait can rest only on the movement itself.
  ASSERT_EQ(w("g_nest_frame"), nullptr);
  advance(0.5);
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 0) << "the entrance still plays";
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 1);
}

TEST_F(ZDScenePlayBattleSequenceTest, ARouteWithoutChainsStillPassesTheMaxChainStepAndCountsTheTurn) {
  Battle* battle = start({10000, 10001});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  // Forgets the first pass, so that the counts below belong to this one turn.
  events.clear();
  traceColumn(battle, 0);
  EXPECT_EQ(count("GAME_EVENT_ROUTE_CONFIRMED"), 1);
  advance(0.5);
  // Checked before the wait: were the route still open, untilRouteOpen() would return at once and
  // the test would read the state before the attack.
  EXPECT_FALSE(battle->isRouteEnabled);
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_EQ(count("GAME_EVENT_COMBO_EFFECT_APPEARED"), 0);
  EXPECT_EQ(count("GAME_EVENT_MAX_CHAIN_EFFECT_FINISHED"), 1);
  EXPECT_EQ(count("GAME_EVENT_ROUTE_DROP_DESTROYED"), 2) << "once at the exit, once before the next turn";
  EXPECT_LT(std::stoi(battle->bossStatus["HP"]), 900) << "pet 0 attacked with the route's drops";
  // With two pets the turn passes from pet 0 to pet 1 and the count stays at 1; it would rise when
  // pet 0 is up again.
  EXPECT_EQ(battle->petTurnNumber, 1);
  EXPECT_EQ(battle->turnCount, 1) << "the turn counts when the first pet comes round again";
}

TEST_F(ZDScenePlayBattleSequenceTest, AFallenBossWinsAndRecordsTheField) {
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  // With 1 HP left, a single hit fells the boss.
  battle->bossStatus["HP"] = "1";
  traceColumn(battle, 2);
  // Waits up to 10 s for the result, which is the payload of the end event.
  for (int i = 0; i < 200 && count("討伐成功") == 0; ++i) advance(0.05);
  EXPECT_EQ(count("討伐成功"), 1);
  EXPECT_EQ(ZDUserData::getInstance()->getData()->getString("lastClearedFieldId"), "100101");
}

TEST_F(ZDScenePlayBattleSequenceTest, ADeclinedContinueLosesTheBattle) {
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  // The only pet is left with 1 HP, so the boss's next hit fells the whole party and brings up the
  // offer to continue.
  battle->petStatus[0]["HP"] = "1";
  traceColumn(battle, 1);
  kit::ui::Widget* close = w("g_stso_failed_btn_close");
  for (int i = 0; i < 200 && !w("g_failrecover_frame")->isVisible(); ++i) advance(0.05);
  ASSERT_TRUE(w("g_failrecover_frame")->isVisible());
  // Closing the offer is not yet a defeat: a message box asks again, and its red button confirms
  // giving up. The pause between the taps gives the box time to appear.
  tap(close);
  advance(0.3);
  tap(w("g_message_box")->getChildByName<kit::ui::Widget>("stso_btn_ok_red"));
  advance(0.5);
  EXPECT_EQ(count("討伐失敗"), 1);
  EXPECT_EQ(count("討伐成功"), 0);
  // A lost battle must not record the field as cleared.
  EXPECT_EQ(ZDUserData::getInstance()->getData()->getString("lastClearedFieldId"), "");
}

TEST_F(ZDScenePlayBattleSequenceTest, AMissingGuardedValueEndsThePlayAsALostBattle) {
  // Loads the board values alone, which takes away the guarded ones from SetUp().
  tuning(kBoard);
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  advance(0.5);
  EXPECT_EQ(count("討伐失敗"), 1);
  EXPECT_FALSE(dig->isBattleRunning) << "the set-up stops before it changes anything";
  // No grid layer was created, so the check runs before the field is built.
  EXPECT_EQ(battle->dropLayer, nullptr);
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 0);
  // One for each entry of kGuarded; the board values are not among them.
  EXPECT_EQ(Battle::missingTuningKeys().size(), 13u);
}

}  // namespace

namespace {

// The battle's development aids, each turned on through the debug property
// lists; a production build reads the same lists and shows none of them.
class ZDScenePlayBattleDevelopmentTest : public ZDScenePlayBattleSequenceTest {
 protected:
  void TearDown() override {
    // The switches go first, while the temporary directory they were written to is still there, so
    // that none of them reaches the next test.
    qmtest::dropDebugSwitches(tempDir());
    ZDScenePlayBattleSequenceTest::TearDown();
  }
  // The dig with the debug labels the development layout carries.
  Battle* startWithDebugLabels(const std::vector<int>& pets) {
    // Repeats start() because the labels have to be added after open() has built the layout and
    // before startBattle() looks at them.
    party(pets, {7010});
    Battle* battle = open();
    if (!battle) return nullptr;
    kit::ui::Widget* root = dig->uiRoots["ScenePlayUi_001"];
    for (const char* name : {"g_boss_hp", "g_pet_hp_0", "g_pet_hp_1", "g_pet_hp_2", "g_pet_hp_3", "g_last_damage_to_boss",
                             "g_last_damage_to_pets"}) {
      // The text starts as "-", so a "0" found later was written by the battle.
      kit::ui::TextBMFont* label = kit::ui::TextBMFont::create("-", "debug.fnt");
      label->setName(name);
      root->addChild(label);
      // The map entry is for lookup by name; adding the label to the tree alone would not give
      // one.
      dig->widgetMap[name] = label;
    }
    dig->fieldRow["ボスID"] = "20001";
    dig->isBattleField = true;
    battle->roll = [](int, int hi) { return hi; };
    dig->startBattle({});
    return battle;
  }
};

TEST_F(ZDScenePlayBattleDevelopmentTest, CellAndDebugLabelsFollowTheGridAndTheHitPoints) {
  // The switches are written before the dig opens, in both kinds of build; only a development
  // build acts on them.
  qmtest::useDebugSwitches(tempDir(), {{"ボス戦でマス状態を表示する", "1"}, {"ボス戦でデバッグラベルを有効にする", "1"}});
  Battle* battle = startWithDebugLabels({10000, 10001});
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(untilRouteOpen(battle));
  kit::Node* cells = dig->uiRoots["ScenePlayUi_001"]->getChildByName("debugcells");
#ifdef QM_DEVELOPMENT_BUILD
  ASSERT_NE(cells, nullptr);
  advance(0.5);  // the labels are redrawn every 0.2 s
  // One label per slot of the grid, each naming the slot's drop id, the
  // drop's state and its place.
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 5; ++r) {
      auto* label = cells->getChildByName<kit::ui::Text>("cell_" + std::to_string(c) + "_" + std::to_string(r));
      ASSERT_NE(label, nullptr) << c << "," << r;
      const std::string id = std::to_string(battle->field.dropIds[c][r]);
      // The line break is part of the comparison, so id 1 does not match a label that begins with
      // 12.
      EXPECT_EQ(label->getString().substr(0, id.size() + 1), id + "\n") << c << "," << r;
      EXPECT_NE(label->getString().find("\n" + std::to_string(c) + "," + std::to_string(r)), std::string::npos)
          << label->getString();
    }
  }
  // The hit points as numbers, the last damages at zero before any attack.
  EXPECT_EQ(text("g_boss_hp"), "900");
  EXPECT_EQ(text("g_pet_hp_0"), battle->petStatus[0]["HP"]);
  EXPECT_EQ(text("g_pet_hp_1"), battle->petStatus[1]["HP"]);
  // Slot 2 has no pet and shows 0 instead of keeping the "-".
  EXPECT_EQ(text("g_pet_hp_2"), "0");
  EXPECT_EQ(text("g_last_damage_to_boss"), "0");
  EXPECT_TRUE(w("g_boss_hp")->isVisible());
  // An attack: the boss's label and the last damage follow the hit.
  traceColumn(battle, 0);
  // Waits for the first change of the boss's HP, at most 20 s; the wait for the next route then
  // lets the attack finish before the labels are read.
  for (int i = 0; i < 400 && battle->bossStatus["HP"] == "900"; ++i) advance(0.05);
  ASSERT_NE(battle->bossStatus["HP"], "900");
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_EQ(text("g_boss_hp"), battle->bossStatus["HP"]);
  // The damage is worked out from the HP lost, so the test does not depend on the attack formula:
  // 900 less what remains.
  EXPECT_EQ(text("g_last_damage_to_boss"), std::to_string(900 - std::stoi(battle->bossStatus["HP"])));
#else
  EXPECT_EQ(cells, nullptr);
  // The layout carries the labels here too, and the battle has to hide them.
  for (const char* name : {"g_boss_hp", "g_pet_hp_0", "g_last_damage_to_boss", "g_last_damage_to_pets"})
    EXPECT_FALSE(w(name)->isVisible()) << name;
#endif
}

TEST_F(ZDScenePlayBattleDevelopmentTest, TheSkippedIntroStartsTheTurnsAtOnceWithoutNamingTheBoss) {
  qmtest::useDebugSwitches(tempDir(), {{"ボス戦の開始演出をスキップ", "1"}});
  Battle* battle = start({10000});
  ASSERT_NE(battle, nullptr);
  // 0.3 s is too short for the entrance, so a start event by now means it was skipped.
  advance(0.3);
#ifdef QM_DEVELOPMENT_BUILD
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 1) << "no entrance, no boss name";
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_NE(text("g_stso_disp_message"), "ボス岩があらわれた");
  EXPECT_EQ(battle->turnCount, 1);
#else
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 0) << "the entrance plays";
  ASSERT_TRUE(untilRouteOpen(battle));
#endif
  // Holds for both builds: skipping the entrance must neither lose the start event nor send it
  // twice.
  EXPECT_EQ(count("GAME_EVENT_START_BATTLE"), 1);
}

// With tap waits on, each step of the sequence holds on a full-screen filter
// until the player taps it.
TEST_F(ZDScenePlayBattleDevelopmentTest, TapWaitsHoldEachStepUntilTheFilterIsTapped) {
  qmtest::useDebugSwitches(tempDir(), {{"ボス戦でタップ待ちを有効にする", "1"}});
  party({10000}, {7010});
  Battle* battle = open();
  ASSERT_NE(battle, nullptr);
  kit::ui::Layout* filter = kit::ui::Layout::create();
  // The filter is looked up by this name. It starts hidden, so seeing it later means that the
  // battle put it up.
  filter->setName("タッチフィルタ_2");
  filter->setContentSize(kit::Size(540, 960));
  filter->setAnchorPoint(kit::Vec2(0.5f, 0));
  filter->setTouchEnabled(true);
  filter->setVisible(false);
  dig->uiRoots["ScenePlayUi_001"]->addChild(filter, 20000);
  dig->fieldRow["ボスID"] = "20001";
  dig->isBattleField = true;
  battle->roll = [](int, int hi) { return hi; };
  dig->startBattle({});
#ifdef QM_DEVELOPMENT_BUILD
  // Long enough for the entrance and the boss's name, so the sequence now stands at its first
  // wait.
  advance(8.0);
  EXPECT_FALSE(battle->isRouteEnabled) << "the first step waits for a tap";
  EXPECT_TRUE(filter->isVisible());
  EXPECT_EQ(count("GAME_EVENT_NEXT_PET_CONFIRMED"), 0);
  int taps = 0;
  for (int i = 0; i < 400 && !battle->isRouteEnabled; ++i) {
    // Taps only when no action runs on the filter; while it fades in or out it is visible too, but
    // is not a settled wait. The number of waits is left open, and the loop gives up after 400
    // steps.
    if (filter->isVisible() && filter->getNumberOfRunningActions() == 0) {
      tap(filter);
      ++taps;
    }
    advance(0.05);
  }
  EXPECT_TRUE(battle->isRouteEnabled);
  EXPECT_GE(taps, 1);
  EXPECT_FALSE(filter->isVisible()) << "the filter fades away after the tap";
  // The waits only delay the steps: the pet is still confirmed exactly once.
  EXPECT_EQ(count("GAME_EVENT_NEXT_PET_CONFIRMED"), 1);
#else
  ASSERT_TRUE(untilRouteOpen(battle));
  EXPECT_FALSE(filter->isVisible());
#endif
}

}  // namespace
