/*
 * Checks the buttons of the home scene's other menu: the settings window, the crystal check
 * against the server, the site pages in a web view, the inquiry in the browser and the fame
 * ranking. The fixture adds stand-alone pages, buttons and panels to the scene's pageMap and
 * widgetNameMap, then lets drawOtherMenu work on them. A test taps a button by its name and reads
 * the result from the same maps, from the loopback server or from the recorded platform calls.
 */
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/QMUtils.h"
#include "kit/ui/Button.h"
#include "kit/ui/Layout.h"
#include "kit/ui/WebView.h"
#include "platform/HostJavaSide.h"
#include "server/PlayerStore.h"
#include "tests/support/SceneTestFixture.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// These are keys of widgetNameMap, and the mix of btn and brn is part of them: a changed spelling
// would no longer name the same button.
const char* const kButtons[] = {"g_stso_other_btn_setting",   "g_stso_other_btn_diacheck", "g_stso_other_btn_followrank",
                                "g_stso_other_brn_faq",       "g_stso_other_brn_inquery",  "g_stso_other_btn_help",
                                "g_stso_other_btn_agreement", "g_stso_other_btn_close"};

class ZDSceneHomeOtherMenuTest : public HomeSceneTest {
 protected:
  // The order matters: the player exists on the server before the client registers with its uuid,
  // and the pages and buttons are in the maps before drawOtherMenu runs.
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s003", "s151", "s100", "s101", "s102"});
    server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("other", 0); });
    registerPlayer(player.uuid, 0);
    home = enterHome();
    // A fatal failure in SetUp also skips the test body, so neither the panels nor the test work
    // on a null home.
    ASSERT_NE(home, nullptr);
    advance(0.5);
    addPanels();
    home->drawOtherMenu();
  }
  // The other menu's page and the web view panel, as the home layout holds them.
  void addPanels() {
    // The pages start hidden, so a test that later finds one visible knows that a button opened
    // it.
    for (const char* name : {"その他メニュー", "Webview", "名声ランキング"}) {
      auto* page = kit::ui::Layout::create();
      page->setName(name);
      page->setContentSize(kit::Size(540, 960));
      page->setVisible(false);
      home->addChild(page, 30);
      home->pageMap[name] = page;
    }
    // Buttons 30 wide stand 60 apart, from x = 40 to 40 + 7 * 60 = 460, so they do not overlap and
    // a tap reaches just the one meant.
    float x = 40;
    for (const char* name : kButtons) {
      auto* button = addButtonAt(home->pageMap["その他メニュー"], kit::Vec2(x, 100), kit::Size(30, 30));
      home->widgetNameMap[name] = button;
      x += 60;
    }
    kit::ui::Widget* webPage = home->pageMap["Webview"];
    auto* title = kit::ui::Text::create();
    webPage->addChild(title);
    home->widgetNameMap["g_stso_webview_title"] = title;
    for (const char* name : {"g_webview", "g_bg_webview"}) {
      auto* panel = kit::ui::Layout::create();
      // Deliberately narrower than the 500 points expected once a page is opened, so that the
      // resizing can be seen.
      panel->setContentSize(kit::Size(300, 700));
      webPage->addChild(panel);
      home->widgetNameMap[name] = panel;
    }
    // Starts in the corner for the same reason: the test of the site pages expects it to be moved
    // to (489, 909).
    home->widgetNameMap["g_webview_btn_close"] = addButtonAt(webPage, kit::Vec2(0, 0), kit::Size(60, 60));
  }
  void press(const char* name) {
    // An earlier button may have hidden the menu, and a tap needs its page visible, so it is shown
    // again before each press.
    home->pageMap["その他メニュー"]->setVisible(true);
    tap(home->widgetNameMap[name]);
    advance(0.5);
  }
  // Other children of the panel are skipped, so the size of the result tells how many web views
  // are open at once.
  std::vector<kit::ui::WebView*> webViews() {
    std::vector<kit::ui::WebView*> views;
    for (kit::Node* child : home->widgetNameMap["g_webview"]->getChildren())
      if (auto* view = dynamic_cast<kit::ui::WebView*>(child)) views.push_back(view);
    return views;
  }
  std::string title() { return static_cast<kit::ui::Text*>(home->widgetNameMap["g_stso_webview_title"])->getString(); }
  // Changes the server's record only; the client learns of the new counts when it next asks the
  // server. dia is the total including the bought crystals in paid, and the player must already be
  // in the store.
  void setCrystals(int64_t dia, int64_t paid) {
    server->withStore([&](qmserver::PlayerStore& store) {
      qmserver::Player p = *store.playerByUuid(player.uuid);
      p.dia = dia;
      p.diaPaid = paid;
      store.savePlayer(p);
    });
  }

  ZDSceneHome* home = nullptr;
  qmserver::Player player;
};

TEST_F(ZDSceneHomeOtherMenuTest, TheSettingButtonOpensTheSettingsWindow) {
  // This window comes with the home scene itself; addPanels does not make it.
  kit::ui::Widget* settings = home->widgetNameMap["g_common_setting"];
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->isVisible());
  press("g_stso_other_btn_setting");
  EXPECT_TRUE(settings->isVisible());
}

