#include <gtest/gtest.h>

#include "play/ZDFieldObject.h"

namespace {

struct IdCase {
  int id;
  bool kouseki;
  bool kyoukaSeki;
  bool jewel;
};

TEST(ZDFieldObjectIdTest, RangesAndTheirBorders) {
  const IdCase cases[] = {
      {0, false, false, false},   {99, false, false, false},  {100, true, false, false},
      {150, true, false, false},  {189, true, false, false},  {190, true, true, false},
      {199, true, true, false},   {200, false, false, true},  {299, false, false, true},
      {300, false, false, false}, {-150, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ZDFieldObject::isKouseki(c.id), c.kouseki);
    EXPECT_EQ(ZDFieldObject::isKyoukaSeki(c.id), c.kyoukaSeki);
    EXPECT_EQ(ZDFieldObject::isJewel(c.id), c.jewel);
  }
}

}  // namespace
