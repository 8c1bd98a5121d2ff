#pragma once
// Maps and lists: lookups with defaults, membership, sorting rows by a key,
// and weighted picks.
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/utils/QMStringMap.h"

// A copy of the value; "" (an empty map) when absent.
std::string qm_mapAt(const QMStringMap& map, const std::string& key);
std::string qm_mapAt(const QMTableRow& map, const std::string& key);
QMStringMap qm_mapAt(const std::unordered_map<std::string, QMStringMap>& map, const std::string& key);
// The value under the key, or `def` (by reference: keep it alive) when absent.
const std::string& qm_mvss(const QMStringMap& map, const std::string& key, const std::string& def);
const std::string& qm_mvss(const QMTableRow& map, const std::string& key, const std::string& def);
// The same with the map by pointer; a null map gives `def`.
const std::string& qm_mvpss(const QMStringMap* map, const std::string& key, const std::string& def);
bool qm_vector_contains(const std::vector<std::string>& list, const std::string& text);
// The distinct texts in ascending byte order.
std::vector<std::string> qm_vector_unique(const std::vector<std::string>& list);
// Sorts rows by their value under the key (a missing value counts as "" or
// 0): numerically by qm_stoir(value, 0) or by byte order; not stable.
void qm_getSortedByKeyname(std::vector<QMStringMap>& rows, const std::string& key, bool descending,
                           bool numeric = false);
void qm_getSortedByKeyname(std::vector<QMTableRow>& rows, const std::string& key, bool descending,
                           bool numeric = false);
void qm_getSortedByKeyname(std::vector<std::unordered_map<std::string, int>>& rows, const std::string& key,
                           bool descending);
// Sorts pairs by their first text the same way.
void qm_getSortedByKeyname(std::vector<std::pair<std::string, std::string>>& pairs, bool descending,
                           bool numeric);
// A key picked with probability proportional to its weight. Entries with a
// weight of 0 or below take no part. One number r = generator() mod (sum of
// the positive weights) is drawn; the entries are walked in ascending order
// of key, and the first whose running sum of weights exceeds r is picked.
// Returns 0 without drawing when no weight is positive.
int qm_getTargetByRatioData(const std::unordered_map<int, int>& weights, std::mt19937& generator);
