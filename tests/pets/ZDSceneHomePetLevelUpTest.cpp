/*
 * Checks what happens when a pet gains a level: the roll that may awaken an effect, the filling in
 * of ranks for old saves, the lines about new effects and the chain of level-up panels. The
 * outcome of a roll is forced through the tuning table, with thresholds of 0 or of the full
 * denominator, so the tests do not depend on chance. Most tests store part of the document and a
 * tuning table first, call into the home scene, and compare the user data or the panel's widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PetFeedFixture.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "kit/ui/ListView.h"
#include "pets/ZDPetLevelUp.h"

namespace {

using Ids = std::vector<std::string>;

class ZDSceneHomePetLevelUpTest : public qmtest::PetFeedTest {
 protected:
  void SetUp() override {
    PetFeedTest::SetUp();
    // "10" (10000) at level 5; "11" (10001) at level 9.
    document(R"({"petIds":{"10":"10000","11":"10001"},"petExp":{"10":"230","11":"1080"},)"
             R"("petGrowRank":{"10":"4","11":"4"},"petKakuseiRank":{"10":"4","11":"4"}})");
    home = enterHome();
    ASSERT_TRUE(home);
  }
  // The thresholds of level `level` (value0 rank S ... value5 rank E).
  void tuning(int level, int threshold, const std::string& denominator, int most) {
    writeTuning("覚醒率_Lv" + std::to_string(level) + ",9,9," + std::to_string(threshold) + "," +
                std::to_string(threshold) + ",9,9\n覚醒率分母," + denominator + "\n効果ごとの覚醒可能数," +
                std::to_string(most) + "\n");
  }
  ZDUserData* user() const { return ZDUserData::getInstance(); }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePetLevelUpTest, ARollAwakensOneEligibleEffectOfTheNextLevelOnlyWhenItWins) {
  // level is the level the roll is made for, and the effects come from the one after it. most is
  // the number of times one effect can awaken, so "111:3" with most 3 leaves nothing to win.
  const struct {
    const char* pet;
    int level, threshold;
    const char* denominator;
    int most;
    const char* kakusei;  // stored before
    Ids awakened;
  } cases[] = {
      {"10", 5, 100, "100", 3, "", {"111"}},           // a sure win on level 6's one effect
      {"10", 5, 0, "100", 3, "", {}},                  // a sure loss
      {"10", 5, 100, "0", 3, "", {}},                  // no denominator: no awakening
      {"10", 5, 100, "-4", 3, "", {}},
      {"10", 5, 100, "100", 3, "111:3", {}},           // 111 is full
      {"10", 9, 100, "100", 3, "141:3", {"121"}},      // level 10: 141 full, 131 never awakens
      {"11", 4, 100, "100", 3, "", {"121"}},           // 131 is marked not to awaken
  };
  for (const auto& c : cases) {
    document(std::string(R"({"petNumKakusei":{"10":")") + c.kakusei + R"(","11":")" + c.kakusei + R"("}})");
    tuning(c.level, c.threshold, c.denominator, c.most);
    const ZDPetKakuseiData before = user()->getPetKakuseiData(c.pet);
    const std::string what = std::string(c.pet) + " lv" + std::to_string(c.level) + " /" + c.denominator;
    EXPECT_EQ(home->tryKakusei(c.pet, c.level, 4, true), c.awakened) << what;
    // The expected counts are the old ones plus one for each awakened effect. Comparing the whole
    // map also catches a change to an effect that should have been left alone.
    ZDPetKakuseiData expected = before;
    for (const std::string& id : c.awakened) expected[id] += 1;
    EXPECT_EQ(user()->getPetKakuseiData(c.pet), expected) << what;
  }
}

TEST_F(ZDSceneHomePetLevelUpTest, TheRankPicksItsThreshold) {
  // Rank S reads value0 (a sure win), rank E value5 (0, a sure loss).
  writeTuning("覚醒率_Lv5,100,0,0,0,0,0\n覚醒率分母,100\n効果ごとの覚醒可能数,3\n");
  // The column is 6 minus the rank: rank 1 reads value5 and loses, and rank 6 reads value0 and
  // wins.
  EXPECT_EQ(home->tryKakusei("10", 5, 1, false), Ids{});
  EXPECT_EQ(home->tryKakusei("10", 5, 6, false), Ids{"111"});
}

TEST_F(ZDSceneHomePetLevelUpTest, OldSavesGetRanksAndOneRollPerLevelOnce) {
  // "10" is left out of both rank dictionaries, which marks it as an old save. "11" has its ranks.
  document(R"({"petGrowRank":{"11":"2"},"petKakuseiRank":{"11":"2"},"petNumKakusei":{"10":"","11":""}})");
  // Every roll at level 5 wins, and 111 holds up to 9: the five rolls show as a count of 5.
  writeTuning("覚醒率_Lv5,100,100,100,100,100,100\n覚醒率_Lv9,100,100,100,100,100,100\n覚醒率分母,100\n"
              "効果ごとの覚醒可能数,9\n");
  home->updateGrowAndKakuseiData();
  EXPECT_EQ(user()->getPetGrowRank("10"), 4);
  EXPECT_EQ(user()->getPetKakuseiRank("10"), 4);
  EXPECT_EQ(user()->getPetKakuseiData("10"), (ZDPetKakuseiData{{"111", 5}}));
  EXPECT_EQ(user()->getPetGrowRank("11"), 2) << "a pet with ranks is left alone";
  // "11" is at level 9, where the table makes a roll a sure win, so an empty result means that no
  // roll was made for it.
  EXPECT_TRUE(user()->getPetKakuseiData("11").empty());
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("petGrowRank").at("10"), "4") << "saved";

  // The first run gave "10" its ranks, so now it counts as done. Without that rule its five wins
  // would be added again.
  home->updateGrowAndKakuseiData();
  EXPECT_EQ(user()->getPetKakuseiData("10"), (ZDPetKakuseiData{{"111", 5}})) << "a second run changes nothing";
}

// Building the lines also changes data: when an effect is replaced on the way from level 9 to 10,
// the count of the old one, 111, is copied to its successor 141 and saved.
TEST_F(ZDSceneHomePetLevelUpTest, ThePanelsLinesShowOpenedThenChangedEffectsAndTheCopiedCountIsSaved) {
  document(R"({"petNumKakusei":{"10":"111:2"}})");
  EXPECT_EQ(zdpl_levelUpKoukaLines(home->mstPet.get(), home->mstKouka.get(), "10", 9, 10),
            (std::vector<std::string>{"NEW\u3000探知", "NEW\u3000幸運", "早掘り+2 → 頑丈+2"}));
  const ZDPetKakuseiData copied{{"111", 2}, {"141", 2}};
  EXPECT_EQ(user()->getPetKakuseiData("10"), copied);
  ASSERT_TRUE(openStore());
  // The saved text is parsed before the comparison, so the test does not depend on how the counts
  // are written.
  EXPECT_EQ(zddh_createKakuseiDataFromStr(store->getDictionary("petNumKakusei").at("10")), copied)
      << "the copy is on disk before any roll";
  EXPECT_TRUE(zdpl_levelUpKoukaLines(home->mstPet.get(), home->mstKouka.get(), "10", 4, 5).empty());
}

}  // namespace

namespace {

// The panels take their levels from the queue and not from the pet's experience, which still
// stands at level 5 here. An entry of 10 shows the step from 9 to 10.
TEST_F(ZDSceneHomePetLevelUpTest, EachQueuedLevelShowsItsOwnPanelAndAnEmptyQueueEndsTheChain) {
  document(R"({"petMaxLv":{"10":"15"},"petNumKakusei":{"10":""}})");
  writeTuning("覚醒率分母,100\n");  // every roll loses
  home->petLevelUpQueue = {{"10", 10}, {"10", 11}};
  int ended = 0;
  home->startPetLevelUpAnimation([&ended] { ++ended; });
  kit::ui::Widget* page = home->pageMap["ペットLvUP"];
  ASSERT_TRUE(page);
  kit::Node* level = widget(home, "g_petlevelup_frame_level");
  kit::Node* stamina = widget(home, "g_petlevelup_frame_stamina");
  ASSERT_TRUE(level && stamina);
  EXPECT_EQ(childText(level, "b_lv"), "9/15");
  EXPECT_EQ(childText(level, "a_lv"), "10");
  EXPECT_EQ(childText(level, "a_maxlv"), "/15");
  // childText answers with this text when the label is missing, so the check is that the label
  // exists, whatever its number.
  EXPECT_NE(childText(stamina, "b_stamina"), "(no text b_stamina)");
  auto* list = widget<kit::ui::ListView>(home, "g_petlevelup_list");
  ASSERT_TRUE(list);
  // The list has four rows although there are three lines, which leaves the last row without a
  // label.
  ASSERT_EQ(list->getItems().size(), 4u);
  EXPECT_EQ(childText(list->getItem(0), "label"), "NEW\u3000探知");
  // With no awakenings stored the names stand without the "+2" seen in the test above.
  EXPECT_EQ(childText(list->getItem(2), "label"), "早掘り → 頑丈");
  EXPECT_EQ(list->getItem(3)->getChildByName("label"), nullptr) << "a row without a line has no label";

  kit::ui::Widget* bg = page->getChildByName<kit::ui::Widget>("bg");
  ASSERT_TRUE(bg);
  for (int panel = 0; panel < 2; ++panel) {
    // Checked before each tap: the callback must not run when the first panel gives way to the
    // second, but after the last one.
    EXPECT_EQ(ended, 0);
    tap(bg);
    frames(60);
  }
  // The label keeps the text of the last panel after the page is hidden, so it can still be read
  // here.
  EXPECT_EQ(childText(level, "b_lv"), "10/15") << "the second panel";
  EXPECT_TRUE(home->petLevelUpQueue.empty());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(page->isVisible());
}

}  // namespace
