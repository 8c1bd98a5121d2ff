/*
 * Looks up values in maps and rows, sorts rows by one of their values, and makes weighted picks.
 * The lookups and row sorts share templates, so QMStringMap and QMTableRow treat missing keys
 * alike. Each sort compares through textLess or, for rows of int, directly. The weighted pick
 * takes its randomness from the caller's generator, so equal weights and an equal generator state
 * give the same key.
 */
#include <algorithm>
#include <map>
#include <set>

#include "foundation/utils/QMUtilsCollection.h"
#include "foundation/utils/QMUtilsText.h"

namespace {

// Returns a reference into the map or to def itself, so the result lasts only as long as whichever
// one it came from.
template <class Map>
const std::string& valueOrDefault(const Map& map, const std::string& key, const std::string& def) {
  auto it = map.find(key);
  return it != map.end() ? it->second : def;
}

template <class Map>
const std::string& valueOf(const Map& row, const std::string& key) {
  // Static because a reference to it is returned and must stay valid after the call.
  static const std::string empty;
  return valueOrDefault(row, key, empty);
}

// Orders two texts by byte order or by their numbers; `descending` reverses.
bool textLess(const std::string& a, const std::string& b, bool descending, bool numeric) {
  // The two orders differ for digits: by bytes "10" comes before "9", by number after it.
  if (numeric) {
    const int x = qm_stoir(a, 0), y = qm_stoir(b, 0);
    return descending ? y < x : x < y;
  }
  // Descending swaps the operands instead of negating the result. Equal texts then compare false
  // both ways, which std::sort requires of its comparison.
  return descending ? b < a : a < b;
}

template <class Row>
void sortRowsByKey(std::vector<Row>& rows, const std::string& key, bool descending, bool numeric) {
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    return textLess(valueOf(a, key), valueOf(b, key), descending, numeric);
  });
}

}  // namespace

std::string qm_mapAt(const QMStringMap& map, const std::string& key) { return valueOf(map, key); }

std::string qm_mapAt(const QMTableRow& map, const std::string& key) { return valueOf(map, key); }

QMStringMap qm_mapAt(const std::unordered_map<std::string, QMStringMap>& map, const std::string& key) {
  auto it = map.find(key);
  return it != map.end() ? it->second : QMStringMap();
}

const std::string& qm_mvss(const QMStringMap& map, const std::string& key, const std::string& def) {
  return valueOrDefault(map, key, def);
}

const std::string& qm_mvss(const QMTableRow& map, const std::string& key, const std::string& def) {
  return valueOrDefault(map, key, def);
}

const std::string& qm_mvpss(const QMStringMap* map, const std::string& key, const std::string& def) {
  return map ? valueOrDefault(*map, key, def) : def;
}

bool qm_vector_contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

std::vector<std::string> qm_vector_unique(const std::vector<std::string>& list) {
  // The set both drops repeats and sorts, so the list's own order is lost: b, a, b becomes a, b.
  const std::set<std::string> distinct(list.begin(), list.end());
  return std::vector<std::string>(distinct.begin(), distinct.end());
}

void qm_getSortedByKeyname(std::vector<QMStringMap>& rows, const std::string& key, bool descending, bool numeric) {
  sortRowsByKey(rows, key, descending, numeric);
}

void qm_getSortedByKeyname(std::vector<QMTableRow>& rows, const std::string& key, bool descending, bool numeric) {
  sortRowsByKey(rows, key, descending, numeric);
}

void qm_getSortedByKeyname(std::vector<std::unordered_map<std::string, int>>& rows, const std::string& key,
                           bool descending) {
  auto valueOfRow = [&key](const std::unordered_map<std::string, int>& row) {
    auto it = row.find(key);
    // A row without the key sorts as 0, hence after negative values when ascending.
    return it != row.end() ? it->second : 0;
  };
  std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return descending ? valueOfRow(b) < valueOfRow(a) : valueOfRow(a) < valueOfRow(b);
  });
}

void qm_getSortedByKeyname(std::vector<std::pair<std::string, std::string>>& pairs, bool descending,
                           bool numeric) {
  std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
    return textLess(a.first, b.first, descending, numeric);
  });
}

int qm_getTargetByRatioData(const std::unordered_map<int, int>& weights, std::mt19937& generator) {
  // Ascending key order makes the pick the same on every standard library.
  std::map<int, uint32_t> ordered;
  uint32_t total = 0;
  for (const auto& entry : weights) {
    // Must come before the casts: a negative weight turned into uint32_t would become a huge one.
    if (entry.second <= 0) continue;
    ordered.emplace(entry.first, static_cast<uint32_t>(entry.second));
    total += static_cast<uint32_t>(entry.second);
  }
  // Covers an empty map too, and keeps the modulo below from dividing by zero.
  if (total == 0) return 0;
  const uint32_t r = static_cast<uint32_t>(generator()) % total;
  uint32_t sum = 0;
  for (const auto& entry : ordered) {
    sum += entry.second;
    // Same as sum > r. With weights 1:30, 2:0 and 3:70 the total is 100; r = 29 stops at key 1 (30
    // >= 30), while r = 30 goes on to key 3 (100 >= 31). The last sum equals total, which is above
    // r, so the loop always finds a key.
    if (sum >= r + 1) return entry.first;
  }
  return 0;
}
