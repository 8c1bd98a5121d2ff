/*
 * Checks the confirmation page a party passes before departing, by drawing it through
 * drawPartySetForConf() and reading the labels, panels and buttons back from the widget tree.
 * SetUp() saves a party document, fills in a helper and enters the home, and the cases then vary
 * the mode, the boss flag and the helper. Set changes go through the position director, either by
 * jumpTo() or by simulated touches, and are checked on the page and in the saved set index. Mode
 * buttons act a frame late, so the cases run frames between a tap and the checks on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "PetScreensFixture.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"

namespace {

class ZDSceneHomePartyConfTest : public qmtest::PetScreensTest {
 protected:
  void SetUp() override {
    PetScreensTest::SetUp();
    // The fifteen petSets entries are five sets of three places, leader first. Index 6 is
    // therefore the leader of set 2 and index 12 that of set 4, while sets 1 and 3 stay empty.
    document(R"({"petSets":["11","12","","","","","9","","","","","","9","",""],"petSetIdx":0})");
    helper.name = "友達";
    helper.leaderPetId = "10003";  // base 40: 44 at level 2
    helper.leaderPetLv = 2;
    helper.leaderPetGrowRank = 4;
    helper.leaderPetKakuseiRank = 4;
    home = enterHome();
    // A fatal failure in SetUp() keeps the test body from running, so the cases can use home
    // without a null check.
    ASSERT_TRUE(home);
    // The cases draw the page directly instead of navigating to it, so it is made visible by hand.
    home->pageMap["出発確認"]->setVisible(true);
  }

  // Each set has its own copy of the panels under the frame, found by set number. The result is
  // null when that copy does not exist, and the cases use it unchecked.
  kit::ui::Widget* panel(int set, int position) const {
    kit::Node* copy = widget(home, "g_partyconf_frame")->getChildByName("g_partyconf_set_" + std::to_string(set));
    return copy ? copy->getChildByName<kit::ui::Widget>("panel" + std::to_string(position)) : nullptr;
  }
  // The helper's panel sits outside the set copies, so the same panel serves whichever set is
  // showing. Its number 3 follows the members' 0 to 2.
  kit::ui::Widget* helperPanel() const {
    return widget(home, "g_party_conf_helper_panel")->getChildByName<kit::ui::Widget>("panel3");
  }
  // Looked up again on each call, so no pointer to the director is held across a redraw.
  QMPositionSwitchingMotionDirector* director() const {
    return widget(home, "g_partyconf_frame")->getChildByName<QMPositionSwitchingMotionDirector>("psmd");
  }
  kit::ui::Button* battleButton() const { return widget<kit::ui::Button>(home, "g_stso_partyconf_mode_battle"); }

  PetData helper;
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePartyConfTest, TheTotalCountsTheHelperInBothModes) {
  // The total is 30 + 44 + 44 = 118 in either mode, so switching modes must not drop the helper's
  // share.
  for (const char* mode : {"normal", "battle"}) {
    home->drawPartySetForConf(mode, true, helper);
    // "11" (30 at level 6) and "12" (44 at level 2) in set 0, the helper 44.
    EXPECT_EQ(text(home, "g_stso_partyconf_total_stamina"), "+118") << mode;
    EXPECT_EQ(text(home, "g_stso_partyconf_label_partyname"), "1/5");
  }
  // A default PetData stands for no helper. The total falls to 30 + 44 = 74, and the helper panel
  // hides both its pet and its leader mark.
  home->drawPartySetForConf("normal", true, PetData());
  EXPECT_EQ(text(home, "g_stso_partyconf_total_stamina"), "+74");
  EXPECT_FALSE(shown(helperPanel()->getChildByName("pet")));
  EXPECT_FALSE(shown(helperPanel()->getChildByName("leader")));
}

TEST_F(ZDSceneHomePartyConfTest, BattleModeShowsStaminasAndTheBattleSkill) {
  home->drawPartySetForConf("battle", true, helper);
  EXPECT_TRUE(shown(panel(0, 0)->getChildByName("hp")));
  EXPECT_TRUE(shown(panel(0, 0)->getChildByName("hp_frame")));
  EXPECT_EQ(childText(panel(0, 0), "hp"), "HP 30");
  EXPECT_EQ(childText(panel(0, 2), "hp"), "HP ---") << "an empty slot";
  EXPECT_EQ(childText(helperPanel(), "hp"), "HP 44");
  EXPECT_EQ(text(home, "g_stso_partyconf_leaderskill_name"), "討伐B");
  EXPECT_EQ(text(home, "g_partyconf_leaderskill_explain"), "討伐効果B");
  frames(2);  // the highlight is set again once the drawing's frame is over
  EXPECT_TRUE(battleButton()->isHighlighted());
  // The current mode's button takes no touch while the other one does, so a tap asks for a change
  // of mode.
  EXPECT_FALSE(battleButton()->isTouchEnabled());
  EXPECT_TRUE(widget(home, "g_stso_partyconf_mode_mine")->isTouchEnabled());
  EXPECT_FALSE(widget(home, "g_stso_partyconf_mode_mine")->isHighlighted());
  // The second member carries its number; leader and helper carry none.
  EXPECT_TRUE(shown(panel(0, 1)->getChildByName("tag_img")));
  EXPECT_EQ(childText(panel(0, 1)->getChildByName("tag_img"), "stso_tag_label"), "No.2");
  EXPECT_FALSE(shown(panel(0, 0)->getChildByName("tag_img")));
  EXPECT_FALSE(shown(helperPanel()->getChildByName("tag_img")));
  EXPECT_TRUE(shown(helperPanel()->getChildByName("leader")));
  EXPECT_EQ(childText(panel(0, 0), "kouka_0"), "探知");

  // The normal button goes back to normal mode on the next frame.
  tap(widget(home, "g_stso_partyconf_mode_mine"));
  frames(2);
  EXPECT_FALSE(shown(panel(0, 0)->getChildByName("hp")));
  EXPECT_EQ(text(home, "g_stso_partyconf_leaderskill_name"), "技B");
  EXPECT_TRUE(battleButton()->isTouchEnabled());
}

TEST_F(ZDSceneHomePartyConfTest, OnAFieldWithoutABossTheBattleButtonIsDimAndUntouchable) {
  // The second argument tells whether the field has a boss. False here blocks battle mode even
  // though party and helper are the same as before.
  home->drawPartySetForConf("normal", false, helper);
  EXPECT_FALSE(battleButton()->isBright());
  EXPECT_FALSE(battleButton()->isTouchEnabled());
  EXPECT_EQ(battleButton()->getTitleColor(), kit::Color3B(0x66, 0x66, 0x66));
  for (int p = 0; p < 3; ++p) {
    EXPECT_FALSE(shown(panel(0, p)->getChildByName("hp"))) << p;
    EXPECT_FALSE(shown(panel(0, p)->getChildByName("hp_frame"))) << p;
  }
  tap(battleButton());
  // A mode change shows up a frame after the tap. Checking at once would pass even if the dimmed
  // button had reacted.
  frames(2);
  EXPECT_FALSE(shown(panel(0, 0)->getChildByName("hp"))) << "the mode stays normal";

  // On a boss field the battle button switches to battle mode.
  home->drawPartySetForConf("normal", true, helper);
  EXPECT_TRUE(battleButton()->isBright());
  EXPECT_EQ(battleButton()->getTitleColor(), kit::Color3B(0xFF, 0xFF, 0xFF));
  tap(battleButton());
  frames(2);
  EXPECT_TRUE(shown(panel(0, 0)->getChildByName("hp")));
}

TEST_F(ZDSceneHomePartyConfTest, ASwipeToAnotherSetMakesItTheCurrentSet) {
  home->drawPartySetForConf("normal", true, helper);
  // jumpTo() reports the new set at once, so label, total and skill are checked without running a
  // frame.
  director()->jumpTo(3);
  EXPECT_EQ(text(home, "g_stso_partyconf_label_partyname"), "4/5");
  EXPECT_EQ(text(home, "g_stso_partyconf_total_stamina"), "+44") << "an empty set with the helper";
  EXPECT_EQ(text(home, "g_stso_partyconf_leaderskill_name"), "");
  EXPECT_TRUE(widget<kit::ui::Button>(home, "g_partyconf_btn_kouka")->isTouchEnabled()) << "the helper has a pet";
  EXPECT_TRUE(shown(panel(3, 0)->getChildByName("leader"))) << "an empty leader place is still marked";
  // The saved index counts from 0 and the label from 1, so set 3 reads "4/5".
  EXPECT_EQ(currentSetOnDisk(), 3);
  // The redraw stays on set 3 because that set was stored as current. With no members and no
  // helper there are no effects to list, so the effects button takes no touch.
  home->drawPartySetForConf("normal", true, PetData());
  EXPECT_EQ(director()->getIndex(), 3);
  EXPECT_FALSE(widget<kit::ui::Button>(home, "g_partyconf_btn_kouka")->isTouchEnabled());
}

TEST_F(ZDSceneHomePartyConfTest, AFingerSwipeSettlesOnTheNextSetAndStoresIt) {
  home->drawPartySetForConf("normal", true, helper);
  // The finger goes down at 400 and moves left in steps of 70 to 190, with a frame after each step
  // so that the drag arrives as separate movements.
  for (float x : {400.0f, 330.0f, 260.0f, 190.0f}) {
    if (x == 400.0f) {
      qmtest::touchDown(kit::Vec2(x, 500));
    } else {
      qmtest::touchMove(kit::Vec2(x, 500));
    }
    frames(1);
  }
  qmtest::touchUp(kit::Vec2(190, 500));
  // After the finger lifts, the set still has to slide into place. The index and the saved set are
  // read once that is over.
  advance(0.5);
  EXPECT_EQ(director()->getIndex(), 1);
  EXPECT_EQ(text(home, "g_stso_partyconf_label_partyname"), "2/5");
  EXPECT_EQ(currentSetOnDisk(), 1);
}

TEST_F(ZDSceneHomePartyConfTest, AHelperIdThatIsNoDecimalTextIsNoPet) {
  // Lenient number parsing would accept some of these: "10003.png" starts with a known species id,
  // and "1e4" reads as 10000 in floating point notation. The whole text has to be digits.
  for (const char* id : {"../10003", "10003.png", "10003/../../x", "1e4"}) {
    helper.leaderPetId = id;
    home->drawPartySetForConf("battle", true, helper);
    // 74 is the total of the two members alone, the same as with no helper.
    EXPECT_EQ(text(home, "g_stso_partyconf_total_stamina"), "+74") << id;
    EXPECT_FALSE(shown(helperPanel()->getChildByName("pet"))) << id;
    EXPECT_FALSE(shown(helperPanel()->getChildByName("leader"))) << id;
    EXPECT_EQ(childText(helperPanel(), "hp"), "HP ---") << id;
    // The picture widget exists even while its parent is hidden, so its texture name can still be
    // checked for the rejected id.
    auto* img = helperPanel()->getChildByName("pet")->getChildByName<kit::ui::ImageView>("img");
    EXPECT_EQ(img->getTextureFile().find(id), std::string::npos) << "no picture named after " << id;
  }
}

}  // namespace
