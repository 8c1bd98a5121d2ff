#pragma once
// The pet species ("MstPet.csv"): the minerals a species likes and its
// effect ids by slot and level step.
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstPet {
 public:
  ZDMstPet();
  ~ZDMstPet();
  ZDMstPet(const ZDMstPet&) = delete;
  ZDMstPet& operator=(const ZDMstPet&) = delete;

  QMCSVData* getData() const { return data.get(); }

  // The favourite mineral "鉱石_0"; "" when missing.
  std::string getFavJewelId(const std::string& id) const;
  // "鉱石_0" to "鉱石_3" in this order, "" for missing cells.
  std::vector<std::string> getFeedJewelIds(const std::string& id) const;
  // The effect id of slot 1 to 4 (clamped) at the level's step 1, 10, 20 or
  // 30, from the column "効果" + slot + "-" + step; "0" when empty.
  std::string getPetKoukaIdByKoukaIdx(const std::string& id, int slot, int level) const;
  // The effect ids of slots 1 to 4 at the level.
  std::vector<std::string> getPetKoukaIds(const std::string& id, int level) const;

 private:
  std::unique_ptr<QMCSVData> data;
};
