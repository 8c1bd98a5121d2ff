// The tutorial battle field's script and the battle's commands it uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BattleFixture.h"
#include "foundation/services/QMGameEvent.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;
using Cells = std::vector<std::pair<int, int>>;

// Runs tutorial scripts against an opened battle grid and checks what the battle then lets
// through: which cells may be traced, and whether callbacks wait or pass at once. runScript packs
// the given steps into the archive under the field's name, opens the grid and runs that field's
// script. Touches and game events then probe the state the script left behind. The event listener
// counts into the fixture itself, so it has to be removed by its tag before the fixture goes away.
class ZDScenePlayBattleTutorialTest : public qmtest::BattleGridTest {
 protected:
  void SetUp() override {
    BattleGridTest::SetUp();
    QMGameEvent::getInstance()->addListener("GAME_EVENT_TUTORIAL_SAID", "TutorialTest", [this](void*) { ++said; });
  }
  void TearDown() override {
    QMGameEvent::getInstance()->removeListenerByTag("TutorialTest");
    BattleGridTest::TearDown();
  }
  // The grid with the tutorial script (its steps given) in the archive, run
  // for the field.
  Battle* runScript(const std::string& fieldId, const std::string& steps) {
    // The script for field 100101 turns the hold on, so running it would leave a visible trace in
    // isWaitForTutorial.
    extraEntries = {{"ScenarioBattleTutorial_" + fieldId + ".xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + steps},
                    {"ScenarioBattleTutorial_100101.xml", "<custom_enableWaitForTutorial/>"}};
    Battle* battle = openGrid();
    if (battle) battle->doTutorialFieldIfNeeded(fieldId);
    return battle;
  }
  int said = 0;
};

TEST_F(ZDScenePlayBattleTutorialTest, TheCellsListedAloneMayBeTraced) {
  Battle* battle = runScript("200000", "<custom_enableDTR pts=\"0,4:0,3:0,2:0,1:0,0:7\"/>"
                                       "<custom_sendGameEvent e=\"GAME_EVENT_TUTORIAL_SAID\"/>");
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(battle->isDTREnabled);
  // The list splits at the colons into six pieces: five cells of column 0 and the lone "7", which
  // has no row and is dropped.
  EXPECT_EQ(battle->dtrCells.size(), 5u) << "a pair that does not split in two is skipped";
  touch(battle, "began", 1, 4);
  EXPECT_TRUE(battle->cursors.empty());
  // The press on (1,4) was refused because that cell is not listed, yet the finger stays down, so
  // the route can still begin on this move.
  touch(battle, "moved", 0, 4);
  touch(battle, "moved", 1, 3);
  // The listed cells between (0,4) and (0,0) join the route in order, while the unlisted (1,3)
  // touched on the way leaves no mark.
  touch(battle, "moved", 0, 0);
  EXPECT_EQ(route(battle), (Cells{{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}})) << "straight down column 0";
}

TEST_F(ZDScenePlayBattleTutorialTest, AnEmptyListForbidsEveryCellUntilTheScriptLiftsIt) {
  struct Case {
    const char* name;
    const char* steps;
    bool routeStarts;
  } cases[] = {
      {"empty list", "<custom_enableDTR pts=\"\"/>", false},
      {"lifted", "<custom_enableDTR pts=\"\"/><custom_disableDTR/>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle* battle = runScript("200000", c.steps);
    ASSERT_NE(battle, nullptr);
    touch(battle, "began", 2, 4);
    // An empty list that is switched on is not the same as no list: the first refuses the press on
    // (2,4), the second lets it start a route.
    EXPECT_EQ(battle->cursors.empty(), !c.routeStarts);
    EXPECT_EQ(battle->isDTREnabled, !c.routeStarts);
  }
}

TEST_F(ZDScenePlayBattleTutorialTest, OneReleaseFreesEveryHeldWait) {
  Battle* battle = runScript("200000", "<custom_enableWaitForTutorial/>");
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(battle->isWaitForTutorial);
  int released = 0;
  for (int k = 0; k < 3; ++k) battle->waitIfNeeded([&] { ++released; });
  EXPECT_EQ(released, 0);
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_RELEASE_WAIT_FOR_BATTLE_TUTORIAL");
  EXPECT_EQ(released, 3);
  // Nothing is held any more, so the second event must leave the count at 3.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_RELEASE_WAIT_FOR_BATTLE_TUTORIAL");
  EXPECT_EQ(released, 3) << "each wait is released once";

  // The script turns the hold off again: waits pass at once.
  Battle* again = runScript("200000", "<custom_enableWaitForTutorial/><custom_disableWaitForTutorial/>");
  ASSERT_NE(again, nullptr);
  again->waitIfNeeded([&] { ++released; });
  EXPECT_EQ(released, 4);
}

TEST_F(ZDScenePlayBattleTutorialTest, OtherFieldsNeverLoadAScript) {
  Battle* battle = runScript("100101", "");
  ASSERT_NE(battle, nullptr);
  EXPECT_FALSE(battle->isWaitForTutorial) << "its script exists but is not run";
  EXPECT_TRUE(dig->tutorialRunners.empty());
}

}  // namespace
