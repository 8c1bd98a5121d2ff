/*
 * Checks the news and present lists of the home scene and the detail page that opens from their
 * rows. A test fills the static newsData and appliesData of ZDSceneHome, enters the home, draws a
 * list of one kind and then taps rows or buttons while simulated time advances. Tests that take a
 * present also put it into the loopback server's store, so the id in the client's record has to be
 * the id the store returned. The static records outlive a scene, so the fixture clears them on
 * both sides of a test.
 */
#include <algorithm>

#include "kit/ui/ListView.h"
#include "kit/ui/ScrollView.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDSceneHome::TextMap;

// The two optional parts decide where a record is listed: a present_id of "0" means no present,
// and a banner name keeps the record out of the news rows. The title is derived from the id, so id
// "1" shows as "t1".
TextMap newsRecord(const std::string& id, const std::string& presentId, const std::string& banner = "") {
  return {{"id", id},          {"title", "t" + id},  {"body", "line 1\nline 2"}, {"input_date", "2026-12-01"},
          {"present_id", presentId}, {"banner_imagenames", banner}};
}

// Call enter() before the other helpers, since they read the home pointer it sets. Static records
// are filled before the list is drawn, because drawNews builds the rows from them.
class ZDSceneHomeNewsTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    // The expectations compare shown texts with these ids themselves, so an id missing here would
    // make a title or notice check fail.
    loadIdTexts({"s072", "s073", "s074", "s075", "s029", "s030", "s116", "s020"});
    ZDSceneHome::newsData.clear();
    ZDSceneHome::appliesData.clear();
  }
  void TearDown() override {
    ZDSceneHome::newsData.clear();
    ZDSceneHome::appliesData.clear();
    HomeSceneTest::TearDown();
  }
  void enter() {
    // A test that needs its own player prepares it before enter(), and the identifier it then has
    // keeps it from being replaced here.
    if (user->getUserIdentifier().empty()) registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  kit::ui::Widget* widget(const std::string& name) { return home->widgetNameMap[name]; }
  kit::ui::ListView* list() { return dynamic_cast<kit::ui::ListView*>(widget("g_home_news_list")); }
  std::vector<std::string> rowTitles() {
    std::vector<std::string> titles;
    for (kit::ui::Widget* row : list()->getItems())
      titles.push_back(row->getChildByName<kit::ui::Text>("title")->getString());
    return titles;
  }
  // The cast gives null both for a missing node and for one that is no Text, so either reads as ""
  // and fails a comparison instead of crashing.
  std::string textOf(kit::Node* node) {
    auto* text = dynamic_cast<kit::ui::Text*>(node);
    return text ? text->getString() : "";
  }
  // Opens the list of the kind as the news road does.
  void openList(const std::string& kind) {
    // The rows are drawn first and the page is shown after, then time runs on so that the
    // appearing animation does not swallow the next tap.
    home->drawNews(kind);
    home->showWidget(home->pageMap["ニュース"], "ニュース出現");
    advance(0.3);
  }
  // Taps a row of the list and lets the detail appear.
  void tapRow(size_t index) {
    // An index past the last row throws from at(), so a missing row fails the test here rather
    // than tapping something else.
    tap(list()->getItems().at(index));
    advance(0.3);
  }
  kit::ui::Widget* detail() { return widget("g_home_news_detail"); }

  ZDSceneHome* home = nullptr;
};

// Even without rows the content keeps the height of one page, 600. The second opening on the same
// scene proves that title and notice are rewritten for the kind and not left over from the news
// list.
TEST_F(ZDSceneHomeNewsTest, AnEmptyListShowsItsNoticeOnOnePageWithoutArrows) {
  enter();
  openList("news");
  EXPECT_TRUE(list()->getItems().empty());
  EXPECT_EQ(textOf(widget("g_home_news_title")), "s072");
  EXPECT_EQ(textOf(widget("g_home_news_notice")), "s074");
  EXPECT_TRUE(widget("g_home_news_notice")->isVisible());
  EXPECT_FLOAT_EQ(list()->getContentSize().height, 600);
  EXPECT_FALSE(widget("g_home_news_arrow_up")->isVisible());
  EXPECT_FALSE(widget("g_home_news_arrow_down")->isVisible());

  openList("present");
  EXPECT_EQ(textOf(widget("g_home_news_title")), "s073");
  EXPECT_EQ(textOf(widget("g_home_news_notice")), "s075");
}

