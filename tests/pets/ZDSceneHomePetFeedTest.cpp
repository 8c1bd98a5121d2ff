/*
 * Checks the rules of feeding by calling the scene's methods and the zdpf functions directly,
 * without touches. doFeed is followed from the experience gained through the saved data and the
 * daily quest to the hunger reminder. The drawing methods are checked by the widgets they change,
 * and the gauge preview and the reminder delay as plain calculations. The set-up enters the home
 * scene once, and tests that need other pets replace the document while that scene stays open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "PetFeedFixture.h"
#include "data/ZDUserData.h"
#include "foundation/utils/QMUtilsTime.h"
#include "kit/ui/LoadingBar.h"
#include "pets/ZDPetFeeding.h"

namespace {

// The document has to be stored before enterHome, which works on the pets it finds. If the entry
// fails, the assertion in SetUp keeps the test body from running, so the tests use home without a
// check.
class ZDSceneHomePetFeedTest : public qmtest::PetFeedTest {
 protected:
  void SetUp() override {
    PetFeedTest::SetUp();
    // "10" (10000, likes 201) at exp 0; "13" (10000) one level below its cap
    // of 10; "14" with one feed left; "15" with eight, both fed just now (the
    // home's entry refills feeds by the time since the last one).
    document(R"({"petIds":{"10":"10000","13":"10000","14":"10001","15":"10001"},)"
             R"("petExp":{"10":"0","13":"1400","14":"0","15":"0"},"petMaxLv":{"13":"10"},)"
             R"("petNumFeed":{"14":"1","15":"8"},"petLastFeed":{"14":")" + std::to_string(now()) + R"(","15":")" +
             std::to_string(now()) + R"("},)"
             R"("items":{"2020":"3","2021":"3","2012":"3","2031":"3","5010":"2"}})");
    home = enterHome();
    ASSERT_TRUE(home);
  }
  ZDUserData* user() const { return ZDUserData::getInstance(); }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePetFeedTest, AFeedAddsTheFoodsExperienceUpToTheCapAndCountsTheLevelsCrossed) {
  // exp is the total after the feed, not the gain, and levels is what doFeed returns. In perfect
  // quality a favourite gives 10 x 3 x 1.5 = 45, which passes 20 but not 60, hence one level.
  const struct {
    const char* pet;
    const char* item;
    int exp, levels;
  } cases[] = {
      {"10", "2020", 10, 0},    // plain jewel
      {"10", "2021", 20, 1},    // high quality x2 reaches level 2
      {"10", "2012", 45, 1},    // favourite in perfect quality: 10 x 3 x 1.5
      {"10", "2031", 130, 3},   // 65 x 2 crosses 20, 60 and 130
      {"13", "2031", 1480, 1},  // 1400 + 130 stops at the cap's 1480
  };
  for (const auto& c : cases) {
    // Stored again for each case, so that the four feeds of "10" all start at 0 experience with 10
    // feeds and 3 of the item. Otherwise the gains would add up from case to case.
    document(R"({"petIds":{"10":"10000","13":"10000"},"petExp":{"10":"0","13":"1400"},"petMaxLv":{"13":"10"},)"
             R"("petNumFeed":{"10":"10","13":"10"},"items":{"2020":"3","2021":"3","2012":"3","2031":"3"}})");
    const std::string what = std::string(c.pet) + "/" + c.item;
    EXPECT_EQ(home->doFeed(c.pet, c.item), c.levels) << what;
    EXPECT_EQ(user()->getPetExp(c.pet), c.exp) << what;
    EXPECT_EQ(user()->getNumPlayerItem(c.item), 2) << what;
    EXPECT_EQ(user()->getPetNumFeed(c.pet), 9) << what;
    // The store is opened after each feed, so that the value compared is the saved one.
    ASSERT_TRUE(openStore());
    EXPECT_EQ(store->getDictionary("petExp").at(c.pet), std::to_string(c.exp)) << what << " is saved";
  }
}

TEST_F(ZDSceneHomePetFeedTest, TheLastFeedAdvancesTheDailyQuest) {
  home->doFeed("15", "2020");
  // Going from 8 feeds to 7 must not touch the quest. count() asks for the key without inserting
  // it, as [] on a map would.
  EXPECT_EQ(user()->getDailyQuestData().count("160_val"), 0u);
  home->doFeed("14", "2020");
  EXPECT_EQ(user()->getPetNumFeed("14"), 0);
  EXPECT_EQ(user()->getDailyQuestData()["160_val"], "1");
}

TEST_F(ZDSceneHomePetFeedTest, TheReminderIsScheduledOnlyWhenBothSettingsAreOnWithADelayByTheFeedsLeft) {
  QMUserConfig* config = QMUserConfig::getInstance();
  // The first feed runs before this test has turned on either setting, the second with the general
  // one on and the feed one off. Neither may schedule anything.
  home->doFeed("10", "2020");
  EXPECT_TRUE(qmhost::recordedCalls("QMPlatformUtils", "setNotification").empty());
  config->setBool("notification", true);
  config->setBool("noti_feed", false);
  home->doFeed("10", "2020");
  EXPECT_TRUE(qmhost::recordedCalls("QMPlatformUtils", "setNotification").empty());
  config->setBool("noti_feed", true);
  // The delay is 15 minutes for each feed missing from ten after the meal: 7 left means 3 x 15 =
  // 45, and 0 left means 10 x 15 = 150.
  const struct {
    const char* pet;
    int minutes;
  } cases[] = {{"15", 45}, {"14", 150}};  // 8 -> 7 feeds, 1 -> 0 feeds
  for (const auto& c : cases) {
    // Drops the calls of the case before, so that exactly one call is expected each time.
    qmhost::clearRecordedCalls();
    const int64_t before = now();
    home->doFeed(c.pet, "2020");
    const auto calls = qmhost::recordedCalls("QMPlatformUtils", "setNotification");
    ASSERT_EQ(calls.size(), 1u) << c.pet;
    ASSERT_EQ(calls[0].args.size(), 4u);
    EXPECT_EQ(calls[0].args[3], "20");
    EXPECT_EQ(calls[0].args[0], "Bさんが空腹");
    EXPECT_EQ(calls[0].args[1], "えさ");
    // The fire time is passed as text in whole seconds, so it is parsed back with the same format.
    // The five seconds of tolerance cover the rounding and the time doFeed takes.
    const time_t fire = qm_getTimestampFromStrByFormat(calls[0].args[2], "%Y-%m-%d %H:%M:%S");
    EXPECT_LE(std::labs(static_cast<long>(fire - before) - c.minutes * 60), 5) << c.pet;
  }
}

// The bars show how hungry the pet is, not how many feeds are left: 10 feeds give 0 percent, 5
// give 50 and 0 give 100.
TEST_F(ZDSceneHomePetFeedTest, TheHungerDisplayFollowsTheFeedsLeft) {
  const struct {
    const char* pet;
    const char* feeds;
    const char* icon;
    int percent;
    const char* gauge;
  } cases[] = {
      {"10", "10", "img_ic_hunger_01.png", 0, "img_gauge_red.png"},
      {"10", "5", "img_ic_hunger_02.png", 50, "img_gauge_yellow.png"},
      {"10", "0", "img_ic_hunger_03.png", 100, "img_gauge_green.png"},
  };
  for (const auto& c : cases) {
    document(std::string(R"({"petIds":{"10":"10000"},"petExp":{"10":"0"},"petNumFeed":{"10":")") + c.feeds +
             R"("}})");
    home->drawFeedInfo(c.pet);
    EXPECT_EQ(text(home, "g_stso_petdetail_hunger_next"), std::string("あと") + c.feeds + "回") << c.feeds;
    auto* icon = widget<kit::ui::ImageView>(home, "g_stso_petdetail_feed_icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getTextureFile(), c.icon) << c.feeds;
    for (const char* name : {"g_petdetail_gauge_stfy", "g_petdetail_gauge_hunger"}) {
      auto* bar = widget<kit::ui::LoadingBar>(home, name);
      ASSERT_TRUE(bar) << name;
      EXPECT_EQ(bar->getPercent(), c.percent) << name << " " << c.feeds;
      // A bar at 0 percent is hidden altogether, so visibility is checked along with the value.
      EXPECT_EQ(bar->isVisible(), c.percent > 0) << name << " " << c.feeds;
    }
    EXPECT_EQ(widget<kit::ui::LoadingBar>(home, "g_petdetail_gauge_stfy")->getTextureFile(), c.gauge) << c.feeds;
  }
}

// The chosen tab stops taking touches while it is highlighted, so it cannot be chosen a second
// time.
TEST_F(ZDSceneHomePetFeedTest, OnlyTheChosenFoodTabIsHighlightedAndTheOthersTakeTouches) {
  home->drawPetFeedQualityButtons("high");
  for (const auto& [name, chosen] : {std::pair<const char*, bool>{"g_stso_feed_btn_normal", false},
                                     {"g_stso_feed_btn_high", true},
                                     {"g_stso_feed_btn_perfect", false},
                                     {"g_pet_item_tab", false}}) {
    kit::ui::Widget* tab = widget(home, name);
    ASSERT_TRUE(tab) << name;
    EXPECT_EQ(tab->isHighlighted(), chosen) << name;
    EXPECT_EQ(tab->isTouchEnabled(), !chosen) << name;
  }
}

// The arguments are the feeds left, the level, the present experience, the food's experience and
// the seconds since the preview began. No scene is needed, so this test does without the fixture.
TEST(ZDPetFeedingTest, TheGaugePreviewGrowsOverHalfASecondAndIsZeroAtTheTopLevel) {
  // Level 1 runs from 0 to 20: at exp 5 a food of 10 moves the bar from 25 to 75.
  EXPECT_FLOAT_EQ(zdpf_previewPercent(3, 1, 5, 10, 0.0f), 25.0f);
  // Half of the half second has passed, so the bar stands midway between 25 and 75.
  EXPECT_FLOAT_EQ(zdpf_previewPercent(3, 1, 5, 10, 0.25f), 50.0f);
  // Well past the half second the value rests at the end point and does not grow on.
  EXPECT_FLOAT_EQ(zdpf_previewPercent(3, 1, 5, 10, 2.0f), 75.0f);
  EXPECT_FLOAT_EQ(zdpf_previewPercent(3, 1, 5, 100, 2.0f), 100.0f) << "capped at the end of the level";
  EXPECT_FLOAT_EQ(zdpf_previewPercent(0, 1, 5, 10, 2.0f), 0.0f) << "no feeds";
  // A level whose bounds are equal has no width to take a percentage of, so 0 is expected.
  EXPECT_FLOAT_EQ(zdpf_previewPercent(3, 30, 37480, 10, 2.0f), 0.0f) << "both bounds equal at the top";
}

TEST(ZDPetFeedingTest, TheReminderDelayCountsFifteenMinutesPerMissingFeed) {
  EXPECT_EQ(zdpf_feedReminderDelay(9), 15 * 60);
  EXPECT_EQ(zdpf_feedReminderDelay(0), 150 * 60);
  // A full pet still gets the delay of one missing feed, so the result does not drop to 0.
  EXPECT_EQ(zdpf_feedReminderDelay(10), 15 * 60);
}

TEST_F(ZDSceneHomePetFeedTest, MedicineAddsFiveFeedsUpToTheFullCount) {
  EXPECT_TRUE(zdpf_usePetMedicine("15"));
  // 8 + 5 would be 13, so the count is held at 10, while "14" below goes from 1 to 6 in full.
  EXPECT_EQ(user()->getPetNumFeed("15"), 10);
  EXPECT_EQ(user()->getNumPlayerItem("5010"), 1);
  EXPECT_TRUE(zdpf_usePetMedicine("14"));
  EXPECT_EQ(user()->getPetNumFeed("14"), 6);
  EXPECT_FALSE(zdpf_usePetMedicine("10")) << "a pet without a feed entry";
  EXPECT_EQ(user()->getNumPlayerItem("5010"), 0);
}

}  // namespace
