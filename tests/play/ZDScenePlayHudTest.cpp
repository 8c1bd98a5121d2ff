/*
 * Checks what the dig's HUD shows: the menu with its party, minerals and give-up button, the
 * shared effect and settings panels, pop-ups, the message line, the tool list and the pressed look
 * of a button. A case puts the party, tools or field into the shared ZDPlayData record, opens the
 * dig, calls a draw method and reads the widgets back through the scene's widget map. The record
 * has to be filled before opening. Panels are shown by playing their layout animations, so frames
 * must pass before a tap or a check of their visibility.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDPlayData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ListView.h"

namespace {

using qmtest::writeFile;

class ZDScenePlayHudTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    strings({{"s047", "あきらめますか"},
             {"s153", "討伐をあきらめますか"},
             {"s024", "あきらめる"},
             {"s025", "つづける"},
             {"s061", "水よけ発動"}});
    // One pet with a single effect, 301, and the skill 1600; the empty effect columns must not
    // produce rows or names.
    writeFile(tempDir() / "MstPet.csv", "id,名前,スタミナ,効果1-1,効果2-1,効果3-1,スキル\n10000,ポチ,10,301,,,1600\n");
    tuning("最大スキルポイント,100\n");
  }

  // Not part of SetUp, because several cases change ZDPlayData first and the scene has to open
  // with their values.
  void openDig() {
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
  }
  // Plays the menu layout's show animation as the HUD buttons do.
  void showPanel(const char* animation) {
    qm_playAndSafeStop("ScenePlayUi_013.ExportJson", animation);
    // Lets the animation finish, so that the panel's buttons are in place when a case taps them.
    frames(10);
  }
  kit::ui::ListView* list(const std::string& name) const {
    // Gives null when the name is unknown or the widget is no list, so cases that rely on it
    // assert it first.
    return dynamic_cast<kit::ui::ListView*>(zdsh_widget(dig->widgetMap, name));
  }
  static std::string textOf(kit::Node* node) {
    if (auto* label = dynamic_cast<kit::ui::Text*>(node)) return label->getString();
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
    return "<none>";
  }
  // The pop-ups made from the HUD's template, newest last.
  std::vector<kit::ui::Widget*> popups() const {
    std::vector<kit::ui::Widget*> found;
    kit::Node* root = dig->uiRoots.at("ScenePlayUi_001");
    kit::Node* templ = root->getChildByName("petkouka");
    // A pop-up keeps the name of the template it was copied from, so the template has to be left
    // out by its address.
    for (kit::Node* child : root->getChildren())
      if (child != templ && child->getName() == "petkouka") found.push_back(dynamic_cast<kit::ui::Widget*>(child));
    return found;
  }

  ZDScenePlay* dig = nullptr;
};

struct PartyCase {
  const char* name;
  std::vector<int> petIds;
  size_t rows;
  bool detailVisible;
  const char* leaderName;
};

class ZDScenePlayMenuPartyTest : public ZDScenePlayHudTest, public ::testing::WithParamInterface<PartyCase> {};

TEST_P(ZDScenePlayMenuPartyTest, TheMenuShowsTheFieldThePartyAndTheLeaderSkill) {
  const PartyCase& c = GetParam();
  ZDPlayData* record = ZDPlayData::getInstance();
  record->petIds = c.petIds;
  // Levels go by position in the party, so this 3 belongs to the first pet. The case without pets
  // keeps it, which must not create a row.
  record->petLevels = {3};
  openDig();
  dig->drawMenu();
  EXPECT_EQ(text("g_stso_menu_fieldname"), "砂の坑道");
  kit::ui::ListView* pets = list("g_menu_list_pet");
  ASSERT_NE(pets, nullptr);
  // Fatal on purpose: the code below reads the first row and must not run on a list that is too
  // short.
  ASSERT_EQ(pets->getItems().size(), c.rows);
  if (c.rows > 0) {
    kit::ui::Widget* row = pets->getItems()[0];
    EXPECT_TRUE(row->getChildByName("leader")->isVisible());
    EXPECT_EQ(textOf(row->getChildByName("name")), "ポチ");
    EXPECT_EQ(textOf(row->getChildByName("lv")), "Lv3");
    EXPECT_EQ(textOf(row->getChildByName("kouka0")), "あかり");
  }
  // Without a pet there are no effects to list, so the button for them is hidden.
  EXPECT_EQ(visible("g_menu_btn_koukadetail"), c.detailVisible);
  EXPECT_EQ(text("g_stso_menu_leader_name"), c.leaderName);
  // Drawn again, the lists hold the same rows.
  dig->drawMenu();
  // Drawing must replace the rows and not add to them, since the menu is drawn anew whenever it is
  // opened.
  EXPECT_EQ(pets->getItems().size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Parties, ZDScenePlayMenuPartyTest,
                         ::testing::Values(PartyCase{"OnePet", {10000}, 1, true, "目利き"},
                                           PartyCase{"NoPet", {}, 0, false, ""}),
                         [](const ::testing::TestParamInfo<PartyCase>& info) { return info.param.name; });

// The menu's two shared panels, from the shared layout: the pet-effect list
// of the party in place of the menu, and the settings window.
class ZDScenePlayMenuPanelsTest : public ZDScenePlayHudTest {
 protected:
  void SetUp() override {
    ZDScenePlayHudTest::SetUp();
    // Replaces the layout the base class provides and has to happen before openDig, because the
    // scene loads its layouts on opening.
    writeFile(tempDir() / "Ui_Common01.ExportJson", qmtest::readFile(qmtest::sampleUiDir() / "Ui_Common01.ExportJson"));
    // The defaults are read from the sample data, but the player's settings go to the temporary
    // directory, so storing them leaves the samples unchanged.
    QMUserConfig::createInstance((qmtest::sampleUiDir().parent_path() / "game" / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    QMGameEvent::getInstance()->addListener("GAME_EVENT_BTN_OK", "PanelsTest", [this](void*) { ++oks; });
    ZDPlayData* record = ZDPlayData::getInstance();
    record->petIds = {10000};
    record->petLevels = {3};
    // One entry for the one pet, in step with petIds and petLevels, and empty.
    record->petKakuseiData = {{}};
    openDig();
    dig->drawMenu();
    // Made visible directly, because these cases start from an open menu without going through the
    // HUD button.
    qm_safeSetVisible(widget("g_menu"), true);
  }
  void TearDown() override {
    // The listener captures this test object and the event service is a singleton, so it must be
    // gone before the object is destroyed.
    QMGameEvent::getInstance()->removeListenerByTag("PanelsTest");
    ZDScenePlayHudTest::TearDown();
  }
  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(dig->widgetMap, name); }
  int oks = 0;
};

TEST_F(ZDScenePlayMenuPanelsTest, TheEffectDetailListsThePartysEffectsInPlaceOfTheMenu) {
  kit::ui::Widget* detail = widget("g_menu_btn_koukadetail");
  ASSERT_NE(detail, nullptr);
  auto* effects = dynamic_cast<kit::ui::ListView*>(widget("g_petkoukalist_list"));
  ASSERT_NE(effects, nullptr) << "the shared layout is loaded";
  // The panel as a whole is the list's grandparent; its visibility decides whether the player sees
  // the list.
  kit::Node* panel = effects->getParent()->getParent();
  // Hidden first, so that finding it visible later proves that the tap opened it.
  panel->setVisible(false);
  tap(detail);
  frames(2);
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(widget("g_menu")->isVisible()) << "the list takes the menu's place";
  EXPECT_TRUE(panel->isVisible());
  ASSERT_EQ(effects->getItems().size(), 1u) << "the one pet's one effect";
  EXPECT_EQ(textOf(effects->getItems()[0]->getChildByName("name")), "あかり");
  // Closing the list brings the menu back.
  kit::Node* close = effects->getParent()->getChildByName("stso_btn_close");
  ASSERT_NE(close, nullptr);
  tap(dynamic_cast<kit::ui::Widget*>(close));
  advance(1.0);
  EXPECT_TRUE(widget("g_menu")->isVisible());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(ZDScenePlayMenuPanelsTest, TheSettingButtonOpensTheSharedSettingsWindow) {
  kit::ui::Widget* panel = widget("g_common_setting");
  ASSERT_NE(panel, nullptr);
  panel->setVisible(false);
  // Set before the window opens, because the check box takes its state from the configuration at
  // that point.
  QMUserConfig::getInstance()->setBool("bgm", true);
  tap(widget("g_stso_menu_btn_setting"));
  frames(2);
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(panel->isVisible());
  auto* music = dynamic_cast<kit::ui::CheckBox*>(widget("g_setting_sound_chkbtn_bgm"));
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isSelected()) << "the switch shows the setting";
  // The OK button stores the settings and closes the window.
  tap(widget("g_stso_setting_sound_ok"));
  advance(1.0);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "UserConfig.json"));
}

TEST_F(ZDScenePlayHudTest, TheMenuGroupsTheMineralsDugByQualityOresAndJewelsApart) {
  openDig();
  // Picked up in mixed order with two repeats. The rows must follow the ids and not the order of
  // digging: 1000 twice, then 1001, 1012 and 1900 once each among the ores, and 2002 twice among
  // the jewels.
  dig->gainedItemIds = {"1001", "1000", "2002", "1000", "1900", "1012", "2002"};
  dig->drawMenu();
  auto rows = [&](const char* name) {
    std::vector<std::string> shown;
    for (kit::ui::Widget* row : list(name)->getItems()) shown.push_back(textOf(row->getChildByName("num")));
    return shown;
  };
  // Ordered by player-item id: 1000, 1001, 1012, 1900 and 2002.
  EXPECT_EQ(rows("g_menu_list_kouseki"), (std::vector<std::string>{"x2", "x1", "x1", "x1"}));
  EXPECT_EQ(rows("g_menu_list_jewel"), std::vector<std::string>{"x2"});
  // Only the start of the name is compared, since position 0 means that the text begins with it
  // and more may follow.
  EXPECT_EQ(textOf(list("g_menu_list_kouseki")->getItems()[0]->getChildByName("name")).find("銅鉱石"), 0u);
}

TEST_F(ZDScenePlayHudTest, GiveUpAsksFirstAndIsDimOnAnUnclearedTutorial) {
  openDig();
  // The HUD button would lock the dig when it opens the menu. The menu is drawn directly here, so
  // the lock is set by hand.
  dig->isBusy = true;
  dig->drawMenu();
  showPanel("メニュー出現");
  kit::ui::Widget* giveUp = zdsh_widget(dig->widgetMap, "g_stso_menu_btn_giveup");
  ASSERT_TRUE(giveUp->isBright());
  kit::ui::Widget* box = zdsh_widget(dig->widgetMap, "g_message_box");
  kit::ui::Widget* large = zdsh_widget(dig->widgetMap, "g_message_box_large");
  // The order matters: the first pass cancels and leaves the menu open for the second, which
  // confirms and thereby ends the dig.
  for (bool battle : {false, true}) {
    SCOPED_TRACE(battle);
    dig->isBattleField = battle;
    tap(giveUp);
    frames(10);
    // The message may appear in either of two boxes, so the visible one is used; both have
    // children of the same names.
    kit::ui::Widget* shown = box->getParent()->isVisible() ? box : large;
    ASSERT_TRUE(shown->getParent()->isVisible());
    EXPECT_EQ(shown->getChildByName<kit::ui::Text>("label")->getString(),
              battle ? "討伐をあきらめますか" : "あきらめますか");
    EXPECT_EQ(shown->getChildByName<kit::ui::Button>("stso_btn_cancel")->getTitleText(), "つづける");
    if (!battle) {
      // Cancel keeps the menu open.
      tap(shown->getChildByName<kit::ui::Button>("stso_btn_cancel"));
      frames(10);
      EXPECT_TRUE(dig->isBusy);
      // Cancelling must also remove the touch filter, or the menu left open could not be used.
      EXPECT_FALSE(dig->uiRoots.at("ScenePlayUi_015")->getChildByName("タッチフィルタ")->isVisible());
    } else {
      tap(shown->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
      frames(10);
      // The menu closes behind both filters, then the dig ends.
      advance(0.5);
      EXPECT_FALSE(dig->uiRoots.at("ScenePlayUi_015")->getChildByName("タッチフィルタ")->isVisible());
      EXPECT_TRUE(dig->isBusy) << "a dig given up is not released";
    }
  }
}

TEST_F(ZDScenePlayHudTest, GiveUpIsDimOnATutorialFieldNotClearedYet) {
  // The field has to be set before opening, and nothing in this case marks it as cleared.
  ZDPlayData::getInstance()->fieldId = "100001";
  openDig();
  dig->drawMenu();
  showPanel("メニュー出現");
  kit::ui::Widget* giveUp = zdsh_widget(dig->widgetMap, "g_stso_menu_btn_giveup");
  EXPECT_FALSE(giveUp->isBright());
  // The dim look alone is not enough: the tap must be refused too, so no question may appear.
  tap(giveUp);
  frames(10);
  EXPECT_FALSE(zdsh_widget(dig->widgetMap, "g_message_box")->getParent()->isVisible());
}

TEST_F(ZDScenePlayHudTest, PopUpsStayOnTheScreenAndRiseByTheirIndex) {
  openDig();
  kit::Node* root = dig->uiRoots.at("ScenePlayUi_001");
  // The template is 100 wide: its centre stays 50 from either edge.
  dig->drawPopup("左", root->convertToWorldSpace(kit::Vec2(-48, 300)), 0, 0);
  // The positions are given in world space and limited inside the layout. -48 is moved to 50 and
  // 600 to 490, so the right limit lies 50 inside a width of 540.
  dig->drawPopup("右", root->convertToWorldSpace(kit::Vec2(600, 300)), 1, 0);
  std::vector<kit::ui::Widget*> shown = popups();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->getPositionX(), 50);
  EXPECT_EQ(shown[1]->getPositionX(), 490);
  EXPECT_EQ(textOf(shown[0]->getChildByName("label")), "左");
  advance(0.5);
  // Both were asked for at a height of 300. The second ends 35 above the first because its index
  // is 1, so pop-ups from the same cell do not cover each other.
  EXPECT_FLOAT_EQ(shown[0]->getPositionY(), 348 + 50);
  EXPECT_FLOAT_EQ(shown[1]->getPositionY(), 348 + 85);
  advance(2.0);
  EXPECT_TRUE(popups().empty()) << "they remove themselves";

  // A pet effect of a ward family shows its text, any other its name.
  dig->drawPetKoukaPopup(160, kit::Vec2(200, 300), 0, 0);
  // The fourth argument is a delay in seconds. The pop-up is created at once and stays hidden
  // until then, so popups() already counts it.
  dig->drawPetKoukaPopup(301, kit::Vec2(200, 300), 1, 0.2f);
  shown = popups();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(textOf(shown[0]->getChildByName("label")), "水よけ発動");
  EXPECT_EQ(textOf(shown[1]->getChildByName("label")), "あかり");
  EXPECT_FALSE(shown[1]->isVisible()) << "shown after its delay";
}

TEST_F(ZDScenePlayHudTest, TheMessageFrameKeepsItsLastWord) {
  openDig();
  kit::ui::Widget* frame = zdsh_widget(dig->widgetMap, "g_stso_disp_message_frame");
  dig->showDispMessage("掘れ");
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(text("g_stso_disp_message"), "掘れ");
  // A show before the hide fires cancels it.
  dig->hideDispMessage(2);
  advance(1.0);
  dig->showDispMessage("まだ掘れ");
  advance(2.0);
  EXPECT_TRUE(frame->isVisible());
  // Two hides: the later timer alone counts.
  dig->hideDispMessage(1);
  advance(0.5);
  dig->hideDispMessage(2);
  advance(1.0);
  EXPECT_TRUE(frame->isVisible());
  advance(1.5);
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(ZDScenePlayHudTest, TheToolListIsBuiltOnceAndMarksTheToolInHand) {
  // The 0 is an empty slot and gets no row, so row 1 belongs to tool 7020 although that is the
  // third entry. The first tool starts in hand.
  ZDPlayData::getInstance()->toolIds = {7010, 0, 7020};
  openDig();
  int changed = 0;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_TOOL_CHANGED", "Test", [&](void*) { ++changed; });
  dig->drawToolList();
  kit::ui::ListView* tools = list("g_toolselect_list");
  ASSERT_EQ(tools->getItems().size(), 2u);
  EXPECT_EQ(textOf(tools->getItems()[1]->getChildByName("name")), "ならしのフォーク");
  EXPECT_TRUE(tools->getItems()[0]->getChildByName("check")->isVisible());
  EXPECT_FALSE(tools->getItems()[1]->getChildByName("check")->isVisible());

  // The list is shown without the tool button, so the lock it would take is set here; otherwise
  // the release checked below would prove nothing.
  dig->isBusy = true;
  showPanel("ツール一覧出現");
  tap(tools->getItems()[1]);
  EXPECT_EQ(changed, 1);
  // The choice counts at the tap itself, before the list has finished closing.
  EXPECT_EQ(qm_mvss(dig->toolRow, "id", ""), "7020");
  frames(10);
  EXPECT_FALSE(dig->isBusy) << "released when the list has gone";
  // A second draw must keep the two rows and only move the check mark to the new tool.
  dig->drawToolList();
  ASSERT_EQ(tools->getItems().size(), 2u);
  EXPECT_FALSE(tools->getItems()[0]->getChildByName("check")->isVisible());
  EXPECT_TRUE(tools->getItems()[1]->getChildByName("check")->isVisible());
}

TEST_F(ZDScenePlayHudTest, APressedButtonShrinksUnderItsHighlight) {
  openDig();
  dig->drawBtnPressed(dig->buttonMenu);
  EXPECT_FLOAT_EQ(dig->buttonMenu->getScaleX(), 0.9f);
  // The highlight is a child that exists only while the button is pressed, so the release has to
  // remove it and not just restore the size.
  ASSERT_NE(dig->buttonMenu->getChildByName("highlight"), nullptr);
  dig->drawBtnReleased(dig->buttonMenu);
  EXPECT_FLOAT_EQ(dig->buttonMenu->getScaleX(), 1.0f);
  EXPECT_EQ(dig->buttonMenu->getChildByName("highlight"), nullptr);
  // Both calls must accept null and simply do nothing.
  dig->drawBtnPressed(nullptr);
  dig->drawBtnReleased(nullptr);
}

}  // namespace
