/*
 * Checks how the pet list is sorted, labelled and laid out. Sorting turns each user pet id into a
 * record that joins the player's data with the pet's master row, then compares the records by the
 * key the order names. The record test looks at that intermediate form directly, with the set
 * table built first because makeRecord reads the lowest set from it. The grid tests are plain
 * arithmetic and need neither store nor master, so they run without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pets/ZDPetListOrder.h"
#include "PetCareFixture.h"

namespace {

using Ids = std::vector<std::string>;

class ZDPetListOrderTest : public qmtest::PetCareRulesTest {
 protected:
  // User pet ids, not species ids; "9" is species 10002 and "10" is 10000, so the two numberings
  // sort differently.
  Ids all() const { return {"9", "10", "11", "12"}; }
};

// A descending order reverses only its key: on equal keys the lower master id still comes first,
// as "11" (10001) before "9" (10002) in lv_desc.
TEST_F(ZDPetListOrderTest, EachOrderSortsByItsKeyThenByMasterId) {
  const struct {
    const char* order;
    Ids expected;
  } cases[] = {
      {"lv_asc", {"10", "12", "11", "9"}},        // exp 0, 50, then 500 twice by species
      {"lv_desc", {"11", "9", "12", "10"}},
      {"rare_asc", {"10", "12", "11", "9"}},      // rarity 1 twice by species, 2, 3
      {"rare_desc", {"9", "11", "10", "12"}},
      {"stamina_desc", {"12", "10", "11", "9"}},  // 44, 30 twice by species, 15
      {"partyset_asc", {"11", "9", "10", "12"}},  // set 0, set 2 (also in 4), then no set
      {"created_desc", {"12", "11", "10", "9"}},  // user pet ids as numbers: "10" before "9"
      {"bogus", {"10", "11", "9", "12"}},         // master id
      {"undefined", {"10", "11", "9", "12"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZDPetListOrder::sorted(all(), c.order, pets.get()), c.expected) << c.order;
  }
}

TEST_F(ZDPetListOrderTest, RecordsCarryTheMasterColumnsStaminaAndLowestSet) {
  const auto table = ZDPetListOrder::makeSetIndexTable();
  const ZDPetRecord nine = ZDPetListOrder::makeRecord("9", pets.get(), table);
  EXPECT_EQ(nine.at("id"), "10002");
  EXPECT_EQ(nine.at("レア"), "3");
  EXPECT_EQ(nine.at("exp"), "500");
  EXPECT_EQ(nine.at("realStamina"), "15");  // base 10 at level 6 (150 %)
  EXPECT_EQ(nine.at("partySetIdx"), "2");
  // 99 stands for "in no set", which puts such pets behind every real set in partyset_asc.
  EXPECT_EQ(ZDPetListOrder::makeRecord("10", pets.get(), table).at("partySetIdx"), "99");

  // A pet whose species the master lacks reads empty columns and counts 0.
  document(R"({"petIds":{"9":"10002","30":"19999"},"petExp":{"9":"500"}})");
  const ZDPetRecord stray = ZDPetListOrder::makeRecord("30", pets.get(), ZDPetListOrder::makeSetIndexTable());
  EXPECT_EQ(stray.at("id"), "");
  EXPECT_EQ(stray.at("スタミナ"), "");
  EXPECT_EQ(stray.at("exp"), "");
  EXPECT_EQ(stray.at("realStamina"), "0");
  // The missing rarity counts as 0 and so sorts before the 3 of "9".
  EXPECT_EQ(ZDPetListOrder::sorted({"9", "30"}, "rare_asc", pets.get()), (Ids{"30", "9"}));
}

// An empty order shares the label of "type", while an unknown one gets no label at all, although
// sorting accepts it and falls back to the master id.
TEST_F(ZDPetListOrderTest, LabelsOfTheOrders) {
  const struct {
    const char* order;
    const char* label;
  } cases[] = {{"lv_asc", "s086"},       {"lv_desc", "s087"},      {"rare_asc", "s088"},
               {"rare_desc", "s089"},    {"stamina_desc", "s090"}, {"partyset_asc", "s091"},
               {"created_desc", "s092"}, {"type", "s085"},         {"", "s085"},
               {"undefined", ""},        {"bogus", ""}};
  for (const auto& c : cases) EXPECT_EQ(ZDPetListOrder::labelId(c.order), c.label) << c.order;
}

// A page holds 5 by 5 pets, 100 apart, and is 500 high. Holder positions count down from the top
// of their own page and restart on each page; touch positions count up from the bottom of the
// whole frame. With two pages the frame is 1000 high, so pet 25 is touched at 1000 - 500 - 45 =
// 455.
TEST(ZDPetGridTest, PagesAndPlacesAtThePageBounds) {
  const struct {
    int pets;
    int pages;
  } counts[] = {{0, 0}, {1, 1}, {25, 1}, {26, 2}, {50, 2}, {51, 3}};
  for (const auto& c : counts) EXPECT_EQ(ZDPetGrid::pageCount(c.pets), c.pages) << c.pets;

  // Pet 24 ends the first page, pet 25 starts the second, inside a frame of two pages.
  EXPECT_EQ(ZDPetGrid::holderPosition(0), kit::Vec2(45, -45));
  EXPECT_EQ(ZDPetGrid::holderPosition(24), kit::Vec2(445, -445));
  EXPECT_EQ(ZDPetGrid::holderPosition(25), kit::Vec2(45, -45));
  EXPECT_EQ(ZDPetGrid::touchPosition(0, 2), kit::Vec2(45, 955));
  EXPECT_EQ(ZDPetGrid::touchPosition(24, 2), kit::Vec2(445, 555));
  EXPECT_EQ(ZDPetGrid::touchPosition(25, 2), kit::Vec2(45, 455));
  EXPECT_EQ(ZDPetGrid::pagePosition(0, 2), kit::Vec2(250, 750));
  EXPECT_EQ(ZDPetGrid::pagePosition(1, 2), kit::Vec2(250, 250));
}

}  // namespace
