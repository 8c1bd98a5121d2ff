// The gacha's rules over a gacha master of our own: the tier shares of the
// pet list, the rare rate, the seeds and the draw of one or eleven pets, and
// the book-keeping of a paid draw in the user data.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "data/ZDMstGacha.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/FileUtils.h"
#include "social/ZDGachaDraw.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace qmtest {
namespace {

// Writes small gacha and pet masters into the temporary folder, on top of the user data store of
// the base fixture. Two gachas are there for the failing draws: 3 has no item rows, and the only
// pet of 4 is not in the pet master.
class ZDGachaDrawTest : public UserDataStoreTest {
 protected:
  void SetUp() override {
    UserDataStoreTest::SetUp();
    // The masters are opened by bare file name, so the search path has to point at the folder
    // before any of them is loaded.
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    QMCSVData::setZipInfo("", "");
    writeFile(tempDir() / "GameParameter.csv", "キー,value0\n");
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
    writeFile(tempDir() / "MstGacha.csv",
              "id,名前,gacha_item_id,上昇券識別番号\n1,G1,1,r1\n2,G2,2,r1\n3,G3,3,r1\n4,G4,4,r1\n5,G5,5,r1\n");
    // The ratios are weights within one gacha_item_id and need not add up to 100: gacha 1 has 10,
    // 30 and 60, gacha 2 has 1, 1 and 1. Several tests rely on 10002 being the single pet of
    // rarity 3 in gachas 1 and 5.
    writeFile(tempDir() / "MstGachaItem.csv",
              "id,gacha_item_id,item_id,rare,ratio\n"
              "1,1,10002,3,10\n2,1,10001,2,30\n3,1,10000,1,60\n"
              "4,2,10002,3,1\n5,2,10001,2,1\n6,2,10000,1,1\n"
              "7,4,10009,1,5\n"
              "8,5,10002,3,10\n9,5,10000,1,90\n");
    writeFile(tempDir() / "MstPet.csv",
              "id,名前,レア\n10000,Aさん,1\n10001,Bさん,2\n10002,Cさん,3\n10003,Dさん,1\n");
    gacha = std::make_unique<ZDMstGacha>();
    pets = std::make_unique<QMCSVData>("MstPet.csv");
    ASSERT_FALSE(pets->loadFailed);
  }

  void TearDown() override {
    // The parameter instance is shared beyond the fixture, so it is replaced by one that does not
    // rest on this test's file.
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    UserDataStoreTest::TearDown();
  }

