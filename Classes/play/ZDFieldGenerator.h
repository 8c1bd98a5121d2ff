#pragma once
// Field generation of the dig, without any node: from a field's master row,
// its map files and the masters, the object id of every cell of every floor.
//
// Cells are numbered floor after floor: cell i lies on floor i / 25, in column
// i % 5 and in the global row i / 5. Generation runs in two stages, each
// drawing every random choice from the caller's generator in a fixed order:
// makeFieldMapData() builds the whole field at the dig's start (map file,
// nests, treasure row, fixed placements, ground, darkness), and drawFloor()
// decides the still random cells of one floor when it is materialised.
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstItem;
class ZDMstKouka;
class ZDMstTrap;

// What generation reads; nothing is owned, and a null table reads as empty.
struct ZDFieldSources {
  QMCSVData::Row fieldRow;  // the field's row of "MstField.csv"
  bool isTimeAttack = false;
  bool isBattleField = false;
  const QMCSVData* blockTable = nullptr;        // "MstBlock.csv"
  const QMCSVData* enemyTable = nullptr;        // "MstEnemy.csv"
  const QMCSVData* ratioMaster = nullptr;       // "MstEmeRatio.csv"
  const QMCSVData* floorRatioTable = nullptr;   // "EmeRatio" + field id + ".csv"
  const QMCSVData* ranPositionTable = nullptr;  // "RanPosition" + field id + ".csv"
  const ZDMstItem* itemMaster = nullptr;
  const ZDMstTrap* trapMaster = nullptr;
  const ZDMstKouka* koukaMaster = nullptr;
  std::vector<int> petKoukaIds;  // the party's effects in force
  // The ore ids (100-199) a covered enemy may turn into, in the field's order.
  std::vector<int> fieldOres;
  // Where "ObjectMap" + field id + ".csv" is read: from this archive with the
  // key, or as a plain file when the path is "".
  std::string objectMapArchivePath;
  std::string objectMapKey;
};

// The generated field.
struct ZDFieldMap {
  int lastFloorIndex = 0;
  // One object id per cell, at least (lastFloorIndex + 1) x 25; 0 marks a
  // cell drawn when its floor is materialised.
  std::vector<int> cellIds;
  std::map<int, std::string> floorNestKinds;  // "vein", "monsterNest", "trapNest"
  std::map<int, int> darknessByFloor;         // floor to light range

  // The floor's light range, DEFAULT_DARKNESS_LEVEL when it has none.
  int darknessOf(int floor) const;
};

// One materialised cell: its object and what it shows or becomes once the
// object is gone (0 for nothing).
struct ZDFloorCell {
  int objectId = 0;
  int underId = 0;
};

class ZDFieldGenerator {
 public:
  explicit ZDFieldGenerator(ZDFieldSources sources);

  const ZDFieldSources& sources() const { return src; }
  std::string fieldId() const;

  // The whole field; the map file is read here.
  ZDFieldMap makeFieldMapData(std::mt19937& rng) const;
  // The 25 cells of one floor, random cells drawn from the floor's ratio
  // table. Floors below the deepest are rock (ground on timed and battle fields).
  std::vector<ZDFloorCell> drawFloor(const ZDFieldMap& map, int floor, std::mt19937& rng) const;

  // The field's ground: "地面ID" when it is one of 300-309, else grass.
  int groundId() const;
  // "地面ID" as written, 0 when unreadable.
  int rawGroundId() const;
  // The ratio table a floor draws from: the first floor from this one upwards
  // whose "EmeRatio" row names a non-empty "MstEmeRatio.csv" row; the ground
  // alone when none does.
  std::unordered_map<int, int> floorRatioTable(int floor) const;
  // What a covered enemy turns into, as written in "変身" (0 when absent).
  int enemyTransform(int enemyId) const;
  // The ores (100-199) among a field's mineral ids, in their order.
  static std::vector<int> oresOf(const std::vector<std::string>& minerals);

 private:
  std::vector<int> readObjectMap() const;
  void placeNests(ZDFieldMap& map, std::mt19937& rng) const;
  void placeFixedObjects(ZDFieldMap& map, std::mt19937& rng) const;
  void fillUnknownWithGround(ZDFieldMap& map) const;
  void markDarkness(ZDFieldMap& map) const;
  float maxKouka(int a, int b) const;
  std::string field(const std::string& column) const;

  ZDFieldSources src;
};
