/*
 * These tests cover the list where a dig target is chosen and the detail page where its rank is
 * raised. enter and openList bring up the list, and taps reach the items through its scroll
 * director and the buttons directly. The static ZDPitScreenState carries the chosen id, the
 * focused item and the list mode between the steps, so the tests check it next to the widgets.
 * Raising a rank changes the user's coins and the "pit" dictionary, and later draws and digs read
 * the new rank from there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PitScreensFixture.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ui/Button.h"
#include "tests/support/foundation/AnalyticsRecorder.h"

namespace qmtest {
namespace {

class ZDSceneHomePitListTest : public PitScreensTest {
 protected:
  // The vertical list holds one nested list per row, which is why the helpers below walk two
  // levels to reach an item.
  kit::ui::ListView* rows() const { return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_kselect_list_v"); }
  // The listed ids row by row.
  std::vector<std::vector<std::string>> listedIds() const {
    std::vector<std::vector<std::string>> ids;
    for (kit::ui::Widget* row : rows()->getItems()) {
      ids.emplace_back();
      for (kit::ui::Widget* item : static_cast<kit::ui::ListView*>(row)->getItems())
        ids.back().push_back(QMValueNode::getStringFromNode(item, "id"));
    }
    return ids;
  }
  // The pointer is valid only while the list is built: closing or rebuilding the list replaces the
  // items, so look an item up again afterwards.
  kit::ui::Widget* item(const std::string& id) const {
    for (kit::ui::Widget* row : rows()->getItems())
      for (kit::ui::Widget* cell : static_cast<kit::ui::ListView*>(row)->getItems())
        if (QMValueNode::getStringFromNode(cell, "id") == id) return cell;
    return nullptr;
  }
  // A tap on the item through the list's scroll director.
  void tapItem(const std::string& id) {
    auto* director = rows()->getChildByName<QMScrollMotionDirector>("smd");
    // ASSERT returns from this helper only. The calling test goes on, and its following
    // expectations then run without the tap.
    ASSERT_NE(director, nullptr);
    kit::ui::Widget* cell = item(id);
    ASSERT_NE(cell, nullptr) << id;
    director->onTap(cell->convertToWorldSpace(kit::Vec2(5, 5)));
  }
  // An id that is not listed counts as unfocused, so a false result does not prove that the item
  // exists.
  bool focused(const std::string& id) const {
    kit::Node* focus = item(id) ? item(id)->getChildByName("focus") : nullptr;
    return focus && focus->isVisible();
  }
  void tapButton(const std::string& name) { tap(static_cast<kit::ui::Widget*>(widget(name))); }
  // The rows of the cost list are looked up by name inside the model widget. The dynamic_cast
  // yields nullptr if the child is missing or is not a text.
  kit::ui::Text* requiredText(const char* name) const {
    return dynamic_cast<kit::ui::Text*>(widget("g_model_g_ksdetail_required_list")->getChildByName(name));
  }
};

TEST_F(ZDSceneHomePitListTest, TargetsListByQualityThenBlockOrderInRowsOfFive) {
  enter();
  openList();
  EXPECT_TRUE(home->pageMap["採掘物選択"]->isVisible());
  EXPECT_FALSE(home->pageMap["ホーム"]->isVisible());
  EXPECT_FALSE(widget("g_home_globalmenu")->isVisible());
  // The last digit is the quality and sorts first, and within one quality the "101" block comes
  // before "100". Quality 0 gives 1010 and 1000, quality 1 gives 1011 and 1001, quality 2 gives
  // 1012 and 1002. Six targets fill one row of five and leave one for the second.
  EXPECT_EQ(listedIds(), (std::vector<std::vector<std::string>>{{"1010", "1000", "1011", "1001", "1012"}, {"1002"}}));
  EXPECT_EQ(widgetText("g_kselect_msg"), "s228");
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_BTN_OK"), 1);

  // Owned: icon, count, no lock; not owned: a lock and no icon or label.
  kit::ui::Widget* iron = item("1010");
  EXPECT_EQ(textOf(iron->getChildByName("name")), "鉄鉱石\n(3)");
  EXPECT_TRUE(iron->getChildByName("name")->isVisible());
  EXPECT_EQ(iron->getChildByName("lock"), nullptr);
  EXPECT_NE(iron->getChildByName("icon"), nullptr);
  // The quality marks follow the last digit: none for 0 and "hq" for 1. The unowned "1012" gets no
  // "pq" mark, as an unowned item hides its details.
  EXPECT_EQ(iron->getChildByName("hq"), nullptr);
  EXPECT_NE(item("1011")->getChildByName("hq"), nullptr);
  EXPECT_EQ(item("1011")->getChildByName("pq"), nullptr);
  kit::ui::Widget* unowned = item("1012");
  EXPECT_NE(unowned->getChildByName("lock"), nullptr);
  EXPECT_EQ(unowned->getChildByName("icon"), nullptr);
  EXPECT_EQ(unowned->getChildByName("bglabel"), nullptr);
  EXPECT_EQ(unowned->getChildByName("pq"), nullptr);
  EXPECT_FALSE(unowned->getChildByName("name")->isVisible());
  // Owned targets never seen blink once and are seen from now on.
  EXPECT_TRUE(iron->getChildByName("new")->isVisible());
  EXPECT_FALSE(unowned->getChildByName("new")->isVisible());
  // A use count of 0 means seen but never dug, and -1 means there is no record yet. Opening the
  // list writes the 0 for owned targets, while the unowned "1012" keeps -1.
  EXPECT_EQ(pitUses("1010"), 0);
  EXPECT_EQ(pitUses("1012"), -1);
  EXPECT_EQ(imageOf(iron->getChildByName("lv")), "img_ic_rank_E.png");
  EXPECT_TRUE(focused("1000"));
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, item("1000"));

  // The stored 0 from the first opening is what keeps the "new" mark away on the second.
  home->closePitList();
  openList();
  EXPECT_FALSE(item("1010")->getChildByName("new")->isVisible());
}

TEST_F(ZDSceneHomePitListTest, TapChoosesAnOwnedTargetOnly) {
  enter();
  openList();
  // An unowned target answers with a box and must leave both the focus and the stored choice at
  // "1000".
  tapItem("1012");
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s142");
  EXPECT_TRUE(focused("1000"));
  EXPECT_EQ(ZDPitScreenState::selectedPitItemId, "1000");
  closeBox(home);

  tapItem("1011");
  EXPECT_FALSE(focused("1000"));
  EXPECT_TRUE(focused("1011"));
  EXPECT_EQ(ZDPitScreenState::selectedPitItemId, "1011");
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, item("1011"));
  // Saved at once.
  EXPECT_NE(readFile(tempDir() / "UserConfig.json").find("\"1011\""), std::string::npos);

  // Closing needs time to run, hence the half second. It empties the list, so the focused item
  // must become null as well, otherwise it would point to a removed widget.
  tapButton("g_stso_kselect_btn_close");
  advance(0.5);
  EXPECT_FALSE(home->pageMap["採掘物選択"]->isVisible());
  EXPECT_TRUE(home->pageMap["ホーム"]->isVisible());
  EXPECT_TRUE(rows()->getItems().empty());
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, nullptr);
  // The corner shows the new target.
  EXPECT_TRUE(widget("g_home_target_kouseki_icon_hq")->isVisible());
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_BTN_CANCEL"), 1);
}

TEST_F(ZDSceneHomePitListTest, ReopeningWithATargetTheListLacksFocusesNothing) {
  enter();
  openList();
  // This makes sure there was a focused item to forget, since the null check after reopening would
  // otherwise prove nothing.
  ASSERT_NE(ZDPitScreenState::focusedPitItem, nullptr);
  home->closePitList();
  advance(0.5);
  // A target the pit table does not list, as a stored choice can be.
  ZDPitScreenState::selectedPitItemId = "1030";
  // No item matches "1030", so nothing sets the focus again. It has to be null rather than the
  // item of the list closed before, because the next tap works on from this value.
  openList();
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, nullptr);
  for (const auto& row : listedIds())
    for (const std::string& id : row) EXPECT_FALSE(focused(id)) << id;
  tapItem("1000");
  EXPECT_TRUE(focused("1000"));
  // Building the list again without closing it forgets the old items too.
  home->drawPitListBase();
  // The base draw replaces the items while one is focused. Afterwards the pointer must equal the
  // freshly looked-up item for "1000", not the one that was tapped.
  home->drawPitListSelect();
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, item("1000"));
  EXPECT_TRUE(focused("1000"));
}

TEST_F(ZDSceneHomePitListTest, DetailShowsBothRangesAndRaisesTheRankWithCoins) {
  document(R"({"coin":600})");
  enter();
  // The recorder is created after enter, so the expected screens begin with the list.
  AnalyticsRecorder analytics;
  openList();
  tapButton("g_stso_kselect_btn_lvup");
  EXPECT_EQ(analytics.screens(), (std::vector<std::string>{"採掘場狙い一覧", "採掘場狙い強化"}));
  EXPECT_TRUE(home->pageMap["採掘物選択詳細"]->isVisible());
  EXPECT_EQ(widgetText("g_ksdetail_name"), "銅鉱石");
  // The bounds are half and one and a half times the rank's base amount: a base of 10 shows 5 to
  // 15, and a base of 20 shows 10 to 30.
  EXPECT_EQ(widgetText("g_ksdetail_num_after"), "5〜15 → 10〜30");
  EXPECT_EQ(widgetText("g_ksdetail_rankicon_arrow"), "→");
  EXPECT_EQ(imageOf(widget("g_ksdetail_rankicon_before")), "img_ic_rank_E.png");
  EXPECT_EQ(imageOf(widget("g_ksdetail_rankicon_after")), "img_ic_rank_D.png");
  EXPECT_EQ(textOf(requiredText("stso_num_user")), "600");
  EXPECT_EQ(textOf(requiredText("stso_num_required")), "500");
  EXPECT_EQ(requiredText("stso_num_required")->getTextColor(), kit::Color4B(255, 255, 255, 255));
  auto* levelUp = static_cast<kit::ui::Widget*>(widget("g_stso_ksdetail_btn_lvup"));
  EXPECT_TRUE(levelUp->isBright());

  tapButton("g_stso_ksdetail_btn_lvup");
  // The raise costs 500 of the 600 coins. The new rank is stored as the text "1", and the list
  // item behind the detail page changes from E to D without being reopened.
  EXPECT_EQ(user->getCoin(), 100);
  EXPECT_EQ(qm_mvss(user->getData()->getDictionary("pit"), "1000", ""), "1");
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_GET_REWARD"), 1);
  EXPECT_EQ(imageOf(item("1000")->getChildByName("lv")), "img_ic_rank_D.png");
  EXPECT_TRUE(widget("g_kselect_arm_effect")->getChildByName("arm")->isVisible());
  // Only the first tap counts.
  tapButton("g_stso_ksdetail_btn_lvup");
  // The page is still up for a moment after the first tap, so a second tap can arrive. It must not
  // take coins again.
  EXPECT_EQ(user->getCoin(), 100);
  advance(0.5);
  EXPECT_FALSE(home->pageMap["採掘物選択詳細"]->isVisible());

  // Short of coins now: both numbers red, the button dark.
  tapButton("g_stso_kselect_btn_lvup");
  // The detail now starts from D and offers the next rank for 800 coins, of which the user has
  // 100.
  EXPECT_EQ(widgetText("g_ksdetail_num_after"), "10〜30 → 15〜45");
  EXPECT_EQ(textOf(requiredText("stso_num_required")), "800");
  EXPECT_EQ(requiredText("stso_num_user")->getTextColor(), kit::Color4B(191, 11, 11, 255));
  EXPECT_EQ(requiredText("stso_num_required")->getTextColor(), kit::Color4B(191, 11, 11, 255));
  EXPECT_FALSE(levelUp->isBright());
  EXPECT_FALSE(levelUp->isTouchEnabled());

  // The dig reads the new rank once the list closed and the corner was drawn.
  home->closePitList();
  // A dig tap that finds a refill due only updates the count, so the clock is set to now before
  // tapping.
  user->getData()->setString("last_pit_recovered_ts", nowText());
  tapPit();
  // The user began with 5 of "1000", and 10 is the smallest yield at rank D.
  EXPECT_GE(user->getNumPlayerItem("1000") - 5, 10);
}

TEST_F(ZDSceneHomePitListTest, TopRankAndMissingCost) {
  document(R"({"coin":50,"pit":{"1001":"5"}})");
  enter();
  auto* levelUp = static_cast<kit::ui::Widget*>(widget("g_stso_ksdetail_btn_lvup"));
  // Drawing the detail fills its widgets without opening the page, which is enough for reading
  // them. At the top rank there is no next step, so a single range is shown and the cost list is
  // hidden.
  home->drawPitLevelDetail("1001");
  EXPECT_EQ(widgetText("g_ksdetail_rankicon_arrow"), "MAX");
  EXPECT_FALSE(widget("g_ksdetail_rankicon_before")->isVisible());
  EXPECT_FALSE(widget("g_ksdetail_rankicon_after")->isVisible());
  EXPECT_FALSE(widget("g_model_g_ksdetail_required_list")->isVisible());
  EXPECT_FALSE(widget("g_ksdetail_required_list_bg")->isVisible());
  EXPECT_EQ(widgetText("g_ksdetail_num_after"), "4〜12");
  EXPECT_FALSE(levelUp->isBright());

  // "1010" has no cost to D: the button is offered, and its tap only disables it.
  home->drawPitLevelDetail("1010");
  // The page was filled by a direct call and is still hidden, so it is shown by hand before its
  // button is tapped.
  home->pageMap["採掘物選択詳細"]->setVisible(true);
  EXPECT_TRUE(levelUp->isBright());
  tapButton("g_stso_ksdetail_btn_lvup");
  EXPECT_FALSE(levelUp->isTouchEnabled());
  EXPECT_EQ(user->getCoin(), 50);
  // The empty default stands for a missing entry: without a cost, the tap neither spends coins nor
  // writes a rank.
  EXPECT_EQ(qm_mvss(user->getData()->getDictionary("pit"), "1010", ""), "");
}

TEST_F(ZDSceneHomePitListTest, LevelUpModeOpensTheDetailOfAnOwnedTarget) {
  enter();
  openList();
  // The same list serves both modes. In this one the focus mark is hidden and the back button
  // replaces the close button.
  home->drawPitListLevelup();
  EXPECT_EQ(widgetText("g_kselect_msg"), "s229");
  EXPECT_TRUE(widget("g_stso_kselect_btn_back")->isVisible());
  EXPECT_FALSE(widget("g_stso_kselect_btn_close")->isVisible());
  EXPECT_FALSE(focused("1000"));
  tapItem("1010");
  EXPECT_TRUE(home->pageMap["採掘物選択詳細"]->isVisible());
  EXPECT_EQ(widgetText("g_ksdetail_name"), "鉄鉱石");
  // In this mode a tap opens the detail of "1010" but leaves the chosen dig target alone, which is
  // why "1000" has its focus again once the back button restores the select mode.
  EXPECT_EQ(ZDPitScreenState::selectedPitItemId, "1000");
  tapButton("g_stso_kselect_btn_back");
  EXPECT_EQ(ZDPitScreenState::pitListMode, "select");
  EXPECT_TRUE(focused("1000"));
}

}  // namespace
}  // namespace qmtest
