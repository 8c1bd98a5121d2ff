#pragma once
// What one cell of a field holds. The id tests are static and inline, so the
// data library can classify ids without linking the play library.
class ZDFieldObject {
 public:
  // An ore, the strengthening stones included: 100 to 199.
  static bool isKouseki(int id) { return 100 <= id && id <= 199; }
  // A strengthening stone: 190 to 199.
  static bool isKyoukaSeki(int id) { return 190 <= id && id <= 199; }
  // A jewel: 200 to 299.
  static bool isJewel(int id) { return 200 <= id && id <= 299; }
};
