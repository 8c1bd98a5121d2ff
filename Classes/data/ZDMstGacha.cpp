/*
 * Draws an item from a gacha and lists or checks the items it can give. A gacha row names an item
 * list, and the rows of that list supply item ids, ratios and rarity to the other methods. A draw
 * has two stages: a seeded generator first decides between rare and other rows, then picks within
 * the chosen group by weight.
 */
#include "data/ZDMstGacha.h"

#include <cmath>
#include <random>
#include <unordered_set>

#include "foundation/QMUtils.h"

namespace {

const std::string kRare = "3";

std::string cell(const ZDMstGacha::Row& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

// A ratio counts only when it is positive: a negative one would otherwise
// turn into a huge weight once the weights are summed as unsigned values.
int positiveRatio(const ZDMstGacha::Row& row) {
  int ratio = qm_stoir(cell(row, "ratio"), 0);
  return ratio > 0 ? ratio : 0;
}

bool hasNumericItemId(const ZDMstGacha::Row& row) {
  const std::string id = cell(row, "item_id");
  return !id.empty() && qm_stoir(id, -1) != -1;
}

// The threshold as an unsigned value: none below 0 (a negative rate), every
// value at the top when it exceeds the range.
uint64_t toUnsigned(float threshold) {
  // Written as a negation so that NaN gives 0 as well.
  if (!(threshold > 0)) return 0;
  if (threshold >= 18446744073709551615.0f) return UINT64_MAX;
  return uint64_t(threshold);
}

}  // namespace

ZDMstGacha::ZDMstGacha()
    : data(std::make_unique<QMCSVData>("MstGacha.csv")),
      dataItem(std::make_unique<QMCSVData>("MstGachaItem.csv")) {}

ZDMstGacha::~ZDMstGacha() = default;

// The gacha id is not matched against the items directly: it leads to a "gacha_item_id", which
// several gachas can share.
std::vector<ZDMstGacha::Row> ZDMstGacha::getItemDataList(const std::string& gachaId) const {
  const Row& gacha = data->getDataById(gachaId);
  if (gacha.empty()) return {};
  const std::string list = cell(gacha, "gacha_item_id");
  std::vector<Row> rows;
  for (const auto& row : dataItem->getDataAll()) {
    if (cell(row, "gacha_item_id") == list) rows.push_back(row);
  }
  return rows;
}

int ZDMstGacha::getTotalRatioVal(const std::string& gachaId) const {
  int total = 0;
  for (const auto& row : getItemDataList(gachaId)) total += positiveRatio(row);
  return total;
}

std::vector<std::string> ZDMstGacha::getItems(const std::string& gachaId) const {
  std::vector<std::string> items;
  for (const auto& row : getItemDataList(gachaId)) {
    if (hasNumericItemId(row) && qm_stoir(cell(row, "ratio"), -1) > 0) items.push_back(cell(row, "item_id"));
  }
  return items;
}

std::vector<std::string> ZDMstGacha::validateItems(const std::string& gachaId) const {
  std::vector<std::string> messages;
  std::unordered_set<std::string> seen;
  for (const auto& row : getItemDataList(gachaId)) {
    const std::string id = cell(row, "item_id");
    // Rows without an item id are skipped whole, so their ratio is not checked either.
    if (id.empty()) continue;
    if (qm_stoir(id, -1) == -1) messages.push_back("item値が不正です。item_id:" + id + " gacheId:" + gachaId);
    if (!seen.insert(id).second) messages.push_back("item値が重複しています。item:" + id);
    const std::string ratio = cell(row, "ratio");
    // A ratio of 0 is accepted, while a missing or non-numeric one reads as -1 and is reported.
    if (qm_stoir(ratio, -1) < 0) messages.push_back("ratio値が不正です。ratio:" + ratio + " gacheId:" + gachaId);
  }
  return messages;
}

std::string ZDMstGacha::makeResult(const std::string& gachaId, int rate, bool forceRare, uint32_t seed) const {
  const std::vector<Row> rows = getItemDataList(gachaId);
  int64_t total = 0;
  int64_t rareSum = 0;
  for (const auto& row : rows) {
    total += positiveRatio(row);
    if (cell(row, "rare") == kRare) rareSum += positiveRatio(row);
  }
  // This also keeps the modulus below from being zero.
  if (total == 0) return "";

  // The rate is a percentage applied to the rare share. With a total of 100, a rare sum of 5 and
  // rate 100, the threshold is 5000 of 100000, or 5%; rate 200 doubles it to 10%.
  const float threshold = std::floor(float(double(int64_t(rate) * 1000 * rareSum) / 100.0));
  std::mt19937 generator(seed);
  // Drawn even when a rare is forced, so the second stage starts from the same generator state
  // either way.
  const uint64_t r = generator();
  const bool rare = forceRare || r % (uint64_t(total) * 1000) < toUnsigned(threshold);

  // A repeated item id keeps the last row's weight; a negative ratio weighs
  // as much as a ratio of 0.
  std::unordered_map<int, int> weights;
  for (const auto& row : rows) {
    if ((cell(row, "rare") == kRare) != rare) continue;
    if (!hasNumericItemId(row) || qm_stoir(cell(row, "ratio"), -1) == -1) continue;
    weights[qm_stoir(cell(row, "item_id"), 0)] = positiveRatio(row);
  }
  return qm_itos(qm_getTargetByRatioData(weights, generator));
}