  std::unique_ptr<ZDMstGacha> gacha;
  std::unique_ptr<QMCSVData> pets;
};

TEST_F(ZDGachaDrawTest, TierSharesAddUpTo100AndAGachaWithoutRowsShowsNothingDrawn) {
  struct Case {
    const char* gachaId;
    // Three equal weights come to 33 each when rounded down, and the normal tier takes the
    // remainder, 34, to keep the sum at 100. By the same rule a gacha without rows ends up with
    // 100 for the normal tier.
    int superRare, rare, normal;
  } cases[] = {{"1", 10, 30, 60}, {"2", 33, 33, 34}, {"3", 0, 0, 100}};
  for (const Case& c : cases) {
    const ZDGachaTierShares shares = zdgacha_tierShares(gacha->getItemDataList(c.gachaId), pets.get());
    EXPECT_EQ(shares.superRare, c.superRare) << c.gachaId;
    EXPECT_EQ(shares.rare, c.rare) << c.gachaId;
    EXPECT_EQ(shares.normal, c.normal) << c.gachaId;
  }
  const ZDGachaTierShares one = zdgacha_tierShares(gacha->getItemDataList("1"), pets.get());
  // The names are grouped by tier with the rarest at index 0 and the normal one at index 2.
  EXPECT_EQ(one.names[0], std::vector<std::string>{"Cさん"});
  EXPECT_EQ(one.names[2], std::vector<std::string>{"Aさん"});
}

TEST_F(ZDGachaDrawTest, TheRateFollowsTheCountersAndSeedsWrapIn32Bits) {
  EXPECT_EQ(zdgacha_rareRate(0, 0), 100);
  // The first counter multiplies the rate by 1.5 and the second by 3, and both together give 100 *
  // 1.5 * 3 = 450. A count of 2 has no more effect than a count of 1.
  EXPECT_EQ(zdgacha_rareRate(2, 0), 150);
  EXPECT_EQ(zdgacha_rareRate(0, 1), 300);
  EXPECT_EQ(zdgacha_rareRate(1, 2), 450);
  EXPECT_EQ(zdgacha_petSeed(1700000000u, 10), 1700010000u);
  // The pet at index i uses the seed plus 1000 * i. Here 4294967295 + 1000 passes 2^32 and wraps
  // to 999.
  EXPECT_EQ(zdgacha_petSeed(0xFFFFFFFFu, 1), 999u);
  // Only a known pair of payment and price gives a count, and any other pair gives 0.
  EXPECT_EQ(zdgacha_drawCount("medal", 5), 1);
  EXPECT_EQ(zdgacha_drawCount("dia", 30), 11);
  EXPECT_EQ(zdgacha_drawCount("dia", 5), 0);
  EXPECT_EQ(zdgacha_drawCount("medal", 3), 0);
}

TEST_F(ZDGachaDrawTest, ElevenPetsComeFromSeeds1000ApartTheFirstFromTheRareTier) {
  const uint32_t seed = 1700000000u;
  const std::vector<ZDGachaPet> drawn = zdgacha_drawPets(*gacha, *pets, "1", 100, 11, seed);
  ASSERT_EQ(drawn.size(), 11u);
  // Index 0 is the guaranteed pet, and 10002 is the only one it can be in gacha 1. The ten that
  // follow are ordinary draws, so they must equal makeResult called without the guarantee on their
  // own seeds. Such a draw may still hit 10002, and the kind follows the pet, not the position.
  EXPECT_EQ(drawn[0].petId, "10002");
  EXPECT_EQ(drawn[0].kind, "ForSuperRare");
  for (int i = 1; i < 11; ++i) {
    EXPECT_EQ(drawn[size_t(i)].petId, gacha->makeResult("1", 100, false, seed + 1000u * uint32_t(i))) << i;
    EXPECT_EQ(drawn[size_t(i)].kind, drawn[size_t(i)].petId == "10002" ? "ForSuperRare" : "normal");
  }
  // The same seed and rate give the same pets again.
  const std::vector<ZDGachaPet> again = zdgacha_drawPets(*gacha, *pets, "1", 100, 11, seed);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(again[i].petId, drawn[i].petId);
}

TEST_F(ZDGachaDrawTest, TheRareRatioOf10In100TakesTheRareTierAt150ButNotAt100) {
  // The first output of MT19937(5489) is 3499211612; modulo 100000 it is
  // 11612: not below 10000 (rate 100), below 15000 (rate 150).
  EXPECT_EQ(std::mt19937(5489)(), 3499211612u);
  EXPECT_EQ(zdgacha_drawPets(*gacha, *pets, "5", 100, 1, 5489)[0].petId, "10000");
  // The seed is unchanged, so the rate alone moves the result into the rare tier.
  EXPECT_EQ(zdgacha_drawPets(*gacha, *pets, "5", 150, 1, 5489)[0].petId, "10002");
}

TEST_F(ZDGachaDrawTest, AnIdMissingFromThePetMasterDropsTheWholeDraw) {
  // The drawn id 10009 has no row in the pet master. Gacha 3 has nothing to draw from at all, and
  // its request for eleven pets also comes back empty, not partly filled.
  EXPECT_TRUE(zdgacha_drawPets(*gacha, *pets, "4", 100, 1, 7).empty());
  EXPECT_TRUE(zdgacha_drawPets(*gacha, *pets, "3", 100, 11, 7).empty());
}

TEST_F(ZDGachaDrawTest, KeepingAPaidDrawAddsThePetsLowersTheCountersAndSavesOnce) {
  document(R"({"petIds":{"9":"10001"},"petNumTotal":{"10001":"1","10003":"1"},"gacha_seed":"5",)"
           R"("connection_seq":4,"gacha_perup_n":{"1_r1":"1"},"gacha_perup_g":{"1_r1":"2"}})");
  // 10003 was owned once and sold: it is not new; 10002 comes twice and is new both times.
  const std::vector<ZDGachaPet> drawn = {
      {"10002", "ForSuperRare"}, {"10003", "normal"}, {"10002", "ForSuperRare"}, {"10001", "normal"}};
  const ZDGachaKept kept = zdgacha_keepDrawnPets(*user, "1", "r1", drawn);
  // New means that petNumTotal has no entry for the pet, not that none is owned now. The result is
  // a set, so the two copies of 10002 appear once.
  EXPECT_EQ(kept.newPetIds, (std::set<std::string>{"10002"}));
  ASSERT_EQ(kept.userPetIds.size(), 4u);
  // Each drawn pet gets a user pet id of its own, in the order of the draw, duplicates included.
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(user->getPetIdFromUserPetId(kept.userPetIds[i]), drawn[i].petId);
  ASSERT_TRUE(openStore());
  // One pet owned before plus four drawn. The values are read after the store is opened again, so
  // they are the saved ones.
  EXPECT_EQ(user->getUserPetIdsAll().size(), 5u);
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("1", "r1"), 0);
  // A counter that falls from 1 to 0 loses its entry, while the other goes from 2 to 1 and stays.
  EXPECT_EQ(store->getDictionary("gacha_perup_n").count("1_r1"), 0u);
  EXPECT_EQ(user->getQuantityGachaRareUpGreat("1", "r1"), 1);
  EXPECT_EQ(user->getGachaSeed(), now());
  // From 4 to 5: a single step for the whole draw, however many pets it adds.
  EXPECT_EQ(user->getConnectionSequence(), 5) << "the draw's own step";
}