TEST_F(ZDSceneHomeNewsTest, SevenRowsMakeTwoPagesWithOnlyTheDownArrowAtTheFirst) {
  // No present and no banner, so the seven records all count as plain news rows.
  for (int i = 0; i < 7; ++i) ZDSceneHome::newsData.push_back(newsRecord(std::to_string(i), "0"));
  enter();
  openList("news");
  EXPECT_EQ(list()->getItems().size(), 7u);
  // The content grows by whole pages: seven rows do not fit one page of 600, so it becomes 2 * 600
  // = 1200.
  EXPECT_FLOAT_EQ(list()->getContentSize().height, 1200);
  EXPECT_FALSE(widget("g_home_news_notice")->isVisible());
  EXPECT_FALSE(widget("g_home_news_arrow_up")->isVisible());
  EXPECT_TRUE(widget("g_home_news_arrow_down")->isVisible());
}

// Over one page of rows the list stands taller than its frame: a tap on a
// row of the first page still takes that row's present.
TEST_F(ZDSceneHomeNewsTest, OnAListOfTwoPagesTheFirstRowIsTaken) {
  // The present has to exist on the server too, as the coins are granted there and not from the
  // client's record.
  const int64_t number = seedServerPlayer(0);
  server->withStore([&](qmserver::PlayerStore& store) {
    for (int i = 0; i < 7; ++i) {
      // The amounts run from 10 to 16, so the coins received tell which row was really taken.
      const int64_t id = store.addPresent(number, qmserver::Present{0, "coin", "20", "Coins", 10 + i});
      ZDSceneHome::appliesData.push_back({{"id", std::to_string(id)}, {"title", "c" + std::to_string(i)}});
    }
  });
  enter();
  openList("present");
  ASSERT_EQ(list()->getItems().size(), 7u);
  tapRow(0);
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  // Exactly 10 is the present of i = 0; a tap that landed on the second row would give 11.
  EXPECT_EQ(user->getCoin(), 10);
  closeBox(home);
  advance(0.3);
  // The taken row leaves and the others keep their order.
  EXPECT_EQ(rowTitles(), std::vector<std::string>({"c1", "c2", "c3", "c4", "c5", "c6"}));
}

// The four news records cover the cases: 1 is plain, 2 has a banner, 3 has an unread present and 4
// has a present but is already read. Only 1 belongs to the news rows and only 3 joins the present
// rows.
TEST_F(ZDSceneHomeNewsTest, EachKindListsItsOwnRecords) {
  ZDSceneHome::newsData = {newsRecord("1", "0"), newsRecord("2", "0", "banner.png"), newsRecord("3", "9"),
                           newsRecord("4", "8")};
  ZDSceneHome::appliesData = {{{"id", "51"}, {"title", "Gift"}},
                              {{"id", "52"}, {"title", ""}, {"type", "item"}, {"t_id", "5000"}, {"num", "3"}}};
  // Registered here rather than in enter(), so that the read mark below belongs to the player who
  // enters the home.
  registerPlayer();
  user->addReadNews("4");
  enter();
  openList("news");
  // A banner's news and a news with a present are not news rows.
  EXPECT_EQ(rowTitles(), std::vector<std::string>({"t1"}));
  openList("present");
  // The presents first, an untitled one by its id, type, target and number;
  // then the unread news with a present.
  EXPECT_EQ(rowTitles(), std::vector<std::string>({"Gift", "52_item_5000_3", "t3"}));
}

