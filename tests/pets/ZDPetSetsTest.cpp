/*
 * Checks the edits and readings of the player's pet sets. The sets lie in one flat array of 15
 * slots, three to a set, so slot 5 is position 2 of set 1 and position 0 leads. Edits go through
 * exchangePetSetPosition and are compared with the file on disk; the other tests read stamina,
 * leader skills and change candidates from sets that the fixture or document() stored. The helper
 * check at the end works on a bare PetData and needs no store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "pets/ZDPetSets.h"
#include "PetCareFixture.h"

namespace {

using Ids = std::vector<std::string>;

class ZDPetSetsTest : public qmtest::PetCareRulesTest {};

// A pet may stand in several sets but only once in each. Placing it where its own set already
// holds it elsewhere therefore swaps the two slots, while placing it in another set overwrites the
// slot and leaves its other places alone.
TEST_F(ZDPetSetsTest, EachEditIsOnDiskAtOnce) {
  document(R"({"petSets":["11","9","","","","","9","","","","","","9","",""]})");
  const struct {
    const char* what;
    const char* id;
    int slot;
    Ids expected;
  } steps[] = {
      {"a swap within a set", "9", 0, {"9", "11", "", "", "", "", "9", "", "", "", "", "", "9", "", ""}},
      {"a pet from outside replaces and keeps its other sets",
       "9", 5, {"9", "11", "", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"an empty slot gets a pet", "12", 2, {"9", "11", "12", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"the leader swap", "12", 0, {"12", "11", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"the leader already leads", "12", 0, {"12", "11", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"an emptied slot", "", 1, {"12", "", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"an empty pet into an empty slot", "", 1, {"12", "", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"a slot beyond the sets", "10", 15, {"12", "", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
      {"a negative slot", "10", -1, {"12", "", "9", "", "", "9", "9", "", "", "", "", "", "9", "", ""}},
  };
  // The steps build on each other, each starting from the array the one before left, so their
  // order matters. Reading back through a new store makes an edit that stayed in memory fail at
  // its own step.
  for (const auto& step : steps) {
    ZDPetSets::exchangePetSetPosition(step.id, step.slot);
    EXPECT_EQ(setsOnDisk(), step.expected) << step.what;
  }
}

TEST_F(ZDPetSetsTest, AShortSetArrayIsPaddedBeforeTheWrite) {
  document(R"({"petSets":["11"]})");
  ZDPetSets::exchangePetSetPosition("10", 4);
  // Slot 4 is position 1 of set 1; the gap before it and the rest up to 15 entries are filled with
  // empty text.
  EXPECT_EQ(setsOnDisk(), (Ids{"11", "", "", "", "10", "", "", "", "", "", "", "", "", "", ""}));
}

TEST_F(ZDPetSetsTest, TheChangeListKeepsSpeciesApartWithinTheCurrentSet) {
  // Set 1 holds "10" (species 10000) and "11" (10001); "13" is a second 10000.
  document(R"({"petIds":{"9":"10002","10":"10000","11":"10001","12":"10003","13":"10000"},)"
           R"("petSets":["","","","10","11","","","","","","","","","",""],"petSetIdx":1})");
  // Sorted as text, so "12" comes before "9"; the order of the candidates themselves is not part
  // of the check.
  auto sorted = [](Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(sorted(ZDPetSets::changeCandidates(5)), (Ids{"12", "9"})) << "position 2: no 10000, no 10001";
  // Slot 3 holds "10", whose species leaves the set with it, so "13" of the same species may take
  // its place.
  EXPECT_EQ(sorted(ZDPetSets::changeCandidates(3)), (Ids{"12", "13", "9"})) << "the leader: other 10000 but not itself";
  EXPECT_EQ(ZDPetSets::changeCandidates(15), Ids{}) << "a slot beyond the array";

  // Every pet of the player excluded: the list is empty.
  document(R"({"petIds":{"10":"10000","11":"10001"}})");
  // The sets stored above still apply: set 1 holds both of the remaining pets.
  EXPECT_EQ(ZDPetSets::changeCandidates(5), Ids{});
}

TEST_F(ZDPetSetsTest, TotalsWithTheHelperAndTheLeaderSkillByMode) {
  EXPECT_EQ(ZDPetSets::setStamina(0, pets.get()), 30);  // "11": base 20 at level 6
  EXPECT_EQ(ZDPetSets::setStamina(1, pets.get()), 0);
  PetData helper;
  helper.leaderPetId = "10003";
  helper.leaderPetLv = 2;
  EXPECT_EQ(ZDPetSets::helperStamina(helper, pets.get()), 44);  // base 40 at 110 %
  EXPECT_EQ(ZDPetSets::helperStamina(PetData(), pets.get()), 0);
  helper.leaderPetId = "18888";  // not in the master: base 0
  EXPECT_EQ(ZDPetSets::helperStamina(helper, pets.get()), 0);

  // The flag picks the master column: false reads スキル, true reads スキル_討伐.
  EXPECT_EQ(ZDPetSets::leaderSkillId(0, false, pets.get()), "2");
  EXPECT_EQ(ZDPetSets::leaderSkillId(0, true, pets.get()), "102");
  EXPECT_EQ(ZDPetSets::leaderSkillId(2, true, pets.get()), "103");
  EXPECT_EQ(ZDPetSets::leaderSkillId(1, false, pets.get()), "") << "position 0 empty";
  EXPECT_TRUE(ZDPetSets::hasPet(2));
  EXPECT_FALSE(ZDPetSets::hasPet(1));
}

TEST(ZDPetSetsHelperTest, AHelperIdThatIsNoDecimalTextNamesNoPet) {
  const struct {
    const char* id;
    const char* kept;
  } cases[] = {{"10000", "10000"}, {"0", "0"},      {"", ""},           {"../10000", ""},
               {"10000.png", ""},  {"1e4", ""},     {"-10000", ""},     {" 10000", ""},
               {"１００００", ""},  {"10000\n", ""}, {"10\0" "00", "10"}};
  for (const auto& c : cases) {
    PetData helper;
    helper.leaderPetId = c.id;
    helper.leaderPetLv = 5;
    EXPECT_EQ(ZDPetSets::checkedHelper(helper).leaderPetId, c.kept) << c.id;
    EXPECT_EQ(ZDPetSets::checkedHelper(helper).leaderPetLv, 5);
  }
}

}  // namespace