TEST_F(ZDSceneHomeOtherMenuTest, TheCrystalCheckShowsFreeAndBoughtCrystalsAndKeepsTheCount) {
  struct Case {
    int64_t dia, paid;
    std::string free;
  };
  // Free crystals are the total less the bought ones, never below zero: 100 - 30 gives 70, while
  // 20 - 30 would give -10 and shows 0.
  for (const Case& c : {Case{100, 30, "70"}, Case{20, 30, "0"}}) {
    setCrystals(c.dia, c.paid);
    press("g_stso_other_btn_diacheck");
    ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
    EXPECT_EQ(boxText(home), "s100\n\ns101  x" + c.free + "\ns102  x" + std::to_string(c.paid));
    // The user's count becomes the total from the server, 100 and then 20, and not the free part
    // shown in the box.
    EXPECT_EQ(user->getDia(), c.dia);
    closeBox(home);
  }
}

TEST_F(ZDSceneHomeOtherMenuTest, AFailedCrystalCheckTellsOfTheErrorOrTheMaintenance) {
  // The fault is set for the sync request, which the crystal check sends; a plain server error
  // ends in the ordinary message box.
  server->switches().set(qmserver::Fault::Status500, {"/usr/sync/do", 1});
  press("g_stso_other_btn_diacheck");
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s013");
  closeBox(home);

  // One record is put in to see it go: the maintenance road clears the news along with showing its
  // notice.
  ZDSceneHome::newsData = {{{"id", "1"}}};
  server->switches().set(qmserver::Fault::Maintenance, {"/usr/sync/do", 1});
  press("g_stso_other_btn_diacheck");
  // Maintenance is told in the large box and not in the one boxShown watches, so the wait looks at
  // this widget directly.
  kit::ui::Widget* large = zdsh_widget(home->widgetNameMap, "g_message_box_large");
  ASSERT_NE(large, nullptr);
  ASSERT_TRUE(waitUntil([&] { return large->isVisible(); }));
  EXPECT_EQ(large->getChildByName<kit::ui::Text>("title")->getString(), "s003");
  EXPECT_TRUE(ZDSceneHome::newsData.empty());
}

TEST_F(ZDSceneHomeOtherMenuTest, TheSitePagesOpenInTheWebViewUnderTheServersScheme) {
  const std::string site = server->baseUrl();
  press("g_stso_other_btn_help");
  ASSERT_EQ(webViews().size(), 1u);
  EXPECT_EQ(title(), "ヘルプ");
  EXPECT_EQ(webViews()[0]->getURL(), site + "/cs/answer.php?from=menu");
  EXPECT_EQ(webViews()[0]->getContentSize(), kit::Size(500, 850));
  // The view is 500 wide and stands at x = 250, the middle of the widened panel.
  EXPECT_EQ(webViews()[0]->getPosition(), kit::Vec2(250, 0));
  EXPECT_EQ(home->widgetNameMap["g_webview"]->getContentSize(), kit::Size(500, 700));
  EXPECT_EQ(home->widgetNameMap["g_bg_webview"]->getContentSize(), kit::Size(500, 700));
  EXPECT_EQ(home->widgetNameMap["g_webview_btn_close"]->getPosition(), kit::Vec2(489, 909));
  EXPECT_TRUE(home->pageMap["Webview"]->isVisible());

  // A second opening replaces the view.
  press("g_stso_other_btn_help");
  // Still one view after the second press: the old one is removed before or as the new one is
  // added, not stacked under it.
  ASSERT_EQ(webViews().size(), 1u);

  press("g_stso_other_brn_faq");
  ASSERT_EQ(webViews().size(), 1u);
  EXPECT_EQ(title(), "遊び方");
  EXPECT_EQ(webViews()[0]->getURL(), site + "/cs/howto.php?from=menu");

  press("g_stso_other_btn_agreement");
  ASSERT_EQ(webViews().size(), 1u);
  // The agreement goes through a start page that carries the player's uuid and gets the real
  // address as a parameter. That address has its own query, so it is encoded to keep its question
  // mark and parameters apart from the outer ones.
  EXPECT_EQ(webViews()[0]->getURL(), site + "/pst/codestart/do/uid/" + player.uuid + "?from=menu&url=" +
                                         qm_urlEncode(site + "/cs/agreement.php?from=menu"));
  EXPECT_EQ(webViews()[0]->getURL().find("/cs/agreement.php?"), std::string::npos);

  tap(home->widgetNameMap["g_webview_btn_close"]);
  advance(0.5);
  EXPECT_FALSE(home->pageMap["Webview"]->isVisible());
  // Closing removes the web view from the panel and does not merely hide the page.
  EXPECT_TRUE(webViews().empty());
}

TEST_F(ZDSceneHomeOtherMenuTest, TheInquiryOpensInTheBrowserAndCloseHidesTheMenu) {
  // Calls recorded while entering the home are dropped, so the single openURL counted below comes
  // from the button.
  qmhost::clearRecordedCalls();
  press("g_stso_other_brn_inquery");
  const auto calls = qmhost::recordedCalls("QMPlatformUtils", "openURL");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.at(0), server->baseUrl() + "/cs/contact.php?app_ver=" + QMPlatformUtils::getVersionName() +
                                     "&uuid=" + user->getUserNumber());
  EXPECT_TRUE(webViews().empty());

  press("g_stso_other_btn_close");
  EXPECT_FALSE(home->pageMap["その他メニュー"]->isVisible());
  // The press shows the menu again first, so finding it hidden afterwards proves that the ranking
  // button closes it by itself.
  press("g_stso_other_btn_followrank");
  EXPECT_FALSE(home->pageMap["その他メニュー"]->isVisible());
  EXPECT_TRUE(home->pageMap["名声ランキング"]->isVisible());
}

}  // namespace
}  // namespace qmtest
