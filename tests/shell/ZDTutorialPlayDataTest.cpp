// The tutorial loadout handed to the dig.
#include <gtest/gtest.h>

#include "ZDGameCommon.h"
#include "data/ZDPlayData.h"
#include "shell/ZDTutorialPlayData.h"

namespace {

// What an earlier dig from the home leaves in the record.
void fillAsAfterADig() {
  // The record is one shared instance. Each list gets values that differ from the tutorial's, and
  // more of them, so anything the loadout fails to replace shows up as a mismatch.
  ZDPlayData* play = ZDPlayData::getInstance();
  play->toolIds = {7020, 8010, 9010};
  play->toolLevels = {5, 3, 2};
  play->petIds = {10010, 10020, 10030, 10040};
  play->petLevels = {30, 20, 10, 5};
  play->petGrowRanks = {4, 3, 2, 1};
  play->petKakuseiData = {{{"101", 2}}, {{"205", 1}}, {}, {}};
  play->fieldId = "100105";
  play->categoryId = "102";
}

// What one tutorial field should leave in the pet lists. awakeningMaps is the number of entries
// expected in petKakuseiData, one for each pet.
struct Loadout {
  const char* field;
  std::vector<int> petIds, petLevels, petGrowRanks;
  size_t awakeningMaps;
};

class TutorialPlayDataTest : public ::testing::TestWithParam<Loadout> {};

TEST_P(TutorialPlayDataTest, AssignsTheFixedLoadoutOverAnEarlierDig) {
  const Loadout& expected = GetParam();
  fillAsAfterADig();
  zdsh_createPlayDataForTutorial(expected.field);
  zdsh_createPlayDataForTutorial(expected.field);  // twice: still one tool
  ZDPlayData* play = ZDPlayData::getInstance();
  EXPECT_EQ(play->fieldId, expected.field);
  EXPECT_EQ(play->categoryId, "101");
  EXPECT_EQ(play->toolIds, std::vector<int>{7010});
  EXPECT_EQ(play->toolLevels, std::vector<int>{0});
  EXPECT_EQ(play->petIds, expected.petIds);
  EXPECT_EQ(play->petLevels, expected.petLevels);
  EXPECT_EQ(play->petGrowRanks, expected.petGrowRanks);
  ASSERT_EQ(play->petKakuseiData.size(), expected.awakeningMaps);
  // The count alone would not notice the earlier dig's {"101", 2} still sitting in the first map.
  for (const auto& map : play->petKakuseiData) EXPECT_TRUE(map.empty());
  EXPECT_FALSE(play->isBackFromPlay);
}

// Only 100002 brings a pet, number 10000 at level 1. The other two fields must clear the four
// earlier pets.
INSTANTIATE_TEST_SUITE_P(
    Fields, TutorialPlayDataTest,
    ::testing::Values(Loadout{"100001", {}, {}, {}, 0},
                      Loadout{"100002", {10000}, {1}, {ZDGameCommon::PET_GROW_RANK_E}, 1},
                      Loadout{"100003", {}, {}, {}, 0}));

}  // namespace
