/*
 * Checks the field master data: listing categories and fields, unlocking them by quest level, and
 * finding the minerals a field yields. SetUp packs small CSV tables into an archive and then
 * builds the master object from them. A mineral query asks the compiled-in table first and turns
 * to a field's own ratio and map files when the field is not listed there. A category query merges
 * the answers of its fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataArchiveFixture.h"
#include "data/ZDMstField.h"

namespace {

using Ids = std::vector<std::string>;

// Keeps the row order, since the tests compare sorting as well as content.
std::vector<std::string> idsOf(const std::vector<ZDMstField::Row>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.at("id"));
  return ids;
}

class ZDMstFieldTest : public qmtest::GameDataArchiveTest {
 protected:
  void SetUp() override {
    GameDataArchiveTest::SetUp();
    packTables({
        {"MstFieldCategory.csv", "id,種類,QLv\n10,normal,0\n2,normal,5\n3,event,\n11,normal,3\n"},
        {"MstField.csv",
         "id,カテゴリID,QLv\n100102,2,4\n100001,2,\n100103,2,2\n200000,3,1\n100104,3,1\n100105,3,1\n"},
        // Field 100103 is not in the compiled-in table: its files answer.
        {"EmeRatio100103.csv", "id,emeRatioID\n0,5\n1,5\n2,6\n"},
        {"MstEmeRatio.csv", "id,100,103,201,190,abc,300,104\n5,10,0,5,,7,50,\n6,,,,3,,,\n"},
        {"ObjectMap100103.csv", "0,105,300,210,700\n102,0,0,0,0\n"},
        // Field 200000 is listed with no minerals; its files are never read.
        {"EmeRatio200000.csv", "id,emeRatioID\n0,5\n"},
        {"ObjectMap200000.csv", "100,101,102,103,104\n"},
        // Field 100105 has its ratio table but no map.
        {"EmeRatio100105.csv", "id,emeRatioID\n0,5\n"},
    });
    // Built only after the tables are packed, because the asserts below expect both master tables
    // to be loaded by then.
    master = std::make_unique<ZDMstField>();
    ASSERT_FALSE(master->getFieldData()->loadFailed);
    ASSERT_FALSE(master->getCategoryData()->loadFailed);
  }

  std::unique_ptr<ZDMstField> master;
};

TEST_F(ZDMstFieldTest, CategoriesAndFieldsAreSortedByNumericIdAndKept) {
  // The rows are stored as 10, 2, 11. Sorting the ids as text would give 10, 11, 2, so this order
  // proves a numeric comparison.
  const auto& normal = master->getCategories("normal");
  EXPECT_EQ(idsOf(normal), (Ids{"2", "10", "11"}));
  // Equal addresses show that the list is kept and handed out again, not rebuilt. The same holds
  // for an empty result such as "beta".
  EXPECT_EQ(&master->getCategories("normal"), &normal);

  const auto& none = master->getCategories("beta");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(&master->getCategories("beta"), &none);

  const auto& fields = master->getListByCategoryId("2");
  EXPECT_EQ(idsOf(fields), (Ids{"100001", "100102", "100103"}));
  EXPECT_EQ(&master->getListByCategoryId("2"), &fields);
  EXPECT_TRUE(master->getListByCategoryId("99").empty());
}

TEST_F(ZDMstFieldTest, UnlocksCompareStrictlyLess) {
  // The quest level must exceed the required one, so a requirement of 4 opens at 5, and even 0
  // stays closed at level 0. A field with an empty requirement, or an unknown field, acts as if it
  // required 100000.
  const struct {
    bool category;
    const char* id;
    int questLevel;
    bool open;
  } cases[] = {
      {false, "100102", 4, false},      {false, "100102", 5, true},
      {false, "100001", 100000, false}, {false, "100001", 100001, true},
      {false, "999999", 100001, true},  {false, "999999", 5, false},
      {true, "2", 5, false},            {true, "2", 6, true},
      {true, "10", 0, false},           {true, "10", 1, true},
      {true, "3", 99999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.questLevel));
    bool open = c.category ? master->isUnlockedFieldCategory(c.id, c.questLevel)
                           : master->isUnlockedField(c.id, c.questLevel);
    EXPECT_EQ(open, c.open);
  }
}

TEST_F(ZDMstFieldTest, CountsGainedCollectionItemsOfTheField) {
  // An item id here is "4", the field id and one more digit, so 41000010 and 41000013 count for
  // field 100001. Item 41000012 has a count of 0 and is left out, as is the bare field id.
  std::unordered_map<std::string, int> items = {
      {"41000010", 1}, {"41000012", 0}, {"41000013", 1}, {"100001", 1}, {"41000020", 1}};
  EXPECT_EQ(master->getNumberOfGainedCollectionItems("100001", items), 2);
  EXPECT_EQ(master->getNumberOfGainedCollectionItems("100002", items), 1);
  EXPECT_EQ(master->getNumberOfGainedCollectionItems("100003", items), 0);
}

TEST_F(ZDMstFieldTest, FieldMineralsFromTheTableOrTheFiles) {
  // For 100103, ratio rows 5 and 6 give 100, 201 and 190, and the map adds 105, 210 and 102. Map
  // cells 300 and 700 are neither ore nor jewel. Field 100105 stays empty although its ratio row
  // alone would give 100, because it has no map.
  const struct {
    const char* field;
    bool withJewels;
    Ids minerals;
  } cases[] = {
      {"100001", false, {"100"}},
      {"100102", false, {"100", "101"}},
      {"100102", true, {"100", "101", "200"}},
      {"200000", true, {}},
      // From the files: ratio cells "0" and "" add nothing, nor do a column
      // that is no number and a ground column; the map adds its ores.
      {"100103", false, {"100", "102", "105", "190"}},
      {"100103", true, {"100", "102", "105", "190", "201", "210"}},
      {"100104", true, {}},
      {"100105", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.withJewels ? " with jewels" : ""));
    EXPECT_EQ(master->getFieldMineral(c.field, c.withJewels), c.minerals);
  }
}

TEST_F(ZDMstFieldTest, FileFallbackNeedsEveryFile) {
  // Called directly, this skips the compiled-in table, so 200000 now yields minerals although the
  // table lists it with none. Ratio row 5 also names jewel 201, which the false argument filters
  // out.
  EXPECT_EQ(master->getFieldMineralFromFile("200000", false), (Ids{"100", "101", "102", "103", "104"}));
  EXPECT_TRUE(master->getFieldMineralFromFile("100105", false).empty());
  EXPECT_TRUE(master->getFieldMineralFromFile("100104", false).empty());
}

TEST_F(ZDMstFieldTest, CategoryMineralsMergeItsFields) {
  // Mineral 100 occurs in all three fields of category 2 but appears once, and the merged list is
  // in ascending order. Category 3 is empty because none of its fields yields a mineral.
  EXPECT_EQ(master->getCategoryMineral("2", false), (Ids{"100", "101", "102", "105", "190"}));
  EXPECT_EQ(master->getCategoryMineral("2", true),
            (Ids{"100", "101", "102", "105", "190", "200", "201", "210"}));
  EXPECT_TRUE(master->getCategoryMineral("3", true).empty());
}

}  // namespace
