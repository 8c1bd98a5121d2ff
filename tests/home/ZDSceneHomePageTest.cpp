/*
 * Checks what the home page draws from the player's data: level and gauge, friend medal, badges,
 * counters, party pets, the tappable strip, the heart recovery popup and the background grid. Most
 * tests enter the home once, change the user data or the static lists of ZDSceneHome, call a draw
 * method again and read the named widgets. Heart recovery with crystals goes through the loopback
 * server, so those tests enter with a player the server knows. The static lists are shared by
 * later scenes, and the fixture empties them before a test.
 */
#include <algorithm>

#include "foundation/QMUtils.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/TextBMFont.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// A test picks one of two ways in: enter() for drawing from local data, or enterWithServerPlayer()
// when crystals held by the server matter. Either sets home, which the other helpers need.
class ZDSceneHomePageTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s067", "s105"});
    // The order list and the score map describe the same friends, so they are cleared together; an
    // id left in one without the other would spoil the medal's rank.
    ZDSceneHome::friendUserIdOrderByScore.clear();
    ZDSceneHome::friendData.clear();
    ZDSceneHome::newsData.clear();
    ZDSceneHome::appliesData.clear();
    ZDSceneHome::newRequestUsers.clear();
    ZDSceneHome::newFriendUsers.clear();
    ZDSceneHome::toArigataitoRewardData.clear();
    ZDSceneHome::byArigataitoRewardData.clear();
  }
  void TearDown() override {
    ZDSceneHome::friendUserIdOrderByScore.clear();
    ZDSceneHome::friendData.clear();
    ZDSceneHome::newsData.clear();
    ZDSceneHome::appliesData.clear();
    HomeSceneTest::TearDown();
  }

  // A player known to the loopback server with the crystals, on a home.
  ZDSceneHome* enterWithServerPlayer(int64_t dia) {
    // Takes the place of registerPlayer, since spending crystals is a request the server has to
    // answer for a player it has.
    seedServerPlayer(dia);
    home = enterHome();
    advance(0.3);
    return home;
  }
  ZDSceneHome* enter() {
    registerPlayer();
    home = enterHome();
    advance(0.3);
    return home;
  }

  kit::ui::Widget* widget(const std::string& name) { return home->widgetNameMap[name]; }
  // Labels come in two unrelated classes, so both casts are tried; a missing widget or one of
  // another class reads as "".
  std::string textOf(const std::string& name) {
    kit::ui::Widget* node = widget(name);
    if (auto* text = dynamic_cast<kit::ui::Text*>(node)) return text->getString();
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
    return "";
  }
  // A badge's shown count: "" when hidden.
  std::string badgeOf(const std::string& name) {
    kit::ui::Widget* badge = widget(name);
    if (!badge || !badge->isVisible()) return "";
    auto* number = badge->getChildByName<kit::ui::Text>("num");
    // A visible badge without its number reads as "?", which keeps it apart from a hidden badge in
    // the comparisons.
    return number ? number->getString() : "?";
  }

  ZDSceneHome* home = nullptr;
};

// The next text is the label s067 followed by the experience still needed. Level 1 ends at 100 and
// level 2 at 300: with 250 points there are 300 - 250 = 50 to go, and the gauge stands at (250 -
// 100) / 200 = 75 percent. At the very start of a level the gauge is hidden rather than drawn at
// 0, and on the last level the text becomes MAX with a full gauge.
TEST_F(ZDSceneHomePageTest, TheLevelTextAndGaugeFollowTheExperience) {
  struct Case {
    int64_t exp;
    const char* level;
    const char* next;
    bool gaugeShown;
    float percent;
  } cases[] = {
      {0, "Lv1", "s067100", false, 0},      // level 1, nothing gained yet
      {50, "Lv1", "s06750", true, 50},      // halfway through level 1
      {100, "Lv2", "s067200", false, 0},    // the first point of level 2
      {250, "Lv2", "s06750", true, 75},
      {504999, "Lv100", "MAX", true, 100},  // the top of the last level
  };
  ASSERT_NE(enter(), nullptr);
  for (const Case& c : cases) {
    // Written straight into the user data, so nothing is redrawn until drawHome is called.
    user->getData()->setInt64("exp", c.exp);
    home->drawHome();
    EXPECT_EQ(textOf("g_bmlabel_lv"), c.level) << c.exp;
    EXPECT_EQ(textOf("g_stso_exp_next"), c.next) << c.exp;
    auto* gauge = dynamic_cast<kit::ui::LoadingBar*>(widget("g_home_gauge_exp"));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->isVisible(), c.gaugeShown) << c.exp;
    EXPECT_FLOAT_EQ(gauge->getPercent(), c.percent) << c.exp;
  }
}

