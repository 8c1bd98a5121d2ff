#pragma once
// What one cell of a field holds. The id predicates are those of the data
// layer's ZDFieldObjectIds, so master data and the dig classify ids alike.
#include "data/ZDFieldObjectIds.h"

class ZDFieldObject {
 public:
  // An ore, the strengthening stones included: 100 to 199.
  static bool isKouseki(int id) { return ZDFieldObjectIds::isKouseki(id); }
  // A strengthening stone: 190 to 199.
  static bool isKyoukaSeki(int id) { return ZDFieldObjectIds::isKyoukaSeki(id); }
  // A jewel: 200 to 299.
  static bool isJewel(int id) { return ZDFieldObjectIds::isJewel(id); }
};
