/*
 * Checks tool enhancement on the home screen from a player document to the drawn rows and back to
 * the stored document. Each test loads a JSON document, draws the page and reads the visible rows;
 * a change to the player's data or to a setting is looked for only after the page is drawn again.
 * The last test takes the touch path instead: a row tap opens a question, and its OK does the
 * enhancing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolScreensFixture.h"
#include "mines/ZDToolEnhance.h"

namespace qmtest {
namespace {

// The sample's level table: each level of a tool needs 2 x level of item
// "1000" and level x "1010"; the maximum level is 5.
class ZDSceneHomeToolGrupTest : public ToolScreensTest {
 protected:
  std::vector<std::string> listedNames() const {
    std::vector<std::string> names;
    for (kit::ui::Widget* item : list("g_toolgrup_list")->getItems())
      if (item->isVisible()) names.push_back(text(item, "name"));
    return names;
  }
  kit::ui::Widget* firstRow() const { return list("g_toolgrup_list")->getItem(0); }
};

TEST_F(ZDSceneHomeToolGrupTest, TheFirstStepOfATool) {
  document(R"({"tools":["7010"],"toolLv":{},"items":{"1000":"5","1010":"1"}})");
  // With no stored level 7010 counts as level 0, so the next level is 1 and the need is 2 x 1 and
  // 1 x 1. The extra parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(home->createRequiredItemDataForGrup("7010"),
            (std::vector<std::pair<std::string, int>>{{"1000", 2}, {"1010", 1}}));
  home->drawToolGrupPage();
  EXPECT_EQ(listedNames(), std::vector<std::string>{"いつものつるはし[+1]"});
  kit::Node* enf = firstRow()->getChildByName<kit::ui::ListView>("g_toolgrup_enf_list")->getItem(0);
  EXPECT_EQ(text(enf, "atkup_val_before"), "10 →");
  EXPECT_EQ(text(enf, "atkup_val_after"), "12");
  kit::Node* required = firstRow()->getChildByName<kit::ui::ListView>("g_toolgrup_required_list")->getItem(0);
  EXPECT_EQ(text(required, "num"), "x2");

  // The result is the level reached; the items are taken as well, 5 - 2 = 3 and 1 - 1 = 0.
  EXPECT_EQ(home->doToolGrup("7010"), 1);
  EXPECT_EQ(user->getToolLv("7010"), 1);
  EXPECT_EQ(user->getNumPlayerItem("1000"), 3);
  EXPECT_EQ(user->getNumPlayerItem("1010"), 0);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("toolLv").at("7010"), "1");
}

TEST_F(ZDSceneHomeToolGrupTest, AvailableOnlyListsToolsWhoseItemsAreOwned) {
  // 7010's level 2 needs two of "1010": one short.
  document(R"({"tools":["7010","7020"],"toolLv":{"7010":"1"},"items":{"1000":"9","1010":"1"}})");
  // 7020 starts at level 0 and needs two "1000" and one "1010", which the nine and one held cover,
  // so it alone stays.
  QMUserConfig::getInstance()->setBool("toolgruplist_available_only", true);
  home->drawToolGrupPage();
  EXPECT_EQ(listedNames(), std::vector<std::string>{"鉄のつるはし[+1]"});
  QMUserConfig::getInstance()->setBool("toolgruplist_available_only", false);
  home->drawToolGrupPage();
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"いつものつるはし[+2]", "鉄のつるはし[+1]"}));
  kit::Node* short1010 = firstRow()->getChildByName<kit::ui::ListView>("g_toolgrup_required_list")->getItem(1);
  EXPECT_EQ(short1010->getChildByName<kit::ui::Text>("num")->getTextColor(), ZDGameCommon::COLOR_TEXT_RED_1);
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_tool_frame_grup_msg")->isVisible());
}

TEST_F(ZDSceneHomeToolGrupTest, TheMaximumLevelEndsTheList) {
  // 8010 at level 4 is listed with the level it would reach, 5; 7010 is already there and drops
  // out.
  document(R"({"tools":["7010","8010"],"toolLv":{"7010":"5","8010":"4"},"items":{}})");
  home->drawToolGrupPage();
  EXPECT_EQ(listedNames(), std::vector<std::string>{"木のフォーク[+5]"});
  EXPECT_TRUE(home->createRequiredItemDataForGrup("7010").empty());
  // The document holds no items and the level still rises from 4 to 5, so the limit tested here is
  // the maximum, not the holdings.
  EXPECT_EQ(home->doToolGrup("8010"), 5);
  EXPECT_EQ(home->doToolGrup("8010"), 5) << "never above the maximum";
  home->drawToolGrupPage();
  EXPECT_TRUE(listedNames().empty());
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_tool_frame_grup_msg")->isVisible());
}

TEST_F(ZDSceneHomeToolGrupTest, ATapAsksThenEnhancesAndShowsTheReward) {
  document(R"({"tools":["7010"],"toolLv":{},"items":{"1000":"5","1010":"3"}})");
  home->drawToolGrupPage();
  tapRow("g_toolgrup_list", 0);
  frames(1);
  EXPECT_TRUE(home->pageMap["アイテム使用確認"]->isVisible());
  tap(zdsh_widget(home->widgetNameMap, "g_stso_home_useitem_btn_ok"));
  advance(0.5);
  EXPECT_EQ(user->getToolLv("7010"), 1);
  EXPECT_EQ(text(zdsh_widget(home->widgetNameMap, "g_reward_window"), "name"), "いつものつるはし[+1]");
  EXPECT_TRUE(zdsh_widget(home->widgetNameMap, "g_reward_window")->isVisible());
}

}  // namespace
}  // namespace qmtest
