/*
 * A tuning table written to a temporary file supplies the login bonuses, and the window for
 * consecutive logins is opened over a running home. The tests check what the window lists, then
 * close it and follow the bonuses through the reward window one by one until the callback runs.
 * The tuning instance is shared by the whole process, so it is filled before the home is entered
 * and emptied again in TearDown().
 */
#include "foundation/services/QMGameParameter.h"
#include "kit/ui/ListView.h"
#include "kit/ui/ScrollView.h"
#include "shell/ZDLoginBonus.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// Milestones 0 to 2, then one that reads "undefined" (no item), then one
// more that is never reached.
const char* const kTuning =
    "key,value0,value1,value2,value3,value4,value5\n"
    "ログボ基本ボーナス_0,1,20,100,,\n"
    "ログボ基本ボーナス_1,7,5000,1,,\n"
    "ログボ追加_0,3,10,5,,\n"
    "ログボ追加_1,7,5000,3,,\n"
    "ログボ追加_2,14,10,20,,\n"
    "ログボ追加_3,21,undefined,1,,\n"
    "ログボ追加_4,28,10,50,,\n"
    "gval13,440,,,,\n"
    "gval14,80,,,,\n"
    "gval15,20,,,,\n";

class ZDSceneHomeRenzokuLoginTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s278", "s279", "s280", "s281", "s282"});
    writeFile(tempDir() / "Tuning.csv", kTuning);
    QMGameParameter::createInstance("", (tempDir() / "Tuning.csv").string(), "");
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  void TearDown() override {
    // Emptied before the base class ends its part, so that the bonus rows do not reach the next
    // test.
    QMGameParameter::createInstance("", "", "");
    HomeSceneTest::TearDown();
  }
  kit::ui::Widget* widget(const std::string& name) { return home->widgetNameMap[name]; }
  kit::ui::ListView* list() { return dynamic_cast<kit::ui::ListView*>(widget("g_ren_bonus_list")); }
  // A missing parent or child reads as "", so a wrong layout fails as a text mismatch and not as a
  // crash on a null pointer.
  static std::string textIn(kit::Node* parent, const std::string& child) {
    auto* text = parent ? parent->getChildByName<kit::ui::Text>(child) : nullptr;
    return text ? text->getString() : "";
  }
  kit::ui::Widget* panel() { return widget("g_reward_window_panel"); }
  bool rewardShown() { return widget("g_reward_window")->isVisible(); }
  // The half second covers the closing of this reward and the opening of the next, so
  // rewardShown() can be asked straight after.
  void closeReward() {
    tap(widget("g_reward_window_bg"));
    advance(0.5);
  }
  void closeWindow() {
    tap(widget("g_stso_renzoku_btn_ok"));
    advance(0.5);
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeRenzokuLoginTest, TheWindowShowsTheDaysTheBasicBonusesAndTheMilestonesUpToTheFirstGap) {
  home->showRenzokuLogin(5, {}, [] {});
  advance(0.3);
  EXPECT_TRUE(home->pageMap["連ログ"]->isVisible());
  EXPECT_EQ(textIn(home->pageMap["連ログ"], "g_renzoku_label"), "s278");
  // The first basic row reads 1, 20, 100: the interval in days, the item id and the amount. Item
  // 20 is shown as coins with "x100".
  EXPECT_EQ(textIn(widget("g_ren_bonus_basic_0"), "name"), "コイン");
  EXPECT_EQ(textIn(widget("g_ren_bonus_basic_0"), "num"), "x100");
  EXPECT_EQ(textIn(widget("g_ren_bonus_basic_1"), "name"), "ガチャメダル");
  EXPECT_EQ(textIn(widget("g_ren_bonus_basic_1"), "num"), "x1");

  // Of five milestone rows the fourth has the item "undefined". The list ends there, so the
  // complete row for day 28 is left out as well.
  ASSERT_EQ(list()->getItems().size(), 3u);
  EXPECT_EQ(textIn(list()->getItems()[0], "name"), "クリスタル");
  EXPECT_EQ(textIn(list()->getItems()[1], "num"), "x3");
  EXPECT_EQ(textIn(list()->getItems()[2], "title"), "s279");
  // Three rows of 80 under the top at 440, in a scroll area 20 taller.
  EXPECT_FLOAT_EQ(list()->getContentSize().height, 240);
  // 440 less three rows of 80 is 200: the list hangs from its top and grows downwards.
  EXPECT_FLOAT_EQ(list()->getPositionY(), 200);
  auto* scroll = dynamic_cast<kit::ui::ScrollView*>(widget("g_ren_scroll"));
  ASSERT_NE(scroll, nullptr);
  // 3 x 80 + 20 is 260, but the inner area is not made smaller than the view itself.
  EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, std::max(260.0f, scroll->getContentSize().height));
  // View height less inner height shows the top of the list first; when both are equal this is 0.
  EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getPositionY(),
                  scroll->getContentSize().height - scroll->getInnerContainerSize().height);

  // A second showing in the same home keeps the rows it made.
  kit::ui::Widget* first = list()->getItems()[0];
  home->drawRenzokuLogin(6);
  ASSERT_EQ(list()->getItems().size(), 3u);
  // The same pointer, not just equal contents: the second draw reuses the row widgets.
  EXPECT_EQ(list()->getItems()[0], first);
}

TEST_F(ZDSceneHomeRenzokuLoginTest, ClosingTheWindowShowsEachBonusInTurnWithItsTitle) {
  // The title depends on the kind of bonus: "s281" for a basic one due each day, "s280" for a
  // basic one with a longer interval, "s282" for a milestone.
  std::vector<zdsh_LoginBonusData> bonuses = {
      {true, false, 1, "20", 100},   // a daily basic bonus
      {true, false, 3, "5000", 1},   // a basic bonus every three days
      {false, true, 7, "10", 5},     // the seventh day's milestone
  };
  int done = 0;
  home->showRenzokuLogin(7, bonuses, [&done] { ++done; });
  advance(0.3);
  // Bonuses wait behind the window: while it is open, no reward may show.
  EXPECT_FALSE(rewardShown());
  closeWindow();
  EXPECT_FALSE(home->pageMap["連ログ"]->isVisible());
  struct Shown {
    const char* title;
    const char* name;
    const char* num;
  } expected[] = {{"s281", "コイン", "x100"}, {"s280", "ガチャメダル", "x1"}, {"s282", "クリスタル", "x5"}};
  for (const Shown& shown : expected) {
    ASSERT_TRUE(rewardShown()) << shown.title;
    EXPECT_EQ(textIn(panel(), "title"), shown.title);
    EXPECT_EQ(textIn(panel(), "name"), shown.name);
    EXPECT_EQ(textIn(panel(), "num"), shown.num);
    // The callback belongs to the end of the chain, so it must not have run while even the last
    // reward is open.
    EXPECT_EQ(done, 0);
    closeReward();
  }
  EXPECT_EQ(done, 1);
}

TEST_F(ZDSceneHomeRenzokuLoginTest, WithoutBonusesClosingTheWindowEndsAtOnce) {
  int done = 0;
  home->showRenzokuLogin(2, {}, [&done] { ++done; });
  advance(0.3);
  closeWindow();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(rewardShown());
}

}  // namespace
}  // namespace qmtest
