/*
 * Examines the detail page of a single pet: which panes and buttons each mode shows, what the
 * labels say, and how the page opens, closes and leads on to fusion. The cases either fill the
 * page with drawPetDetail(), which leaves its visibility alone, or open it with showPetDetail(),
 * which fades it in and reports through callbacks. The chosen pane is kept in the user
 * configuration and read at the next draw, so it carries over between pets. Fades and slides take
 * time, so the cases advance the clock before reading the final state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PetScreensFixture.h"

namespace {

using Ids = std::vector<std::string>;

class ZDSceneHomePetDetailTest : public qmtest::PetScreensTest {
 protected:
  void SetUp() override {
    PetScreensTest::SetUp();
    // "20" is a material species (14000); "11" is at its level cap of 10.
    document(R"({"petIds":{"9":"10002","11":"10001","20":"14000"},"petExp":{"9":"500","11":"1480","20":"0"},)"
             R"("petMaxLv":{"11":"10"}})");
    home = enterHome();
    ASSERT_TRUE(home);
  }
  kit::ui::Widget* detailPage() const { return home->pageMap["ペット詳細"]; }
  // A missing widget gives a text with its name instead of a null access, so the failed comparison
  // tells which one was absent.
  std::string image(const std::string& name) const {
    auto* view = widget<kit::ui::ImageView>(home, name);
    return view ? view->getTextureFile() : "(no image " + name + ")";
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePetDetailTest, ThePanesFollowTheModeAndTheStoredPane) {
  // The visible tab is the one that leads to the other pane. A pane name that is not known falls
  // back to the detail, and gacha mode ignores the stored pane and offers no tabs. The frame moves
  // by -720, one pane's width, to bring the feeding pane into view.
  const struct {
    const char* mode;
    const char* pane;
    bool detail, feed, detailTab, feedTab;
    float x;
    bool back, ok, fusion;
  } cases[] = {
      {"normal", "detail", true, false, false, true, 0, true, false, true},
      {"normal", "pet", false, true, true, false, -720, true, false, true},
      {"normal", "undefined", true, false, false, true, 0, true, false, true},
      {"gacha", "pet", true, false, false, false, 0, false, true, false},
      {"other", "pet", false, true, true, false, -720, true, false, true},
  };
  for (const auto& c : cases) {
    // Stored ahead of the draw, because drawPetDetail() picks the pane while it runs.
    QMUserConfig::getInstance()->setString("petdetail_disp_type", c.pane);
    home->drawPetDetail("9", c.mode, nullptr, nullptr);
    // Names the row in each failure message, as the expectations are shared by the five cases.
    const std::string what = std::string(c.mode) + "/" + c.pane;
    EXPECT_EQ(shown(widget(home, "g_petdetail_detail_frame")), c.detail) << what;
    EXPECT_EQ(shown(widget(home, "g_petdetail_feed_frame")), c.feed) << what;
    EXPECT_EQ(shown(widget(home, "g_stso_petdetail_btn_detail")), c.detailTab) << what;
    EXPECT_EQ(shown(widget(home, "g_stso_petdetail_btn_feed")), c.feedTab) << what;
    EXPECT_EQ(widget(home, "g_petdatail_frame")->getPositionX(), c.x) << what;
    EXPECT_EQ(shown(widget(home, "g_stso_petdetail_btn_back")), c.back) << what;
    EXPECT_EQ(shown(widget(home, "g_stso_petdetail_btn_ok")), c.ok) << what;
    EXPECT_EQ(shown(widget(home, "g_stso_petdetail_btn_gousei")), c.fusion) << what;
  }
}

TEST_F(ZDSceneHomePetDetailTest, TheDetailShowsLevelExperienceRarityAndEffects) {
  home->drawPetDetail("9", "normal", nullptr, nullptr);
  EXPECT_EQ(text(home, "g_stso_petdetail_petname"), "Cさん");
  // The level is followed by the cap, 10 for this pet.
  EXPECT_EQ(text(home, "g_stso_petdetail_lv"), "6/10");
  EXPECT_EQ(text(home, "g_stso_petdetail_exp_next"), "next 50");  // level 6 ends at 550
  EXPECT_EQ(text(home, "g_petdetail_stamina"), "+15");
  EXPECT_EQ(text(home, "g_stso_petdetail_total_kakusei"), "覚醒0");
  EXPECT_EQ(text(home, "g_petdetail_kouka_0"), "早掘り");
  EXPECT_EQ(text(home, "g_petdetail_kouka_1"), "") << "an empty slot reads the name of id 0";
  EXPECT_TRUE(shown(widget(home, "g_petdetail_kouka_1")));
  EXPECT_EQ(image("g_petdetail_icon_rare"), "img_ic_petrare2.png");
  EXPECT_EQ(text(home, "g_stso_petdetail_favorite"), "銀");
  EXPECT_FALSE(shown(widget(home, "g_stso_petdetail_illust_label"))) << "no illustrator";
  EXPECT_FALSE(shown(widget(home, "g_petdetail_icon_new")));

  // At the level cap: the cap twice and "MAX"; rarity 2 and an illustrator.
  home->drawPetDetail("11", "normal", nullptr, nullptr);
  EXPECT_EQ(text(home, "g_stso_petdetail_lv"), "10/10");
  // At the cap there is no next level to count towards, so a word replaces the remaining
  // experience.
  EXPECT_EQ(text(home, "g_stso_petdetail_exp_next"), "MAX");
  EXPECT_EQ(image("g_petdetail_icon_rare"), "img_ic_petrare1.png");
  EXPECT_EQ(text(home, "g_stso_petdetail_illust"), "絵師B");
  EXPECT_TRUE(shown(widget(home, "g_stso_petdetail_illust_label")));
  EXPECT_EQ(text(home, "g_petdetail_leaderskill_explain"), "効果B");
}

TEST_F(ZDSceneHomePetDetailTest, OpeningFadesInAndBackClosesOnceRunningTheAfterFeedStep) {
  // The callbacks hold references to these counters, so they have to live until the last advance()
  // is over.
  int shownCalls = 0, closeCalls = 0, closedCalls = 0;
  home->showPetDetail(
      "9", "normal", [&] { ++shownCalls; }, [&] { ++closeCalls; }, [&] { ++closedCalls; });
  EXPECT_TRUE(home->isPetDetailShown);
  EXPECT_TRUE(shown(detailPage()));
  // The first callback waits for the end of the fade, although the page already counts as shown
  // and is visible.
  EXPECT_EQ(shownCalls, 0);
  advance(0.4);
  EXPECT_EQ(shownCalls, 1);
  EXPECT_EQ(events, Ids{"GAME_EVENT_SHOW_PET_DETAIL"});
  EXPECT_TRUE(shown(home->pageMap["bgimg_pet"]));

  // Set by hand in place of an actual feeding. Closing has to clear the flag again, or the next
  // visit would count as having fed the pet.
  home->isPetFedInDetail = true;
  events.clear();
  kit::ui::Widget* back = widget(home, "g_stso_petdetail_btn_back");
  tap(back);
  // Comes while the first tap is still fading the page out. A second pass would send another
  // cancel event and run the closing steps twice.
  tap(back);
  advance(0.4);
  EXPECT_EQ(events, Ids{"GAME_EVENT_BTN_CANCEL"}) << "the second tap does nothing";
  EXPECT_EQ(closeCalls, 1);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(home->isPetFedInDetail);
  EXPECT_FALSE(home->isPetDetailShown);
  EXPECT_FALSE(shown(detailPage()));
  EXPECT_FALSE(shown(home->pageMap["bgimg_pet"]));
}

TEST_F(ZDSceneHomePetDetailTest, TheGachaViewClosesWithOk) {
  int closeCalls = 0;
  // Just the closing step is given. The steps before and after it are optional and may be null.
  home->showPetDetail("9", "gacha", nullptr, [&] { ++closeCalls; }, nullptr);
  advance(0.4);
  // OK takes the place of the hidden back button in this mode and runs the same closing step.
  tap(widget(home, "g_stso_petdetail_btn_ok"));
  advance(0.4);
  EXPECT_EQ(closeCalls, 1);
  EXPECT_FALSE(home->isPetDetailShown);
  EXPECT_FALSE(shown(detailPage()));
}

TEST_F(ZDSceneHomePetDetailTest, FusionIsRefusedForAMaterialSpeciesAndOpensThePartnersOtherwise) {
  home->showPetDetail("20", "normal", nullptr, nullptr, nullptr);
  advance(0.4);
  tap(widget(home, "g_stso_petdetail_btn_gousei"));
  frames(1);
  kit::ui::Widget* box = widget(home, "g_message_box");
  ASSERT_TRUE(box);
  EXPECT_TRUE(shown(box));
  EXPECT_EQ(childText(box, "label"), "s147");
  // The refusal leaves the detail open and records no base pet, so the player can carry on from
  // where they were.
  EXPECT_TRUE(home->isPetDetailShown);
  EXPECT_TRUE(home->gouseiBaseUserPetId.empty());

  // Refills the page that is still open with a pet that may be fused; it is not opened a second
  // time.
  home->drawPetDetail("9", "normal", nullptr, nullptr);
  tap(widget(home, "g_stso_petdetail_btn_gousei"));
  // Closing and recording the base pet happen within the tap itself, without waiting for an
  // animation.
  EXPECT_FALSE(home->isPetDetailShown);
  EXPECT_EQ(home->gouseiBaseUserPetId, "9");
}

TEST_F(ZDSceneHomePetDetailTest, TheTabsSwitchPanesAndStoreTheChoice) {
  // Fixes the starting pane, since the choice is read from the configuration and could otherwise
  // come from elsewhere.
  QMUserConfig::getInstance()->setString("petdetail_disp_type", "detail");
  home->drawPetDetail("9", "normal", nullptr, nullptr);
  // Drawing does not show the page, so this is done here to let the taps reach its buttons.
  detailPage()->setVisible(true);
  tap(widget(home, "g_stso_petdetail_btn_feed"));
  // The choice is stored at the tap, not at the end of the slide, so it is kept even if the page
  // closes in between.
  EXPECT_EQ(QMUserConfig::getInstance()->getString("petdetail_disp_type"), "pet");
  EXPECT_TRUE(shown(widget(home, "g_petdetail_feed_frame")));
  EXPECT_FALSE(shown(widget(home, "g_stso_petdetail_btn_feed")));
  EXPECT_TRUE(shown(widget(home, "g_stso_petdetail_btn_detail")));
  EXPECT_FALSE(widget(home, "g_stso_petdetail_btn_detail")->isTouchEnabled()) << "until the slide ends";
  advance(0.3);
  // The old pane stays visible during the slide and is hidden afterwards, so the frame never moves
  // past an empty area.
  EXPECT_FALSE(shown(widget(home, "g_petdetail_detail_frame")));
  EXPECT_TRUE(widget(home, "g_stso_petdetail_btn_detail")->isTouchEnabled());
  tap(widget(home, "g_stso_petdetail_btn_detail"));
  EXPECT_EQ(QMUserConfig::getInstance()->getString("petdetail_disp_type"), "detail");
  // On the way back the detail pane reappears at once, again ahead of the slide.
  EXPECT_TRUE(shown(widget(home, "g_petdetail_detail_frame")));
}

}  // namespace
