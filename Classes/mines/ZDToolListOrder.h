#pragma once
// The rules of the tool list: the kind filters and the orders with their
// labels. The settings hold the three filters and the order key.
#include <string>
#include <vector>

class QMCSVData;

class ZDToolListOrder {
 public:
  static const char* const ORDER_KEY;  // "toollist_list_order"
  // "toollist_filter_" + "tsuruhashi", "fork" or "spoon".
  static std::string filterKey(const std::string& kind);
  static const char* const KINDS[3];

  // The ids that pass the filters, in the given order.
  static std::vector<std::string> filtered(const std::vector<std::string>& toolIds, bool pickaxes, bool forks,
                                           bool spoons);
  // The ids sorted by the order key's master column (integers, 0 when not a
  // number); an unknown key sorts by id. Equal values come in no fixed order.
  static std::vector<std::string> sorted(std::vector<std::string> toolIds, const std::string& order,
                                         const QMCSVData* toolTable);
  // The text id of the order's label; "" for a key the orders do not name.
  static std::string labelId(const std::string& order);
};
