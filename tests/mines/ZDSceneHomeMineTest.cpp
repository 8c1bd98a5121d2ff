/*
 * These tests drive the planet page of the home scene through its drawing and tap entry points and
 * read the result back from the widget tree. A test usually puts a user document in place,
 * optionally sets the static term and field tables, calls drawPlanet for a kind, then inspects
 * planet nodes, locks, badges and message boxes. The drawn state is a snapshot, so a changed
 * document or table shows after the next drawPlanet. The battle tab check runs without drawing and
 * is judged by its return value and the boxes it queues.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolScreensFixture.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ui/Text.h"

namespace qmtest {
namespace {

class ZDSceneHomeMineTest : public ToolScreensTest {
 protected:
  void SetUp() override {
    ToolScreensTest::SetUp();
    // The box checks below compare the shown text with the id itself, so the ids those boxes use
    // have to be loaded here first.
    loadIdTexts({"s146", "s167", "s168"});
    // Both tables are static members of the scene and outlive a single test. They are cleared here
    // and again in TearDown, so event planets set by one test cannot leak into another.
    ZDSceneHome::termData.clear();
    ZDSceneHome::availableYoubiFieldIdSets.clear();
  }
  void TearDown() override {
    ZDSceneHome::termData.clear();
    ZDSceneHome::availableYoubiFieldIdSets.clear();
    ToolScreensTest::TearDown();
  }
  kit::Node* frame() const { return zdsh_widget(home->widgetNameMap, "g_mine_planetframe"); }
  // Planet nodes are recognised by their name prefix: rfind with position 0 matches at the very
  // start only. Other children of the frame, such as the scroll director "smd", are left out, and
  // the order is the frame's child order, which the list comparisons rely on.
  std::vector<kit::Node*> planets() const {
    std::vector<kit::Node*> out;
    for (kit::Node* child : frame()->getChildren())
      if (child->getName().rfind("elm_", 0) == 0) out.push_back(child);
    return out;
  }
  std::vector<std::string> planetIds() const {
    std::vector<std::string> ids;
    for (kit::Node* planet : planets()) ids.push_back(QMValueNode::getStringFromNode(planet, "categoryId"));
    return ids;
  }
  // Returns nullptr when the id is not drawn. Callers that dereference the result directly need
  // the planet to have been listed by the last drawPlanet.
  kit::Node* planet(const std::string& id) const {
    for (kit::Node* node : planets())
      if (QMValueNode::getStringFromNode(node, "categoryId") == id) return node;
    return nullptr;
  }
  // A planet counts as locked when a child named "lock" exists, whatever its visibility, so a lock
  // that is still fading out is counted too.
  std::vector<std::string> lockedIds() const {
    std::vector<std::string> ids;
    for (kit::Node* node : planets())
      if (node->getChildByName("lock")) ids.push_back(QMValueNode::getStringFromNode(node, "categoryId"));
    return ids;
  }
  // A hidden badge reads as an empty string, which lets a test tell "no badge" from a shown number
  // with one comparison.
  std::string badge(const std::string& name) const {
    kit::Node* node = zdsh_widget(home->widgetNameMap, name);
    if (!node->isVisible()) return "";
    return node->getChildByName<kit::ui::Text>("num")->getString();
  }
  // The tap goes through the scroll director, which takes world coordinates, so a point 60 units
  // into the planet's own space is converted first. A failing ASSERT leaves this helper only, not
  // the calling test.
  void tapPlanet(const std::string& id) {
    auto* director = frame()->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    kit::Node* node = planet(id);
    ASSERT_NE(node, nullptr) << id;
    director->onTap(node->convertToWorldSpace(kit::Vec2(60, 60)));
  }
  static void setTerm(const std::string& id, const std::string& start, const std::string& end) {
    ZDSceneHome::termData["planet"][id] = {{"start_time", start}, {"end_time", end}};
  }
};

TEST_F(ZDSceneHomeMineTest, PlanetListsByKindWithTheirLocks) {
  struct Case {
    const char* name;
    std::string user;
    std::string kind;
    std::vector<std::string> listed;
    std::vector<std::string> locked;
  };
  // Listing and locking are separate: a locked planet stays in the list. "202" is locked at level
  // 1 and free at level 20, while "299" appears at both levels without a lock.
  const std::vector<Case> cases = {
      {"normal at level 1: the level-20 planet locked, 299 never", R"({"qlv":1})", "normal",
       {"101", "201", "202", "299"}, {"202"}},
      {"normal at level 20", R"({"qlv":20})", "normal", {"101", "201", "202", "299"}, {}},
      {"battle at level 1", R"({"qlv":1})", "battle", {"301"}, {"301"}},
      {"beta", R"({"qlv":1})", "beta", {"401"}, {}},
  };
  for (const Case& c : cases) {
    document(c.user);
    home->drawPlanet(c.kind);
    EXPECT_EQ(planetIds(), c.listed) << c.name;
    EXPECT_EQ(lockedIds(), c.locked) << c.name;
    EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_mine_message")->isVisible()) << c.name;
  }
}

TEST_F(ZDSceneHomeMineTest, EventTabListsPlanetsInTermOrOpenTodayOnce) {
  // With no term and no open field set there is nothing to list, so the message takes the place of
  // the planets, and the OK button and the badge are hidden.
  document(R"({"qlv":1})");
  home->drawPlanet("event");
  EXPECT_TRUE(planetIds().empty());
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_mine_message")->isVisible());
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_stso_mine_btn_ok")->isVisible());
  EXPECT_EQ(badge("g_planetselect_num_event"), "");

  // 501 by its term and by its weekday field: listed and counted once.
  setTerm("501", "2000-01-01 00:00:00", "2099-01-01 00:00:00");
  setTerm("502", "2098-01-01 00:00:00", "2099-01-01 00:00:00");  // not yet begun
  // The field set "500101" opens "501" a second way, on top of its running term. The badge must
  // still read "1", not "2".
  ZDSceneHome::availableYoubiFieldIdSets = {"500101"};
  home->drawPlanet("event");
  EXPECT_EQ(planetIds(), std::vector<std::string>({"501"}));
  EXPECT_EQ(badge("g_planetselect_num_event"), "1");
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_mine_message")->isVisible());

  // A term without its ends lists nothing; an opened planet leaves the badge.
  ZDSceneHome::availableYoubiFieldIdSets.clear();
  // With the field sets cleared, "501" depends on its term alone, and the empty start disqualifies
  // it. "502" now has a running term and takes its place in the list.
  setTerm("501", "", "2099-01-01 00:00:00");
  setTerm("502", "2000-01-01 00:00:00", "2099-01-01 00:00:00");
  // An id in "category_shown" no longer counts as new. "502" is therefore listed, but the count
  // falls to zero and the badge hides.
  document(R"({"qlv":1,"category_shown":["502"]})");
  home->drawPlanet("event");
  EXPECT_EQ(planetIds(), std::vector<std::string>({"502"}));
  EXPECT_EQ(badge("g_planetselect_num_event"), "");
}

TEST_F(ZDSceneHomeMineTest, PlanetTapsOpenDetailOrTellTheLock) {
  document(R"({"qlv":1})");
  home->drawPlanet("normal");
  tapPlanet("201");
  EXPECT_EQ(static_cast<kit::ui::Text*>(zdsh_widget(home->widgetNameMap, "g_stso_planet_planetname"))->getString(),
            "砂の星");
  EXPECT_FALSE(boxShown(home));
  // "299" carries no lock, yet tapping it must raise no box. The name check at the end covers this
  // tap as well as the next one: neither may replace the detail of "201".
  tapPlanet("299");
  EXPECT_FALSE(boxShown(home));
  tapPlanet("202");
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s146");
  EXPECT_EQ(static_cast<kit::ui::Text*>(zdsh_widget(home->widgetNameMap, "g_stso_planet_planetname"))->getString(),
            "砂の星");
}

// The battle badge is refreshed even though the normal kind is drawn. Two pets give no badge, a
// third gives "1", and marking "301" as shown removes it again.
TEST_F(ZDSceneHomeMineTest, BattleBadgeNeedsThreePets) {
  document(R"({"qlv":1,"petIds":{"1":"101","2":"102"}})");
  home->drawPlanet("normal");
  EXPECT_EQ(badge("g_planetselect_num_boss"), "");
  document(R"({"qlv":1,"petIds":{"1":"101","2":"102","3":"103"}})");
  home->drawPlanet("normal");
  EXPECT_EQ(badge("g_planetselect_num_boss"), "1");
  document(R"({"qlv":1,"petIds":{"1":"101","2":"102","3":"103"},"category_shown":["301"]})");
  home->drawPlanet("normal");
  EXPECT_EQ(badge("g_planetselect_num_boss"), "");
}

TEST_F(ZDSceneHomeMineTest, BattleTabCheck) {
  struct Case {
    const char* name;
    std::string user;
    bool allowed;
    std::vector<std::string> boxes;
  };
  // The party is checked apart from the pets owned. Three pets with an empty slot bring "s167" and
  // then "s168", whereas two pets bring "s167" alone although a slot is empty there too. The
  // tutorial flag lets a level 1 user without pets through.
  const std::vector<Case> cases = {
      {"level 70 with a full party", R"({"qlv":70,"petIds":{"1":"101","2":"102","3":"103"},"petSets":["1","2","3"]})",
       true, {}},
      {"level 1", R"({"qlv":1})", false, {"s167"}},
      {"level 70, three pets, a gap in the party",
       R"({"qlv":70,"petIds":{"1":"101","2":"102","3":"103"},"petSets":["1","","3"]})", false, {"s167", "s168"}},
      {"level 70, two pets", R"({"qlv":70,"petIds":{"1":"101","2":"102"},"petSets":["1","2",""]})", false, {"s167"}},
      {"after the battle tutorial", R"({"qlv":1,"flags":{"tutorial_home_battle_finished":"1"}})", true, {}},
  };
  for (const Case& c : cases) {
    document(c.user);
    EXPECT_EQ(home->battleTabAllowed(), c.allowed) << c.name;
    std::vector<std::string> boxes;
    // Boxes appear one after another, so each is closed and given a second for the next to come
    // up. The bound of three keeps the loop finite and still leaves room to catch one box more
    // than the longest expected list.
    for (int i = 0; i < 3 && boxShown(home); ++i) {
      boxes.push_back(boxText(home));
      closeBox(home);
      advance(1);
    }
    EXPECT_EQ(boxes, c.boxes) << c.name;
  }
}

TEST_F(ZDSceneHomeMineTest, UnlockFadePlaysOncePerScene) {
  document(R"({"qlv":20})");
  // The level just reached matches the one "202" needs. The first draw therefore keeps its lock
  // node for the fade although the user's level already opens it. After two seconds a second draw
  // has no lock, even though newQuestLevel was not reset here, and the "new" mark stays.
  home->newQuestLevel = "20";
  home->drawPlanet("normal");
  EXPECT_EQ(lockedIds(), std::vector<std::string>({"202"}));
  EXPECT_TRUE(planet("202")->getChildByName("new")->isVisible());
  advance(2);
  home->drawPlanet("normal");
  EXPECT_TRUE(lockedIds().empty());
  EXPECT_TRUE(planet("202")->getChildByName("new")->isVisible());
  EXPECT_FALSE(planet("201")->getChildByName("new")->isVisible());
}

}  // namespace
}  // namespace qmtest
