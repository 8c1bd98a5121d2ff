/*
 * Loads the tables that generating one field needs and hands them out as a ZDFieldSources. The
 * constructor builds every table once, and sources() adds what differs per dig: the field's row,
 * the party's effects and the ores. The result borrows the tables through raw pointers, so it is
 * valid only while this object lives.
 */
#include "play/ZDFieldMasters.h"

#include <utility>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"

ZDFieldMasters::ZDFieldMasters(const std::string& fieldId)
    : blockTable(std::make_unique<QMCSVData>("MstBlock.csv")),
      enemyTable(std::make_unique<QMCSVData>("MstEnemy.csv")),
      ratioMaster(std::make_unique<QMCSVData>("MstEmeRatio.csv")),
      floorRatioTable(std::make_unique<QMCSVData>("EmeRatio" + fieldId + ".csv")),
      ranPositionTable(std::make_unique<QMCSVData>("RanPosition" + fieldId + ".csv")),
      itemMaster(std::make_unique<ZDMstItem>()),
      trapMaster(std::make_unique<ZDMstTrap>()),
      koukaMaster(std::make_unique<ZDMstKouka>()) {}

ZDFieldSources ZDFieldMasters::sources(const QMCSVData::Row& fieldRow, std::vector<int> petKoukaIds,
                                       std::vector<int> fieldOres) const {
  ZDFieldSources s;
  s.fieldRow = fieldRow;
  // Any other value, or a row without the column, leaves both flags false.
  const std::string& kind = qm_mvss(fieldRow, "形式", "");
  s.isTimeAttack = kind == "タイマー";
  s.isBattleField = kind == "戦闘";
  s.blockTable = blockTable.get();
  s.enemyTable = enemyTable.get();
  s.ratioMaster = ratioMaster.get();
  s.floorRatioTable = floorRatioTable.get();
  s.ranPositionTable = ranPositionTable.get();
  s.itemMaster = itemMaster.get();
  s.trapMaster = trapMaster.get();
  s.koukaMaster = koukaMaster.get();
  s.petKoukaIds = std::move(petKoukaIds);
  s.fieldOres = std::move(fieldOres);
  // The object map comes out of the game-data archive, or from a loose file
  // with the development switch.
  if (!(QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("zipデータを利用しない"))) {
    // Path and key are set together. This branch also runs when the debug config was never
    // created, since the test then stops before getInstance().
    s.objectMapArchivePath = zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01);
    s.objectMapKey = zd_getArchivePassword();
  }
  return s;
}
