/*
 * Drives the home scene's banner strip and its PR window through taps, drags and stepped time.
 * Banner text is a comma-separated list of pictures, each with an optional link after a colon, and
 * drawHomeBanners turns it into pages of the list. The banner, news and PR data sit in static
 * members of the scene class, so a test sets them before it draws or opens anything, and the
 * fixture clears them around each test. Tests then read the strip's position, the dots, the
 * windows and the recorded browser calls.
 */
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "foundation/QMUtils.h"
#include "kit/Clock.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ListView.h"
#include "platform/HostJavaSide.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDSceneHome::TextMap;

// Pictures that the sample archive holds.
const char* const kPictureA = "img_ODlogo.png";
const char* const kPictureB = "img_bg_pet2.png";
const char* const kPictureC = "img_ic_loading2.png";

class ZDSceneHomeBannersTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s058", "s059", "s192"});
    // The list of read PRs starts empty in the defaults. Marks made later are kept through
    // UserConfig.json in the same directory.
    writeFile(tempDir() / "DefaultUserConfig.json", R"({"bgm":true,"se":true,"homepr_read":[]})");
    QMUserConfig::createInstance((tempDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    clearStatics();
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  void TearDown() override {
    // These maps outlive the scene, so data left here would show up in the next test.
    clearStatics();
    HomeSceneTest::TearDown();
  }
  static void clearStatics() {
    ZDSceneHome::bannerImagenames.clear();
    ZDSceneHome::homePRDataList.clear();
    ZDSceneHome::newsData.clear();
  }
  void banners(const std::string& value) {
    ZDSceneHome::bannerImagenames = {{"banner_imagenames", value}};
    home->drawHomeBanners();
  }
  kit::ui::ListView* list() { return dynamic_cast<kit::ui::ListView*>(home->widgetNameMap["g_home_banner_list"]); }
  kit::Node* dotsParent() { return home->widgetNameMap["g_home_banner_pager"]->getParent(); }
  // Counts the children by name, because a lookup by name returns a single node and would hide a
  // second set of dots.
  int dotSets() {
    int n = 0;
    for (kit::Node* child : dotsParent()->getChildren()) n += child->getName() == "pager";
    return n;
  }
  QMSimplePagerIcon* dots() { return dynamic_cast<QMSimplePagerIcon*>(dotsParent()->getChildByName("pager")); }
  // The page the strip stands on.
  int page() { return static_cast<int>(-list()->getPositionX() / 540 + 0.5f); }
  kit::Node* prNode(const std::string& name) { return home->windowNodeNameMap[name]; }
  // Both the window and the parent of its OK button have to be visible. The null checks let this
  // answer false before the window has been built.
  bool prShown() {
    kit::Node* window = home->pageMap["Ui_HomePR"];
    kit::Node* ok = prNode("g_homepr_btn_ok");
    return window && window->isVisible() && ok && ok->getParent() && ok->getParent()->isVisible();
  }
  void closePR() {
    tap(dynamic_cast<kit::ui::Widget*>(prNode("g_homepr_btn_ok")));
    // Gives the window time to go and the next PR, if there is one, time to open.
    advance(0.5);
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeBannersTest, ThreeBannersPageEveryFiveSecondsWithOneSetOfDots) {
  banners(std::string(kPictureA) + ":NEWS_1," + kPictureB + "," + kPictureC + ":http://example.net/x");
  // The same banners are drawn twice on purpose: the pages and the dots must be replaced, not
  // added to.
  banners(std::string(kPictureA) + ":NEWS_1," + kPictureB + "," + kPictureC + ":http://example.net/x");
  ASSERT_EQ(list()->getItems().size(), 3u);
  EXPECT_TRUE(list()->isVisible());
  EXPECT_EQ(dotSets(), 1);
  ASSERT_NE(dots(), nullptr);
  EXPECT_EQ(dots()->getCount(), 3);
  // The dots hang beside this widget under the same parent, and the widget itself stays hidden.
  EXPECT_FALSE(home->widgetNameMap["g_home_banner_pager"]->isVisible());

  const int expected[] = {1, 2, 0, 1};
  for (int next : expected) {
    advance(5.0);
    // The step starts at five seconds, and the extra half second lets the motion finish. The
    // checks fall at 5.5, 11, 16.5 and 22 seconds, each after one more step, and page 2 wraps
    // round to 0.
    advance(0.5);
    EXPECT_EQ(page(), next);
    EXPECT_EQ(dots()->getIndex(), next);
  }
}

// A finger on the strip holds it: the step that falls while it is dragged is
// skipped, and the strip goes on from the page it would have taken.
TEST_F(ZDSceneHomeBannersTest, TheStepWhileTheStripIsDraggedIsSkipped) {
  banners(std::string(kPictureA) + "," + kPictureB + "," + kPictureC);
  ASSERT_EQ(list()->getItems().size(), 3u);
  auto* pager = list()->getChildByName<QMPositionSwitchingMotionDirector>("psmd");
  ASSERT_NE(pager, nullptr);
  // Stops one second short of the first step, so that the drag is under way when it falls due.
  advance(4.0);
  const kit::Size size = list()->getContentSize();
  const kit::Vec2 finger = list()->convertToWorldSpace(kit::Vec2(size.width / 4, size.height / 2));
  // The finger's time as the gesture reads it: a slow drag, no swipe.
  kit::clock::FakeClock clock(qm_millisecondNow());
  touchDown(finger);
  touchMove(finger + kit::Vec2(-20, 0));
  touchMove(finger + kit::Vec2(-40, 0));
  advance(0.1);
  // Without this check the test could pass although the touch never took hold of the strip.
  ASSERT_TRUE(pager->isMotion()) << "the finger drags the strip";
  advance(1.5);  // the step at 5 s falls while the strip is held
  EXPECT_NEAR(list()->getPositionX(), -40, 1) << "the strip stays under the finger";
  // Matches the 0.1 and 1.5 seconds stepped above. The gesture then sees 40 units in 1.6 seconds,
  // too slow for a swipe to the next page.
  clock.advanceMillis(1600);
  touchUp(finger + kit::Vec2(-40, 0));
  advance(0.5);
  EXPECT_EQ(page(), 0) << "a short drag settles back";
  EXPECT_EQ(dots()->getIndex(), 0);
  // About 6.1 seconds have been stepped since the draw, so the checks fall near 11.1, 16.1 and
  // 21.1. Each comes after the step at 10, 15 or 20, with time left for the motion to end.
  const int expected[] = {1, 2, 0};
  for (int next : expected) {
    advance(5.0);
    EXPECT_EQ(page(), next);
    EXPECT_EQ(dots()->getIndex(), next);
  }
}

TEST_F(ZDSceneHomeBannersTest, OneBannerHasNoDotsAndDoesNotMove) {
  // The second picture is not in the archive, so its entry is dropped and one page remains. That
  // leaves nothing to page through, hence no dots and no scheduler.
  banners(std::string(kPictureA) + ":NEWS_1,missing.png:NEWS_2");
  ASSERT_EQ(list()->getItems().size(), 1u);
  EXPECT_EQ(dotSets(), 0);
  EXPECT_EQ(list()->getChildByName("scheduler"), nullptr);
  // Long enough for two steps, had the strip been paging.
  advance(11);
  EXPECT_EQ(page(), 0);

  // No banner left: the strip hides.
  banners("missing.png");
  EXPECT_FALSE(list()->isVisible());
  // Having no banner text at all must hide the strip just as a list without usable pictures does.
  ZDSceneHome::bannerImagenames.clear();
  home->drawHomeBanners();
  EXPECT_FALSE(list()->isVisible());
  EXPECT_FALSE(home->widgetNameMap["g_home_banner_pager"]->isVisible());
}

// A link is all that follows the picture's first ":", so a web address keeps its own.
TEST_F(ZDSceneHomeBannersTest, OnlyWebLinksOpenInTheBrowser) {
  // The web rows show that starting with "http" is not enough to reach the browser, and that
  // escapes are decoded before the address is handed over.
  struct Case {
    std::string link;
    std::string opened;  // "" when the browser is not asked
  } cases[] = {
      {"http://example.net/a%20b", "http://example.net/a b"},
      {"https://example.net/", "https://example.net/"},
      {"httpx://example.net/", ""},
      {"http", ""},
      {"NEWS_404", ""},  // no such news: only the sound
      {"", ""},
  };
  for (const Case& c : cases) {
    banners(std::string(kPictureA) + (c.link.empty() ? "" : ":" + c.link));
    // Forgets the calls of the row before, so that the count below belongs to this tap alone.
    qmhost::clearRecordedCalls();
    tap(list()->getItems().at(0));
    advance(0.1);
    const auto calls = qmhost::recordedCalls("QMPlatformUtils", "openURL");
    if (c.opened.empty()) {
      EXPECT_TRUE(calls.empty()) << c.link;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.link;
      EXPECT_EQ(calls[0].args.at(0), c.opened);
    }
  }
}

TEST_F(ZDSceneHomeBannersTest, LinksOpenTheNewsThePrOrTellOfAGachaOutOfTerm) {
  ZDSceneHome::newsData = {{{"id", "1"}, {"title", "old"}, {"present_id", "0"}},
                           {{"id", "1"}, {"title", "news one"}, {"present_id", "0"}}};
  ZDSceneHome::homePRDataList = {{{"id", "7"}, {"title", "HOMEPR"}, {"body", "pr body"}}};
  banners(std::string(kPictureA) + ":NEWS_1," + kPictureB + ":HOMEPR_7," + kPictureC + ":GACHA_1");

  tap(list()->getItems().at(0));
  advance(0.5);
  kit::ui::Widget* detail = home->widgetNameMap["g_home_news_detail"];
  EXPECT_TRUE(home->pageMap["ニュース詳細"]->isVisible());
  EXPECT_EQ(detail->getChildByName<kit::ui::Text>("title")->getString(), "news one");  // the last of the id
  // The detail window has to go before the next banner can be tapped.
  home->hideWidget(home->pageMap["ニュース詳細"], "ニュース詳細消える");
  advance(0.5);

  // Pages are 540 wide and the strip moves left, so -540 brings the second banner into view and
  // -1080 the third.
  list()->setPositionX(-540);
  tap(list()->getItems().at(1));
  advance(0.5);
  EXPECT_TRUE(prShown());
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(prNode("g_homepr_body"))->getString(), "pr body");
  closePR();

  list()->setPositionX(-1080);
  tap(list()->getItems().at(2));
  advance(0.5);
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s192");
}

TEST_F(ZDSceneHomeBannersTest, APrMarkedReadIsSkippedThenAndLaterUntilUnmarked) {
  ZDSceneHome::homePRDataList = {{{"id", "1"}, {"body", "first"}}, {{"id", "2"}, {"body", "second"}}};
  int done = 0;
  // Starts at the first PR. Closing one opens the next that is not marked read, and the callback
  // runs once after the last.
  home->showHomePRs(0, [&done] { ++done; });
  advance(0.5);
  ASSERT_TRUE(prShown());
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(prNode("g_homepr_body"))->getString(), "first");
  auto* read = dynamic_cast<kit::ui::CheckBox*>(prNode("g_homepr_chkbtn"));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->isSelected());
  tap(read);
  EXPECT_TRUE(read->isSelected());
  // The mark is stored as soon as the box is ticked, before the window closes.
  EXPECT_EQ(QMUserConfig::getInstance()->getArray("homepr_read"), std::vector<std::string>{"1"});
  closePR();
  ASSERT_TRUE(prShown());
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(prNode("g_homepr_body"))->getString(), "second");
  closePR();
  // The callback has run once for the whole series, not once for each PR.
  EXPECT_EQ(done, 1);

  // A later home (the settings kept in the file) skips the read one.
  QMUserConfig::createInstance((tempDir() / "DefaultUserConfig.json").string(),
                               (tempDir() / "UserConfig.json").string(), "", "");
  // The pointer has to be taken again, since the tests must now look at the new scene. The PR list
  // is static and carries over.
  home = enterHome();
  advance(0.3);
  home->showHomePRs(0, [&done] { ++done; });
  advance(0.5);
  ASSERT_TRUE(prShown());
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(prNode("g_homepr_body"))->getString(), "second");
  closePR();
  EXPECT_EQ(done, 2);

  // Unmarked, it shows again.
  home->showHomePR(ZDSceneHome::homePRDataList[0], nullptr);
  advance(0.5);
  // The box is looked up again because the earlier pointer belongs to the home before. It comes up
  // ticked, since the first PR is still marked read, and showing a PR directly does not skip it.
  read = dynamic_cast<kit::ui::CheckBox*>(prNode("g_homepr_chkbtn"));
  EXPECT_TRUE(read->isSelected());
  tap(read);
  closePR();
  home->showHomePRs(0, [&done] { ++done; });
  advance(0.5);
  // The mark is gone, so the series begins with the first PR again.
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(prNode("g_homepr_body"))->getString(), "first");
}

