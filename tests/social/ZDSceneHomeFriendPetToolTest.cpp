// The window of the pet and tool lent to friends over the sample window:
// the frames without a pet and with tool "0", a chosen pet, and the
// lent-tool choice from the tool list against the loopback server.
#include <gmock/gmock.h>

#include "FriendSceneFixture.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"

namespace qmtest {
namespace {

// Opens the lending window from a prepared user document and compares three places: the labels on
// screen, the stored friend_userPetId and friend_toolId, and the tool the server has for this
// player.
class ZDSceneHomeFriendPetToolTest : public FriendSceneTest {
 protected:
  void SetUp() override {
    extraEntries = {{"pet_s_none.png", "picture"}};
    FriendSceneTest::SetUp();
    loadIdTexts({"s013", "s328"});
    // The tool list reads its order and filters from the settings.
    QMGameParameter::createInstance("", (sampleGameDir() / "GameParameter.csv").string(), "");
    // The defaults come from the sample data, while the user's own settings go to the temporary
    // directory, which keeps the sample unchanged.
    QMUserConfig::createInstance((sampleGameDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    // Starts without a lent pet and with tool "0"; the two owned tools are the rows that the tool
    // list test taps.
    document(R"({"tools":["7010","7020"],"toolSets":["7010","","",""],"toolLv":{"7020":"1"},
                 "friend_userPetId":"","friend_toolId":"0"})");
  }

  // Goes through the friend menu first, so the menu history is the one checked after a tool is
  // chosen.
  void openWindow() {
    home->showFriendMenu();
    advance(0.8);
    home->showFriendPetAndTool();
    advance(0.8);
  }
  kit::Node* petFrame() { return node("g_friendPetTool_petframe"); }
  kit::Node* toolFrame() { return node("g_friendPetTool_toolframe"); }
  // A missing label gives "(none)", so an expected "" proves that the label exists and is empty.
  static std::string child(kit::Node* frame, const char* name) {
    auto* label = dynamic_cast<kit::ui::Text*>(frame->getChildByName(name));
    return label ? label->getString() : "(none)";
  }
  // A tap on the tool list through its scroll director: on the row of the
  // tool, or beside the rows for "".
  void tapToolRow(const std::string& toolId) {
    auto* list = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_home_toollist_list");
    ASSERT_NE(list, nullptr);
    auto* director = list->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    // The default point lies far outside the list and therefore hits no row.
    kit::Vec2 point(-500, -500);
    // The director takes a point in world space, so a spot just inside the row's corner is
    // converted first. at() throws if the list has no row for the tool.
    if (!toolId.empty()) point = home->toolListCellWidgets.at(toolId)->convertToWorldSpace(kit::Vec2(5, 5));
    director->onTap(point);
  }
  // Reads the player's record inside withStore and copies the id out, which tells what was really
  // uploaded as opposed to what is stored locally.
  std::string serverTool() {
    std::string tool;
    server->withStore([&](qmserver::PlayerStore& store) { tool = store.playerByNumber(me)->leaderToolId; });
    return tool;
  }
};

TEST_F(ZDSceneHomeFriendPetToolTest, NoPetAndToolZeroShowTheirStandIns) {
  openWindow();
  ASSERT_NE(petFrame(), nullptr);
  EXPECT_EQ(child(petFrame(), "pet_name"), "s328");
  EXPECT_EQ(child(petFrame(), "sutamina"), "-");
  EXPECT_EQ(child(petFrame(), "hp"), "-");
  // The effect labels are emptied, while stamina and hp show a dash.
  for (const char* slot : {"kouka_1", "kouka_2", "kouka_3", "kouka_4", "kouka_5"}) EXPECT_EQ(child(petFrame(), slot), "");
  auto* picture = dynamic_cast<kit::ui::ImageView*>(petFrame()->getChildByName("img_pet"));
  EXPECT_EQ(picture->getTextureFile(), "pet_s_none.png");
  EXPECT_TRUE(picture->isVisible());

  // Tool "0" lends the first pickaxe: its sprite and its values.
  EXPECT_EQ(toolFrame()->getChildByName("img_tool")->getChildrenCount(), 1u);
  // The values belong to a real tool, so "0" is a choice of its own and differs from "", which
  // shows dashes and no sprite.
  EXPECT_EQ(child(toolFrame(), "tool_pow"), "10");
  EXPECT_EQ(child(toolFrame(), "tool_spd"), "5");
  EXPECT_EQ(child(toolFrame(), "tool_sma"), "3");
  EXPECT_NE(child(toolFrame(), "tool_name"), "s328");
}

TEST_F(ZDSceneHomeFriendPetToolTest, AChosenPetShowsItsNameStaminaAndEffects) {
  ZDUserData* user = ZDUserData::getInstance();
  const std::string userPetId = user->addPet("10000", "normal");
  // The setting holds the id that addPet returned for this one pet, not the pet type "10000".
  user->getData()->setString("friend_userPetId", userPetId);
  user->getData()->setString("friend_toolId", "");
  openWindow();
  EXPECT_EQ(child(petFrame(), "pet_name"), "ころもぐら");
  // The expected stamina is computed from the pet's own experience and grow rank, so the test does
  // not depend on the values a new pet starts with. Both labels show the same number.
  const std::string stamina = std::to_string(zddh_getPetStaminaByLevel(zddh_getPetLv(user->getPetExp(userPetId)), 10,
                                                                        user->getPetGrowRank(userPetId)));
  EXPECT_EQ(child(petFrame(), "sutamina"), stamina);
  EXPECT_EQ(child(petFrame(), "hp"), stamina);
  EXPECT_EQ(child(petFrame(), "kouka_5"), "") << "at most four effects";
  EXPECT_TRUE(petFrame()->getChildByName("img_pet")->isVisible());
  // No tool chosen: no sprite and the stand-in texts.
  EXPECT_EQ(toolFrame()->getChildByName("img_tool")->getChildrenCount(), 0u);
  EXPECT_EQ(child(toolFrame(), "tool_name"), "s328");
  EXPECT_EQ(child(toolFrame(), "tool_cri"), "-");
}

TEST_F(ZDSceneHomeFriendPetToolTest, AChosenToolIsStoredAndPublishedAndATapBesideTheRowsChangesNothing) {
  openWindow();
  tap(dynamic_cast<kit::ui::Widget*>(toolFrame()));
  advance(1.0);
  ASSERT_EQ(home->currentMenuName, "採掘具選択");
  ASSERT_FALSE(home->toolListCellWidgets.empty());

  tapToolRow("");
  advance(0.5);
  EXPECT_EQ(ZDUserData::getInstance()->getData()->getString("friend_toolId"), "0");
  // Neither the stored tool nor the server is touched when the tap misses the rows.
  EXPECT_EQ(server->requestCount("/usr/update/do"), 0);
  EXPECT_EQ(home->currentMenuName, "採掘具選択") << "the list stays";

  tapToolRow("7020");
  // Waits for the end of the switch as well as for the name, because the frame is read and tapped
  // right afterwards.
  ASSERT_TRUE(waitUntil([this] { return home->currentMenuName == "Ui_FriendPetTool" && !home->isMenuSwitching; }));
  EXPECT_EQ(ZDUserData::getInstance()->getData()->getString("friend_toolId"), "7020");
  EXPECT_EQ(serverTool(), "7020");
  // The tool list does not remain in the history, so going back from here leads to the friend
  // menu.
  EXPECT_THAT(home->menuHistory, ::testing::ElementsAre("ホーム", "Ui_FriendMenu", "Ui_FriendPetTool"));
  EXPECT_EQ(child(toolFrame(), "tool_pow"), "20");

  // A failed upload keeps the tool stored and leaves the list on screen.
  tap(dynamic_cast<kit::ui::Widget*>(toolFrame()));
  advance(1.0);
  ASSERT_EQ(home->currentMenuName, "採掘具選択");
  // The fault covers one call to the update path, so the upload started by the next tap fails.
  server->switches().set(qmserver::Fault::Status500, {"/usr/update/do", 1});
  tapToolRow("7010");
  EXPECT_EQ(nextBox(), "s013");
  EXPECT_EQ(ZDUserData::getInstance()->getData()->getString("friend_toolId"), "7010");
  // The choice is stored before the upload and not rolled back, so the device now has 7010 while
  // the server keeps 7020.
  EXPECT_EQ(serverTool(), "7020");
  EXPECT_EQ(home->currentMenuName, "採掘具選択");
}

}  // namespace
}  // namespace qmtest
