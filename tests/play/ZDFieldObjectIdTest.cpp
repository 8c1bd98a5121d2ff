/*
 * Runs the static id checks of ZDFieldObject over ids at the borders of each range, without
 * building an object.
 */
#include <gtest/gtest.h>

#include "play/ZDFieldObject.h"

namespace {

struct IdCase {
  int id;
  bool kouseki;
  bool kyoukaSeki;
  bool jewel;
  // The kind among ground, item, enemy, trap, obstacle, treasure, boss; "" for none.
  const char* kind = "";
};

// Each id goes through all ten checks, so a range that reaches into its neighbour fails. 190 to
// 199 passes two of them, isKouseki and isKyoukaSeki. 99, 805, 809 and 819 lie just outside a
// range and belong to no kind, and -150 must not count as 150.
TEST(ZDFieldObjectIdTest, RangesAndTheirBorders) {
  const IdCase cases[] = {
      {0, false, false, false},   {99, false, false, false},  {100, true, false, false},
      {150, true, false, false},  {189, true, false, false},  {190, true, true, false},
      {199, true, true, false},   {200, false, false, true},  {299, false, false, true},
      {300, false, false, false, "ground"}, {-150, false, false, false},
      {399, false, false, false, "ground"},   {400, false, false, false, "item"},
      {499, false, false, false, "item"},     {500, false, false, false, "enemy"},
      {599, false, false, false, "enemy"},    {600, false, false, false, "trap"},
      {699, false, false, false, "trap"},     {700, false, false, false, "obstacle"},
      {799, false, false, false, "obstacle"}, {800, false, false, false, "treasure"},
      {804, false, false, false, "treasure"}, {805, false, false, false},
      {809, false, false, false},             {810, false, false, false, "boss"},
      {818, false, false, false, "boss"},     {819, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A std::string makes the == below compare text; two const char* would compare addresses.
    const std::string kind = c.kind;
    EXPECT_EQ(ZDFieldObject::isKouseki(c.id), c.kouseki);
    EXPECT_EQ(ZDFieldObject::isKyoukaSeki(c.id), c.kyoukaSeki);
    EXPECT_EQ(ZDFieldObject::isJewel(c.id), c.jewel);
    EXPECT_EQ(ZDFieldObject::isGround(c.id), kind == "ground");
    EXPECT_EQ(ZDFieldObject::isItem(c.id), kind == "item");
    EXPECT_EQ(ZDFieldObject::isEnemy(c.id), kind == "enemy");
    EXPECT_EQ(ZDFieldObject::isTrap(c.id), kind == "trap");
    EXPECT_EQ(ZDFieldObject::isObstacle(c.id), kind == "obstacle");
    EXPECT_EQ(ZDFieldObject::isTreasure(c.id), kind == "treasure");
    EXPECT_EQ(ZDFieldObject::isBoss(c.id), kind == "boss");
  }
}

}  // namespace
