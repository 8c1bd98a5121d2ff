/*
 * Drives the daily quest tab of the home through taps and checks the rows it draws, the purchase
 * of locked rows, the claim of finished quests and the tutorial that teaches the claim. A test
 * enters the home with a player document, builds and draws the list, then taps rows through the
 * list's scroll director. Purchases are settled by the test server, so those tests seed its
 * balance and wait for the answer before they check the player. Several tests end by reopening the
 * store, to show that the result was saved and not just held in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestScreensFixture.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/ui/Button.h"

namespace qmtest {
namespace {

// The sample's daily table offers six quests every day, one a slot: "100",
// "170" (one delivery, rewards three "1000" and 100 coins), "230", "190",
// "220", "150"; rows 0 to 2 are free.
class ZDSceneHomeDailyQuestTest : public QuestScreensTest {
 protected:
  // The small table joins extraEntries before the base SetUp runs. Its two quests sit in slots 5
  // and 6 and name all seven weekdays, so the day of the test run does not matter.
  void SetUp() override {
    extraEntries.push_back({"MstQuestDailyFew.csv",
                            "id,クリア詳細,値1,出現枠,日付,曜日,報酬1,数1\n"
                            "501,a,1,5,,日:月:火:水:木:金:土,20,10\n502,b,1,6,,日:月:火:水:木:金:土,20,10\n"});
    QuestScreensTest::SetUp();
  }
  // Creating the list and drawing it are separate steps; a test that wants a mere redraw calls
  // drawDailyList() alone.
  void drawTab() {
    home->createDailyList();
    home->drawDailyList();
  }
  kit::ui::Widget* row(size_t i) const { return list("g_home_dailylist_list")->getItem(i); }
  // Purchases are kept by row index, written as a string, and not by quest id.
  bool bought(int index) {
    return user->getEnabledExtraDailyIdx().count(std::to_string(index)) > 0;
  }
  std::string today() const { return qm_getYYYYMMDDFromTimestamp(now()); }
  // A record of quest 170 with its one delivery made today and no 170_gained entry, so its reward
  // is still open. The date comes from now(), the same clock that enter() gives the home as server
  // time.
  std::string finished170() const {
    return R"({"coin":0,"items":{},"dailyquest":{"170_val":"1","170_date":")" + today() + R"("}})";
  }
};

TEST_F(ZDSceneHomeDailyQuestTest, RowsPastTheFreeOnesAreLockedWithTheirPrice) {
  enter(R"({"dia":0})");
  drawTab();
  ASSERT_EQ(list("g_home_dailylist_list")->getItems().size(), 6u);
  EXPECT_EQ(text(row(0), "title"), "採掘を1回終える");
  EXPECT_EQ(text(row(1), "rewards"), "銅鉱石 x3");
  // Texts are loaded as their ids, so s060 stands where the coin text would be.
  EXPECT_EQ(text(row(0), "rewards"), "300s060 ");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(shown(row(i), "unlock")) << i;
    EXPECT_FALSE(shown(row(i), "overlay")) << i;
  }
  const char* prices[] = {"3", "7", "15"};
  for (size_t i = 3; i < 6; ++i) {
    for (const char* name : {"unlock", "detail", "numdia", "overlay"}) EXPECT_TRUE(shown(row(i), name)) << i << name;
    EXPECT_EQ(text(row(i), "numdia"), prices[i - 3]);
  }
  EXPECT_EQ(text(row(0), "progress"), "0/1");
}

TEST_F(ZDSceneHomeDailyQuestTest, ADayWithFewerSlotsMovesQuestsToFreeRows) {
  enter(R"({})");
  // The table has to be swapped after the home exists and before drawTab() creates the list from
  // it.
  home->mstQuestDaily.reset(new QMCSVData("MstQuestDailyFew.csv"));
  drawTab();
  ASSERT_EQ(list("g_home_dailylist_list")->getItems().size(), 2u);
  EXPECT_FALSE(shown(row(0), "unlock")) << "a quest of slot 5 on the first row is free";
  EXPECT_FALSE(shown(row(1), "unlock"));
}

TEST_F(ZDSceneHomeDailyQuestTest, TheConfirmationOffersTheShopBelowThePrice) {
  const struct {
    int dia;
    const char* okLabel;
  } cases[] = {{7, "s032"}, {6, "s037"}};
  // Row 4 costs 7, so a balance of 7 just covers it and 6 falls one short; the label of the OK
  // button tells the two cases apart.
  for (const auto& c : cases) {
    enter(R"({"dia":)" + std::to_string(c.dia) + "}");
    drawTab();
    tapRowChild("g_home_dailylist_list", 4, "unlock");
    advance(0.3);
    auto* ok = zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_home_useitem_btn_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getTitleText(), c.okLabel) << c.dia;
    EXPECT_TRUE(ok->isBright()) << "the window's OK is always bright";
    // Cancelling closes the window without spending, before the next case enters a new home.
    confirmUse(false);
  }
}

TEST_F(ZDSceneHomeDailyQuestTest, BuyingARowUnlocksThatRowOnly) {
  // The price is taken from the server's balance, and 7 is exactly the price of row 4, so 0 must
  // remain. Row 3 stays locked, which shows that rows can be bought out of order.
  seedServerPlayer(7);
  enter(R"({})");
  drawTab();
  tapRowChild("g_home_dailylist_list", 4, "unlock");
  advance(0.3);
  confirmUse();
  ASSERT_TRUE(waitUntil([&] { return bought(4); }));
  EXPECT_EQ(serverDia(), 0);
  EXPECT_FALSE(bought(3));
  advance(0.5);
  EXPECT_FALSE(shown(row(4), "unlock"));
  EXPECT_TRUE(shown(row(3), "unlock"));
  EXPECT_TRUE(sent("GAME_EVENT_EXTEND_DAILY_QUEST"));
  ASSERT_TRUE(openStore());
  EXPECT_TRUE(bought(4)) << "saved";
}

TEST_F(ZDSceneHomeDailyQuestTest, ARefusedSpendLeavesTheRowLocked) {
  seedServerPlayer(7);
  server->switches().setRefuseSpending(true);
  enter(R"({})");
  drawTab();
  tapRowChild("g_home_dailylist_list", 3, "unlock");
  advance(0.3);
  confirmUse();
  // Waiting for the message box makes sure the refusal has arrived; checked earlier, the row would
  // be locked simply because no answer was in yet.
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_FALSE(bought(3));
  EXPECT_TRUE(shown(row(3), "unlock"));
}

TEST_F(ZDSceneHomeDailyQuestTest, ABoughtRowIsKeptWhenTheAnswerComesAfterTheHomeWasReplaced) {
  seedServerPlayer(7);
  enter(R"({})");
  drawTab();
  // The delay holds back the answer to the spending so that the scene can be replaced while the
  // request is still under way.
  server->switches().setDelayMillis(300);
  server->switches().set(qmserver::Fault::Delay, {"/dia/dec/do", -1});
  tapRowChild("g_home_dailylist_list", 3, "unlock");
  advance(0.3);
  confirmUse();
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // From here on the home pointer must not be used, as its scene has been replaced; the checks
  // read just the player and the server. Row 3 costs 3, so 4 of the 7 remain.
  ASSERT_TRUE(waitUntil([&] { return bought(3); }));
  EXPECT_EQ(serverDia(), 4);
  ASSERT_TRUE(openStore());
  EXPECT_TRUE(bought(3)) << "saved";
}

TEST_F(ZDSceneHomeDailyQuestTest, AFinishedRowPaysOnceAndStampsOnlyAfterItsOwnClaim) {
  enter(finished170());
  drawTab();
  EXPECT_TRUE(shown(row(1), "complete"));
  EXPECT_EQ(text(row(1), "progress"), "1/1");
  tapRow("g_home_dailylist_list", 1);
  // The second tap comes before the reward windows are dismissed and must not pay again: a double
  // claim would give 6 ore and 200 coins instead of 3 and 100.
  tapRow("g_home_dailylist_list", 1);
  advance(0.3);
  EXPECT_EQ(takeRewards(), (std::vector<std::string>{"銅鉱石|x3", "s060|x100"}));
  EXPECT_EQ(user->getNumPlayerItem("1000"), 3);
  EXPECT_EQ(user->getCoin(), 100);
  EXPECT_TRUE(sent("GAME_EVENT_DAILY_GET_REWARD_FINISHED"));
  // Gives the stamp time to finish, so that it rests at scale 1 and has sent its event.
  advance(0.7);
  EXPECT_TRUE(shown(row(1), "done"));
  EXPECT_EQ(row(1)->getChildByName("done")->getScale(), 1);
  EXPECT_TRUE(sent("GAME_EVENT_QUEST_CLEAR_ICON")) << "the stamp played after the claim";
  // Forgets the first stamp's event, so that the check after the redraw can find only a new one.
  events.clear();
  home->drawDailyList();
  advance(0.7);
  EXPECT_FALSE(sent("GAME_EVENT_QUEST_CLEAR_ICON")) << "no stamp in another redraw";
  EXPECT_TRUE(shown(row(1), "done"));
  tapRow("g_home_dailylist_list", 1);
  EXPECT_FALSE(widget("g_reward_window")->isVisible()) << "claimed already";
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getCoin(), 100);
}

TEST_F(ZDSceneHomeDailyQuestTest, AnUnfinishedRowSaysSo) {
  enter(R"({})");
  drawTab();
  tapRow("g_home_dailylist_list", 0);
  advance(0.3);
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s107");
}

// The daily tab teaches its claim once: when its list is in and the touch
// filter gone, a player past the second tutorial field with a finished row
// not yet claimed gets the daily-quest walkthrough, whose end sets its flag.
TEST_F(ZDSceneHomeDailyQuestTest, TheDailyTabStartsItsTutorialWhileAFinishedRowAwaitsItsClaim) {
  struct Case {
    const char* what;
    bool secondField, tutorialDone;
    std::string dailyquest;  // the day's daily-quest record
    bool starts;
  };
  // The cases date their records with today; the claimed one carries the same day under 170_gained
  // as well.
  const std::string day = qm_getYYYYMMDDFromTimestamp(now());
  const Case cases[] = {
      {"a finished row", true, false, R"({"170_val":"1","170_date":")" + day + R"("})", true},
      {"before the second tutorial field", false, false, R"({"170_val":"1","170_date":")" + day + R"("})", false},
      {"nothing finished", true, false, "{}", false},
      {"the finished row claimed", true, false,
       R"({"170_val":"1","170_date":")" + day + R"(","170_gained":")" + day + R"("})", false},
      {"the tutorial done before", true, true, R"({"170_val":"1","170_date":")" + day + R"("})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the home of the case before, so that no tutorial or message of it is counted in this
    // one.
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    enter(R"({"coin":0,"items":{},"dailyquest":)" + c.dailyquest + "}");
    // The flags are set after enter(), which sets the player document, and before the tab is
    // tapped, when the start conditions count.
    user->setFlag("tutorial_field_clear_100002", c.secondField);
    user->setFlag("tutorial_daily_quest_finished", c.tutorialDone);
    advance(0.5);
    // Half a second on the home with the flags already in place shows that entering alone does not
    // start the walkthrough.
    EXPECT_TRUE(home->tutorialManagers.empty()) << "only the daily tab starts it";
    tap(widget("g_stso_home_btn_quest_daily_3"));
    advance(1.5);
    EXPECT_EQ(home->tutorialManagers.size(), c.starts ? 1u : 0u);
    kit::ui::Widget* message = widget("g_msg_frame");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->isVisible(), c.starts);
    if (!c.starts) continue;
    // One tap on the message ends the walkthrough, and that end sets the flag.
    tap(widget("g_msg_frame_touch"));
    advance(0.5);
    EXPECT_TRUE(user->isFlag("tutorial_daily_quest_finished"));
    // Never again once its flag is set.
    EXPECT_FALSE(home->doTutorialDailyQuestIfNeeded());
  }
}

}  // namespace
}  // namespace qmtest