TEST_F(ZDSceneHomePageTest, TheGaugeIsEmptyWhenALevelNeedsNoMoreThanTheOneBefore) {
  // The arguments are the experience, the start of the level and its end: (150 - 100) / (200 -
  // 100) gives 50. The next two cases have a span of zero and of -100, and both must give 0
  // instead of a division by zero or a negative percentage.
  EXPECT_EQ(ZDSceneHome::expGaugePercent(150, 100, 200), 50);
  EXPECT_EQ(ZDSceneHome::expGaugePercent(100, 100, 100), 0);
  EXPECT_EQ(ZDSceneHome::expGaugePercent(100, 300, 200), 0);
}

// The rank is one more than the number of friends whose score is strictly above the player's 100.
// With 300, 200, 150, 120 and 10 four are higher, which gives 5; with 200, 100 and 90 the equal
// score does not count, which gives 2.
TEST_F(ZDSceneHomePageTest, TheMedalRanksThePlayerAmongFriendsOfHigherScore) {
  struct Case {
    std::vector<int64_t> friendScores;  // highest first
    int rank;
  } cases[] = {
      {{}, 0},                           // no friends: no medal
      {{90, 80}, 1},                     // the player is first
      {{200, 100, 90}, 2},               // an equal score ranks below the player
      {{300, 200, 150, 120, 10}, 5},     // beyond the third place the number shows
      {{500, 400, 300}, 4},              // every friend higher
  };
  ASSERT_NE(enter(), nullptr);
  user->setScore(100);
  for (const Case& c : cases) {
    // Both lists are rebuilt for each case, or friends of the case before would still be ranked.
    ZDSceneHome::friendUserIdOrderByScore.clear();
    ZDSceneHome::friendData.clear();
    for (size_t i = 0; i < c.friendScores.size(); ++i) {
      const std::string id = "f" + std::to_string(i);
      // The ids go in highest score first, the order the list's name promises, and each id needs
      // its entry in friendData with the score as text.
      ZDSceneHome::friendUserIdOrderByScore.push_back(id);
      ZDSceneHome::friendData[id] = {{"score", std::to_string(c.friendScores[i])}};
    }
    home->drawHome();
    kit::ui::Widget* frame = widget("g_home_rankimg_frame");
    EXPECT_EQ(frame->isVisible(), c.rank > 0) << c.rank;
    // Without a medal the whole frame is hidden, so the state of its children no longer matters.
    if (c.rank == 0) continue;
    for (int place = 1; place <= 3; ++place)
      EXPECT_EQ(frame->getChildByName("rank" + std::to_string(place))->isVisible(), c.rank == place) << c.rank;
    // From the fourth place on one shared image serves, and the number over it tells the rank.
    EXPECT_EQ(frame->getChildByName("rank4")->isVisible(), c.rank > 3);
    auto* number = frame->getChildByName<kit::ui::TextBMFont>("rank4_num");
    EXPECT_EQ(number->isVisible(), c.rank > 3);
    if (c.rank > 3) {
      EXPECT_EQ(number->getString(), std::to_string(c.rank));
    }
  }
}

