/*
 * Drives the helper window of the home scene through its npc, friends and visitor tabs. open()
 * stores the tab name in the user config and calls showHelper; the callbacks given there, and a
 * listener for GAME_EVENT_HELPER_SELECTED, append to the vectors chosen and events. The tests then
 * compare those vectors and the drawn rows with what the tab should give. ZDSceneHome::friendData
 * is static and outlives a scene, so it is cleared on both sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "data/ZDUserData.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

class ZDSceneHomeHelperTest : public HomeSceneTest {
 protected:
  // The order matters: the config has to exist before open() writes to it, and the player is
  // seeded before the home is entered. friendData is cleared after entering, so a test starts from
  // an empty friend list whatever the entry put there.
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s261", "s300", "s301", "s302", "s303"});
    QMUserConfig::createInstance((sampleGameDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    seedServerPlayer(0);
    // The helper window's own tutorials have their tests; here they are done.
    for (const char* flag : {"tutorial_home_helper01_finished", "tutorial_home_battle02_finished"})
      ZDUserData::getInstance()->setFlag(flag, true);
    home = enterHome();
    // A fatal failure here leaves SetUp and gtest skips the test body, so the tests can use home
    // without checking it again.
    ASSERT_NE(home, nullptr);
    advance(1);
    ZDSceneHome::friendData.clear();
    QMGameEvent::getInstance()->addListener("GAME_EVENT_HELPER_SELECTED", "HelperTest",
                                            [this](void*) { events.push_back("selected"); });
  }
  void TearDown() override {
    ZDSceneHome::friendData.clear();
    HomeSceneTest::TearDown();
  }
  kit::ui::ListView* rows() const { return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_helper_list"); }
  void open(const std::string& tab) {
    // showHelper takes no tab argument; it is steered by this stored setting, which therefore has
    // to be written before the call.
    QMUserConfig::getInstance()->setString("last_helper_type", tab);
    home->showHelper([this](PetData pet) { chosen.push_back(pet); }, [this] { events.push_back("cancel"); },
                     [this] { events.push_back("closed"); });
    advance(0.5);
  }
  // Taps through the row list's scroll director, not through a button. onTap is given a world
  // position, so the point (5, 5) of the row's own space is converted first. The row must exist,
  // which the tests assert by the list's size beforehand.
  void tapRow(size_t i) {
    auto* director = rows()->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    director->onTap(rows()->getItem(i)->convertToWorldSpace(kit::Vec2(5, 5)));
  }
  std::string message() const {
    auto* label = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_stso_helper_message");
    return label ? label->getString() : "";
  }
  // A missing label and an empty one both give an empty string.
  std::string rowText(size_t i, const char* name) const {
    auto* label = rows()->getItem(i)->getChildByName<kit::ui::Text>(name);
    return label ? label->getString() : "";
  }

  ZDSceneHome* home = nullptr;
  std::vector<PetData> chosen;
  std::vector<std::string> events;
};

// The seed is fixed before the first opening and left alone. The eight names are noted, row 2 is
// chosen, and the second opening must show the same names in the same order.
TEST_F(ZDSceneHomeHelperTest, NpcHelpersStayTheSameUntilTheSeedGoes) {
  user->getData()->setString("helper_seed", "1773144000");
  open("npc");
  ASSERT_EQ(rows()->getItems().size(), 8u);
  EXPECT_EQ(message(), "s301");
  EXPECT_EQ(home->helperTab, "npc");
  std::vector<std::string> first;
  for (size_t i = 0; i < 8; ++i) first.push_back(rowText(i, "pet_name"));
  EXPECT_FALSE(rows()->getItem(0)->getChildByName("tool_name")->isVisible()) << "an NPC brings no tool";

  tapRow(2);
  advance(1);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].name, "s261");
  EXPECT_EQ(home->selectedHelperUserId, "");
  // Comparing the whole vector also proves that a choice reports neither "cancel" nor "closed".
  EXPECT_EQ(events, std::vector<std::string>{"selected"});

  open("npc");
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rowText(i, "pet_name"), first[i]);
}

TEST_F(ZDSceneHomeHelperTest, FriendsTakenWithinTheHourAreGreyed) {
  const std::string now = qm_getDateStrByFormat(qm_getTimestamp(), "%Y-%m-%d %H:%M:%S");
  auto record = [](const std::string& id, const std::string& updated) {
    return ZDSceneHome::TextMap{{"user_id", id},         {"name", "友" + id},
                                {"leader_pet_id", "10001"}, {"leader_pet_data", R"({"e":"100","gr":"4","kr":"4"})"},
                                {"leader_tool_id", "0"},  {"updated", updated}};
  };
  ZDSceneHome::friendData["7"] = record("7", now);
  ZDSceneHome::friendData["x"] = record("../x", now);  // not a decimal id: no row
  // 3570 seconds is 59 minutes 30 seconds, so the help is still 30 seconds inside the hour even if
  // the test takes a moment to reach the tap.
  user->getData()->setDictionary("last_help", {{"7", qm_i64tos(qm_getTimestamp() - 3570)}});
  open("friends");
  ASSERT_EQ(rows()->getItems().size(), 1u);
  EXPECT_TRUE(rows()->getItem(0)->getChildByName("overlay")->isVisible());
  EXPECT_EQ(rowText(0, "tool_name"), "いつものつるはし") << "tool \"0\" is the standard tool";
  tapRow(0);
  frames(1);
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s303");
  // The tap on the greyed row is answered with a box, and the choice callback must not run.
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ZDSceneHomeHelperTest, VisitorsComeFromTheServerWithoutFriends) {
  server->withStore([](qmserver::PlayerStore& store) {
    for (const char* name : {"旅人A", "旅人B"}) {
      qmserver::Player p = store.addPlayer(name, 0);
      p.leaderPetId = "10001";
      p.leaderPetData = R"({"e":"100","gr":"4","kr":"4","k":""})";
      // p is a local copy, so the pet fields set on it reach the store through this call.
      store.savePlayer(p);
    }
  });
  // The first visitor is a friend of the player.
  std::string friendId;
  // The store gives out the numbers, so the friend's number is read back by name before it can
  // serve as the key of friendData.
  server->withStore([&friendId](qmserver::PlayerStore& store) {
    for (const qmserver::Player& p : store.players())
      if (p.name == "旅人A") friendId = std::to_string(p.number);
  });
  ZDSceneHome::friendData[friendId] = {{"user_id", friendId}};
  user->getData()->setString("helper_seed", "");
  open("visitor");
  // The list is filled by a server answer that arrives later. The wait covers the answer, and the
  // short advance after it lets the rows be drawn.
  ASSERT_TRUE(waitUntil([this] { return !home->visitorHelperList.empty(); }));
  advance(0.2);
  EXPECT_FALSE(user->getData()->getString("helper_seed").empty()) << "the seed is made first";
  ASSERT_EQ(home->visitorHelperList.size(), 1u);
  EXPECT_EQ(home->visitorHelperList[0].at("name"), "旅人B");
  ASSERT_EQ(rows()->getItems().size(), 1u);
  EXPECT_EQ(rowText(0, "stso_user_name"), "旅人B");
}

// The two callbacks come apart in time: "cancel" is there right after the tap, "closed" joins it
// within the next half second.
TEST_F(ZDSceneHomeHelperTest, TheBackButtonCancelsThenCloses) {
  open("npc");
  tap(zdsh_widget(home->widgetNameMap, "g_stso_helper_btn_back"));
  EXPECT_EQ(events, std::vector<std::string>{"cancel"});
  advance(0.5);
  EXPECT_EQ(events, (std::vector<std::string>{"cancel", "closed"}));
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace qmtest
