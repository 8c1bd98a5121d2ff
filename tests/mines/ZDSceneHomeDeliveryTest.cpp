#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestScreensFixture.h"

namespace qmtest {
namespace {

class ZDSceneHomeDeliveryTest : public QuestScreensTest {};

// Each grant is saved at once: a fresh store over the files sees it.
TEST_F(ZDSceneHomeDeliveryTest, AGrantByKindIsStored) {
  struct Case {
    std::string item;
    int count;
    int coins, items, pets;
    std::vector<std::string> tools;
  };
  const std::vector<Case> cases = {
      {"20", 250, 350, 0, 0, {"7010"}},           // coins
      {"1050", 3, 100, 3, 0, {"7010"}},           // a mineral
      {"10", 2, 100, 2, 0, {"7010"}},             // crystals as a player item
      {"7020", 4, 100, 0, 0, {"7010", "7020"}},  // a new tool, once whatever the count
      {"7010", 1, 100, 0, 0, {"7010"}},           // a tool owned already
      {"7990", 1, 100, 0, 0, {"7010"}},           // a tool the table lacks
      {"10000", 5, 100, 0, 1, {"7010"}},          // one pet whatever the count
  };
  enter(R"({"coin":100,"tools":["7010"],"items":{}})");
  for (const Case& c : cases) {
    document(R"({"coin":100,"tools":["7010"],"items":{},"petIds":{}})");
    ASSERT_TRUE(openStore());
    home->addPlayerItemToUserData(c.item, c.count);
    ASSERT_TRUE(openStore()) << c.item;
    EXPECT_EQ(user->getCoin(), c.coins) << c.item;
    EXPECT_EQ(user->getNumPlayerItem(c.item), c.items) << c.item;
    EXPECT_EQ(user->getUserPetIdsAll().size(), static_cast<size_t>(c.pets)) << c.item;
    EXPECT_EQ(user->getToolIds(), c.tools) << c.item;
  }
}

TEST_F(ZDSceneHomeDeliveryTest, AnEmptyItemSavesNothing) {
  enter(R"({"coin":100})");
  user->increaseCoin(5);  // changed, not saved
  home->addPlayerItemToUserData("", 10);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getCoin(), 100);
}

}  // namespace
}  // namespace qmtest
