#pragma once
// The gacha master: the gachas ("MstGacha.csv") and their item lists
// ("MstGachaItem.csv"), a gacha's items, a check of the lists for the debug
// page, and one seeded draw.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstGacha {
 public:
  using Row = QMCSVData::Row;

  // Loads "MstGacha.csv", then "MstGachaItem.csv".
  ZDMstGacha();
  ~ZDMstGacha();
  ZDMstGacha(const ZDMstGacha&) = delete;
  ZDMstGacha& operator=(const ZDMstGacha&) = delete;

  QMCSVData* getData() const { return data.get(); }
  QMCSVData* getDataItem() const { return dataItem.get(); }

  // The item rows of the gacha's item list, in table order; empty for an
  // unknown gacha.
  std::vector<Row> getItemDataList(const std::string& gachaId) const;
  // The sum of the positive ratios of the gacha's items.
  int getTotalRatioVal(const std::string& gachaId) const;
  // The item ids with a numeric id and a positive ratio, in table order.
  std::vector<std::string> getItems(const std::string& gachaId) const;
  // One message per bad id, repeated id and bad (unreadable or negative)
  // ratio of the gacha's items.
  std::vector<std::string> validateItems(const std::string& gachaId) const;

  // One draw: the rare tier (rarity "3") is taken when forceRare is set or
  // with rate/100 times its share of the weights, then an item of the tier by
  // weight. The same seed gives the same draw on every platform: the tier
  // test uses the generator's first output, the pick its second, walking the
  // tier's item ids in ascending order. "" when the gacha has no positive
  // weight, "0" when the tier has none.
  std::string makeResult(const std::string& gachaId, int rate, bool forceRare, uint32_t seed) const;

 private:
  std::unique_ptr<QMCSVData> data;
  std::unique_ptr<QMCSVData> dataItem;
};
