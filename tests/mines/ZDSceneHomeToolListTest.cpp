/*
 * Checks the tool list of the home screen: its sort orders, kind filters, row values and the tabs
 * between the tool frames. The order and the filters live in the shared QMUserConfig and take
 * effect when the list is drawn, so a test writes a key there and draws, or taps a control that
 * does both. Row taps come back through the callback given to drawToolList, which records them in
 * chosen. After taps that redraw or slide, the tests let frames or time pass before they look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolScreensFixture.h"
#include "foundation/services/QMCSVData.h"
#include "kit/ui/CheckBox.h"
#include "mines/ZDToolListOrder.h"

namespace qmtest {
namespace {

class ZDSceneHomeToolListTest : public ToolScreensTest {
 protected:
  void draw() {
    home->drawToolPage("g_tool_frame_equip", false);
    // The ids come in neither id order nor one of the tested orders, so a matching row order is
    // the draw's own work.
    home->drawToolList({"7010", "8010", "9010", "7020"}, 110, 580, [this](const std::string& id) { chosen.push_back(id); });
  }
  std::vector<std::string> chosen;
};

TEST_F(ZDSceneHomeToolListTest, OrdersSortByTheirColumnAndLabelTheList) {
  struct Case {
    const char* order;
    std::vector<std::string> ids;
    const char* label;
  };
  // POW: 7010 10, 7020 20, 8010 6, 9010 5; ATK: 3, 5, 4, 2; SPD: 5, 4, 8, 10.
  const std::vector<Case> cases = {
      {"power_asc", {"9010", "8010", "7010", "7020"}, "s080"}, {"power_desc", {"7020", "7010", "8010", "9010"}, "s081"},
      {"smash_asc", {"9010", "7010", "8010", "7020"}, "s082"}, {"smash_desc", {"7020", "8010", "7010", "9010"}, "s083"},
      {"speed_desc", {"9010", "8010", "7010", "7020"}, "s084"}, {"type", {"7010", "7020", "8010", "9010"}, "s085"},
      {"", {"7010", "7020", "8010", "9010"}, "s085"},           {"rare_desc", {"7010", "7020", "8010", "9010"}, ""},
  };
  QMCSVData tools("MstTool.csv");
  // The order goes through the sort function and, as a setting, through a full draw, where the
  // label is checked. An empty order sorts and is labelled like "type", and "rare_desc" leaves the
  // label empty.
  for (const Case& c : cases) {
    EXPECT_EQ(ZDToolListOrder::sorted({"8010", "7020", "9010", "7010"}, c.order, &tools), c.ids) << c.order;
    QMUserConfig::getInstance()->setString("toollist_list_order", c.order);
    draw();
    EXPECT_EQ(widgetText("g_stso_tool_label_sort"), c.label) << c.order;
  }
}

TEST_F(ZDSceneHomeToolListTest, RowsShowValuesAndEnhancedAttackInBlue) {
  QMUserConfig::getInstance()->setString("toollist_list_order", "type");
  draw();
  EXPECT_EQ(shownToolRows(), (std::vector<std::string>{"いつものつるはし", "鉄のつるはし", "木のフォーク[+2]",
                                                       "木のスプーン"}));
  kit::ui::Widget* fork = list("g_home_toollist_list")->getItem(2);
  EXPECT_EQ(text(fork, "pow"), "6");
  EXPECT_EQ(text(fork, "atk"), "10");
  EXPECT_EQ(text(fork, "cri"), "10");
  // At level 2 the fork's attack is 10 against the 4 of its master row, hence blue; item 0 is not
  // enhanced and keeps brown.
  EXPECT_EQ(fork->getChildByName<kit::ui::Text>("atk")->getTextColor(), ZDGameCommon::COLOR_TEXT_BLUE_1);
  EXPECT_EQ(list("g_home_toollist_list")->getItem(0)->getChildByName<kit::ui::Text>("atk")->getTextColor(),
            ZDGameCommon::COLOR_TEXT_DARK_BROWN_1);
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_tool_frame_msg")->isVisible());

  tapRow("g_home_toollist_list", 3);
  // Index 99 taps below the last row, which reports an empty id instead of staying silent.
  tapRow("g_home_toollist_list", 99);
  EXPECT_EQ(chosen, (std::vector<std::string>{"9010", ""}));
}

TEST_F(ZDSceneHomeToolListTest, FiltersDropKindsAndAllOffShowsTheMessage) {
  QMUserConfig* config = QMUserConfig::getInstance();
  config->setBool("toollist_filter_fork", false);
  draw();
  // The two pickaxes and the spoon remain of the four tools.
  EXPECT_EQ(shownToolRows().size(), 3u);
  EXPECT_FALSE(zdsh_widgetAs<kit::ui::CheckBox>(home->widgetNameMap, "g_tool_fileter_fork")->isSelected());
  config->setBool("toollist_filter_tsuruhashi", false);
  config->setBool("toollist_filter_spoon", false);
  draw();
  EXPECT_TRUE(shownToolRows().empty());
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_tool_frame_msg")->isVisible());
  // The cell map is emptied with the rows, so no id leads to a row that is gone.
  EXPECT_TRUE(home->toolListCellWidgets.empty());

  // Selecting a check box turns its kind on, saves and draws again on the next frame.
  auto* spoon = zdsh_widgetAs<kit::ui::CheckBox>(home->widgetNameMap, "g_tool_fileter_spoon");
  tap(spoon);
  frames(2);
  EXPECT_TRUE(config->getBool("toollist_filter_spoon"));
  EXPECT_EQ(shownToolRows(), std::vector<std::string>{"木のスプーン"});
  advance(0.5);
  EXPECT_EQ(list("g_home_toollist_list")->getParent()->getPosition().x, 0) << "the list slid back";
}

TEST_F(ZDSceneHomeToolListTest, TheOrderPageStoresTheKeyAndDrawsAgain) {
  draw();
  tap(zdsh_widget(home->widgetNameMap, "g_tool_btn_sort"));
  advance(0.3);
  kit::Node* frame = zdsh_widget(home->widgetNameMap, "g_order_frame");
  tap(frame->getChildByName<kit::ui::Widget>("stso_power_desc"));
  frames(2);
  // The stored key is the button's name without its "stso_" prefix; 7020 leads with a power of 20.
  EXPECT_EQ(QMUserConfig::getInstance()->getString("toollist_list_order"), "power_desc");
  EXPECT_EQ(shownToolRows().front(), "鉄のつるはし");
}

TEST_F(ZDSceneHomeToolListTest, TabsSlideBetweenTheFrames) {
  home->drawToolPage("g_tool_frame_equip", false);
  EXPECT_EQ(home->currentToolFrame, "g_tool_frame_equip");
  kit::ui::Widget* equipTab = zdsh_widget(home->widgetNameMap, "g_stso_tool_btn_equip");
  // The current frame's tab takes no touches, so it cannot be chosen again; the slide to another
  // frame turns it back on.
  EXPECT_FALSE(equipTab->isTouchEnabled());
  tap(zdsh_widget(home->widgetNameMap, "g_stso_tool_btn_grup"));
  advance(0.5);
  EXPECT_EQ(home->currentToolFrame, "g_tool_frame_grup");
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_tool_frame_grup")->isVisible());
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_tool_frame_equip")->isVisible());
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_tool_frame_list")->isVisible());
  EXPECT_EQ(zdsh_widget(home->widgetNameMap, "g_tool_frame_grup")->getPosition().x, 0);
  EXPECT_TRUE(equipTab->isTouchEnabled());
}

}  // namespace
}  // namespace qmtest
