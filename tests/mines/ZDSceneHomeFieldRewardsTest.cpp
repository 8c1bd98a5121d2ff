/*
 * Plays the rewards that appear when a field list is drawn for a field just visited, and checks
 * their timing and that they are stored. drawField is given the field and its newly found items;
 * medals or items pop in, a celebration may run, reward windows follow, and the delivery prompt
 * comes last. The tests step the clock just before and just after each moment, so a changed delay
 * in the screen code makes them fail. The last test calls the follow-up step directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FieldScreensFixture.h"
#include "foundation/ui/QMUIWindow.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "mines/ZDFieldScreens.h"

namespace qmtest {
namespace {

class ZDSceneHomeFieldRewardsTest : public FieldScreensTest {
 protected:
  void SetUp() override {
    FieldScreensTest::SetUp();
    // Every medal or item that pops in sends this event, so sparkles counts them.
    QMGameEvent::getInstance()->addListener("GAME_EVENT_GET_COMP_ITEM", "ZDSceneHomeFieldRewardsTest",
                                            [this](void*) { ++sparkles; });
    // The player's wish to be asked about deliveries; without it the prompt stays away, as the
    // last test shows.
    QMUserConfig::getInstance()->setBool("to_deliv", true);
  }
  bool blocked() const { return home->getChildByName("field_reward_blocker") != nullptr; }
  // The armature playing in the effect holder, or null when the holder is missing, empty or holds
  // something else.
  kit::armature::Armature* celebration() const {
    kit::Node* holder = widget("g_titlerankup_effect");
    return holder && !holder->getChildren().empty()
               ? dynamic_cast<kit::armature::Armature*>(holder->getChildren().front())
               : nullptr;
  }
  bool rewardShown() const { return shown("g_reward_window"); }
  std::pair<std::string, std::string> rewardTexts() const {
    kit::Node* window = widget("g_reward_window");
    return {text(window, "name"), text(window, "num")};
  }
  // Each reward window's texts, closing them one after another.
  std::vector<std::pair<std::string, std::string>> takeRewardWindows() {
    std::vector<std::pair<std::string, std::string>> seen;
    // Takes at most five windows and ends earlier once no further one appears within the wait.
    for (int i = 0; i < 5 && waitUntil([&] { return rewardShown(); }); ++i) {
      advance(0.5);  // a tap during the window's entrance is not taken
      const auto texts = rewardTexts();
      seen.push_back(texts);
      tap(widget("g_reward_window_bg"));
      // The next reward can use the same window without it ever being hidden, so changed texts
      // also count as the end of the one just tapped. Without this wait one reward could be read
      // twice.
      waitUntil([&] { return !rewardShown() || rewardTexts() != texts; });
    }
    return seen;
  }
  int sparkles = 0;
};

TEST_F(ZDSceneHomeFieldRewardsTest, TwoNewMedalsAreGrantedOnceWithTheBonusMovement) {
  document(R"({"qlv":1,"timeattackMedals":{"100201":"3"}})");
  home->drawField("201", {"100201", {}}, false);
  kit::Node* row = fieldRow("100201");
  // Both medals are already in the user data, but their icons start hidden so that they can pop
  // in.
  EXPECT_FALSE(row->getChildByName("medal_1")->getChildByName("icon")->isVisible());
  EXPECT_FALSE(row->getChildByName("medal_2")->getChildByName("icon")->isVisible());
  EXPECT_TRUE(blocked());
  advance(0.1);
  EXPECT_TRUE(row->getChildByName("medal_1")->getChildByName("icon")->isVisible()) << "the first pops in at once";
  EXPECT_FALSE(row->getChildByName("medal_2")->getChildByName("icon")->isVisible()) << "the second 0.2 s later";
  advance(1.0);  // d = 1.0 s
  ASSERT_NE(celebration(), nullptr);
  EXPECT_EQ(celebration()->getAnimation()->getCurrentMovementID(), "ボーナス");
  EXPECT_EQ(sparkles, 2);
  // This is 1.45 s after the drawing and the next step is 1.55 s, which encloses the removal at
  // 1.5 s.
  advance(0.35);
  EXPECT_TRUE(blocked());
  advance(0.1);
  EXPECT_FALSE(blocked()) << "removed 1.5 s after the drawing";
  EXPECT_EQ(takeRewardWindows(), (std::vector<std::pair<std::string, std::string>>{{"ガチャメダル", "x5"},
                                                                                   {"300s060", ""}}));
  EXPECT_EQ(celebration(), nullptr);
  // Each medal is marked on its own as received, and this is what keeps its reward from being
  // given again.
  EXPECT_TRUE(user->isReceivedTimeAttackRewards("100201", 1));
  EXPECT_TRUE(user->isReceivedTimeAttackRewards("100201", 2));

  home->drawField("201", {}, false);
  EXPECT_FALSE(blocked());
  advance(2);
  EXPECT_FALSE(rewardShown());
}

TEST_F(ZDSceneHomeFieldRewardsTest, FoundItemsSparkleAndTheFollowUpWaits) {
  document(R"({"qlv":1,"collectionItems":{"100101":"3"}})");
  home->drawField("201", {"100101", {1, 2}}, true);
  // At 0.3 s nothing has popped in; by 0.5 s both items have. The prompt is due at 0.5 + 0.3 x 2 =
  // 1.1 s, so it is absent at 1.0 s and there at 1.15 s.
  advance(0.3);
  EXPECT_EQ(sparkles, 0);
  advance(0.2);
  EXPECT_EQ(sparkles, 2);
  advance(0.5);  // 1.0 s
  EXPECT_FALSE(boxShown(home));
  advance(0.15);  // d = 0.5 + 0.3 x 2
  ASSERT_TRUE(boxShown(home)) << "the delivery prompt after the delay";
  EXPECT_EQ(boxText(home), "s121");
  EXPECT_FALSE(rewardShown());
  // The two items don't complete the collection, so there is neither a celebration nor a reward
  // window.
  EXPECT_EQ(celebration(), nullptr);
}

TEST_F(ZDSceneHomeFieldRewardsTest, CompletingACollectionGrantsItsRewardOnce) {
  document(R"({"qlv":1,"collectionItems":{"100102":"7"}})");
  home->drawField("201", {"100102", {4}}, false);
  // One new item makes the delay 0.5 + 0.3 x 1 = 0.8 s. This item completes the collection, so the
  // celebration starts then.
  advance(0.85);  // d = 0.8 s
  ASSERT_NE(celebration(), nullptr);
  EXPECT_EQ(celebration()->getAnimation()->getCurrentMovementID(), "コンプリート");
  EXPECT_EQ(takeRewardWindows(), (std::vector<std::pair<std::string, std::string>>{{"ペットの薬", "x3"}}));
  EXPECT_TRUE(user->isReceivedCollectionItemRewards("100102"));
  home->drawField("201", {}, false);
  advance(2);
  EXPECT_FALSE(rewardShown());
}

TEST_F(ZDSceneHomeFieldRewardsTest, WithoutTheCelebrationTheWindowsAndTheFollowUpComeAtOnce) {
  // Without its file the celebration can't be built. The rewards and the prompt must not depend on
  // it, or the player would be left without them.
  kit::armature::ArmatureDataManager::getInstance()->removeArmatureFileInfo("Effect_Home.ExportJson");
  document(R"({"qlv":1,"collectionItems":{"100102":"7"}})");
  home->drawField("201", {"100102", {4}}, true);
  advance(0.85);
  EXPECT_EQ(celebration(), nullptr);
  EXPECT_FALSE(home->pageMap["称号ランクアップ"]->isVisible());
  EXPECT_EQ(takeRewardWindows(), (std::vector<std::pair<std::string, std::string>>{{"ペットの薬", "x3"}}));
  ASSERT_TRUE(waitUntil([&] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s121");
}

TEST_F(ZDSceneHomeFieldRewardsTest, DeliveryPromptOnlyWhenTheBadgeGrewAndWanted) {
  struct Case {
    const char* name;
    bool grew;
    bool wanted;
    bool prompt;
  };
  const std::vector<Case> cases = {
      {"grew and wanted", true, true, true},
      {"not grown", false, true, false},
      {"not wanted", true, false, false},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":1})");
    QMUserConfig::getInstance()->setBool("to_deliv", c.wanted);
    // Visitor data left from the last dig makes the follow-up show that visitor's profile first.
    // It has to be emptied afterwards, also when no prompt comes.
    ZDSceneHome::currentSelectedVisitorHelerData = {{"user_id", "77"}};
    zdmine_fieldFollowUp(*home, false, c.grew);
    advance(0.5);
    // The visitor's profile comes first; the prompt follows its close.
    std::shared_ptr<QMUIWindow> profile = home->getUi("Ui_UserSimpleDetail");
    // The prompt waits for the profile to close, so the profile is hidden here if it was opened.
    if (profile) profile->hide();
    advance(0.5);
    EXPECT_EQ(boxShown(home), c.prompt) << c.name;
    EXPECT_TRUE(ZDSceneHome::currentSelectedVisitorHelerData.empty()) << c.name;
    if (boxShown(home)) closeBox(home, true);
  }
}

}  // namespace
}  // namespace qmtest