TEST_F(ZDSceneHomePageTest, TheBadgesCountMedalsPresentsFriendsAndRewards) {
  ASSERT_NE(enter(), nullptr);
  // Five medals make one draw, rounded down: 4 show no badge, 9 still show "1", and 50 make 10
  // draws, which the badge shortens to "9+".
  struct Medals {
    int medals;
    const char* shown;
  } medalCases[] = {{4, ""}, {5, "1"}, {9, "1"}, {50, "9+"}};
  for (const Medals& c : medalCases) {
    // Sets the whole items dictionary, so the count of item 5000 from the case before does not add
    // up.
    user->getData()->setDictionary("items", {{"5000", std::to_string(c.medals)}});
    home->drawGMenuGachaBadge();
    EXPECT_EQ(badgeOf("g_home_num_gachaavailable"), c.shown) << c.medals;
  }

  // An unread news record with a present counts once, each waiting present
  // once; a read one and one without a present not at all.
  ZDSceneHome::newsData = {{{"id", "1"}, {"present_id", "7"}},
                           {{"id", "2"}, {"present_id", "0"}},
                           {{"id", "3"}, {"present_id", "8"}}};
  ZDSceneHome::appliesData = {{{"id", "a1"}}, {{"id", "a2"}}};
  user->addReadNews("3");
  home->drawBadgeNumPresent();
  // One for news 1 and two for the waiting presents; news 2 has no present and news 3 is read.
  EXPECT_EQ(badgeOf("g_home_num_present"), "3");
  user->addReadNews("1");
  ZDSceneHome::appliesData.clear();
  // Reading news 1 and clearing the presents leaves a count of zero, and a zero hides the badge
  // instead of showing "0".
  home->drawBadgeNumPresent();
  EXPECT_EQ(badgeOf("g_home_num_present"), "");

  ZDSceneHome::newRequestUsers = {"r1"};
  ZDSceneHome::newFriendUsers = {"n1", "n2"};
  home->drawBadgeNumFriendMenu();
  // Requests and new friends share this badge: 1 + 2 = 3.
  EXPECT_EQ(badgeOf("g_home_num_friend_menu"), "3");
  ZDSceneHome::newRequestUsers.clear();
  ZDSceneHome::newFriendUsers.clear();
  home->drawBadgeNumFriendMenu();
  EXPECT_EQ(badgeOf("g_home_num_friend_menu"), "");

  ZDSceneHome::toArigataitoRewardData = {{"20260101", {"u"}}};
  home->drawBadgeNumArigataito();
  EXPECT_EQ(badgeOf("g_home_num_arigataito"), "1");

  home->drawGMenuMineBadge();
  EXPECT_EQ(badgeOf("g_home_num_minebadge"), "");
  // The badge only says that there is a new level: level "3" still shows "1", and an empty value
  // shows nothing.
  home->newQuestLevel = "3";
  home->drawGMenuMineBadge();
  EXPECT_EQ(badgeOf("g_home_num_minebadge"), "1");

  home->drawGMenuQuestBadge();
  // Here the count itself is read, as it is kept in a member of the scene.
  EXPECT_EQ(home->numQuestBadge, 0);
}

TEST_F(ZDSceneHomePageTest, TheCountersCountAfterAChangeAndSetAtOnceOtherwise) {
  ASSERT_NE(enter(), nullptr);
  // The second argument is the score before the change; -1 means there was none to count from, so
  // the text is set at once with no time advanced.
  home->drawScoreInHome(1234, -1);
  EXPECT_EQ(textOf("g_stso_home_score"), "1234");
  home->drawScoreInHome(2000, 1000);
  // Stops in the middle of the count from 1000 to 2000, when the label is enlarged. After one more
  // second it must show the final score at its normal size again.
  advance(0.3);
  EXPECT_GT(widget("g_stso_home_score")->getScale(), 1.0f);
  advance(1.0);
  EXPECT_EQ(textOf("g_stso_home_score"), "2000");
  EXPECT_FLOAT_EQ(widget("g_stso_home_score")->getScale(), 1.0f);

  // The arigataito counter shows how many of item 6990 the player holds.
  user->getData()->setDictionary("items", {{"6990", "12"}});
  home->drawHome();
  EXPECT_EQ(textOf("g_stso_home_arigataito"), "12");
  EXPECT_FLOAT_EQ(widget("g_home_btn_friends")->getPositionY(), -597);
  EXPECT_FLOAT_EQ(widget("g_home_arigataito")->getPositionY(), -597);
}