TEST_F(ZDGachaDrawTest, TheTestDrawsCount10000DrawsTheRarestFirst) {
  // The weights 10, 30 and 60 lead to roughly 1000, 3000 and 6000 draws, far enough apart for the
  // ascending order to hold.
  const auto counts = zdgacha_testDrawCounts(*gacha, "1", 1700000000u);
  ASSERT_EQ(counts.size(), 3u);
  int total = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    total += counts[i].second;
    if (i) {
      EXPECT_LE(counts[i - 1].second, counts[i].second);
    }
  }
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(counts[0].first, "10002");
  EXPECT_EQ(counts[2].first, "10000");
}

TEST_F(ZDGachaDrawTest, TheTermHoldsFromItsStartSecondToBeforeItsEndSecond) {
  auto at = [this](int64_t offset) { return qm_getDateStrByFormat(time_t(now() + offset), "%Y-%m-%d %H:%M:%S"); };
  // Times are relative to the fixture's clock. A start equal to now is inside the term and an end
  // equal to now is outside it, so terms that follow each other without a gap never overlap. An
  // empty start or end means out of term, not an open limit.
  struct Case {
    std::string start, end;
    bool inTerm;
  } cases[] = {{at(0), at(60), true}, {at(-60), at(0), false}, {at(-60), "", false},
               {"", at(60), false},   {at(1), at(60), false},  {at(-60), at(1), true}};
  for (const Case& c : cases)
    EXPECT_EQ(zdgacha_isInTerm({{"start_time", c.start}, {"end_time", c.end}}), c.inTerm) << c.start << " " << c.end;
}

}  // namespace
}  // namespace qmtest