// The body is drawn twice into the same scroll view, first short and then long, which also shows
// that a second drawing replaces the first text.
TEST_F(ZDSceneHomeNewsTest, TheDetailBodySizesTheScrollViewsInnerContainerFromItsTop) {
  enter();
  auto* scroll = detail()->getChildByName<kit::ui::ScrollView>("sv");
  ASSERT_NE(scroll, nullptr);
  const kit::Size view = scroll->getContentSize();
  std::string thirty = "1";
  // Thirty numbered lines give 30 * 24 = 720 points, while one line alone would need 24 and is
  // raised to the height of the view.
  for (int i = 2; i <= 30; ++i) thirty += "\n" + std::to_string(i);
  // Lines of 20 points at 1.2 lines apart; never shorter than the view.
  const struct {
    std::string body;
    float height;
  } cases[] = {{"one line", view.height}, {thirty, 30 * 24.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    TextMap record = newsRecord("1", "0");
    record["body"] = c.body;
    home->drawNewsDetail(record, nullptr, nullptr);
    kit::ui::Layout* inner = scroll->getInnerContainer();
    kit::Node* body = inner->getChildByName("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(inner->getChildren().size(), 1u) << "the body before is gone";
    EXPECT_FLOAT_EQ(body->getContentSize().height, c.height);
    EXPECT_EQ(body->getPosition(), kit::Vec2(20, 0));
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, c.height);
    // With y growing upwards, a container 720 high in a view of height h must sit at h - 720 for
    // its upper edge to stay at h. For the one line the offset is 0.
    EXPECT_FLOAT_EQ(inner->getPositionY(), view.height - c.height) << "the text starts at the top";
  }
}

// Follows a news without a present from blinking icon to read mark; no server answer is waited for
// on this road.
TEST_F(ZDSceneHomeNewsTest, ConfirmingAPlainNewsMarksItReadAndStopsItsBlink) {
  ZDSceneHome::newsData = {newsRecord("1", "0")};
  enter();
  openList("news");
  kit::Node* icon = list()->getItems().at(0)->getChildByName("newicon");
  EXPECT_TRUE(icon->isVisible());
  // The blink is a running action on the icon, so both its visibility and its action count are
  // checked before and after.
  EXPECT_GT(icon->getNumberOfRunningActions(), 0u);
  tapRow(0);
  ASSERT_TRUE(home->pageMap["ニュース詳細"]->isVisible());
  EXPECT_EQ(textOf(detail()->getChildByName("title")), "t1");
  auto* scroll = detail()->getChildByName<kit::ui::ScrollView>("sv");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(textOf(scroll->getInnerContainer()->getChildByName("body")), "line 1\nline 2");
  EXPECT_FALSE(detail()->getChildByName("stso_btn_close")->isVisible());
  auto* confirm = detail()->getChildByName<kit::ui::Button>("stso_btn_confirm");
  EXPECT_EQ(confirm->getTitleText(), "s030");
  // With the close button hidden the confirm button stands at 250; beside a visible close button
  // it moves 114 to the right, to 364.
  EXPECT_FLOAT_EQ(confirm->getPositionX(), 250);
  press(confirm);
  advance(0.3);
  EXPECT_FALSE(home->pageMap["ニュース詳細"]->isVisible());
  EXPECT_EQ(user->getReadNews(), std::vector<std::string>({"1"}));
  home->drawNews("news");
  // The icon is fetched again after the redraw, because the rows are drawn anew and the old
  // pointer may belong to a row that is gone.
  icon = list()->getItems().at(0)->getChildByName("newicon");
  EXPECT_FALSE(icon->isVisible());
  EXPECT_EQ(icon->getNumberOfRunningActions(), 0u);
}

TEST_F(ZDSceneHomeNewsTest, ANewsWithAPresentGivesItsCrystalsBeforeItIsRead) {
  const int64_t number = seedServerPlayer(0);
  int64_t presentId = 0;
  server->withStore([&](qmserver::PlayerStore& store) {
    // The id from the store becomes the present_id of the news record, which is what ties the news
    // to the present on the server.
    presentId = store.addPresent(number, qmserver::Present{0, "dia", "10", "Crystals", 5});
  });
  ZDSceneHome::newsData = {newsRecord("1", std::to_string(presentId))};
  enter();
  openList("present");
  tapRow(0);
  EXPECT_TRUE(detail()->getChildByName("stso_btn_close")->isVisible());
  auto* confirm = detail()->getChildByName<kit::ui::Button>("stso_btn_confirm");
  EXPECT_EQ(confirm->getTitleText(), "s029");
  EXPECT_FLOAT_EQ(confirm->getPositionX(), 250 + 114);
  press(confirm);
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s116");
  // The read mark is already set when the box appears, not first when it is closed.
  EXPECT_EQ(user->getReadNews(), std::vector<std::string>({"1"}));
  closeBox(home);
  advance(0.3);
  EXPECT_FALSE(home->pageMap["ニュース詳細"]->isVisible());
  EXPECT_TRUE(home->pageMap["ニュース"]->isVisible());
  // Once read, a news with a present no longer qualifies for the present list, so nothing is left
  // to show.
  EXPECT_TRUE(list()->getItems().empty());
}

// The back button belongs to the list page, yet it must take the detail down with it and empty the
// rows.
TEST_F(ZDSceneHomeNewsTest, ClosingTheListWhileTheDetailIsOpenHidesBoth) {
  ZDSceneHome::newsData = {newsRecord("1", "0")};
  enter();
  openList("news");
  tapRow(0);
  ASSERT_TRUE(home->pageMap["ニュース詳細"]->isVisible());
  press(widget("g_stso_home_news_btn_back"));
  advance(0.3);
  EXPECT_FALSE(home->pageMap["ニュース"]->isVisible());
  EXPECT_FALSE(home->pageMap["ニュース詳細"]->isVisible());
  EXPECT_TRUE(list()->getItems().empty());
}

TEST_F(ZDSceneHomeNewsTest, APresentTakenTwiceIsConfirmedOnceAndLeavesTheList) {
  const int64_t number = seedServerPlayer(0);
  int64_t presentId = 0;
  server->withStore([&](qmserver::PlayerStore& store) {
    presentId = store.addPresent(number, qmserver::Present{0, "coin", "20", "Coins", 300});
  });
  const std::string id = std::to_string(presentId);
  ZDSceneHome::appliesData = {{{"id", id}, {"title", "Coins"}}};
  enter();
  openList("present");
  // A double tap: both takes go out before the first answer.
  server->switches().setDelayMillis(200);
  // Holding back the answer leaves the row in the list long enough for the second tap to hit it.
  server->switches().set(qmserver::Fault::Delay, {"/usr/applies/do", 1});
  tapRow(0);
  tap(list()->getItems().at(0));
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  // The third request is the confirmation. The frames after it give a stray fourth request time to
  // go out, which the exact count below would then catch.
  ASSERT_TRUE(waitUntil([&] { return server->requestCount("/usr/applies/do") >= 3; }));
  frames(10);
  EXPECT_EQ(boxText(home), "s116");
  EXPECT_TRUE(ZDSceneHome::appliesData.empty());
  // Granted once.
  EXPECT_EQ(user->getCoin(), 300);
  // The ids of presents taken but not yet confirmed wait in this array, so it must be empty after
  // the confirmation.
  EXPECT_TRUE(user->getData()->getArray("uncommit_apply_ids").empty());
  // Two takes and one confirmation.
  EXPECT_EQ(server->requestCount("/usr/applies/do"), 3);
  server->withStore([&](qmserver::PlayerStore& store) { EXPECT_TRUE(store.presents(number).empty()); });
  closeBox(home);
  advance(0.3);
  EXPECT_TRUE(list()->getItems().empty());
  EXPECT_TRUE(home->pageMap["ニュース"]->isVisible());
}

}  // namespace
}  // namespace qmtest