TEST_F(ZDSceneHomePageTest, ThePartyPetsStandInTheirPlacesAndEmptyPlacesHide) {
  registerPlayer();
  // The last argument is the place in the party and the one before it the set. Place 1 is left out
  // on purpose, and the pets are set before enter() so that the first drawing already sees them.
  user->setUserPetIdToPetSet("p1", 0, 0);
  user->setUserPetIdToPetSet("p3", 0, 2);
  ASSERT_NE(enter(), nullptr);
  const bool shown[] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    auto* image = dynamic_cast<kit::ui::ImageView*>(widget("g_home_pet_" + std::to_string(i)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->isVisible(), shown[i]) << i;
    // An empty place must also stop taking touches, not just disappear together with its shadow.
    EXPECT_EQ(image->isTouchEnabled(), shown[i]) << i;
    EXPECT_EQ(widget("g_home_pet_shadow_" + std::to_string(i))->isVisible(), shown[i]) << i;
  }
}

// Objects on the strip do not handle touches themselves; one director node on the strip finds the
// registered handler under the tap. Two overlapping objects show that a single tap runs one
// handler and not both.
TEST_F(ZDSceneHomePageTest, ATapOnTheStripRunsOnlyTheHandlerOfTheHigherNode) {
  ASSERT_NE(enter(), nullptr);
  kit::ui::Widget* strip = widget("g_home_frame_contents");
  ASSERT_NE(strip->getChildByName("smd"), nullptr);
  EXPECT_FLOAT_EQ(strip->getPositionX(), -1300);
  home->drawHome();  // the director is made once
  int directors = 0;
  for (kit::Node* child : strip->getChildren()) directors += child->getName() == "smd";
  // enter() has already drawn the home, so the second drawHome would add another director if it
  // did not look for the existing one, and a tap could then be handled twice.
  EXPECT_EQ(directors, 1);

  // The strip starts at -1300; at 0 the objects placed near its left end lie within the screen and
  // can be tapped.
  strip->setPositionX(0);
  std::vector<std::string> ran;
  // Objects of the strip are plain widgets: the strip's director takes the touch.
  auto object = [strip](float y) {
    kit::ui::Widget* node = kit::ui::Widget::create();
    // With the anchor in the lower left corner the position is the start of the square: the low
    // object covers y 100 to 200 and the high one 150 to 250.
    node->setAnchorPoint(kit::Vec2(0, 0));
    node->setContentSize(kit::Size(100, 100));
    node->setPosition(kit::Vec2(100, y));
    strip->addChild(node);
    return node;
  };
  kit::ui::Widget* low = object(100);
  kit::ui::Widget* high = object(150);
  home->tapHandlers["low"] = {low, [&] { ran.push_back("low"); }};
  home->tapHandlers["high"] = {high, [&] { ran.push_back("high"); }};
  // At y = 175 the point lies in both squares, while the later tap at y = 120 lies in the low one
  // alone.
  const kit::Vec2 overlap = strip->convertToWorldSpace(kit::Vec2(150, 175));
  tapAt(overlap);
  frames(2);
  EXPECT_EQ(ran, std::vector<std::string>({"high"}));
  ran.clear();
  tapAt(strip->convertToWorldSpace(kit::Vec2(150, 120)));
  frames(2);
  EXPECT_EQ(ran, std::vector<std::string>({"low"}));
}

