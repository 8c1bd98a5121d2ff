/*
 * Hands single traps, items and nests straight to the dig's handlers, without digging a route to
 * them. openWith() writes the tables, gives every message its own id as text, registers logging
 * listeners and opens the scene. cellWith() then turns a cell into the wanted object, and meet()
 * runs a trap until one of its two callbacks comes. The tests compare the order of logged events,
 * the values sent with them, the message shown and the dig's own counters.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "kit/armature/Armature.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"

namespace {

using qmtest::writeFile;

// Traps of every damage kind; the table's ids are the kinds' own.
const char* const kTraps =
    "id,名前,可視,スタミナ減少,スキルゲージ減少,ディグスピード減少,移動速度減少,時間減少\n"
    "600,水たまり,1,10,,,,\n"
    "601,溶岩,1,10,,,,5\n"
    "610,落盤,1,,30,,,\n"
    "630,鉄線,1,,,50,,\n"
    "631,粘着床,1,,,,70,\n"
    "620,ガス,0,3,,,,\n"
    "612,爆発,1,,,,,\n";

// events keeps the names in the order they were sent, and values keeps the number lists of those
// events that carry one. The two do not run in step, so tests read values from its end.
class ZDScenePlayTrapsTest : public qmtest::ScenePlayTest {
 protected:
  void openWith(const std::string& kouka = "") {
    writeFile(tempDir() / "MstTrap.csv", kTraps);
    // Without rows passed in, the fixture's own effect table stays in use.
    if (!kouka.empty()) writeFile(tempDir() / "MstKouka.csv", "id,名称,値\n" + kouka);
    tuning("基本ディグ時間[ms],100\n基本ディグ速度値,100\n最大スキルポイント,100\n鉄線系トラップの有効フロア数,2\n");
    for (const char* name :
         {"GAME_EVENT_TRAP_FOUND", "GAME_EVENT_AVOID_TRAP", "GAME_EVENT_TRAP_STAMINA_DAMAGE",
          "GAME_EVENT_TRAP_SKILL_POINT_DAMAGE", "GAME_EVENT_TRAP_DIG_SPEED_DAMAGE", "GAME_EVENT_TRAP_WALKING_SPEED_DAMAGE",
          "GAME_EVENT_TRAP_TIME_DAMAGE", "GAME_EVENT_TRAP_DEBUNKED", "GAME_EVENT_MONSTER_NEST", "GAME_EVENT_VEIN",
          "GAME_EVENT_ITEM_STAMINA_RECOVERY", "GAME_EVENT_ITEM_SKILL_POINT_UP", "GAME_EVENT_ITEM_TIME_EXTENSION"}) {
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void* data) {
        events.push_back(name);
        const std::string event = name;
        // The cast from void* is unchecked, so an event may join this condition only if it sends a
        // vector<int>. The others are logged by name alone, and an event without data adds an
        // empty list.
        if (event.find("DAMAGE") != std::string::npos || event == "GAME_EVENT_ITEM_STAMINA_RECOVERY" ||
            event == "GAME_EVENT_ITEM_SKILL_POINT_UP")
          values.push_back(data ? *static_cast<std::vector<int>*>(data) : std::vector<int>{});
      });
    }
    // Each message its own id, so that the test sees which one is shown.
    std::string texts;
    for (const char* id : {"s201", "s202", "s203", "s204", "s205", "s206", "s207", "s208", "s209"})
      texts += std::string("<key>") + id + "</key><string>" + id + "</string>";
    writeFile(tempDir() / "TrapTexts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>" +
                  texts + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "TrapTexts.plist").string()));
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    // Drops what the opening itself has sent, so a test starts with an empty log.
    events.clear();
  }
  std::string message() const {
    auto* text = dynamic_cast<kit::ui::Text*>(zdsh_widget(dig->widgetMap, "g_stso_disp_message"));
    // A missing widget gives a text of its own, which keeps it apart from a message that is there
    // but empty.
    return text ? text->getString() : "<none>";
  }
  // A cell of floor 0 made into the object.
  ZDFieldObject* cellWith(int index, int id, bool hidden = false) {
    // The existing cell is rewritten in place, so it keeps its position. The index runs on through
    // the floors: 25 and above lie on floor 1, as 26 does in the test of the pets' effects.
    ZDFieldObject* cell = dig->field->fieldObjects[size_t(index)];
    cell->objectId = id;
    cell->isHidden = hidden;
    // Cleared so that a hidden object counts as not yet seen; tests that need a seen one set the
    // flag afterwards.
    cell->isRevealed = false;
    return cell;
  }
  // Meets the trap; true when done came, false when the stamina-zero handler got it.
  bool meet(ZDFieldObject* trap) {
    bool done = false;
    bool zero = false;
    // The stamina handler is given the continuation but does not call it, so a trap that empties
    // the stamina stops here.
    dig->doTrap(
        trap, [&](std::function<void()>) { zero = true; }, [&] { done = true; });
    // Ends with the first callback, so tests do not depend on the exact delay; 120 frames are the
    // upper limit.
    for (int i = 0; i < 120 && !done && !zero; ++i) frames(1);
    // The result is false both for the stamina handler and for no callback at all. This check
    // tells the two apart.
    EXPECT_TRUE(done || zero) << "the trap hands the dig on";
    return done;
  }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> events;
  std::vector<std::vector<int>> values;
};

TEST_F(ZDScenePlayTrapsTest, EachDamageKindTakesItsShareAndTellsIt) {
  openWith();
  const int max = dig->getMaxStamina();
  ASSERT_EQ(max, 150);
  // Fewer points than the 30 that trap 610 takes, so that the lower limit comes into play.
  dig->skillPoints = 20;

  EXPECT_TRUE(meet(cellWith(1, 600)));
  EXPECT_EQ(dig->getStamina(), 150 - 15) << "10 % of the maximum";
  // The pair is the amount taken and what is left after it.
  EXPECT_EQ(values.back(), (std::vector<int>{15, 135}));

  // Stamina and time: both events, stamina first.
  events.clear();
  EXPECT_TRUE(meet(cellWith(2, 601)));
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_TRAP_STAMINA_DAMAGE", "GAME_EVENT_TRAP_TIME_DAMAGE"}));
  EXPECT_EQ(message(), "s206") << "the last kind's text";
  // Again 15, although 135 were left: the share is taken from the maximum of 150 and not from the
  // current value, which would give 13.5.
  EXPECT_EQ(dig->getStamina(), 120);
  // Lost time is added to the time used; the limit is not lowered.
  EXPECT_FLOAT_EQ(dig->elapsedTime, 5.0f);

  EXPECT_TRUE(meet(cellWith(3, 610)));
  EXPECT_EQ(dig->skillPoints, 0) << "never below 0";
  // The event reports the full 30, although only 20 points were there to lose.
  EXPECT_EQ(values.back(), (std::vector<int>{30, 0}));

  EXPECT_TRUE(meet(cellWith(4, 630)));
  EXPECT_EQ(dig->digSpeedRatio, 50);
  // The number of floors comes from the tuning in openWith(), not from the trap's row.
  EXPECT_EQ(dig->digSpeedFloorsLeft, 2);

  events.clear();
  EXPECT_TRUE(meet(cellWith(5, 631)));
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_TRAP_WALKING_SPEED_DAMAGE"});
  EXPECT_EQ(message(), "") << "the walking speed has no text";
  EXPECT_EQ(dig->walkSpeedRatio, 70);

  // A trap without damage and without its own animation still lets the dig on.
  events.clear();
  EXPECT_TRUE(meet(cellWith(6, 612)));
  EXPECT_TRUE(events.empty());
}

// A trap whose layout action "罠" + id exists plays it, the player reels
// ("罠") and the trap's picture on the field fades out; a trap without one
// goes on without any of it. Either way the dig goes on after the delay.
TEST_F(ZDScenePlayTrapsTest, ATrapWithItsOwnAnimationPlaysIt) {
  // A minimal layout whose only action is the one for trap 600, so that trap 610 has none to play.
  writeFile(tempDir() / "ScenePlayUi_014.ExportJson",
            R"({"version":"1.0.0","textures":[],"widget":{"class":"Layout","name":"ScenePlayUi_014","size":[540,960],)"
            R"("children":[{"class":"Layout","name":"trap_effect","action_tag":1401,"size":[100,100]}]},)"
            R"("animations":[{"name":"罠600","timelines":[{"action_tag":1401,"frames":[)"
            R"({"frame":0,"opacity":0},{"frame":30,"opacity":255}]}]}]})");
  std::string player = qmtest::readFile(qmtest::fixturesDir() / "play" / "ui" / "Anim_Player.ExportJson");
  const std::string list = "\"movements\": [";
  ASSERT_NE(player.find(list), std::string::npos);
  // Puts the reeling movement in front of the existing ones, which stay as they are. The check
  // above is needed because replace() throws when the text was not found.
  player.replace(player.find(list), list.size(),
                 list + R"({"name":"罠","frame_count":30,"duration_to":0,"loop":false,"bones":{}},)");
  writeFile(tempDir() / "Anim_Player.ExportJson", player);
  // The layout and the player's movements have to be written before this call, as it opens the
  // scene.
  openWith();
  auto* action = kit::ui::LayoutAnimationManager::getInstance()->getActionByName("ScenePlayUi_014.ExportJson", "罠600");
  ASSERT_NE(action, nullptr) << "the layout holds the trap's action";
  // The hidden 600 differs from the visible one only in the picture: the animation plays and the
  // player reels, but nothing fades.
  struct Case {
    int id;
    bool hidden;
    bool animated;
    bool fades;
  } cases[] = {{600, false, true, true}, {600, true, true, false}, {610, false, false, false}};
  int index = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.hidden ? " hidden" : ""));
    ZDFieldObject* trap = cellWith(index++, c.id, c.hidden);
    if (c.hidden) trap->isRevealed = true;  // seen, not a surprise
    kit::Node* picture = trap->getDrawable();
    if (picture) picture->setOpacity(255);
    // The action is shared by all cases. A run left over from the one before would count as
    // played, and the player is set back to idling for the same reason.
    action->stop();
    dig->playerArmature->getAnimation()->play("アイドリング");
    bool done = false;
    bool played = false, reeled = false;
    // Unlike in meet(), the stamina handler passes the dig on at once, so the loop waits for done
    // alone.
    dig->doTrap(trap, [&](std::function<void()> next) { next(); }, [&] { done = true; });
    for (int i = 0; i < 240 && !done; ++i) {
      frames(1);
      // Collected over every frame, since the animation and the reeling may be over by the time
      // done comes.
      played |= action->isPlaying();
      reeled |= dig->playerArmature->getAnimation()->getCurrentMovementID() == "罠";
    }
    EXPECT_TRUE(done) << "the dig goes on";
    EXPECT_EQ(played, c.animated);
    EXPECT_EQ(reeled, c.animated);
    if (c.fades) {
      ASSERT_NE(picture, nullptr);
    }
    if (picture) {
      // The opacity was set to 255 before the trap, so any lower value means that the picture has
      // begun to fade.
      EXPECT_EQ(picture->getOpacity() < 255, c.fades);
    }
  }
}

TEST_F(ZDScenePlayTrapsTest, ThePetsWardOffAsManyTrapsAsTheirCount) {
  openWith();
  dig->trapAvoidRemaining.water = 1;
  EXPECT_TRUE(meet(cellWith(1, 600)));
  // Avoidance is the only event: no damage is reported for a trap that was warded off.
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_AVOID_TRAP"});
  EXPECT_EQ(message(), "s201");
  EXPECT_EQ(dig->getStamina(), 150);
  EXPECT_EQ(dig->trapAvoidRemaining.water, 0);
  EXPECT_TRUE(meet(cellWith(2, 600)));
  // With the count used up, the second trap of the same kind takes its full 15.
  EXPECT_EQ(dig->getStamina(), 135);
  // The counter of another kind does not ward water off.
  dig->trapAvoidRemaining.magma = 3;
  EXPECT_TRUE(meet(cellWith(3, 600)));
  EXPECT_EQ(dig->trapAvoidRemaining.magma, 3);
}

TEST_F(ZDScenePlayTrapsTest, TheSkillsGuardGoesBeforeThePetsCount) {
  openWith();
  // The guard is described by its type name and its count together.
  dig->activeSkill.types = {"スタミナガード"};
  dig->activeSkill.staminaGuardCount = 1;
  dig->trapAvoidRemaining.water = 1;
  EXPECT_TRUE(meet(cellWith(1, 600)));
  EXPECT_EQ(dig->activeSkill.staminaGuardCount, 0);
  EXPECT_EQ(dig->trapAvoidRemaining.water, 1) << "the pets' count stays";
  EXPECT_TRUE(meet(cellWith(2, 600)));
  EXPECT_EQ(dig->trapAvoidRemaining.water, 0);
  // The first trap used the guard and the second the pets' count, so neither took any stamina.
  EXPECT_EQ(dig->getStamina(), 150);
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_AVOID_TRAP", "GAME_EVENT_AVOID_TRAP"}));
}

TEST_F(ZDScenePlayTrapsTest, ATrapThatEmptiesTheStaminaHandsTheDigToTheStaminaHandler) {
  openWith();
  dig->setStamina(10);
  EXPECT_FALSE(meet(cellWith(1, 600)));
  EXPECT_EQ(dig->getStamina(), 0);
  // The full share of 15 is reported, although only 10 were left.
  EXPECT_EQ(values.back(), (std::vector<int>{15, 0}));
}

TEST_F(ZDScenePlayTrapsTest, OnlyAHiddenTrapMetUnawaresIsFound) {
  openWith();
  EXPECT_TRUE(meet(cellWith(1, 620, true)));
  // Only the first entry is compared, as the damage of the trap follows in the log.
  EXPECT_EQ(events.front(), "GAME_EVENT_TRAP_FOUND");
  events.clear();
  ZDFieldObject* seen = cellWith(2, 620, true);
  seen->isRevealed = true;
  EXPECT_TRUE(meet(seen));
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_TRAP_STAMINA_DAMAGE"});
}

TEST_F(ZDScenePlayTrapsTest, PetEffectsRevealTrapsAndEnemiesByFloor) {
  // 411 reveals gas and poison up to floor 0, 412 up to floor 1; 421
  // reveals the transforming enemies (501 in the fixture's enemy table).
  openWith("411,ガス見破り,1\n412,ガス見破り,2\n421,敵見破り,1\n101,体力,15\n102,体力,10\n");
  ZDFieldObject* gas = cellWith(3, 620, true);
  ZDFieldObject* below = cellWith(26, 621, true);
  ZDFieldObject* mole = cellWith(7, 501, true);
  ZDFieldObject* slime = cellWith(8, 500, true);

  // No effect that reveals: done at once, nothing sent.
  bool done = false;
  // Both effects raise the stamina and reveal nothing, which makes the call finish before it
  // returns.
  dig->petKoukaIds = {102, 101};
  const int max = dig->getMaxStamina();
  dig->doTrapAndEnemyDebunk([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(events.empty());

  done = false;
  // The ids are deliberately out of numeric order, so sorting the list in place would show in the
  // comparison further down.
  dig->petKoukaIds = {421, 411, 102, 101};
  dig->doTrapAndEnemyDebunk([&] { done = true; });
  EXPECT_TRUE(gas->isRevealed);
  // Cell 26 lies on floor 26 / 25 = 1. Value 1 covers floor 0 alone, and value 2 covers floors 0
  // and 1.
  EXPECT_FALSE(below->isRevealed) << "value 1 reaches floor 0 only";
  EXPECT_TRUE(mole->isRevealed);
  EXPECT_FALSE(slime->isRevealed) << "the slime does not transform";
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_TRAP_DEBUNKED"});
  EXPECT_EQ(message(), "s209") << "traps and enemies";
  EXPECT_FALSE(done);
  // With something revealed, done waits about a second behind the message, unlike the immediate
  // end above.
  advance(1.05);
  EXPECT_TRUE(done);
  // The party's order stays, and with it the maximum stamina.
  EXPECT_EQ(dig->petKoukaIds, (std::vector<int>{421, 411, 102, 101}));
  EXPECT_EQ(dig->getMaxStamina(), max);

  dig->petKoukaIds = {412};
  dig->doTrapAndEnemyDebunk([] {});
  EXPECT_TRUE(below->isRevealed) << "value 2 reaches the first row of floor 1";
  EXPECT_EQ(message(), "s207") << "traps only";
}

TEST_F(ZDScenePlayTrapsTest, ItemsGiveWhatTheirRowCarries) {
  // The columns after the name are stamina, skill points and time. Row 402 carries two gains,
  // which allows their order to be checked.
  writeFile(tempDir() / "MstItem.csv",
            "id,名前,スタミナ回復,スキルゲージ増加,タイマー\n400,肉,30,0,0\n401,薬,0,20,0\n402,弁当,10,0,15\n");
  openWith();
  dig->dailyQuestIds = {"140", "130"};
  // 90 + 20 would be 110, so this item runs into the maximum of 100; the event still reports the
  // full 20.
  dig->skillPoints = 90;
  bool done = false;
  dig->doItem(cellWith(1, 401), [&] { done = true; });
  advance(0.55);
  EXPECT_TRUE(done);
  EXPECT_EQ(dig->skillPoints, 100) << "kept to the maximum";
  EXPECT_EQ(values.back(), (std::vector<int>{20, 100}));

  // Stamina and time, stamina first.
  events.clear();
  dig->setStamina(100);
  const float limit = dig->timeLimit;
  done = false;
  dig->doItem(cellWith(2, 402), [&] { done = true; });
  advance(0.55);
  EXPECT_TRUE(done);
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_ITEM_STAMINA_RECOVERY", "GAME_EVENT_ITEM_TIME_EXTENSION"}));
  // 10 % of 150 is 15, and 100 + 15 = 115 is the new value sent with it.
  EXPECT_EQ(values.back(), (std::vector<int>{15, 115})) << "10 % of the maximum";
  // Time gained raises the limit, while time lost to a trap adds to the time used.
  EXPECT_FLOAT_EQ(dig->timeLimit, limit + 15);
  const auto& daily = store->getDictionary("dailyquest");
  EXPECT_EQ(qm_mvss(daily, "140_val", ""), "1");
  EXPECT_EQ(qm_mvss(daily, "130_val", ""), "1");

  // An item without a row only presents itself.
  events.clear();
  done = false;
  dig->doItem(cellWith(3, 499), [&] { done = true; });
  advance(0.55);
  EXPECT_TRUE(done);
  EXPECT_TRUE(events.empty());
}

TEST_F(ZDScenePlayTrapsTest, NestsAreAnnouncedByKind) {
  openWith();
  struct Case {
    const char* kind;
    const char* event;
  };
  // Two kinds share one event, so a listener cannot tell a trap nest from a monster nest by the
  // name.
  for (const Case& c : {Case{"trapNest", "GAME_EVENT_MONSTER_NEST"}, Case{"monsterNest", "GAME_EVENT_MONSTER_NEST"},
                        Case{"vein", "GAME_EVENT_VEIN"}}) {
    SCOPED_TRACE(c.kind);
    events.clear();
    // Entry 0 belongs to the floor the dig is on after opening, so no walking is needed before the
    // check.
    dig->field->map.floorNestKinds[0] = c.kind;
    bool done = false;
    dig->doNestCheck([&] { done = true; });
    EXPECT_TRUE(done) << "the layout has no announcement: it ends at once";
    EXPECT_EQ(events, std::vector<std::string>{c.event});
  }
  // With no kind recorded for the floor, the check still has to call done, or the dig would wait
  // for ever.
  dig->field->map.floorNestKinds.clear();
  events.clear();
  bool done = false;
  dig->doNestCheck([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(events.empty());
}

}  // namespace