TEST_F(ZDSceneHomeBannersTest, ThePrDetailButtonFollowsItsLink) {
  ZDSceneHome::newsData = {{{"id", "5"}, {"title", "five"}, {"present_id", "0"}}};
  // The detail button shows when its link leads somewhere: NEWS_5 is in the news data and NEWS_6
  // is not. OK stands at 352 beside the button and at 240 when alone. The label s059 belongs to
  // the invitation link that is accepted.
  struct Case {
    const char* link;
    bool detail;
    const char* label;
    float okX;
  } cases[] = {
      {"NEWS_5", true, "s058", 352},   {"NEWS_6", false, "s058", 240}, {"INVITE_01", true, "s059", 352},
      {"INVITE_02", false, "s058", 240}, {"", false, "s058", 240},
  };
  for (const Case& c : cases) {
    // The link travels behind the picture name, as it does in the strip. The colon is left out
    // when there is no link.
    TextMap pr = {{"id", "9"}, {"banner_imagenames", std::string(kPictureA) + (*c.link ? ":" : "") + c.link}};
    home->showHomePR(pr, nullptr);
    advance(0.5);
    auto* detail = dynamic_cast<kit::ui::Button*>(prNode("g_homepr_btn_detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->isVisible(), c.detail) << c.link;
    EXPECT_EQ(detail->getTitleText(), c.label) << c.link;
    EXPECT_FLOAT_EQ(prNode("g_homepr_btn_ok")->getPositionX(), c.okX) << c.link;
    if (std::string(c.link) == "NEWS_5") {
      tap(detail);
      advance(0.6);
      EXPECT_FALSE(prShown());
      EXPECT_TRUE(home->pageMap["ニュース詳細"]->isVisible());
      // The detail button has already closed the PR, so there is no OK button left to tap.
      continue;
    }
    closePR();
  }
}

}  // namespace
}  // namespace qmtest
