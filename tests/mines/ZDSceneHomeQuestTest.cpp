/*
 * Tests the quest side of the home scene: which quests are listed and in what order, what a row
 * shows, and how tabs, filters, the inventory and the panel of new quests react. Each test hands a
 * player document to enter(), then draws a page or taps a widget and reads the result back. Two
 * stages are checked apart: the row data the scene holds after entering, and the rows visible once
 * a page is drawn. Filter settings and event terms live outside the scene, so the tests about them
 * set them before the step that reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestScreensFixture.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckBox.h"
#include "mines/ZDQuestScreens.h"
#include "tests/support/foundation/AnalyticsRecorder.h"

namespace qmtest {
namespace {

// At quest level 1 (main quest 100001 cleared) the sample lists the next main
// quest 100002 and the normal quests 200001, 200002, 200003 and 201002;
// 201001 closed at level 1.
const char* const kLevelOne = R"("clearedQuestIds":{"100001":"1"})";

class ZDSceneHomeQuestTest : public QuestScreensTest {
 protected:
  // termData is static and outlives the scene, so a term left by one test would change the event
  // list of the next.
  void TearDown() override {
    ZDSceneHome::termData.clear();
    QuestScreensTest::TearDown();
  }
  // Gives the ids a player would see, in list order: hidden rows are skipped. It needs a drawn
  // page.
  std::vector<std::string> listedIds() const {
    std::vector<std::string> ids;
    for (kit::ui::Widget* row : list("g_home_questlist_list")->getItems())
      if (row->isVisible()) ids.push_back(QMValueNode::getStringFromNode(row, "quest_id"));
    return ids;
  }
  // Works on the scene's row data instead of widgets, so it also covers quests that the drawn list
  // leaves out, such as 100002 in the first test.
  static std::vector<std::string> idsOf(const std::vector<QMTableRow>& rows) {
    std::vector<std::string> ids;
    for (const QMTableRow& row : rows) ids.push_back(zdquest_cell(row, "id"));
    return ids;
  }
  // Finds hidden rows as well, unlike listedIds(), and returns nullptr when no row carries the id.
  kit::ui::Widget* listedRow(const std::string& id) const {
    for (kit::ui::Widget* row : list("g_home_questlist_list")->getItems())
      if (QMValueNode::getStringFromNode(row, "quest_id") == id) return row;
    return nullptr;
  }
  // Writes only the stored settings; the tests call drawQuestPage() afterwards to get a list that
  // follows them.
  void filters(bool deliverableOnly, bool unclearedOnly) {
    QMUserConfig::getInstance()->setBool("questlist_delivable_only", deliverableOnly);
    QMUserConfig::getInstance()->setBool("questlist_uncleared_only", unclearedOnly);
  }
};

TEST_F(ZDSceneHomeQuestTest, TheNextMainQuestComesFirstButIsListedOnlyAtTheUFO) {
  enter(std::string("{") + kLevelOne + R"(,"coin":500,"items":{"1010":"5"}})");
  EXPECT_EQ(idsOf(home->questListRows),
            (std::vector<std::string>{"100002", "201002", "200005", "200003", "200002", "200001"}));
  // Drawing drops the main quest from the normal list but still counts it as deliverable, and the
  // normal quests keep their falling id order.
  home->drawQuestPage("normal");
  EXPECT_TRUE(home->deliverableQuestIds.count("100002")) << "counted: five 1010 and 100 coins are held";
  EXPECT_EQ(listedIds(), (std::vector<std::string>{"201002", "200005", "200003", "200002", "200001"}));
  EXPECT_EQ(text(listedRow("201002"), "title"), "砂の星のおつかい");
  EXPECT_FALSE(widget("g_questlist_message")->isVisible());
}

TEST_F(ZDSceneHomeQuestTest, TheFiltersLeaveTheDeliverableUnclearedQuests) {
  // 200001 (two 1000) and 201002 (one 1010) are deliverable; 200001 is cleared.
  const struct {
    bool deliverableOnly, unclearedOnly;
    std::vector<std::string> listed;
  } cases[] = {
      {false, false, {"201002", "200005", "200003", "200002", "200001"}},
      {true, false, {"201002", "200001"}},
      {false, true, {"201002", "200005", "200003", "200002"}},
      {true, true, {"201002"}},
  };
  // Holds exactly what the two deliverable quests ask for, so taking away a single item later is
  // enough to tip one of them.
  enter(R"({"clearedQuestIds":{"100001":"1","200001":"1"},"items":{"1000":"2","1010":"1"}})");
  for (const auto& c : cases) {
    filters(c.deliverableOnly, c.unclearedOnly);
    home->drawQuestPage("normal");
    EXPECT_EQ(listedIds(), c.listed) << c.deliverableOnly << c.unclearedOnly;
    EXPECT_FALSE(widget("g_questlist_message")->isVisible());
  }
  // The last case left both filters on, with 201002 as the only row. Without its one 1010 that
  // quest is no longer deliverable, so nothing passes and the message appears. Reordering the
  // cases would break this step.
  user->increasePlayerItem("1010", -1);
  home->drawQuestPage("normal");
  EXPECT_TRUE(listedIds().empty());
  EXPECT_TRUE(widget("g_questlist_message")->isVisible()) << "none left";
}

TEST_F(ZDSceneHomeQuestTest, AFilterBoxStoresItsSettingAndRedrawsTheList) {
  enter(R"({"clearedQuestIds":{"100001":"1"},"items":{"1000":"2"}})");
  // Both settings start off so that the tap turns the box on and the redraw has rows to remove:
  // only 200001, with its two 1000, remains.
  filters(false, false);
  home->drawQuestPage("normal");
  auto* box = zdsh_widgetAs<kit::ui::CheckBox>(home->widgetNameMap, "g_home_questlist_chkbtn_delivable");
  ASSERT_NE(box, nullptr);
  tap(box);
  advance(0.5);
  EXPECT_TRUE(QMUserConfig::getInstance()->getBool("questlist_delivable_only"));
  EXPECT_EQ(listedIds(), std::vector<std::string>{"200001"});
  EXPECT_TRUE(sent("GAME_EVENT_HIDE_QUEST_LIST"));
}

TEST_F(ZDSceneHomeQuestTest, EventQuestsStayListedOnlyInTheirTerm) {
  // Builds a term text relative to the test's current time, to the second, so that an offset of 0
  // hits the boundary itself.
  auto at = [this](int64_t offset) { return qm_getDateStrByFormat(now() + offset, "%Y-%m-%d %H:%M:%S"); };
  const struct {
    std::string what, start, end;
    bool listed;
  } cases[] = {
      {"starts now", at(0), at(3600), true},
      {"started", at(-3600), at(3600), true},
      {"not yet", at(60), at(3600), false},
      {"ends now", at(-3600), at(0), false},
      {"no end", at(-3600), "", false},
      {"no start", "", at(3600), false},
  };
  // The start counts as inside the term and the end as outside: a term starting now is listed, one
  // ending now is not. A term with either time empty is not listed, whereas a quest without a term
  // entry is.
  for (const auto& c : cases) {
    ZDSceneHome::termData.clear();
    // The term has to be in place before enter(), because eventQuestRows is checked straight after
    // entering, with no page drawn.
    ZDSceneHome::termData["quest"]["300001"] = {{"start_time", c.start}, {"end_time", c.end}};
    enter(R"({})");
    const std::vector<std::string> expected =
        c.listed ? std::vector<std::string>{"300001", "300002"} : std::vector<std::string>{"300002"};
    EXPECT_EQ(idsOf(home->eventQuestRows), expected) << c.what << " (300002 has no term)";
  }
  // The term of the last case, without a start, still applies here, so the drawn page leaves
  // 300001 out too.
  home->drawQuestPage("event");
  EXPECT_EQ(listedIds(), std::vector<std::string>{"300002"});
}

TEST_F(ZDSceneHomeQuestTest, ARowShowsWhatIsShortItsRewardsAndItsMarks) {
  // 200003 asks for three 1000, two 1010, one 2000 and 100 coins; 200002 for three 6990.
  enter(std::string("{") + kLevelOne + R"(,"coin":100,"items":{"1000":"3","1010":"1","6990":"3"}})");
  // Set before drawing, since the row's "new" mark depends on it: 200003 opened at level 1 and
  // therefore gets the mark.
  home->newQuestLevel = "1";
  home->drawQuestPage("normal");
  kit::ui::Widget* row = listedRow("200003");
  ASSERT_NE(row, nullptr);
  auto* delivered = row->getChildByName<kit::ui::ListView>("g_home_questlist_delivlist");
  // Three items and the coins make four entries. Held against asked: 3 of 3 is white, 1 of 2 and 0
  // of 1 are red, and 100 of 100 coins is white. The coin entry carries its amount in the name and
  // leaves "num" empty.
  ASSERT_EQ(delivered->getItems().size(), 4u);
  const kit::Color4B white(255, 255, 255, 255), red(191, 11, 11, 255);
  const struct {
    const char* name;
    const char* num;
    kit::Color4B colour;
  } items[] = {{"銅鉱石", "x3", white}, {"鉄鉱石", "x2", red}, {"ルビー", "x1", red}, {"100s060", "", white}};
  for (size_t i = 0; i < 4; ++i) {
    kit::Node* item = delivered->getItem(i);
    EXPECT_EQ(text(item, "name"), items[i].name) << i;
    EXPECT_EQ(text(item, "num"), items[i].num) << i;
    EXPECT_EQ(dynamic_cast<kit::ui::Text*>(findDescendant(item, "name"))->getTextColor(), items[i].colour) << i;
  }
  auto* rewarded = row->getChildByName<kit::ui::ListView>("g_home_questlist_rewalist");
  EXPECT_EQ(text(rewarded->getItem(0), "name"), "木のフォーク");
  EXPECT_TRUE(shown(rewarded->getItem(0), "first"));
  EXPECT_EQ(text(rewarded->getItem(1), "num"), "x5");
  EXPECT_TRUE(shown(row, "new")) << "opened at the new level 1";
  // Two short entries are enough to withhold the mark, even though the other two are covered.
  EXPECT_FALSE(shown(findDescendant(row, "iconframe"), "deliverable"));

  kit::ui::Widget* thanks = listedRow("200002");
  EXPECT_TRUE(shown(findDescendant(thanks, "iconframe"), "deliverable")) << "6990 is held by its item count";
  EXPECT_EQ(text(thanks->getChildByName<kit::ui::ListView>("g_home_questlist_delivlist")->getItem(0), "num"), "x3");
}

TEST_F(ZDSceneHomeQuestTest, AClearedQuestShowsDoneBesideItsShiftedMark) {
  // The quest is cleared and its two 1000 are held again, so both marks apply at once and
  // "deliverable" has to move aside to x = -90.
  enter(R"({"clearedQuestIds":{"100001":"1","200001":"1"},"items":{"1000":"2"}})");
  home->drawQuestPage("normal");
  kit::Node* frame = findDescendant(listedRow("200001"), "iconframe");
  EXPECT_TRUE(shown(frame, "done"));
  EXPECT_TRUE(shown(frame, "deliverable"));
  EXPECT_EQ(frame->getChildByName("deliverable")->getPosition().x, -90);
  kit::Node* first = listedRow("200001")->getChildByName<kit::ui::ListView>("g_home_questlist_rewalist")->getItem(0);
  EXPECT_TRUE(shown(first, "first"));
  EXPECT_TRUE(shown(first, "line")) << "the first reward was taken";
}

TEST_F(ZDSceneHomeQuestTest, TheTabsSwitchAndTheCurrentOneCannotBeTapped) {
  enter(R"({})");
  home->setQuestListButtonState("normal");
  auto* normal = zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_home_btn_quest_normal_3");
  auto* daily = zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_home_btn_quest_daily_3");
  EXPECT_FALSE(normal->isTouchEnabled());
  EXPECT_TRUE(daily->isTouchEnabled());
  tap(daily);
  advance(0.5);
  EXPECT_EQ(home->currentQuestTab, "daily");
  EXPECT_EQ(list("g_home_dailylist_list")->getItems().size(), 6u);
  EXPECT_FALSE(daily->isTouchEnabled());
  EXPECT_TRUE(normal->isTouchEnabled());
  // A name that belongs to neither tab leaves both buttons tappable, so the daily button, locked
  // by the tap above, opens again.
  home->setQuestListButtonState("other");
  EXPECT_TRUE(daily->isTouchEnabled());
}

TEST_F(ZDSceneHomeQuestTest, ThePageReportsItsScreenByTabAndItsLoadTimeWithTheQuestLevel) {
  enter(std::string("{") + kLevelOne + "}");
  // Created after entering and before drawing, so that the first screen and the single timing are
  // those of the page. The label takes its level from the cleared main quest 100001.
  AnalyticsRecorder analytics;
  home->drawQuestPage("normal");
  ASSERT_FALSE(analytics.screens().empty());
  EXPECT_EQ(analytics.screens().front(), "クエスト一覧:normal");
  const auto timings = analytics.timings("読み込み", "クエスト一覧");
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_EQ(timings[0].label, "QLv:1");
  EXPECT_GE(timings[0].value, 0);
}

TEST_F(ZDSceneHomeQuestTest, TheInventoryPagesTwoMineralsALine) {
  std::string items;
  // Writes the ids 1000, 1010 and so on up to 1280, one of each; the comma goes before every entry
  // but the first, which keeps the JSON valid.
  for (int i = 0; i < 29; ++i) items += std::string(i ? "," : "") + "\"" + std::to_string(1000 + i * 10) + "\":\"1\"";
  enter(R"({"items":{)" + items + "}}");
  tap(widget("g_home_btn_quest_inventory"));
  advance(0.3);
  auto* inventory = list("g_home_list_inventory");
  // 29 minerals at two a line need 14 full lines and one half-filled line, 15 in all.
  EXPECT_EQ(inventory->getItems().size(), 15u);
  EXPECT_EQ(inventory->getContentSize().height, 1120);
  EXPECT_TRUE(home->pageMap["所有鉱石一覧"]->isVisible());
  tap(widget("g_stso_home_btn_inventory_close"));
  advance(0.3);
  EXPECT_TRUE(inventory->getItems().empty());
}

TEST_F(ZDSceneHomeQuestTest, TheNewQuestsPanelIgnoresTouchesWhileItMoves) {
  enter(R"({})");
  int done = 0;
  home->effectNewUnlockedQuest("", [&done] { ++done; });
  // The callback has already run without any time passing, so a caller waiting for it is not held
  // up by an empty text.
  EXPECT_EQ(done, 1) << "no text, no panel";
  home->effectNewUnlockedQuest("[通常]\nA", [&done] { ++done; });
  tap(widget("g_home_quest_unlocked_panel"));
  advance(0.5);
  EXPECT_EQ(done, 1) << "ignored while it opens";
  tap(widget("g_home_quest_unlocked_panel"));
  // The first of these two taps closes the panel and the second falls into the closing move. The
  // callback therefore runs once more, giving 2 and not 3.
  tap(widget("g_home_quest_unlocked_panel"));
  advance(0.5);
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(home->pageMap["新しいクエスト"]->isVisible());
}

}  // namespace
}  // namespace qmtest
