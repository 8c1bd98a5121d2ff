/*
 * Checks how the four tool slots are filled, swapped and emptied, and how they are shown on the
 * tool page and on the page that confirms a party. A first touch on a slot or a list row sets
 * toolSelectMode and toolSelectedId; a second one can put, swap or cancel, and the remove button
 * empties the chosen slot. The party page draws into a list of its own but shares the map
 * toolSlotWidgets with the tool page, so the page drawn last owns its entries. Short step strings
 * drive the touches, and the set is then compared with four expected ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ToolScreensFixture.h"
#include "kit/ui/ImageView.h"
#include "mines/ZDToolSets.h"
#include "shell/ZDSceneNodes.h"

namespace qmtest {
namespace {

class ZDSceneHomeToolSetsTest : public ToolScreensTest {
 protected:
  // The helpers reach into rows that a draw fills, so the page is drawn and given a frame before
  // each test; a test that loads another document has to draw again.
  void SetUp() override {
    ToolScreensTest::SetUp();
    home->drawToolPage("g_tool_frame_equip", false);
    frames(1);
  }
  // The touchable part of a row is its "content" child; the row itself carries the value labels.
  kit::ui::Widget* slot(int i) const {
    return list("g_tool_toolset_list")->getItem(size_t(i))->getChildByName<kit::ui::Widget>("content");
  }
  // The owned tools in the list's order ("type": by id).
  size_t listIndexOf(const std::string& toolId) const {
    const std::vector<std::string> ids = {"7010", "7020", "8010", "9010"};
    return size_t(std::find(ids.begin(), ids.end(), toolId) - ids.begin());
  }
  // "s<slot>" touches a slot row, "l<tool id>" taps that tool's list row,
  // "l" taps the list below its rows.
  void run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      if (step[0] == 's') {
        tap(slot(step[1] - '0'));
      } else if (step == "l") {
        tapRow("g_home_toollist_list", 99);
      } else {
        tapRow("g_home_toollist_list", listIndexOf(step.substr(1)));
      }
      // A frame between steps lets work put off to the next frame run before the next step looks
      // its row up.
      frames(1);
    }
  }
  bool removeEnabled() const {
    kit::ui::Widget* button = zdsh_widget(home->widgetNameMap, "g_tool_btn_remove");
    return button->isTouchEnabled() && button->isBright();
  }
};

// Each case starts from 7010, 8010, an empty slot and 9010. Touching slot 0 and then slot 2 moves
// 7010 to slot 2 and leaves slot 0 empty; choosing 9010 for slot 2 empties slot 3, so the tool
// does not end up in two slots.
TEST_F(ZDSceneHomeToolSetsTest, SlotAndListChoicesPutSwapOrCancel) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> set;
    std::string lastEvent;
  };
  const std::vector<Case> cases = {
      {"slot then slot swaps, an empty one included", {"s0", "s2"}, {"", "8010", "7010", "9010"}, "GAME_EVENT_BTN_OK"},
      {"empty slot then a new tool fills it", {"s2", "l7020"}, {"7010", "8010", "7020", "9010"}, "GAME_EVENT_BTN_OK"},
      {"empty slot then a tool of the set moves it", {"s2", "l9010"}, {"7010", "8010", "9010", ""}, "GAME_EVENT_BTN_OK"},
      {"list then slot replaces the slot's tool", {"l7020", "s1"}, {"7010", "7020", "", "9010"}, "GAME_EVENT_BTN_OK"},
      {"list then another slot swaps", {"l7010", "s3"}, {"9010", "8010", "", "7010"}, "GAME_EVENT_BTN_OK"},
      {"list then the slot holding it cancels", {"l8010", "s1"}, {"7010", "8010", "", "9010"}, "GAME_EVENT_BTN_CANCEL"},
      {"the same slot twice cancels", {"s1", "s1"}, {"7010", "8010", "", "9010"}, "GAME_EVENT_BTN_CANCEL"},
      {"list then list cancels", {"l7020", "l8010"}, {"7010", "8010", "", "9010"}, "GAME_EVENT_BTN_CANCEL"},
  };
  for (const Case& c : cases) {
    document(R"({"toolSets":["7010","8010","","9010"]})");
    // The previous case may have changed the set, so the rows are drawn from the fresh document
    // before the steps touch them.
    home->drawToolPage("g_tool_frame_equip", false);
    events.clear();
    run(c.steps);
    EXPECT_EQ(toolSet(), c.set) << c.name;
    // Calling back() on an empty vector is undefined, so the test stops here if no event came.
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back(), c.lastEvent) << c.name;
    EXPECT_EQ(home->toolSelectMode, "") << c.name;
    EXPECT_EQ(home->toolSelectedId, "") << c.name;
  }
  // A change is on disk at once.
  document(R"({"toolSets":["7010","8010","","9010"]})");
  home->drawToolPage("g_tool_frame_equip", false);
  run({"s0", "s2"});
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getArray("toolSets"), (std::vector<std::string>{"", "8010", "7010", "9010"}));
}

TEST_F(ZDSceneHomeToolSetsTest, SelectionStatesAndHighlights) {
  // Slot 1 holds 8010, so choosing it also marks the list row of 8010 and makes slot 0 blink as a
  // target; sorting is locked until the selection ends.
  run({"s1"});
  EXPECT_EQ(home->toolSelectMode, "sets");
  EXPECT_EQ(home->toolSelectedId, "8010");
  EXPECT_TRUE(home->toolSlotSelectedFirst);
  EXPECT_TRUE(slot(1)->getChildByName("check")->isVisible());
  EXPECT_TRUE(slot(0)->getChildByName("bright")->isVisible());
  EXPECT_LT(slot(0)->getChildByName("bright")->getOpacity(), 50) << "blinking from 0";
  EXPECT_EQ(slot(0)->getChildByName("bright")->getNumberOfRunningActions(), 1u);
  EXPECT_TRUE(home->toolListCellWidgets.at("8010")->getChildByName("check")->isVisible());
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_tool_btn_sort")->isTouchEnabled());
  EXPECT_TRUE(removeEnabled());

  // The same list row leaves the selection as it is; a tap beside the rows resets it.
  run({"l8010"});
  EXPECT_EQ(home->toolSelectMode, "sets");
  run({"l"});
  EXPECT_EQ(home->toolSelectMode, "");
  EXPECT_FALSE(slot(1)->getChildByName("check")->isVisible());
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_tool_btn_sort")->isTouchEnabled());

  run({"l7020"});
  // 7020 is in no slot, so choosing it from the list makes the slots blink as targets, the empty
  // slot 2 included.
  EXPECT_EQ(home->toolSelectMode, "list");
  EXPECT_FALSE(home->toolSlotSelectedFirst);
  EXPECT_TRUE(home->toolListCellWidgets.at("7020")->getChildByName("check")->isVisible());
  EXPECT_EQ(slot(2)->getChildByName("bright")->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(slot(1)->getChildByName("bright")->getNumberOfRunningActions(), 1u) << "every slot holds another tool";
}

TEST_F(ZDSceneHomeToolSetsTest, RemoveEmptiesASlotButNeverTheLastTool) {
  auto removeTap = [this] {
    tap(zdsh_widget(home->widgetNameMap, "g_tool_btn_remove"));
    frames(1);
  };
  // An empty slot selected: OK, nothing changes, the selection stays.
  run({"s2"});
  events.clear();
  home->toolSelectedId = "none2";
  // The button is switched on by hand so that the tap reaches its handler whatever state the
  // selection left it in.
  zdsh_setBtnEnable(zdsh_widget(home->widgetNameMap, "g_tool_btn_remove"), true);
  removeTap();
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_BTN_OK"});
  EXPECT_EQ(toolSet(), (std::vector<std::string>{"7010", "8010", "", "9010"}));
  EXPECT_EQ(home->toolSelectMode, "sets");

  // Drawing the page drops the old selection. Were slot 2 still selected, the touch on slot 1
  // would swap the two slots instead of selecting it.
  home->drawToolPage("g_tool_frame_equip", false);
  run({"s1"});
  removeTap();
  EXPECT_EQ(toolSet(), (std::vector<std::string>{"7010", "", "", "9010"}));
  EXPECT_EQ(home->toolSelectMode, "");

  // One tool: the button stays dark in every state and a tap changes nothing.
  document(R"({"toolSets":["7010","","",""]})");
  home->drawToolPage("g_tool_frame_equip", false);
  EXPECT_FALSE(removeEnabled());
  run({"s0"});
  EXPECT_FALSE(removeEnabled());
  // With the button forced on, the handler itself has to refuse to take the last tool.
  zdsh_setBtnEnable(zdsh_widget(home->widgetNameMap, "g_tool_btn_remove"), true);
  removeTap();
  EXPECT_EQ(toolSet(), (std::vector<std::string>{"7010", "", "", ""}));
  // The reset comes first; with slot 0 still selected, a tap on 8010 would put it there.
  run({"l"});
  run({"l8010"});
  EXPECT_FALSE(removeEnabled());
}

TEST_F(ZDSceneHomeToolSetsTest, SlotRowsShowDiggingAndBattleValues) {
  // 8010 is a fork at level 2: its attack is the "Lv2" column, its critical
  // bonus the tuning value.
  kit::ui::Widget* row = list("g_tool_toolset_list")->getItem(1);
  // Each label is the digging value, a slash and the battle value: for the fork, power 6 and
  // attack 10, speed 8 and 0, smash 4 and critical bonus 10.
  EXPECT_EQ(text(row, "pw"), "6/10");
  EXPECT_EQ(text(row, "sp"), "8/0");
  EXPECT_EQ(text(row, "sm"), "4/10");
  EXPECT_FALSE(list("g_tool_toolset_list")->getItem(2)->getChildByName("pw")->isVisible());
  EXPECT_FALSE(slot(2)->getChildByName("img")->isVisible());
  EXPECT_EQ(home->toolSlotWidgets.size(), 4u);
}

// The help button of the tool page opens the tool help over the page and
// its close button takes it away; the page stays as it was.
TEST_F(ZDSceneHomeToolSetsTest, TheHelpButtonOpensTheToolHelpAndItsCloseButtonTakesItAway) {
  kit::ui::Widget* help = zdsh_widget(home->widgetNameMap, "g_stso_tool_btn_help");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(home->getUi("Ui_ToolHelp"), nullptr) << "made on the first tap";
  auto windowShown = [this] {
    // The window is missing until the first tap, so each pointer on the way to its root is tested
    // before the next is used.
    std::shared_ptr<QMUIWindow> window = home->getUi("Ui_ToolHelp");
    return window && window->getVirtualRender() && window->getVirtualRender()->isVisible();
  };
  // Sounds pile up over the test, so the rounds compare the counts before and after a tap instead
  // of totals.
  auto sounds = [this](const char* name) {
    const std::vector<std::string> all = effects();
    return std::count_if(all.begin(), all.end(), [name](const std::string& s) { return qm_startsWith(name, s); });
  };
  const std::vector<std::string> setBefore = toolSet();
  // The first round makes the window and the second opens it once more, so a close that left it
  // unusable would show.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first opening" : "opened again");
    const auto opens = sounds("SE_001");
    const auto closes = sounds("SE_002");
    tap(help);
    advance(0.5);
    ASSERT_TRUE(windowShown());
    EXPECT_EQ(sounds("SE_001"), opens + 1) << "the tap's sound";
    // The window's nodes are in a map of their own, apart from the page's widgets, and the button
    // is looked up after the tap that makes the window.
    kit::Node* close = zdsh_findNode(home->windowNodeNameMap, "g_toolhelp_btn_close");
    ASSERT_NE(close, nullptr);
    tap(dynamic_cast<kit::ui::Widget*>(close));
    advance(0.5);
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(sounds("SE_002"), closes + 1) << "the close's sound";
  }
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_tool_frame_equip")->isVisible());
  EXPECT_EQ(toolSet(), setBefore);
}

class ZDSceneHomeToolConfTest : public ToolScreensTest {
 protected:
  kit::ui::Widget* row(int i) const { return list("g_partyconf_toolset_list")->getItem(size_t(i)); }
  kit::Node* sprite(int i) const {
    kit::Node* img = row(i)->getChildByName("content")->getChildByName("img");
    return img->getChildren().empty() ? nullptr : img->getChildren().front();
  }
};

TEST_F(ZDSceneHomeToolConfTest, BattleModeFadesEmptySlotsAndTakesTheHelpersTool) {
  PetData helper;
  helper.name = "友達";
  helper.leaderToolId = "0";
  // 7010 has an attack of 10 at level 0 and already 12 at level 1, so the 10 expected below shows
  // that this 3 is not used with the id "0".
  helper.leaderToolLv = 3;
  home->drawTooSetForConf("battle", helper);
  EXPECT_EQ(text(home->pageMap["パーティ装備確認"], "g_stso_partyconf_toolset_title"), "s270");
  // Slot 2 is empty: the standard tool, faded, with its master values.
  ASSERT_NE(sprite(2), nullptr);
  EXPECT_EQ(sprite(2)->getOpacity(), 100);
  EXPECT_EQ(text(row(2), "pw"), "10");
  EXPECT_EQ(text(row(2), "sp"), "5");
  EXPECT_EQ(text(row(2), "sm"), "3");
  // The helper's "0" is tool 7010 at level 0: its battle values.
  EXPECT_EQ(text(row(3), "pw"), "10");
  EXPECT_EQ(text(row(3), "sp"), "0");
  EXPECT_EQ(sprite(3)->getOpacity(), 255);
  EXPECT_TRUE(row(3)->getChildByName("leader")->isVisible());
  // The fork of slot 1 at level 2 in battle values.
  EXPECT_EQ(text(row(1), "pw"), "10");
  EXPECT_EQ(text(row(1), "sm"), "10");
  EXPECT_TRUE(row(0)->getChildByName("leader")->isVisible());
  EXPECT_FALSE(row(0)->getChildByName("stso_tag")->isVisible());
  EXPECT_EQ(text(row(1), "stso_tag"), "s262");
  EXPECT_EQ(home->toolSlotWidgets.size(), 4u);
}

TEST_F(ZDSceneHomeToolConfTest, NormalModeHidesEmptySlotsAndKeepsTheOwnFourthTool) {
  PetData helper;
  helper.name = "s261";  // the game's own helper brings no tool
  home->drawTooSetForConf("normal", helper);
  EXPECT_EQ(text(home->pageMap["パーティ装備確認"], "g_stso_partyconf_toolset_title"), "s269");
  // In normal mode an empty slot stays empty: it has no sprite, and its labels and icons are
  // hidden instead of showing the standard tool.
  EXPECT_EQ(sprite(2), nullptr);
  EXPECT_FALSE(row(2)->getChildByName("content")->getChildByName("img")->isVisible());
  for (const char* name : {"pw", "icon_pw"}) EXPECT_FALSE(row(2)->getChildByName(name)->isVisible()) << name;
  EXPECT_EQ(text(row(3), "pw"), "5") << "the player's own spoon 9010";
  EXPECT_FALSE(row(3)->getChildByName("leader")->isVisible());
  EXPECT_EQ(text(row(0), "stso_tag"), "s268");

  // A helper tool id that is not decimal digits is no tool.
  helper.name = "誰か";
  helper.leaderToolId = "../x";
  home->drawTooSetForConf("normal", helper);
  EXPECT_EQ(text(row(3), "pw"), "5");
}

TEST_F(ZDSceneHomeToolConfTest, RowMapsStayValidAcrossBothScreensRedrawing) {
  // The slot map points into whichever list drew last; each list empties
  // and refills its rows, and nothing may keep pointing at removed rows.
  home->drawToolPage("g_tool_frame_equip", false);
  for (const char* mode : {"battle", "normal", "battle"}) {
    home->drawTooSetForConf(mode, PetData());
    frames(1);
  }
  EXPECT_EQ(home->toolSlotWidgets.size(), 4u);
  for (const auto& entry : home->toolSlotWidgets)
    EXPECT_EQ(entry.second->getParent()->getParent(), list("g_partyconf_toolset_list")) << entry.first;
  // Going back to the tool page has to point the map at that page's rows again; the swap below
  // works only if both touches find their slots.
  home->drawToolListPage([](const std::string&) {});
  home->drawToolPage("g_tool_frame_equip", false);
  frames(1);
  tap(list("g_tool_toolset_list")->getItem(0)->getChildByName<kit::ui::Widget>("content"));
  tap(list("g_tool_toolset_list")->getItem(2)->getChildByName<kit::ui::Widget>("content"));
  EXPECT_EQ(toolSet(), (std::vector<std::string>{"", "8010", "7010", "9010"}));
}

}  // namespace
}  // namespace qmtest
