// The gacha's pages in the home scene: the global menu's gacha button, the
// select page, the detail page with its pictures, counts and buttons, the
// pet list window and the flush of pending crystal changes.
#include <algorithm>

#include "data/ZDUserData.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "foundation/services/QMDebugConfig.h"
#include "kit/ui/ListView.h"
#include "platform/HostJavaSide.h"
#include "server/GameServer.h"
#include "GachaSceneFixture.h"

namespace qmtest {
namespace {

// Walks through the gacha pages as a registered player and reads back what the widgets show. Which
// gachas are open is decided by openTerm(), and most tests call it before entering the home and
// opening a detail page. Some then call drawGachaDetailPage() directly to redraw the page after
// changing medals or to show another gacha. The second fixture further down covers the test page,
// whose behaviour depends on the build and on the debug configuration.
class ZDSceneHomeGachaTest : public GachaSceneTest {
 protected:
  void SetUp() override {
    GachaSceneTest::SetUp();
    registerPlayer();
  }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeGachaTest, TheGlobalMenuOpensNoneTheSelectPageOrTheFirstDetail) {
  home = enterHome();
  ASSERT_NE(home, nullptr);
  advance(0.5);
  kit::ui::Widget* button = home->widgetNameMap["g_home_globalmenu_btn_3"];

  // No term has been opened yet, so the button has nothing to lead to and answers with s046.
  press(button);
  advance(0.3);
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s046");
  closeBox(home);

  openTerm("1");
  openTerm("2");
  press(button);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ガチャ");
  auto* list = widget<kit::ui::ListView>(home, "g_gachalist_list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getItems().size(), 2u);
  auto rowText = [](kit::ui::Widget* row, const char* name) {
    return row->getChildByName<kit::ui::Text>(name)->getString();
  };
  // The rows come in the reverse of the order in which the terms were opened: gacha 2 above gacha
  // 1.
  EXPECT_EQ(rowText(list->getItems()[0], "text"), "explain 2");
  EXPECT_EQ(rowText(list->getItems()[1], "text"), "explain 1");
  EXPECT_EQ(rowText(list->getItems()[1], "term"), "s255");

  // A tap on a row opens its detail with the way back.
  tap(list->getItems()[1]);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ガチャ詳細");
  EXPECT_TRUE(shown(widget(home, "g_stso_gachadetail_btn_back")));
  tap(widget(home, "g_stso_gachadetail_btn_back"));
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ガチャ");

  // While a tutorial runs the first gacha's detail opens without the way back.
  press(home->widgetNameMap["g_home_globalmenu_btn_0"]);
  advance(0.5);
  // Both terms are still open, so it is the running tutorial alone that makes the button skip the
  // select page.
  home->runningTutorialKeys.insert("gacha");
  press(button);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ガチャ詳細");
  EXPECT_FALSE(shown(widget(home, "g_stso_gachadetail_btn_back")));
}

TEST_F(ZDSceneHomeGachaTest, ThreePicturesPageByThemselvesEvery6SecondsSkippingWhileDragged) {
  openTerm("1");
  home = enterHome();
  openDetail(home, "1");
  auto* list = widget<kit::ui::ListView>(home, "g_gachadetail_pr_list");
  ASSERT_EQ(list->getItems().size(), 3u);
  kit::ui::Widget* marker = widget(home, "g_gachadetail_pager");
  // The dots are not inside the marker but beside it, under the same parent.
  auto* dots = marker->getParent()->getChildByName<QMSimplePagerIcon>("pager");
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->getCount(), 3);
  auto* pager = list->getChildByName<QMPositionSwitchingMotionDirector>("psmd");
  ASSERT_NE(pager, nullptr);
  std::vector<int> pages;
  // Each round lasts one paging interval. The pager starts at 0, so three pictures give 1, 2, then
  // back to 0, then 1.
  for (int i = 0; i < 4; ++i) {
    advance(6.0);
    pages.push_back(pager->getIndex());
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(dots->getIndex(), 1);

  // A drag in progress at the tick: that tick is skipped.
  advance(5.8);
  // The four rounds took 24 seconds and 5.8 more have passed, so the next tick is due at about 30.
  // The finger goes down just before it and stays down for 0.4 seconds, across the tick.
  const kit::Vec2 centre = centreOf(list);
  touchDown(centre);
  touchMove(centre + kit::Vec2(-5, 0));
  touchMove(centre + kit::Vec2(-10, 0));
  advance(0.4);
  touchUp(centre + kit::Vec2(-10, 0));
  // Lets the list settle after the release, so that the index read next is not caught in the
  // middle of a movement.
  advance(1.0);
  const int afterDrag = pager->getIndex();
  // Reaches past the tick at 36 seconds, which must turn the page again: the drag skipped one tick
  // but did not stop the schedule.
  advance(5.0);
  EXPECT_NE(pager->getIndex(), afterDrag);

  // A redraw starts a single new schedule.
  home->drawGachaDetailPage("1", false);
  // A scheduler left over from the first drawing would show up here as a second child of that
  // name.
  EXPECT_EQ(std::count_if(list->getChildren().begin(), list->getChildren().end(),
                          [](kit::Node* n) { return n->getName() == "scheduler"; }),
            1);
}

TEST_F(ZDSceneHomeGachaTest, OnePictureHasNeitherDotsNorPaging) {
  openTerm("2");
  home = enterHome();
  openDetail(home, "2");
  auto* list = widget<kit::ui::ListView>(home, "g_gachadetail_pr_list");
  EXPECT_EQ(list->getItems().size(), 1u);
  kit::ui::Widget* marker = widget(home, "g_gachadetail_pager");
  EXPECT_EQ(marker->getParent()->getChildByName("pager"), nullptr);
  // With a single picture no scheduler may exist at all, not just one that has nothing to do.
  EXPECT_EQ(list->getChildByName("scheduler"), nullptr);
}

TEST_F(ZDSceneHomeGachaTest, MedalButtonsFollowTheCountsAndCrystalButtonsCheckTermAndBalance) {
  struct Case {
    // The cases sit on both sides of the two prices, 5 medals for one draw and 50 for eleven.
    int medals;
    bool single, eleven;
  } cases[] = {{4, false, false}, {5, true, false}, {49, true, false}, {50, true, true}};
  openTerm("1");
  home = enterHome();
  for (const Case& c : cases) {
    // Adds the difference to what is already owned, so the steps are 4, 1, 44 and 1. The page is
    // then redrawn for the buttons and the count to follow.
    user->increasePlayerItem("5000", c.medals - user->getNumPlayerItem("5000"));
    home->drawGachaDetailPage("1", false);
    EXPECT_EQ(bright(widget(home, "g_home_gachadetail_btn_confirm_medal")), c.single) << c.medals;
    EXPECT_EQ(bright(widget(home, "g_home_gachadetail_btn_confirm11_medal")), c.eleven) << c.medals;
    EXPECT_EQ(text(home, "g_gachadetail_num_medal_0"), std::to_string(c.medals));
  }

  openDetail(home, "1");
  // One crystal short of the price of 3: the tap opens the window for buying crystals instead of
  // the confirmation.
  user->setDia(2);
  tap(widget(home, "g_home_gachadetail_btn_confirm_dia"));
  advance(0.3);
  EXPECT_TRUE(shown(widget(home, "g_home_buydia")));
  EXPECT_FALSE(boxShown(home));
  // Hidden by hand, so that the check after the next tap shows that this tap did not open it
  // again.
  widget(home, "g_home_buydia")->setVisible(false);

  user->setDia(3);
  tap(widget(home, "g_home_gachadetail_btn_confirm_dia"));
  advance(0.3);
  EXPECT_EQ(boxText(home), "s115");
  EXPECT_FALSE(shown(widget(home, "g_home_buydia")));
  closeBox(home, true);

  // After the term's end the crystal buttons say so and spend nothing.
  ZDSceneHome::termData["gacha"]["1"]["end_time"] = at(0);
  // 3 crystals are far too few for eleven draws, yet the message is that of the ended term, so the
  // term is checked before the balance.
  tap(widget(home, "g_home_gachadetail_btn_confirm11_dia"));
  advance(0.3);
  EXPECT_EQ(boxText(home), "s149");
  EXPECT_EQ(user->getDia(), 3);
}

TEST_F(ZDSceneHomeGachaTest, ThePetListShowsTheTiersSharesAndNames) {
  openTerm("1");
  home = enterHome();
  openDetail(home, "1");
  tap(widget(home, "g_stso_gachadetail_btn_petlist"));
  advance(0.3);
  EXPECT_TRUE(shown(home->pageMap["出現ペット一覧"]));
  // The last share is what the first two leave of 100: 100 - 10 - 30 = 60. With both at 0, as for
  // the gachas below, it is 100.
  EXPECT_EQ(text(home, "g_gachapetlist_ratio"), "s068　10%\ns069　30%\ns070　60%");
  EXPECT_EQ(text(home, "g_gachapetlist_n_petnames"), "Aさん\nDさん");
  EXPECT_EQ(text(home, "g_gachapetlist_n_petnum"), "(2種類)");
  // 24 * 4 + 124 = 220; the frame's height is checked exactly, so a change to the layout has to be
  // made here too.
  EXPECT_EQ(widget(home, "g_gachapetlist_frame")->getContentSize().height, 24 * 4 + 124);

  // Gacha "3" has a row of no known pet but a ratio; a gacha of no rows shows 0 % twice.
  home->drawGachaDetailPage("3", false);
  tap(widget(home, "g_stso_gachadetail_btn_petlist"));
  EXPECT_EQ(text(home, "g_gachapetlist_ratio"), "s068　0%\ns069　0%\ns070　100%");
  home->drawGachaDetailPage("9", false);
  tap(widget(home, "g_stso_gachadetail_btn_petlist"));
  EXPECT_EQ(text(home, "g_gachapetlist_ratio"), "s068　0%\ns069　0%\ns070　100%");
}

TEST_F(ZDSceneHomeGachaTest, TheLegalPageOpensOnTheSiteWithItsScheme) {
  openTerm("1");
  home = enterHome();
  openDetail(home, "1");
  tap(widget(home, "g_stso_gachadetail_btn_agree"));
  const auto calls = qmhost::recordedCalls("QMPlatformUtils", "openURL");
  // Stops the test here if nothing was recorded, because back() on an empty list is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().args.at(0), server->baseUrl() + "/cs/agreement.php#tokutei");
}

TEST_F(ZDSceneHomeGachaTest, AFailedFlushOfPendingCrystalChangesSaysSoAndGoesHome) {
  seedServerPlayer(10);
  // Leaves a change of 3 crystals pending, and saves it, before the home is entered; opening the
  // detail page is what tries to flush it.
  user->addUncommit("1700000000", 3);
  user->saveInBackground([] {});
  openTerm("1");
  home = enterHome();
  advance(0.5);
  // Set only after the home has come up, so that the failure hits the flush and not the requests
  // made on entering.
  server->switches().set(qmserver::Fault::Status500);
  openDetail(home, "1");
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s019");
  closeBox(home);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "ホーム");
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

// Points the debug configuration at a property list written for each case and collects the native
// message boxes that the test page raises. The configuration is replaced through
// QMDebugConfig::createInstance(), so it has to be set before gachaTestPage() is called and put
// back afterwards.
class ZDSceneHomeGachaTestPageTest : public GachaSceneTest {
 protected:
  void useGacha(const std::string& id) {
    // The id is written under the key that names the gacha to test; an empty id gives an empty
    // string, not a missing key.
    writeFile(tempDir() / "DebugBase.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>テストするガチャID</key><string>" + id + "</string></dict></plist>");
    QMDebugConfig::createInstance((tempDir() / "DebugBase.plist").string(), (tempDir() / "none.plist").string());
  }
  static std::vector<std::string> nativeMessages() {
    std::vector<std::string> texts;
    // Keeps the first argument of each recorded call, the message, in the order of the calls.
    for (const auto& call : qmhost::recordedCalls("QMAlertDialog", "createMessageBox")) texts.push_back(call.args.at(0));
    return texts;
  }
  void TearDown() override {
    // Drops the test's gacha id so that later tests do not inherit it. This comes before the base
    // TearDown() because it still needs tempDir().
    QMDebugConfig::createInstance((tempDir() / "none.plist").string(), (tempDir() / "none.plist").string());
    GachaSceneTest::TearDown();
  }
};

// The gacha test page is a development aid: a development build reads the
// gacha to test from the debug property list and draws a thousand times;
// a production build has no page.
TEST_F(ZDSceneHomeGachaTestPageTest, TheDebugListNamesTheGachaTheDevelopmentBuildTests) {
  registerPlayer();
  ZDSceneHome* home = enterHome();
  advance(0.5);
  auto* list = widget<kit::ui::ListView>(home, "g_home_gachatest_list");
  ASSERT_NE(list, nullptr);
#ifdef QM_DEVELOPMENT_BUILD
  struct Case {
    const char* id;
    const char* message;  // "" when the page shows the draws
  } cases[] = {
      {"", "DebugConfigにテストするガチャIDがセットされていません"},
      {"999", "不明なガチャIDです:999"},
      {"1", ""},
  };
  for (const Case& c : cases) {
    // Without clearing, the message of an earlier case would still be recorded and would fail the
    // case that expects none.
    qmhost::clearRecordedCalls();
    useGacha(c.id);
    home->gachaTestPage();
    if (*c.message) {
      ASSERT_FALSE(nativeMessages().empty()) << c.id;
      EXPECT_EQ(nativeMessages().back(), c.message);
      continue;
    }
    // front() is evaluated only when the check fails, that is, when there is a message to print.
    EXPECT_TRUE(nativeMessages().empty()) << nativeMessages().front();
    ASSERT_FALSE(list->getItems().empty());
    int draws = 0;
    // Adds up the counts of all rows. The first character is cut off before the conversion, so a
    // text like "x12" adds 12.
    for (kit::ui::Widget* item : list->getItems())
      draws += std::stoi(descendantText(item, "x").substr(1));
    EXPECT_GT(draws, 0);
    advance(1.0);
    EXPECT_TRUE(widget(home, "g_home_gachatest")->isVisible());
  }
#else
  // A valid id is set on purpose: the page stays empty and hidden because of the build, not for
  // lack of a gacha.
  useGacha("1");
  home->gachaTestPage();
  EXPECT_TRUE(nativeMessages().empty());
  EXPECT_TRUE(list->getItems().empty());
  EXPECT_FALSE(widget(home, "g_home_gachatest")->isVisible());
#endif
}

}  // namespace
}  // namespace qmtest
