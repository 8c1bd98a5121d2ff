/*
 * Checks what the pets' active skills do to a running dig: changing cells, gaining items, guarding
 * against traps, healing, revealing hidden objects and escaping. A test writes its field with
 * openField(), then installs a skill through doSkill(), whose callback runs after the cut-in and
 * calls doActiveSkill() to apply it. The skill stays in activeSkill with a first and a last floor,
 * and the query methods compare these with the current floor. Results are read from the field's
 * cells, the scene's counters, its widgets and the game events recorded in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "kit/ui/ListView.h"
#include "play/ZDCursor.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;
using qmtest::writeFile;

// The events openField() listens for. Several tests compare the recorded list as a whole, so a
// name added here can change what they see. GAME_EVENT_SKILL_ENEMY_SEARCH is not among them; the
// test that needs it adds its own listener, and listing it here too would count it twice.
const char* const kSkillEvents[] = {
    "GAME_EVENT_SKILL_KOUSEKI_HENKA", "GAME_EVENT_SKILL_ENEMY_KILLER", "GAME_EVENT_TRAP_MASTER",
    "GAME_EVENT_SKILL_ALL_DIG",       "GAME_EVENT_GET_KOUSEKI",        "GAME_EVENT_SKILL_STAMINA_HEALING",
    "GAME_EVENT_SKILL_TRAP_SEARCH",   "GAME_EVENT_SKILL_LIGHT",        "GAME_EVENT_SKILL_QUALITY_HQ",
    "GAME_EVENT_SKILL_STAMINA_STAR",  "GAME_EVENT_SKILL_HIGH_SPEED",   "GAME_EVENT_FINISH_NEXT_KAISOU"};

// Floor 0 of the fixture field: ores, a jewel and a strengthening stone on
// row 0, enemies of levels 1 to 3 on row 1, a seen and a hidden trap on row
// 2; sand everywhere else, column 4 sand all the way down.
const int kFloor0[15] = {100, 101, 200, 190, 301, 500, 501, 502, 301, 301, 600, 620, 301, 301, 301};

class ZDScenePlaySkillsTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    // The floor countdown puts its number in place of __n__, so three floors left read あと3階.
    strings({{"s154", "ここでは使えません"}, {"s299", "あと__n__階"}});
  }

  // Writes the map and the tables, then opens the scene and waits until it is free. Whatever a
  // test wants to change in the field, such as moreCells, leftOutWidgets or a table of its own,
  // has to be set before this call, because the scene is built here. extraTuning is appended as
  // further "name,value" lines, each ending in a newline.
  void openField(const std::string& extraTuning = "") {
    std::string map;
    for (int row = 0; row < 50; ++row) {
      for (int column = 0; column < 5; ++column) {
        const int i = row * 5 + column;
        const auto placed = moreCells.find(i);
        // An entry in moreCells wins over kFloor0, and cells named by neither are sand. Index 25,
        // for example, is column 0 of row 5, the top of the second floor.
        const int id = placed != moreCells.end() ? placed->second : i < 15 ? kFloor0[i] : 301;
        map += std::to_string(id) + (column < 4 ? "," : "\n");
      }
    }
    writeFile(tempDir() / "ObjectMap100101.csv", map);
    writeFile(tempDir() / "MstBlock.csv",
              "id,名前,耐久度,スタミナ消費\n100,銅鉱石,3,1\n101,鉄鉱石,4,1\n190,強化石,3,1\n200,ルビー,5,1\n"
              "300,草,1,1\n301,砂,10,1\n303,木,1,1\n");
    // Digging takes a tenth of a second at base speed and a floor change 0.3 s, which keeps the
    // dug routes well inside the 600 frames the tests allow them.
    tuning("基本ディグ時間[ms],100\n基本ディグ速度値,100\n階層移動_速度[ms],300\n最大スキルポイント,100\n" + extraTuning);
    // The same pet id that the tests pass to doSkill().
    ZDPlayData::getInstance()->petIds = {10000};
    for (const char* name : kSkillEvents)
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { events.push_back(name); });
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    ASSERT_FALSE(dig->isBusy);
  }

  // Installs the skill as the skill button does and applies it once the
  // cut-in has ended; true when the application called its continuation.
  bool use(const std::string& skillId, double wait = 1.5) {
    // Cleared first, since a test may use several skills and the flag of the last one would
    // otherwise still be set.
    applied = false;
    // The dig is held during the cut-in and released in the callback, before the skill is applied.
    dig->isBusy = true;
    dig->doSkill("10000", skillId, [this] {
      dig->isBusy = false;
      dig->doActiveSkill([this] { applied = true; });
    });
    // The wait has to outlast the cut-in. A caller that checks something timed passes its own
    // value, because everything due within the wait has already happened on return.
    advance(wait);
    return applied;
  }

  std::vector<int> floor0Ids() const {
    std::vector<int> ids;
    // Reads the cells afresh on each call, and only the three rows kFloor0 describes; rows 3 and 4
    // of the floor are not compared.
    for (int i = 0; i < 15; ++i) ids.push_back(dig->field->fieldObjects[size_t(i)]->objectId);
    return ids;
  }
  int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  int gained(const std::string& id) const {
    return int(std::count(dig->gainedItemIds.begin(), dig->gainedItemIds.end(), id));
  }
  // Cells are 96 pixels wide and high, with row 0 at the top and y growing upwards: (0, 0) is at
  // (78, 586) and (0, 5), on the next floor, at (78, 106).
  static kit::Vec2 at(int column, int row) { return kit::Vec2(30 + 48 + 96 * column, 634 - 48 - 96 * row); }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> events;
  bool applied = false;
  std::map<int, int> moreCells;  // cell index to object id, over the field openField writes
};

// One skill that changes cells: the ids expected on the first three rows afterwards, the events in
// order, and the ids of the enemies it defeated.
struct ChangeCase {
  const char* name;
  const char* skillId;
  std::vector<int> floor0;
  std::vector<std::string> events;
  std::vector<int> defeated;
};

// Adds the parameter to the common fixture, so the parameterised tests share openField() and use()
// with the plain ones.
class ZDScenePlayChangePassTest : public ZDScenePlaySkillsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ZDScenePlayChangePassTest, TheSkillChangesTheMatchingObjectsOfTheFloor) {
  const ChangeCase& c = GetParam();
  openField();
  ASSERT_TRUE(use(c.skillId));
  EXPECT_EQ(floor0Ids(), c.floor0);
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(dig->skillDefeatedEnemyIds, c.defeated);
  EXPECT_TRUE(dig->gainedItemIds.empty());
  // A changed object must still carry its own place in the grid: index 7 has to answer column 2,
  // row 1.
  for (int i = 0; i < 15; ++i) {
    ZDFieldObject* cell = dig->field->fieldObjects[size_t(i)];
    EXPECT_EQ(cell->column, i % 5);
    EXPECT_EQ(cell->row, i / 5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Skills, ZDScenePlayChangePassTest,
    ::testing::Values(
        // Ores become wood; the strengthening stone and the jewel stay.
        ChangeCase{"OresToTheirTarget", "1000",
                   {303, 303, 200, 190, 301, 500, 501, 502, 301, 301, 600, 620, 301, 301, 301},
                   {"GAME_EVENT_SKILL_KOUSEKI_HENKA"},
                   {}},
        ChangeCase{"EnemiesUpToTheLevel", "1900",
                   {100, 101, 200, 190, 301, 300, 300, 502, 301, 301, 600, 620, 301, 301, 301},
                   {"GAME_EVENT_SKILL_ENEMY_KILLER"},
                   {500, 501}},
        ChangeCase{"AnUnreadableLevelSmashesNothing", "1901",
                   {100, 101, 200, 190, 301, 500, 501, 502, 301, 301, 600, 620, 301, 301, 301},
                   {},
                   {}},
        // Traps turn into grass (no target given) one event each, and no summary.
        ChangeCase{"TrapsToGrass", "2300",
                   {100, 101, 200, 190, 301, 500, 501, 502, 301, 301, 300, 300, 301, 301, 301},
                   {"GAME_EVENT_TRAP_MASTER", "GAME_EVENT_TRAP_MASTER"},
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(ZDScenePlaySkillsTest, AllDigGainsTheMineralsAndAnnouncesThePiecesLater) {
  openField();
  // The 1.2 s end after the pass but before its announcement 0.6 s later, so the first event is
  // seen alone. The default wait would come too close to the second.
  ASSERT_TRUE(use("2500", 1.2));
  EXPECT_EQ(floor0Ids(), (std::vector<int>{300, 300, 300, 190, 301, 500, 501, 502, 301, 301, 600, 620, 301, 301, 301}));
  // An ore yields its count of units at normal quality, a jewel one, the
  // strengthening stone nothing.
  EXPECT_GE(gained("1000"), 5);
  EXPECT_LE(gained("1000"), 15);
  EXPECT_GE(gained("1010"), 5);
  EXPECT_LE(gained("1010"), 15);
  EXPECT_EQ(gained("2000"), 1);
  EXPECT_EQ(gained("1900"), 0);
  // The total leaves no room for other items: the units of both ores and one jewel are all there
  // is.
  EXPECT_EQ(dig->gainedItemIds.size(), size_t(gained("1000") + gained("1010") + 1));
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_SKILL_ALL_DIG"});
  // The pieces are announced 0.6 s after the pass.
  advance(0.7);
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_SKILL_ALL_DIG", "GAME_EVENT_GET_KOUSEKI"}));
}

// One skill used on floorOfUse, with the range of floors it should get. The label counts the
// current floor too: in force from 2 to 4, it shows 4 - 2 + 1 = 3 on floor 2, and the frame is
// hidden on floor 5.
struct FloorCase {
  const char* name;
  const char* skillId;
  int floorOfUse;
  int first, last;
  std::vector<std::string> labels;  // on floorOfUse, floorOfUse + 1, ...; "" while the frame is hidden
};

class ZDScenePlaySkillFloorsTest : public ZDScenePlaySkillsTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(ZDScenePlaySkillFloorsTest, TheSkillIsInForceOnItsFloorsAndCountsThemDown) {
  const FloorCase& c = GetParam();
  openField();
  // The floor is set by hand, without digging, so that the range can be checked for a use deeper
  // down.
  dig->field->currentFloor = c.floorOfUse;
  use(c.skillId);
  EXPECT_EQ(dig->activeSkill.firstFloor, c.first);
  EXPECT_EQ(dig->activeSkill.lastFloor, c.last);
  for (size_t k = 0; k < c.labels.size(); ++k) {
    const int floor = c.floorOfUse + int(k);
    SCOPED_TRACE(floor);
    dig->field->currentFloor = floor;
    bool done = false;
    // Applies the skill again on each floor, as the scene does when it reaches a new one. The
    // continuation has to be called even where the skill is not in force, as on floor 3 for the
    // range 0 to 1, or the dig would not go on.
    dig->doActiveSkill([&] { done = true; });
    frames(2);
    EXPECT_TRUE(done);
    EXPECT_EQ(dig->skillIsForceHQ(), floor >= c.first && floor <= c.last);
    EXPECT_EQ(visible("g_leader_remain_frame"), !c.labels[k].empty());
    if (!c.labels[k].empty()) {
      EXPECT_EQ(zdsh_widget(dig->widgetMap, "g_leader_remain_frame")->getChildByName<kit::ui::Text>("label")->getString(),
                c.labels[k]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Skills, ZDScenePlaySkillFloorsTest,
    ::testing::Values(FloorCase{"CurrentFloorForThree", "1600", 2, 2, 4, {"あと3階", "あと2階", "あと1階", ""}},
                      FloorCase{"NoStartIsTheFloorOfUseOnly", "1601", 2, 2, 2, {"あと1階", ""}},
                      FloorCase{"AnAbsoluteStartAlreadyPassed", "1602", 3, 0, 1, {"", ""}}),
    [](const ::testing::TestParamInfo<FloorCase>& info) { return info.param.name; });

// A layout without the holders of the player, the dug object and the
// effects: what the dig keeps of them must outlive the first frames (under
// AddressSanitizer a node freed by the autorelease pool and used later
// fails here).
TEST_F(ZDScenePlaySkillsTest, ADigAndASkillRunOverALayoutWithoutTheirHolders) {
  // Must come before openField(), as the widgets are left out while the scene is built.
  leftOutWidgets = {"g_Anim_player", "g_dispfobj", "g_disp_effects"};
  openField();
  ASSERT_EQ(zdsh_widget(dig->widgetMap, "g_dispfobj"), nullptr);
  advance(0.5);
  ASSERT_TRUE(use("2500", 1.2));
  EXPECT_EQ(gained("2000"), 1);
  advance(1.0);
  ASSERT_FALSE(dig->isBusy);
  // Column 4 is sand all the way down: its route is dug to the next floor.
  touchDown(at(4, 0));
  touchMove(at(4, 5));
  touchUp(at(4, 5));
  ASSERT_TRUE(dig->isMining);
  // Stops at the first frame on the new floor; the limit turns a dig that hangs into a failed
  // expectation instead of an endless loop.
  for (int frame = 0; frame < 600 && dig->currentFloor() == 0; ++frame) frames(1);
  EXPECT_EQ(dig->currentFloor(), 1);
  advance(1.0);
  EXPECT_FALSE(dig->isMining);
}

TEST_F(ZDScenePlaySkillsTest, UsesAccumulateOverSkillsAndAPeekKeepsThem) {
  openField();
  use("2900");
  use("2901");
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 5) << "2 and 3, none used in between";
  // The argument true only asks whether a guard is available; false also uses one up, which takes
  // the count from 5 to 4 below.
  EXPECT_TRUE(dig->skillIsWaterGuard(true));
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 5);
  EXPECT_TRUE(dig->skillIsWaterGuard(false));
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 4);
  EXPECT_FALSE(dig->skillIsDitherGuard(false)) << "another guard kind";
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_SKILL_STAMINA_STAR", "GAME_EVENT_SKILL_STAMINA_STAR"}));

  // A later skill of another kind keeps the guards left; the perfect roll
  // is used once.
  use("1700");
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 4);
  EXPECT_FALSE(dig->skillIsWaterGuard(true)) << "the guards count only under a guard skill";
  // The query itself spends the roll, so two calls in a row give different answers.
  EXPECT_TRUE(dig->skillIsForcePQ());
  EXPECT_FALSE(dig->skillIsForcePQ());
}

TEST_F(ZDScenePlaySkillsTest, ThePreviewUsesNoGuardWhileTheCostOfTheTrapDoes) {
  openField();
  use("2900");
  // Down column 0 onto the seen water trap of row 2.
  touchDown(at(0, 0));
  touchMove(at(0, 2));
  ASSERT_EQ(dig->routeObjects.size(), 3u);
  // The route ends on the trap and its cost has been previewed, yet both guards of the skill are
  // still there.
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 2);
  // The route's end cell announces the skill that wards its trap off.
  std::vector<std::string> popups;
  for (kit::Node* child : dig->uiRoots.at("ScenePlayUi_001")->getChildren())
    if (child->getName() == "petkouka" && child->getChildByName("label"))
      popups.push_back(child->getChildByName<kit::ui::Text>("label")->getString());
  EXPECT_NE(std::find(popups.begin(), popups.end(), "水よけ"), popups.end());
  bool guarded = false;
  // The skill's guard is reported through the reference argument, while the returned list of pet
  // effects stays empty because no pet effect is involved.
  EXPECT_TRUE(dig->getPetKoukaIdsForSimulation(guarded).empty());
  EXPECT_TRUE(guarded);
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 2);
  ZDScenePlay::PetKoukaTrapAvoidRemainding copy;
  std::vector<int> ids;
  // Reset, so that the next call has to set it itself.
  guarded = false;
  // Index 10 is column 0 of row 2, the third cell of the route and so step 2. Unlike the preview,
  // this call spends a guard of the scene, and the trap then costs nothing.
  EXPECT_EQ(dig->getRequiredStaminaTrap(dig->field->fieldObjects[10], 2, copy, ids, guarded), 0);
  EXPECT_TRUE(guarded);
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 1);
  touchUp(at(0, 2));
}

TEST_F(ZDScenePlaySkillsTest, QueriesAnswerOnTheFloorsOfTheSkillOnly) {
  openField();
  const int speed = dig->getDigSpeedValue();
  // Without a skill the answer is 100, the full cost in percent; a skill that halves the cost
  // gives 50.
  EXPECT_EQ(dig->skillGetStaminaFree(), 100);
  use("2000");  // +50 on the current floor and the next
  EXPECT_EQ(dig->skillGetDigSpeedChangeValue(), 50);
  EXPECT_EQ(dig->getDigSpeedValue(), speed + 50);
  // No skill is applied between these changes of floor, so the query has to look at the current
  // floor each time it is called.
  dig->field->currentFloor = 2;
  EXPECT_EQ(dig->skillGetDigSpeedChangeValue(), 0);
  dig->field->currentFloor = 0;
  use("2100");
  EXPECT_EQ(dig->skillGetStaminaFree(), 50);
  // The new skill has taken the place of the speed skill, whose bonus ends although floor 0 was
  // within its range.
  EXPECT_EQ(dig->skillGetDigSpeedChangeValue(), 0);
  use("2101");
  EXPECT_EQ(dig->skillGetStaminaFree(), 100) << "clamped to 100 percent";
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_SKILL_HIGH_SPEED", "GAME_EVENT_SKILL_STAMINA_STAR",
                                              "GAME_EVENT_SKILL_STAMINA_STAR"}));
}

TEST_F(ZDScenePlaySkillsTest, StaminaHealWaitsForTheRefill) {
  openField("スタミナ回復アニメーション時間[ms],500\n");
  const int max = dig->getMaxStamina();
  dig->setStamina(10);
  dig->isBusy = true;
  // Written out instead of calling use(), so that the time up to the continuation can be split in
  // two.
  dig->doSkill("10000", "1500", [this] { dig->doActiveSkill([this] { applied = true; }); });
  advance(1.2);
  // Heals 30 percent of the maximum, rounded up by the added 99 and capped at the maximum. With a
  // maximum of 150 this is (4500 + 99) / 100 = 45, so 10 becomes 55. The number is already final
  // while the gauge is still filling.
  EXPECT_EQ(dig->getStamina(), std::min(max, 10 + (30 * max + 99) / 100));
  EXPECT_FALSE(applied) << "the refill takes 0.5 s";
  EXPECT_EQ(count("GAME_EVENT_SKILL_STAMINA_HEALING"), 1);
  advance(0.5);
  EXPECT_TRUE(applied);
}

TEST_F(ZDScenePlaySkillsTest, SearchAndLightWorkOnTheCellsOfTheirFloors) {
  openField();
  // Index 11 is column 1 of row 2, the hidden trap 620.
  ZDFieldObject* hidden = dig->field->fieldObjects[11];
  ASSERT_TRUE(hidden->isHidden);
  ASSERT_FALSE(hidden->isRevealed);
  use("2200");
  EXPECT_TRUE(hidden->isRevealed);
  // The wrapper is the disguise drawn over a hidden object, so revealing the object has to hide
  // it.
  EXPECT_FALSE(hidden->getWrapperSprite()->isVisible());
  EXPECT_EQ(count("GAME_EVENT_SKILL_TRAP_SEARCH"), 1);

  use("2600");
  EXPECT_TRUE(dig->skillIsLight(0));
  EXPECT_FALSE(dig->skillIsLight(1));
  // Twenty-five cells are the whole of floor 0, five rows of five.
  for (int i = 0; i < 25; ++i) EXPECT_FALSE(dig->field->fieldObjects[size_t(i)]->isInvisibleByShadow()) << i;
  EXPECT_EQ(count("GAME_EVENT_SKILL_LIGHT"), 1);
}

TEST_F(ZDScenePlaySkillsTest, EnemySearchUnmasksTheDisguisedEnemiesOfTheFloorsItCovers) {
  // A search of this floor, then one of this floor and the next.
  writeFile(tempDir() / "MstActiveSkill.csv",
            qmtest::readFile(qmtest::fixturesDir() / "play" / "MstActiveSkill.csv") +
                "2700,敵探し,この階の敵が見える,,現,1,,\n2701,敵探し改,二つの階の敵が見える,,現,2,,\n");
  moreCells = {{25, 501}};  // a mole at the top of the second floor, among the cells the search looks at
  // The field without its nests, which could fill the second floor with ores.
  std::string fields = qmtest::readFile(qmtest::fixturesDir() / "play" / "MstField.csv");
  const std::string nests = "100,2,4,9001,,,,,50,3,6,9002,30,5,8,9003";
  ASSERT_NE(fields.find(nests), std::string::npos);
  // The 16 nest values are replaced by 15 commas, that is by 16 empty ones, so the columns after
  // them keep their places.
  writeFile(tempDir() / "MstField.csv", fields.replace(fields.find(nests), nests.size(), std::string(15, ',')));
  openField();
  QMGameEvent::getInstance()->addListener("GAME_EVENT_SKILL_ENEMY_SEARCH", "Test",
                                          [this](void*) { events.push_back("GAME_EVENT_SKILL_ENEMY_SEARCH"); });
  ZDFieldObject* mole = dig->field->fieldObjects[6];
  ZDFieldObject* rockMan = dig->field->fieldObjects[7];
  ZDFieldObject* below = dig->field->fieldObjects[25];
  ZDFieldObject* gas = dig->field->fieldObjects[11];
  // All four have to start disguised, or the checks after the search would prove nothing.
  for (ZDFieldObject* o : {mole, rockMan, below, gas}) ASSERT_TRUE(o->isHidden && !o->isRevealed) << o->objectId;

  ASSERT_TRUE(use("2700"));
  EXPECT_TRUE(dig->skillIsEnemySearch(0));
  EXPECT_FALSE(dig->skillIsEnemySearch(1));
  EXPECT_FALSE(dig->skillIsTrapSearch(0));
  for (ZDFieldObject* enemy : {mole, rockMan}) {
    EXPECT_TRUE(enemy->isRevealed) << enemy->objectId;
    EXPECT_FALSE(enemy->getWrapperSprite()->isVisible()) << "its disguise is gone: " << enemy->objectId;
  }
  EXPECT_FALSE(below->isRevealed) << "the next floor is not searched";
  EXPECT_TRUE(below->getWrapperSprite()->isVisible());
  EXPECT_FALSE(gas->isRevealed) << "a hidden trap is no enemy";
  EXPECT_TRUE(gas->getWrapperSprite()->isVisible());
  EXPECT_EQ(count("GAME_EVENT_SKILL_ENEMY_SEARCH"), 1);

  // Used on floor 0 for two floors, this one covers floors 0 and 1 and so reaches the mole at
  // index 25. The trap stays hidden under both searches.
  ASSERT_TRUE(use("2701"));
  EXPECT_TRUE(dig->skillIsEnemySearch(1));
  EXPECT_FALSE(dig->skillIsEnemySearch(2));
  EXPECT_TRUE(below->isRevealed);
  EXPECT_FALSE(below->getWrapperSprite()->isVisible());
  EXPECT_FALSE(gas->isRevealed);
  EXPECT_EQ(count("GAME_EVENT_SKILL_ENEMY_SEARCH"), 2);
}

TEST_F(ZDScenePlaySkillsTest, TheFloorChangeAppliesTheSkillBeforeTheNextRoute) {
  openField();
  use("1600");  // in force on floors 0 to 2
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(zdsh_widget(dig->widgetMap, "g_leader_remain_frame")->getChildByName("label"))
                ->getString(),
            "あと3階");
  // Drops the event from using the skill, so that the list shows what the floor change alone
  // sends.
  events.clear();
  touchDown(at(4, 0));
  touchMove(at(4, 5));
  touchUp(at(4, 5));
  ASSERT_TRUE(dig->isMining);
  // Waits for the end of the floor change and not just for the new floor number, since the order
  // of the two events is what is checked.
  for (int frame = 0; frame < 600 && count("GAME_EVENT_FINISH_NEXT_KAISOU") == 0; ++frame) frames(1);
  ASSERT_EQ(dig->currentFloor(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_SKILL_QUALITY_HQ", "GAME_EVENT_FINISH_NEXT_KAISOU"}));
  EXPECT_TRUE(visible("g_leader_remain_frame"));
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(zdsh_widget(dig->widgetMap, "g_leader_remain_frame")->getChildByName("label"))
                ->getString(),
            "あと2階");
  EXPECT_FALSE(dig->isBusy);
}

// The refusal comes from doSkill() itself, before the new skill is installed. The scene shows a
// message, keeps the dig held until it is closed, and then pays skillPointsSpent back: 50 + 50 =
// 100. The callback is not called, as there is nothing to apply.
TEST_F(ZDScenePlaySkillsTest, EscapeRefusedOnABattleFieldGivesThePointsBackAndReleasesTheDig) {
  openField();
  use("1600");
  dig->isBattleField = true;
  dig->skillPoints = 50;
  dig->skillPointsSpent = 50;  // what the skill button took from 100
  dig->isBusy = true;
  bool done = false;
  dig->doSkill("10000", "2800", [&] { done = true; });
  frames(10);
  EXPECT_TRUE(dig->activeSkill.isType("HQ化")) << "the old skill stays in force";
  kit::ui::Widget* box = zdsh_widget(dig->widgetMap, "g_message_box");
  ASSERT_NE(box, nullptr);
  // The box is shown and hidden through its parent, so that is the node to ask.
  ASSERT_TRUE(box->getParent()->isVisible());
  EXPECT_EQ(box->getChildByName<kit::ui::Text>("label")->getString(), "ここでは使えません");
  EXPECT_TRUE(dig->isBusy) << "until the box closes";
  tap(box->getChildByName<kit::ui::Button>("stso_btn_ok"));
  frames(10);
  EXPECT_FALSE(box->getParent()->isVisible());
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(dig->skillPoints, 100);
  EXPECT_TRUE(dig->buttonSkill->isBright()) << "the gauge is half full again";
  EXPECT_FALSE(done);
}

TEST_F(ZDScenePlaySkillsTest, EscapeHidesThePlayerBehindTheFilterAndLeaves) {
  openField();
  dig->isBusy = true;
  dig->doSkill("10000", "2800", [this] { dig->doActiveSkill([this] { applied = true; }); });
  // Late enough for the cut-in to be over and early enough to catch the escape effect while it is
  // still running.
  advance(1.1);
  kit::Node* filter = dig->uiRoots.at("ScenePlayUi_015")->getChildByName("タッチフィルタ");
  EXPECT_TRUE(filter->isVisible());
  EXPECT_TRUE(dig->skillArmature->isVisible());
  const std::vector<std::string> asked = effects();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "SE_112.aac"), asked.end());
  advance(0.6);
  EXPECT_FALSE(filter->isVisible());
  EXPECT_FALSE(dig->skillArmature->isVisible());
  // The continuation would let the dig carry on, so an escape must leave it uncalled.
  EXPECT_FALSE(applied) << "the dig ends instead of going on";
}

TEST_F(ZDScenePlaySkillsTest, TheDevelopmentListOffersEverySkillOfTheTable) {
  // Sets the price of a skill, which takes the points from 80 to 30 further down.
  openField("スキル実行に必要なスキルポイント,50\n");
  int skills = 0;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_BTN_SKILL", "Test", [&](void*) { ++skills; });
  dig->drawDebugAllSkillList();
  qm_playAndSafeStop("ScenePlayUi_013.ExportJson", "デバッグ_全スキル出現");
  frames(10);
  auto* list = dynamic_cast<kit::ui::ListView*>(zdsh_widget(dig->widgetMap, "g_debug_allskills_list"));
  ASSERT_NE(list, nullptr);
  // Follows the number of rows in the skill table of the fixtures, so a skill added there changes
  // this count and the one below.
  ASSERT_EQ(list->getItems().size(), 23u) << "one row a skill, in file order";
  EXPECT_EQ(list->getItems()[0]->getChildByName<kit::ui::Text>("skillname")->getString(), "木の恵み");
  dig->drawDebugAllSkillList();
  EXPECT_EQ(list->getItems().size(), 23u) << "drawn again, not added to";

  dig->skillPoints = 80;
  tap(list->getItems()[0]->getChildByName<kit::ui::Button>("go"));
  // Choosing a row goes the way of the skill button: it pays the points, sends the button's event
  // and holds the dig until the skill has been applied.
  EXPECT_TRUE(dig->isBusy);
  EXPECT_EQ(dig->skillPoints, 30);
  EXPECT_EQ(skills, 1);
  advance(1.5);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(floor0Ids()[0], 303) << "the chosen skill was applied";
}

TEST_F(ZDScenePlaySkillsTest, ADisguisedEnemyIsNamedInTheMessageFrameWhenItsCellIsDug) {
  strings({{"s202", "があらわれた"}});
  openField();
  ZDFieldObject* enemy = dig->field->fieldObjects[6];
  // Index 6 is column 1 of row 1, the second cell of the route dug below.
  ASSERT_EQ(enemy->objectId, 501);
  ASSERT_TRUE(enemy->isHidden) << "the mole looks like the ground it turns into";
  touchDown(at(1, 0));
  touchMove(at(1, 5));
  touchUp(at(1, 5));
  // Stops in the very frame the enemy is revealed, so the delays checked below are measured from
  // that moment.
  for (int frame = 0; frame < 600 && !enemy->isRevealed; ++frame) frames(1);
  ASSERT_TRUE(enemy->isRevealed);
  EXPECT_TRUE(visible("g_stso_disp_message_frame"));
  EXPECT_EQ(text("g_stso_disp_message"), "「もぐら」があらわれた");
  ASSERT_NE(dig->dispObjectNode->getChildByName("img"), nullptr);
  advance(0.5);
  EXPECT_TRUE(visible("g_stso_disp_message_frame"));
  advance(1.5);
  EXPECT_FALSE(visible("g_stso_disp_message_frame")) << "hidden after its delay";
}

// The kind of ending depends on two flags of the scene, which are set directly here. An ordinary
// field counts as running out of stamina, a time attack as running out of time and a battle field
// as a failed hunt.
TEST_F(ZDScenePlaySkillsTest, ADigLeftEarlyEndsWithTheKindOfItsField) {
  openField();
  struct Case {
    bool timeAttack, battle;
    const char* kind;
  };
  for (const Case& c : {Case{false, false, "スタミナ切れ"}, Case{true, false, "タイムオーバー"}, Case{false, true, "討伐失敗"}}) {
    dig->isTimeAttack = c.timeAttack;
    dig->isBattleField = c.battle;
    EXPECT_EQ(dig->leavingFinishKind(), c.kind);
  }
}

}  // namespace