// Confirming with no crystals leads to the shop. The callback must stay silent, since the recovery
// was neither done nor cancelled.
TEST_F(ZDSceneHomePageTest, HeartRecoveryWithoutCrystalsOpensTheShopAndNeverAnswers) {
  ASSERT_NE(enterWithServerPlayer(0), nullptr);
  user->increaseHeart(-1);  // the refill starts now
  user->increaseHeart(-2);
  int answers = 0;
  home->drawHeartRecovery("s105", [&](bool) { ++answers; });
  EXPECT_EQ(textOf("g_reheart_message"), "s105");
  home->showWidget(home->pageMap["ハート回復"], "ハート回復出現");
  advance(0.5);
  tap(widget("g_stso_home_mine_usedia_ok"));
  advance(1.0);
  EXPECT_EQ(answers, 0);
  // Three hearts were used above, and the two that remain must be unchanged.
  EXPECT_EQ(user->getNumHeart(), 2);
  EXPECT_TRUE(widget("g_home_buydia")->isVisible());
  // The lack of crystals is noticed before any spending request is sent to the server.
  EXPECT_EQ(server->requestCount("/dia/dec/do"), 0);
}

TEST_F(ZDSceneHomePageTest, HeartRecoveryWithCrystalsFillsTheHeartsForOneCrystal) {
  ASSERT_NE(enterWithServerPlayer(3), nullptr);
  user->increaseHeart(-4);
  // Keeping the answers in a vector checks two things at once: that the callback runs a single
  // time and that its cancelled flag is false.
  std::vector<bool> answers;
  home->drawHeartRecovery("s105", [&](bool cancelled) { answers.push_back(cancelled); });
  home->showWidget(home->pageMap["ハート回復"], "ハート回復出現");
  advance(0.5);
  tap(widget("g_stso_home_mine_usedia_ok"));
  // The answer comes only after the server has taken the crystal, so the test waits for it instead
  // of advancing a fixed time.
  ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>({false}));
  EXPECT_EQ(user->getNumHeart(), user->getMaxHeart());
  // One crystal pays for the full refill, however many hearts are missing: four were used here,
  // and 3 - 1 = 2 crystals remain.
  EXPECT_EQ(user->getDia(), 2);
  EXPECT_FALSE(home->pageMap["ハート回復"]->isVisible());
}

// Cancelling needs no crystals and no server player; it answers true, closes the popup and sends
// the cancel event exactly once.
TEST_F(ZDSceneHomePageTest, HeartRecoveryCancelHidesThePopupAndAnswersCancelled) {
  ASSERT_NE(enter(), nullptr);
  std::vector<bool> answers;
  home->drawHeartRecovery("s105", [&](bool cancelled) { answers.push_back(cancelled); });
  home->showWidget(home->pageMap["ハート回復"], "ハート回復出現");
  advance(0.5);
  tap(widget("g_stso_home_mine_usedia_cancel"));
  advance(0.5);
  EXPECT_EQ(answers, std::vector<bool>({true}));
  EXPECT_FALSE(home->pageMap["ハート回復"]->isVisible());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_CANCEL"), 1);
}

TEST_F(ZDSceneHomePageTest, TheBackgroundGridTilesThirteenColumnsOfElevenRows) {
  ASSERT_NE(enter(), nullptr);
  kit::Node* grid = home->createBackgroundImageMap();
  // 13 * 11 = 143 tiles.
  ASSERT_EQ(grid->getChildren().size(), 13u * 11u);
  const kit::Node* last = grid->getChildren().back();
  // Tiles are 59 by 93 and placed by their centers, hence the first offsets of 29.5 and 46.5. The
  // last child is the tile of the last column and row, at 29.5 + 12 * 59 = 737.5 and 46.5 + 10 *
  // 93 = 976.5, so the order in which tiles are added matters here.
  EXPECT_FLOAT_EQ(last->getPositionX(), 29.5f + 12 * 59);
  EXPECT_FLOAT_EQ(last->getPositionY(), 46.5f + 10 * 93);
}

}  // namespace
}  // namespace qmtest
