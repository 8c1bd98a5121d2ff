/*
 * Checks the shared play record: getInstance hands out one object, and clear resets its fields
 * apart from three lists. Both tests work on that same process-wide object, so values left in it
 * by one are visible to the other.
 */
#include <gtest/gtest.h>

#include "data/ZDPlayData.h"

namespace {

TEST(ZDPlayDataTest, TheRecordIsOneInstanceMadeCleared) {
  ZDPlayData* record = ZDPlayData::getInstance();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ZDPlayData::getInstance(), record);
  EXPECT_EQ(record->fieldId, "1");
}

TEST(ZDPlayDataTest, ClearResetsWhatTheDepartureFillsAndKeepsTheWholeAssignedLists) {
  ZDPlayData* record = ZDPlayData::getInstance();
  // Each field checked below first gets a value that differs from its cleared one, so a field that
  // clear skipped would show.
  record->toolIds = {7010, 8010, 9010, 7020};
  record->toolLevels = {1, 2, 3, 4};
  record->petIds = {10000, 10010, 0, 0};
  record->petLevels = {5, 6, 0, 0};
  record->petGrowRanks = {4, 6};
  record->petKakuseiData = {{{"131", 2}}, {}};
  record->categoryId = "101";
  record->fieldId = "100102";
  record->serverTimestamp = 1700000000;
  record->reserved8 = 77;
  record->isBackFromPlay = true;
  record->playReturnFlag = true;
  for (auto& list : record->reservedLists) list = {1, 2};
  for (int& value : record->reservedInts) value = 9;
  record->newCollectionItems = {1, 4};
  record->deliverableQuestCount = 3;

  record->clear();

  EXPECT_TRUE(record->toolIds.empty());
  EXPECT_TRUE(record->petIds.empty());
  EXPECT_TRUE(record->petLevels.empty());
  EXPECT_TRUE(record->newCollectionItems.empty());
  for (const auto& list : record->reservedLists) EXPECT_TRUE(list.empty());
  for (int value : record->reservedInts) EXPECT_EQ(value, 0);
  EXPECT_EQ(record->categoryId, "");
  // The cleared field id is "1", while the category id becomes empty.
  EXPECT_EQ(record->fieldId, "1");
  EXPECT_EQ(record->serverTimestamp, 0);
  EXPECT_EQ(record->reserved8, 0);
  EXPECT_EQ(record->deliverableQuestCount, 0);
  EXPECT_FALSE(record->isBackFromPlay);
  EXPECT_FALSE(record->playReturnFlag);

  // These three lists survive clear although toolIds, petIds and petLevels are emptied. After a
  // clear their sizes therefore say nothing about how many tools or pets the record holds.
  EXPECT_EQ(record->toolLevels, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(record->petGrowRanks, (std::vector<int>{4, 6}));
  ASSERT_EQ(record->petKakuseiData.size(), 2u);
  EXPECT_EQ(record->petKakuseiData[0].at("131"), 2);
}

}  // namespace
