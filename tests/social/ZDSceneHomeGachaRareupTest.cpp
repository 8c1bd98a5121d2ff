// Rare-up tickets on the gacha detail page: the badge, the use of a ticket
// from the item window and the warning of a term that ends soon.
#include "GachaSceneFixture.h"

namespace qmtest {
namespace {

// Uses tickets by touch, the way a player does, and reads the result from the user data, the badge
// and the boxes. Tickets are added first, then enterDetail() opens the term and the page, then
// touchTicket() and confirmUse() go through the item window and its confirmation. Each successful
// use ends in a box that has to be closed before the next touch.
class ZDSceneHomeGachaRareupTest : public GachaSceneTest {
 protected:
  void SetUp() override {
    GachaSceneTest::SetUp();
    registerPlayer();
  }

  // The default term of 30 days stays clear of the warning for terms about to end. Each call
  // enters a new home and replaces the pointer.
  void enterDetail(int64_t termSeconds = 86400 * 30) {
    openTerm("1", termSeconds);
    home = enterHome();
    openDetail(home, "1");
  }
  // The ticket row of the item window (0 normal, 1 great) is touched.
  void touchTicket(int row) {
    press(widget(home, "g_stso_gachadetail_btn_item"));
    advance(0.3);
    press(widget(home, "g_useitem_item_" + std::to_string(row)));
    advance(0.3);
  }
  bool confirmShown() { return shown(home->pageMap["アイテム使用確認"]); }
  void confirmUse() {
    tap(widget(home, "g_stso_home_useitem_btn_ok"));
    advance(0.5);
  }
  kit::ui::Widget* badge() { return widget(home, "g_stso_gachadetail_rareup_frame"); }
  bool badgeShows(const char* step) { return shown(badge()->getChildByName("icon")->getChildByName(step)); }
  // "num0" belongs to the normal ticket and "num1" to the great one. A text such as "s2242s225" is
  // s224, the 2 draws left, then s225.
  std::string badgeText(const char* name) { return badge()->getChildByName<kit::ui::Text>(name)->getString(); }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeGachaRareupTest, ANormalTicketGivesTwoDrawsAndCannotBeUsedAgainMeanwhile) {
  user->increasePlayerItem("6000", 1);
  enterDetail();
  EXPECT_FALSE(shown(badge()));
  touchTicket(0);
  ASSERT_TRUE(confirmShown());
  EXPECT_EQ(text(home, "g_home_useitem_message"), "s111");
  confirmUse();
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("1", "r1"), 2);
  EXPECT_EQ(user->getNumPlayerItem("6000"), 0);
  EXPECT_FALSE(shown(home->pageMap["アイテム選択"]));
  EXPECT_EQ(boxText(home), "s113");
  EXPECT_TRUE(shown(badge()));
  EXPECT_TRUE(badgeShows("r15"));
  EXPECT_FALSE(badgeShows("r45"));
  EXPECT_EQ(badgeText("num0"), "s2242s225");
  closeBox(home);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("1", "r1"), 2);

  // No ticket is left either, yet s114 comes instead of the s112 confirmation: rare-up draws still
  // running are checked before the number of tickets.
  touchTicket(0);
  EXPECT_EQ(boxText(home), "s114");
  EXPECT_FALSE(confirmShown());
}

TEST_F(ZDSceneHomeGachaRareupTest, BothKindsTogetherShowTheHighestStep) {
  user->increasePlayerItem("6000", 1);
  user->increasePlayerItem("6010", 1);
  enterDetail();
  // The great ticket alone gives r30; adding the normal one, which alone gives r15, raises the
  // badge to r45.
  touchTicket(1);
  confirmUse();
  EXPECT_TRUE(badgeShows("r30"));
  closeBox(home);
  touchTicket(0);
  confirmUse();
  EXPECT_TRUE(badgeShows("r45"));
  EXPECT_FALSE(badgeShows("r15"));
  EXPECT_EQ(badgeText("num1"), "s2242s225");
}

TEST_F(ZDSceneHomeGachaRareupTest, WithoutATicketTheConfirmationSaysSoAndItsOkStaysDark) {
  enterDetail();
  touchTicket(0);
  ASSERT_TRUE(confirmShown());
  // The confirmation opens even with no ticket, with s112 added to the usual s111.
  EXPECT_EQ(text(home, "g_home_useitem_message"), "s111s112");
  EXPECT_FALSE(bright(widget(home, "g_stso_home_useitem_btn_ok")));
}

TEST_F(ZDSceneHomeGachaRareupTest, ATermEndingWithinThreeDaysIsWarnedOfUnlessATutorialRuns) {
  struct Case {
    int64_t endsIn;
    bool tutorial;
    bool warned;
  } cases[] = {{2 * 86400, false, true}, {4 * 86400, false, false}, {2 * 86400, true, false}};
  user->increasePlayerItem("6000", 1);
  // One ticket serves all cases, since none of them confirms its use.
  for (const Case& c : cases) {
    enterDetail(c.endsIn);
    if (c.tutorial) home->runningTutorialKeys.insert("rareup");
    touchTicket(0);
    if (c.warned) {
      ASSERT_NE(largeBox(home), nullptr) << c.endsIn;
      EXPECT_EQ(largeBoxText(home), "s174");
      EXPECT_FALSE(confirmShown());
      // The warning only delays the use: once it is closed, the confirmation follows as in the
      // cases without a warning.
      closeLargeBox(home);
    }
    EXPECT_EQ(largeBox(home), nullptr) << c.endsIn;
    EXPECT_TRUE(confirmShown()) << c.endsIn;
  }
}

}  // namespace
}  // namespace qmtest
