/*
 * Checks what the field list, the field detail, the planet's mineral list and the reward details
 * show for a given user document. Each test loads a document, calls one of home's draw methods and
 * reads the widgets back by name. Drawing also changes state: it selects a field, remembers the
 * shown planet and may clear the last cleared field, so tests that loop over cases set these
 * values again. Positions and scroll hints are read after two frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldScreensFixture.h"
#include "data/ZDMstField.h"
#include "foundation/ui/QMSimplePagerIcon.h"

namespace qmtest {
namespace {

class ZDSceneHomeFieldTest : public FieldScreensTest {};

TEST_F(ZDSceneHomeFieldTest, ListRemembersThePlanetAndClearsANonBossField) {
  struct Case {
    const char* name;
    std::string lastCleared;
    std::string keptCleared;
  };
  // Drawing planet 301 adds it to 601, 201, 201, which is stored sorted and without the duplicate
  // as 201, 301, 601. The last cleared field is emptied unless it is a boss field.
  const std::vector<Case> cases = {
      {"a field without boss", "100101", ""},
      {"a boss field", "300101", "300101"},
      {"none", "", ""},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":5,"category_shown":["601","201","201"],"lastClearedFieldId":")" + c.lastCleared + R"("})");
    home->drawField("301", {}, false);
    EXPECT_EQ(user->getData()->getArray("category_shown"), std::vector<std::string>({"201", "301", "601"})) << c.name;
    EXPECT_EQ(user->getData()->getString("lastClearedFieldId"), c.keptCleared) << c.name;
  }
  EXPECT_EQ(home->currentCategoryId, "301");
  EXPECT_EQ(fieldRows(), std::vector<std::string>({"300101"}));
}

TEST_F(ZDSceneHomeFieldTest, RowsShowNameLockTimerAndIcons) {
  document(R"({"qlv":1,"collectionItems":{"100101":"5"},"timeattackMedals":{"100201":"2"}})");
  user->addCollectionItem("100101", 1);
  home->drawField("201", {}, false);
  ASSERT_EQ(fieldRows(), std::vector<std::string>({"100101", "100102", "100201"}));
  // A collection field shows collection icons and no medals or timer; the time-attack field below
  // is the other way round. An icon is visible for an item already found and hidden for one still
  // missing.
  kit::Node* collection = fieldRow("100101");
  EXPECT_EQ(text(collection, "stso_name"), "砂の坑道");
  EXPECT_FALSE(collection->getChildByName("timer")->isVisible());
  EXPECT_FALSE(collection->getChildByName("medal_1")->isVisible());
  EXPECT_TRUE(collection->getChildByName("clc_1")->getChildByName("icon")->isVisible());
  EXPECT_FALSE(collection->getChildByName("clc_2")->getChildByName("icon")->isVisible());
  kit::Node* timed = fieldRow("100201");
  EXPECT_TRUE(timed->getChildByName("timer")->isVisible());
  EXPECT_TRUE(timed->getChildByName("medal_4")->isVisible());
  EXPECT_FALSE(timed->getChildByName("clc_4")->isVisible());
}

TEST_F(ZDSceneHomeFieldTest, LastFieldOfThePlanetsKindIsSelected) {
  struct Case {
    const char* name;
    std::string key;
    std::string last;
    std::string selected;
  };
  // The planet's own kind decides which setting is read. A remembered field that isn't on this
  // planet, or one stored under another kind, falls back to the first field, 100101.
  const std::vector<Case> cases = {
      {"the second field of the planet", "field_id_last_went_normal", "100102", "100102"},
      {"a field of another planet", "field_id_last_went_normal", "300101", "100101"},
      {"another kind's setting", "field_id_last_went_beta", "100102", "100101"},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":1})");
    // Both settings are emptied so that a value from the case before can't decide the selection.
    for (const char* key : {"field_id_last_went_normal", "field_id_last_went_beta"})
      QMUserConfig::getInstance()->setString(key, "");
    QMUserConfig::getInstance()->setString(c.key, c.last);
    // A field still selected from the previous case could otherwise be kept instead of the
    // remembered one.
    home->currentFieldId.clear();
    home->drawField("201", {}, false);
    EXPECT_EQ(home->currentFieldId, c.selected) << c.name;
    frames(2);
    ASSERT_TRUE(home->playerArmature->isVisible()) << c.name;
    kit::Node* top = widget("g_mineselect_frame_top");
    kit::Node* row = fieldRow(c.selected);
    // The row and the player's figure have different parents, so the row's position goes through
    // world space into the top frame. The figure stands 20 below that point.
    const kit::Vec2 at = top->convertToNodeSpace(row->getParent()->convertToWorldSpace(row->getPosition()));
    EXPECT_FLOAT_EQ(home->playerArmature->getPositionY(), at.y - 20) << c.name;
  }
}

TEST_F(ZDSceneHomeFieldTest, LockedFieldShowsItsDetailWithADarkGoButton) {
  document(R"({"qlv":1})");
  home->drawField("201", {}, false);
  ASSERT_EQ(home->currentFieldId, "100101");
  // The locked field's detail is drawn, but it doesn't become the current field: 100101 from the
  // planet before stays selected.
  home->drawField("701", {}, false);
  EXPECT_EQ(text(fieldRow("701001"), "stso_name"), "鍵の坑道");
  EXPECT_EQ(fieldRow("701001")->getChildByName("stso_name")->getColor(), kit::Color3B(120, 120, 120));
  EXPECT_TRUE(fieldRow("701001")->getChildByName("lock")->isVisible());
  EXPECT_EQ(widgetText("g_mine_mine_name"), "鍵の坑道");
  EXPECT_EQ(home->currentFieldId, "100101");
  auto* go = zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_home_btn_go_field");
  EXPECT_FALSE(go->isBright());
  EXPECT_FALSE(go->isTouchEnabled());
  EXPECT_FALSE(boxShown(home));
  // Drawing alone opens no box. The frame is shown so that the row can be tapped, and only the tap
  // explains the lock.
  widget("g_mineselect_frame")->setVisible(true);
  tap(fieldRow("701001"));
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s109");
}

TEST_F(ZDSceneHomeFieldTest, DetailTextsByKindOfField) {
  struct Case {
    const char* name;
    std::string fieldId;
    std::string timeLimit;
    bool timer;
    bool score;
    std::vector<std::string> medalLabels;
  };
  // Only the time-attack field shows a clock time as its limit; the other two show s077. Its medal
  // labels begin with the shortest time, 03:00 before 05:00.
  const std::vector<Case> cases = {
      {"a collection field", "100101", "s076　s077", false, false, {}},
      {"a time-attack field: 600 s read 10:00", "100201", "s076　10:00", true, false, {"03:00s078", "05:00s078"}},
      {"a battle field", "300101", "s076　s077", false, true, {}},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":5})");
    home->drawFieldDetail(c.fieldId);
    EXPECT_EQ(home->currentFieldId, c.fieldId) << c.name;
    EXPECT_EQ(widgetText("g_stso_mine_timelimit"), c.timeLimit) << c.name;
    EXPECT_EQ(shown("g_mine_detail_timer"), c.timer) << c.name;
    EXPECT_EQ(shown("g_stso_mine_time_frame_0"), c.timer) << c.name;
    EXPECT_EQ(shown("g_home_mine_scoreframe"), c.score) << c.name;
    if (c.score) {
      EXPECT_EQ(text(widget("g_home_mine_scoreframe"), "stso_score"), "名声500") << c.name;
    }
    // The label list is empty for the other kinds, so nothing is compared there.
    for (size_t i = 0; i < c.medalLabels.size(); ++i)
      EXPECT_EQ(widgetText("g_stso_mine_time_label_" + std::to_string(i)), c.medalLabels[i]) << c.name;
  }
}

TEST_F(ZDSceneHomeFieldTest, FoundMineralsAndTheScrollHint) {
  // 100301 has five minerals (three rows), 101101 eleven (six rows).
  document(R"({"qlv":1,"items":{"1000":"1","1060":"2"}})");
  home->drawFieldDetail("100301");
  // Minerals the player hasn't gained keep their place in the list under a row of question marks,
  // so the number of entries doesn't depend on progress.
  EXPECT_EQ(mineralNames("g_mine_found_list"),
            std::vector<std::string>({"銅鉱石", "？？？？", "？？？？", "？？？？", "？？？？"}));
  // The arrow is checked after two frames, once the list has been laid out. Three rows fit without
  // it, while six need scrolling.
  frames(2);
  EXPECT_FALSE(shown("g_mineselect_bottom_arrow_down"));
  home->drawFieldDetail("101101");
  EXPECT_EQ(list("g_mine_found_list")->getItems().size(), 6u);
  frames(2);
  EXPECT_TRUE(shown("g_mineselect_bottom_arrow_down"));
}

TEST_F(ZDSceneHomeFieldTest, PlanetPagesItsGainedMinerals) {
  struct Case {
    const char* name;
    std::string items;
    size_t shownMinerals;
    int pagerDots;  // 0: no pager
  };
  // Unlike the field detail, the planet's list leaves out minerals not yet gained, so two of
  // eleven give two entries and no pager.
  const std::vector<Case> cases = {
      {"eleven gained: two pages", R"({"1060":"1","1070":"1","1080":"1","1090":"1","1100":"1","1900":"1",)"
                                   R"("2010":"1","2020":"1","2030":"1","2040":"1","2050":"1"})",
       11, 2},
      {"two gained of eleven", R"({"1060":"1","2050":"1"})", 2, 0},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":1,"items":)" + c.items + "}");
    home->drawFoundedOfPlanet("601");
    EXPECT_EQ(mineralNames("g_planet_found_list").size(), c.shownMinerals) << c.name;
    // The pager is looked up by name beside its marker widget. When everything fits on one page
    // there is none, which is counted as 0 dots.
    kit::Node* pager = widget("g_planet_fount_pager")->getParent()->getChildByName("pager");
    EXPECT_EQ(pager ? static_cast<QMSimplePagerIcon*>(pager)->getCount() : 0, c.pagerDots) << c.name;
    // The list opens on its first page, so there is nothing to the left, and the right arrow
    // appears only with a second page.
    EXPECT_FALSE(shown("g_planet_kousekilist_arrow_left")) << c.name;
    EXPECT_EQ(shown("g_planet_kousekilist_arrow_right"), c.pagerDots > 1) << c.name;
  }
}

TEST_F(ZDSceneHomeFieldTest, RewardDetailsNameTheirRewards) {
  // The 120 captures exceed what the screen shows; the count is drawn as 99 further down.
  document(R"({"qlv":5,"numCaptureSuccess":{"300101":"120"}})");
  home->drawRewardDetailCollection("100101");
  kit::Node* frame = widget("g_compdetail_reward_frame");
  // A coin reward has its amount in the name and leaves the number empty, while an item has its
  // count in the number.
  EXPECT_EQ(text(frame, "name"), "500s060");
  EXPECT_EQ(text(frame, "num"), "");
  home->drawRewardDetailCollection("100102");
  EXPECT_EQ(text(frame, "name"), "ペットの薬");
  EXPECT_EQ(text(frame, "num"), "x3");

  home->drawRewardDetailTimeAttack("100201");
  EXPECT_EQ(widgetText("g_timedetail_time"), "10:00");
  // The rows go from the easiest condition to the hardest: within the limit, then 05:00, then
  // 03:00. A line separates each row from the next, so the last has none.
  const auto& timed = list("g_timedetail_list")->getItems();
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_EQ(text(timed[0], "time"), "時間内");
  EXPECT_EQ(text(timed[1], "time"), "05:00");
  EXPECT_EQ(text(timed[2], "time"), "03:00");
  EXPECT_EQ(text(timed[1], "name"), "300s060");
  EXPECT_EQ(text(timed[2], "num"), "x10");
  EXPECT_NE(timed[1]->getChildByName("line"), nullptr);
  EXPECT_EQ(timed[2]->getChildByName("line"), nullptr);

  home->drawRewardDetailBattle("300101");
  EXPECT_EQ(widgetText("g_battledetail_num_captured"), "捕獲99");
  EXPECT_EQ(widgetText("g_battledetail_capturable"), "30%");
  const auto& battle = list("g_battledetail_list")->getItems();
  ASSERT_EQ(battle.size(), 3u);
  EXPECT_EQ(text(battle[0], "cond"), "s288");
  EXPECT_EQ(text(battle[1], "cond"), "300秒");
  EXPECT_EQ(text(battle[2], "cond"), "420秒");
}

TEST_F(ZDSceneHomeFieldTest, BackToPlanetsShowsThePlanetScreen) {
  document(R"({"qlv":1})");
  home->drawPlanet("normal");
  home->drawField("201", {}, false);
  // Frame visibility is set by hand to the state of a player looking at a field list, so the
  // checks below show that the button changed both.
  widget("g_mineselect_frame")->setVisible(true);
  widget("g_planetselect_frame")->setVisible(false);
  press(widget("g_stso_btn_backto_planet"));
  advance(1);
  EXPECT_FALSE(shown("g_mineselect_frame"));
  EXPECT_TRUE(shown("g_planetselect_frame"));
  // The two screens share one player figure, so going back has to move it under the planet frame.
  EXPECT_EQ(home->playerArmature->getParent(), widget("g_mine_planetframe"));
  EXPECT_NE(std::find(events.begin(), events.end(), "GAME_EVENT_BTN_CANCEL"), events.end());
}

}  // namespace
}  // namespace qmtest
