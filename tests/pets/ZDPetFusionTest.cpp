/*
 * Checks the two steps of fusing one pet into another: the figures are worked out from the stored
 * experience and level cap, then a commit writes them to the user data. The commit is handed the
 * figures, so they have to be taken first, while both pets still exist. Pet "10" is the base in
 * every case, and document() sets its experience and cap before the figures are read.
 */
#include <gtest/gtest.h>

#include <string>

#include "PetCareFixture.h"
#include "data/ZDUserData.h"
#include "pets/ZDPetFusion.h"

namespace {

class ZDPetFusionTest : public qmtest::PetCareRulesTest {
 protected:
  ZDUserData* user() const { return ZDUserData::getInstance(); }
};

TEST_F(ZDPetFusionTest, TheFiguresRaiseTheCapByFiveAndHandOverHalfTheMaterialsExperienceWithinIt) {
  const struct {
    int baseExp, baseMaxLv, materialExp;
    int newMaxLv, transfer, gain, newLv;
    // Fill of the back bar in percent. In the last case 20 + 10 = 30 gives (30 - 20) / (60 - 20) =
    // 25; a gain that reaches a higher level gives 100.
    float back;
  } cases[] = {
      {0, 10, 1, 15, 0, 0, 1, 0.0f},                 // nothing to hand over
      {0, 27, 0, 30, 0, 0, 1, 0.0f},                 // the cap stops at 30
      {1400, 10, 2000, 15, 1000, 1000, 11, 100.0f},  // two levels up: the back bar is full
      {1400, 10, 20000, 15, 10000, 4580, 15, 100.0f},  // limited by leaving level 15 (5980)
      {20, 10, 20, 15, 10, 10, 2, 25.0f},            // within level 2 (20 to 60): 30 is a quarter
  };
  for (const auto& c : cases) {
    document(R"({"petExp":{"10":")" + std::to_string(c.baseExp) + R"(","12":")" + std::to_string(c.materialExp) +
             R"("},"petMaxLv":{"10":")" + std::to_string(c.baseMaxLv) + R"("}})");
    const ZDPetFusionFigures f = zdpg_getFusionFigures("10", "12");
    const std::string what = std::to_string(c.baseExp) + "/" + std::to_string(c.materialExp);
    EXPECT_EQ(f.newMaxLv, c.newMaxLv) << what;
    EXPECT_EQ(f.transfer, c.transfer) << what;
    EXPECT_EQ(f.gain, c.gain) << what;
    EXPECT_EQ(f.newLv, c.newLv) << what;
    EXPECT_FLOAT_EQ(f.backPercent, c.back) << what;
    EXPECT_FALSE(zdpg_isFusionFull(f)) << what;
  }
  // A cap of 30 alone does not count as full: the case above that starts at cap 27 reaches 30
  // without experience and is expected not to be full.
  document(R"({"petExp":{"10":"37480"},"petMaxLv":{"10":"30"}})");
  EXPECT_TRUE(zdpg_isFusionFull(zdpg_getFusionFigures("10", "12"))) << "the top level with the top experience";
}

TEST_F(ZDPetFusionTest, TheCommitStoresTheCapAndTheExperienceAndTakesTheMaterialOutOfSetsAndTheFriendSlot) {
  // "11" leads set 0 and is the friend pet; fused into "10" with a large gain.
  document(R"({"petExp":{"10":"1400","11":"20000"},"petMaxLv":{"10":"10"},"friend_userPetId":"11"})");
  const ZDPetFusionFigures f = zdpg_getFusionFigures("10", "11");
  zdpg_commitFusion("10", "11", f);
  EXPECT_EQ(user()->getPetMaxLv("10"), 15);
  // The figures allow a gain of 5980 - 1400 = 4580, yet the stored sum stops at 4980.
  EXPECT_EQ(user()->getPetExp("10"), 4980) << "stored up to the experience that reaches level 15";
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("petIds").count("11"), 0u);
  EXPECT_EQ(store->getArray("petSets")[0], "");
  EXPECT_EQ(store->getString("friend_userPetId"), "");
  EXPECT_EQ(store->getDictionary("petMaxLv").at("10"), "15");
}

}  // namespace
