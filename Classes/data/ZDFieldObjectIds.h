#pragma once
// The kinds of field object ids that master data and rules classify: inline,
// so anything at the data layer or above can tell an ore or a jewel by its id.
struct ZDFieldObjectIds {
  // An ore, the strengthening stones included: 100 to 199.
  static bool isKouseki(int id) { return 100 <= id && id <= 199; }
  // A strengthening stone: 190 to 199.
  static bool isKyoukaSeki(int id) { return 190 <= id && id <= 199; }
  // A jewel: 200 to 299.
  static bool isJewel(int id) { return 200 <= id && id <= 299; }
};
