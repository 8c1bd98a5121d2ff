/*
 * Sends touches to the tool, skill and menu buttons of a running dig and checks which of them get
 * through, then follows a skill from its confirmation to being spent, cancelled or refused. A case
 * calls openDig first, which opens the scene, waits until it accepts input and fills the skill
 * gauge. Events are collected by name in the fixture's sent list, where the cases count them. The
 * scene's isBusy flag is the lock between the steps: an accepted tap sets it, and closing the
 * panel or finishing the skill releases it. Frames are advanced after a tap so that the panels can
 * finish moving.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDPlayData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "play/ZDCursor.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::touchDown;
using qmtest::touchUp;
using qmtest::writeFile;

class ZDScenePlayHudButtonsTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    strings({{"s154", "ここでは使えません"}});
    // With these figures one skill outside battle takes a full gauge of 100 down to 50.
    tuning("最大スキルポイント,100\nスキル実行に必要なスキルポイント,50\n");
    ZDPlayData::getInstance()->petIds = {10000};
  }

  // The leader pet 10000 brings these skills.
  void openDig(const std::string& skill = "1600", const std::string& battleSkill = "1500") {
    // The two skill columns differ on purpose, so a case can tell by the shown name which one the
    // dig picked.
    writeFile(tempDir() / "MstPet.csv", "id,名前,スタミナ,効果1-1,スキル,スキル_討伐\n10000,ポチ,10,301," + skill + "," +
                                            battleSkill + "\n");
    QMGameEvent::getInstance()->addListener("GAME_EVENT_BTN_SKILL", "Test", [this](void*) { sent.push_back("SKILL"); });
    dig = open();
    ASSERT_NE(dig, nullptr);
    // The dig is busy while it opens; touches sent before this wait would be ignored, which the
    // assertion below guards against.
    advance(1.2);
    ASSERT_FALSE(dig->isBusy);
    EXPECT_FALSE(dig->buttonSkill->isBright()) << "an empty gauge";
    dig->skillPoints = 100;
    // Writing skillPoints directly redraws nothing, so the button has to be lit by hand, and a dim
    // button takes no touch.
    dig->buttonSkill->setBright(dig->isSkillEnable());
    // The shared layout's global menu bar lies over the fixture's HUD buttons.
    dig->uiRoots.at("Ui_Common01")->getChildByName("globalmenu")->setVisible(false);
  }
  // Counts the taps that were accepted, because an accepted button press sends this event.
  int oks() const { return int(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_OK")); }
  kit::Node* confirmation() const { return dig->uiRoots.at("ScenePlayUi_013")->getChildByName("スキル使用確認"); }
  // Gives null when the child is missing or is no widget, and needs the frame to be in the widget
  // map.
  kit::ui::Widget* frameChild(const char* name) const {
    return dynamic_cast<kit::ui::Widget*>(zdsh_widget(dig->widgetMap, "g_skillconf_frame")->getChildByName(name));
  }

  ZDScenePlay* dig = nullptr;
};

// The pressed look and the tap are expected separately, because a touch can shrink a button and
// still have no effect. The name becomes part of the gtest name, so it must be unique and hold
// only letters, digits and underscores.
struct PressCase {
  const char* name;
  const char* button;  // "tool", "skill" or "menu"
  int floor;
  int cursors;
  bool dim;
  bool busy;
  bool pressedLook;
  bool tapped;
};

class ZDScenePlayPressFilterTest : public ZDScenePlayHudButtonsTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ZDScenePlayPressFilterTest, TheFilterDecidesWhatABigTouchReaches) {
  const PressCase& c = GetParam();
  openDig();
  kit::ui::Widget* button = std::string(c.button) == "tool"    ? dig->buttonTool
                            : std::string(c.button) == "skill" ? dig->buttonSkill
                                                               : dig->buttonMenu;
  // The state is set only now, since openDig waits for an idle dig and relights the skill button.
  dig->field->currentFloor = c.floor;
  for (int i = 0; i < c.cursors; ++i) dig->cursors.push_back(new ZDCursor());
  if (c.dim) button->setBright(false);
  dig->isBusy = c.busy;
  // Taken before the touch, so that press and release hit the same point although the button
  // shrinks in between.
  const kit::Vec2 at = centreOf(button);
  touchDown(at);
  EXPECT_FLOAT_EQ(button->getScaleX(), c.pressedLook ? 0.9f : 1.0f);
  touchUp(at);
  // Holds for refused touches as well: no button may stay small after the finger has gone.
  EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
  EXPECT_EQ(oks(), c.tapped ? 1 : 0);
}

// One cursor blocks the buttons on floor 0 but not on floor 1, where it is only the cell the dig
// entered by; a second cursor means a route there too. While the dig is busy the tool button is
// stopped at the press, but the menu button still shows it and drops the tap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZDScenePlayPressFilterTest,
    ::testing::Values(PressCase{"MenuAtRest", "menu", 0, 0, false, false, true, true},
                      PressCase{"ToolAtRest", "tool", 0, 0, false, false, true, true},
                      PressCase{"SkillAtRest", "skill", 0, 0, false, false, true, true},
                      PressCase{"DimButton", "menu", 0, 0, true, false, false, false},
                      PressCase{"FirstCellOnTheTopFloor", "menu", 0, 1, false, false, false, false},
                      PressCase{"TheEntryCellBelow", "menu", 1, 1, false, false, true, true},
                      PressCase{"ARouteBeingDrawn", "skill", 1, 2, false, false, false, false},
                      PressCase{"ToolWhileBusy", "tool", 0, 0, false, true, false, false},
                      // The press shows; the tap itself is ignored while busy.
                      PressCase{"MenuWhileBusy", "menu", 0, 0, false, true, true, false}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST_F(ZDScenePlayHudButtonsTest, ASecondQuickTapOpensNothingMore) {
  openDig();
  tap(dig->buttonTool);
  // No frame passes between the two taps, so the lock must be set during the first one and not
  // when the panel has appeared.
  tap(dig->buttonTool);
  EXPECT_EQ(oks(), 1) << "the first tool tap holds the dig";
  EXPECT_TRUE(dig->isBusy);
  EXPECT_TRUE(visible("g_toolselect"));
  frames(10);
  tap(zdsh_widget(dig->widgetMap, "g_stso_toolselect_btn_close"));
  frames(10);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_FALSE(visible("g_toolselect"));

  sent.clear();
  tap(dig->buttonMenu);
  tap(dig->buttonMenu);
  EXPECT_EQ(oks(), 1);
  frames(10);
  EXPECT_TRUE(visible("g_menu"));
  tap(zdsh_widget(dig->widgetMap, "g_stso_menu_btn_close"));
  frames(10);
  EXPECT_FALSE(dig->isBusy);
}

TEST_F(ZDScenePlayHudButtonsTest, TheSkillIsConfirmedThenSpentAndInstalled) {
  openDig();
  tap(dig->buttonSkill);
  frames(10);
  EXPECT_TRUE(confirmation()->isVisible());
  EXPECT_TRUE(dig->isBusy);
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(frameChild("stso_name"))->getString(), "目利き");
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(frameChild("explain"))->getString(), "鉱石が高品質になる");
  tap(frameChild("stso_btn_ok_red"));
  frames(10);
  EXPECT_FALSE(confirmation()->isVisible());
  // The points go as soon as the skill is confirmed, while the dig stays locked until the cut-in
  // has ended.
  EXPECT_EQ(dig->skillPoints, 50);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "SKILL"), 1);
  EXPECT_TRUE(dig->isBusy) << "during the cut-in";
  advance(1.2);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_TRUE(dig->activeSkill.isType("HQ化"));
  EXPECT_TRUE(dig->skillIsForceHQ());
}

TEST_F(ZDScenePlayHudButtonsTest, ACancelledSkillSpendsNothing) {
  openDig();
  tap(dig->buttonSkill);
  frames(10);
  tap(frameChild("stso_btn_cancel"));
  frames(10);
  EXPECT_FALSE(confirmation()->isVisible());
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(dig->skillPoints, 100);
  EXPECT_TRUE(dig->activeSkill.types.empty());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_CANCEL"), 1);
}

TEST_F(ZDScenePlayHudButtonsTest, DuringABattleTheBattleSkillAndItsCostAreUsed) {
  openDig();
  // Set after opening, so the button has to choose between the two skills at the moment of the
  // tap.
  dig->isBattleRunning = true;
  tap(dig->buttonSkill);
  frames(10);
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(frameChild("stso_name"))->getString(), "いやしの歌");
  tap(frameChild("stso_btn_ok_red"));
  frames(10);
  // The cost is asked of the dig, because the tuning in SetUp gives only the cost outside battle.
  EXPECT_EQ(dig->skillPoints, 100 - dig->getUsedSkillPointForActiveSkill()) << "the battle's own cost";
}

TEST_F(ZDScenePlayHudButtonsTest, AnEscapeRefusedOnABattleFieldLeavesTheDigAsItWas) {
  openDig("2800");
  dig->isBattleField = true;
  tap(dig->buttonSkill);
  frames(10);
  tap(frameChild("stso_btn_ok_red"));
  frames(10);
  // The cost is taken before the refusal is known. Closing the message must therefore give the 50
  // points back, relight the button and clear the skill, or the player would pay for nothing.
  EXPECT_EQ(dig->skillPoints, 50);
  kit::ui::Widget* box = zdsh_widget(dig->widgetMap, "g_message_box");
  ASSERT_TRUE(box->getParent()->isVisible());
  EXPECT_EQ(box->getChildByName<kit::ui::Text>("label")->getString(), "ここでは使えません");
  tap(box->getChildByName<kit::ui::Button>("stso_btn_ok"));
  frames(10);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(dig->skillPoints, 100);
  EXPECT_TRUE(dig->buttonSkill->isBright());
  EXPECT_TRUE(dig->activeSkill.types.empty());
  // The dig goes on: the Skill button opens its confirmation again.
  tap(dig->buttonSkill);
  frames(10);
  EXPECT_TRUE(confirmation()->isVisible());
}

TEST_F(ZDScenePlayHudButtonsTest, WithoutTheConfirmationFrameATimedDigStaysInTheLight) {
  openDig();
  dig->isTimeAttack = true;
  // Without the frame no confirmation can open, so nothing would ever lift the overlay or the
  // lock; the tap must leave both off.
  dig->widgetMap.erase("g_skillconf_frame");
  tap(dig->buttonSkill);
  frames(30);
  EXPECT_FALSE(visible("g_field_blackoverlay"));
  EXPECT_FALSE(dig->isBusy);
  EXPECT_EQ(dig->skillPoints, 100);

  // With the frame the overlay fades in behind the confirmation.
  dig->widgetMap["g_skillconf_frame"] =
      dynamic_cast<kit::ui::Widget*>(confirmation()->getChildByName("g_skillconf_frame"));
  tap(dig->buttonSkill);
  frames(30);
  EXPECT_TRUE(visible("g_field_blackoverlay"));
  EXPECT_EQ(zdsh_widget(dig->widgetMap, "g_field_blackoverlay")->getOpacity(), 255);
  tap(frameChild("stso_btn_cancel"));
  frames(10);
  EXPECT_FALSE(visible("g_field_blackoverlay"));
}

}  // namespace
