#pragma once
// The masters and the field's own tables that field generation and the
// field objects read, loaded together for one field: "MstBlock.csv",
// "MstEnemy.csv", "MstEmeRatio.csv", the item, trap and effect masters, and
// "EmeRatio" and "RanPosition" + field id + ".csv". A missing file reads as
// an empty table.
#include <memory>
#include <string>
#include <vector>

#include "data/ZDMstItem.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstTrap.h"
#include "foundation/services/QMCSVData.h"
#include "play/ZDFieldGenerator.h"

class ZDFieldMasters {
 public:
  explicit ZDFieldMasters(const std::string& fieldId);
  ZDFieldMasters(const ZDFieldMasters&) = delete;
  ZDFieldMasters& operator=(const ZDFieldMasters&) = delete;

  // What generation reads for the field of that row ("形式" tells a timed or
  // a battle field), pointing at these tables, which must outlive it. The
  // object map is read from the first game-data archive with its password,
  // or as a plain file when the debug switch "zipデータを利用しない" is set.
  ZDFieldSources sources(const QMCSVData::Row& fieldRow, std::vector<int> petKoukaIds,
                         std::vector<int> fieldOres) const;

  std::unique_ptr<QMCSVData> blockTable;
  std::unique_ptr<QMCSVData> enemyTable;
  std::unique_ptr<QMCSVData> ratioMaster;
  std::unique_ptr<QMCSVData> floorRatioTable;
  std::unique_ptr<QMCSVData> ranPositionTable;
  std::unique_ptr<ZDMstItem> itemMaster;
  std::unique_ptr<ZDMstTrap> trapMaster;
  std::unique_ptr<ZDMstKouka> koukaMaster;
};
