/*
 * Filters tool ids by kind and sorts them by a chosen order. One table ties each order key to its
 * master column, direction and label, so sorting and labelling go through the same key search.
 * Neither step changes the caller's list: filtering builds a new one and sorting works on a copy.
 */
#include "mines/ZDToolListOrder.h"

#include <algorithm>

#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

const char* const ZDToolListOrder::ORDER_KEY = "toollist_list_order";
const char* const ZDToolListOrder::KINDS[3] = {"tsuruhashi", "fork", "spoon"};

namespace {

struct Order {
  const char* key;
  const char* column;
  bool descending;
  const char* label;
};

// The empty key has its own row, so an order not yet chosen sorts by id and still gets a label,
// the same as "type".
const Order kOrders[] = {
    {"power_asc", "POW", false, "s080"}, {"power_desc", "POW", true, "s081"}, {"smash_asc", "ATK", false, "s082"},
    {"smash_desc", "ATK", true, "s083"}, {"speed_desc", "SPD", true, "s084"}, {"type", "id", false, "s085"},
    {"", "id", false, "s085"},
};

const Order* findOrder(const std::string& key) {
  for (const Order& order : kOrders)
    if (key == order.key) return &order;
  return nullptr;
}

}  // namespace

std::string ZDToolListOrder::filterKey(const std::string& kind) { return "toollist_filter_" + kind; }

std::vector<std::string> ZDToolListOrder::filtered(const std::vector<std::string>& toolIds, bool pickaxes,
                                                   bool forks, bool spoons) {
  std::vector<std::string> kept;
  for (const std::string& id : toolIds) {
    // Each switch only drops its own kind, so an id that belongs to none of the three passes even
    // with all switches off.
    if (!pickaxes && zddh_isPlayerItemTsuruhashi(id)) continue;
    if (!forks && zddh_isPlayerItemFork(id)) continue;
    if (!spoons && zddh_isPlayerItemSpoon(id)) continue;
    kept.push_back(id);
  }
  return kept;
}

std::vector<std::string> ZDToolListOrder::sorted(std::vector<std::string> toolIds, const std::string& order,
                                                 const QMCSVData* toolTable) {
  const Order* found = findOrder(order);
  const std::string column = found ? found->column : "id";
  const bool descending = found && found->descending;
  // Without a table every id reads 0, so all compare as equal.
  auto value = [&](const std::string& id) {
    // A tool the master lacks reads 0 in every column, its id too.
    return qm_stoir(toolTable ? toolTable->getVal(id, column) : std::string(), 0);
  };
  std::sort(toolIds.begin(), toolIds.end(), [&](const std::string& a, const std::string& b) {
    // Both directions use a strict comparison because std::sort requires that equal values are not
    // ordered before each other; negating the ascending test would break this. Values 10, 30, 20
    // come out as 30, 20, 10 when descending.
    return descending ? value(a) > value(b) : value(a) < value(b);
  });
  return toolIds;
}

std::string ZDToolListOrder::labelId(const std::string& order) {
  const Order* found = findOrder(order);
  return found ? found->label : "";
}
