#include "play/ZDFieldGenerator.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "ZDGameCommon.h"
#include "data/ZDMstItem.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstTrap.h"
#include "data/ZDObjectMapData.h"
#include "foundation/QMUtils.h"
#include "play/ZDFieldObject.h"

namespace {

constexpr int kCellsPerFloor = ZDGameCommon::FIELD_X * ZDGameCommon::FIELD_Y;

struct NestKind {
  const char* name;  // the column suffix of the field row
  const char* floorKind;
};
const NestKind kNestKinds[] = {
    {"鉱山", "vein"},
    {"宝石", "vein"},
    {"敵", "monsterNest"},
    {"罠", "trapNest"},
};

const std::string& cell(const QMCSVData::Row& row, const std::string& column) {
  static const std::string empty;
  return qm_mvss(row, column, empty);
}

// A ratio row as object id -> weight: every column whose name and value both
// read as integers (the "id" column does not); with nonZeroName a column
// named 0 is left out too. A name read twice keeps its first weight.
std::unordered_map<int, int> ratioEntries(const QMCSVData::Row& row, bool nonZeroName) {
  std::unordered_map<int, int> entries;
  for (const auto& [name, value] : row) {
    int id = qm_stoir(name, -1);
    int weight = qm_stoir(value, -1);
    if (id == -1 || weight == -1 || (nonZeroName && id == 0)) continue;
    entries.emplace(id, weight);
  }
  return entries;
}

bool hasPositiveWeight(const std::unordered_map<int, int>& entries) {
  long long sum = 0;
  for (const auto& entry : entries)
    if (entry.second > 0) sum += entry.second;
  return sum > 0;
}

const QMCSVData::Row& rowOf(const QMCSVData* table, const std::string& id) {
  static const QMCSVData::Row empty;
  return table ? table->getDataById(id) : empty;
}

void addIds(std::set<std::string>& ids, const QMCSVData* table) {
  if (!table) return;
  for (const auto& row : table->getDataAll()) ids.insert(cell(row, "id"));
}

}  // namespace

int ZDFieldMap::darknessOf(int floor) const {
  auto it = darknessByFloor.find(floor);
  return it == darknessByFloor.end() ? ZDGameCommon::DEFAULT_DARKNESS_LEVEL : it->second;
}

ZDFieldGenerator::ZDFieldGenerator(ZDFieldSources sources) : src(std::move(sources)) {}

std::string ZDFieldGenerator::field(const std::string& column) const { return cell(src.fieldRow, column); }

std::string ZDFieldGenerator::fieldId() const { return field("id"); }

int ZDFieldGenerator::rawGroundId() const { return qm_stoir(field("地面ID"), 0); }

int ZDFieldGenerator::groundId() const {
  int ground = rawGroundId();
  return qm_checkNumberGroup(ground, 3, 0) ? ground : ZDGameCommon::ID_FIELD_OBJECT_GROUND_GRASS;
}

float ZDFieldGenerator::maxKouka(int a, int b) const {
  return src.koukaMaster ? src.koukaMaster->getMaxKoukaVal(src.petKoukaIds, a, b, nullptr) : 0.0f;
}

std::vector<int> ZDFieldGenerator::readObjectMap() const {
  auto map = std::make_unique<ZDObjectMapData>("ObjectMap" + fieldId() + ".csv", src.objectMapArchivePath,
                                               src.objectMapKey);
  return map->getList();
}

ZDFieldMap ZDFieldGenerator::makeFieldMapData(std::mt19937& rng) const {
  ZDFieldMap map;
  const int floors = qm_stoir(field("最下層の階数"), 0);
  map.lastFloorIndex = std::max(src.isBattleField ? 0 : 1, floors - 1);

  map.cellIds = readObjectMap();
  const size_t cells = size_t(map.lastFloorIndex + 1) * kCellsPerFloor;
  if (map.cellIds.size() < cells) map.cellIds.resize(cells, ZDGameCommon::ID_FIELD_OBJECT_RAMDOM);

  placeNests(map, rng);

  if (!src.isTimeAttack && !src.isBattleField) {
    const size_t first = size_t(map.lastFloorIndex) * kCellsPerFloor + 20;
    for (int c = 0; c < ZDGameCommon::FIELD_X; ++c)
      map.cellIds[first + size_t(c)] = ZDGameCommon::ID_FIELD_OBJECT_TREASURE_0 + c;
  }

  placeFixedObjects(map, rng);
  fillUnknownWithGround(map);
  markDarkness(map);
  return map;
}

void ZDFieldGenerator::placeNests(ZDFieldMap& map, std::mt19937& rng) const {
  std::set<int> taken;
  for (const NestKind& kind : kNestKinds) {
    const std::string k = kind.name;
    int chance = qm_stoir(field("特率_" + k), 0);
    if (chance > 0) {
      if (k == "鉱山") chance = std::min(100, std::max(0, chance + int(maxKouka(4, 3))));
      if (k == "敵") chance = std::min(100, std::max(0, chance + int(maxKouka(4, 4))));
    }
    // One draw for every kind, whatever its chance.
    if (int(rng() % 100) >= chance) continue;

    const int shallow = std::max(0, qm_stoir(field("特浅_" + k), 0) - 1);
    const int deep = std::max(shallow, qm_stoir(field("特深_" + k), 0) - 1);
    int key = shallow;
    for (int attempt = 0; attempt < 10; ++attempt) {
      key = shallow + int(rng() % unsigned(deep - shallow + 1));
      if (!taken.count(key)) break;
    }
    // The deepest floor never holds a nest.
    if (key < 0 || key >= map.lastFloorIndex) continue;

    if (k == "敵" && src.koukaMaster) {
      bool keptOff = false;
      for (int id : src.petKoukaIds)
        if (qm_checkNumberGroup(id, 3, 1) && float(key) <= src.koukaMaster->getValue(id) - 1.0f) keptOff = true;
      if (keptOff) continue;
    }

    const auto ratios = ratioEntries(rowOf(src.ratioMaster, field("特割ID_" + k)), true);
    if (!hasPositiveWeight(ratios)) continue;

    for (int i = key * kCellsPerFloor; i < (key + 1) * kCellsPerFloor; ++i) {
      int& id = map.cellIds[size_t(i)];
      if (id != ZDGameCommon::ID_FIELD_OBJECT_OBSTACLE_ROCK) id = qm_getTargetByRatioData(ratios, rng);
    }
    taken.insert(key);
    map.floorNestKinds.emplace(key, kind.floorKind);
  }
}

void ZDFieldGenerator::placeFixedObjects(ZDFieldMap& map, std::mt19937& rng) const {
  if (!src.ranPositionTable) return;
  for (const auto& row : src.ranPositionTable->getDataAll()) {
    const std::string& id = cell(row, "objectID");
    const int lo = qm_stoir(cell(row, "min"), -1);
    const int hi = qm_stoir(cell(row, "max"), -1);
    if (id.empty() || lo == -1 || hi == -1) continue;
    std::vector<size_t> candidates;
    const long long from = std::max(0LL, (long long)lo * kCellsPerFloor);
    const long long to = std::min((long long)map.cellIds.size(), ((long long)hi + 1) * kCellsPerFloor);
    for (long long i = from; i < to; ++i)
      if (map.cellIds[size_t(i)] == ZDGameCommon::ID_FIELD_OBJECT_RAMDOM) candidates.push_back(size_t(i));
    if (candidates.empty()) continue;
    map.cellIds[candidates[rng() % candidates.size()]] = qm_stoir(id, 0);
  }
}

void ZDFieldGenerator::fillUnknownWithGround(ZDFieldMap& map) const {
  std::set<std::string> known;
  addIds(known, src.blockTable);
  addIds(known, src.enemyTable);
  if (src.itemMaster) addIds(known, src.itemMaster->getData());
  if (src.trapMaster) addIds(known, src.trapMaster->getData());
  for (int id = ZDGameCommon::ID_FIELD_OBJECT_TREASURE_0; id <= ZDGameCommon::ID_FIELD_OBJECT_TREASURE_4; ++id)
    known.insert(qm_itos(id));
  known.insert(qm_itos(ZDGameCommon::ID_FIELD_OBJECT_OBSTACLE_ROCK));
  known.insert(qm_itos(ZDGameCommon::ID_FIELD_OBJECT_RAMDOM));

  const int ground = groundId();
  for (int& id : map.cellIds)
    if (!known.count(qm_itos(id))) id = ground;
}

void ZDFieldGenerator::markDarkness(ZDFieldMap& map) const {
  auto it = ZDGameCommon::DARKNESS_DATA.find(field("暗闇レベル"));
  if (it == ZDGameCommon::DARKNESS_DATA.end()) return;
  for (const auto& row : it->second) {
    if (row.size() < 3) continue;
    const int last = std::min(map.lastFloorIndex, row[2] - 1);
    // The row's first floor is marked even when it lies past the field.
    int f = std::max(0, row[1] - 1);
    do {
      map.darknessByFloor.emplace(f, row[0]);
      ++f;
    } while (f <= last);
  }
}

std::unordered_map<int, int> ZDFieldGenerator::floorRatioTable(int floor) const {
  for (int k = floor; k >= 0; --k) {
    const std::string& ratioId = cell(rowOf(src.floorRatioTable, qm_itos(k)), "emeRatioID");
    if (ratioId.empty()) continue;
    const QMCSVData::Row& ratios = rowOf(src.ratioMaster, ratioId);
    if (!ratios.empty()) return ratioEntries(ratios, false);
  }
  return {{groundId(), 1}};
}

int ZDFieldGenerator::enemyTransform(int enemyId) const {
  return qm_stoir(cell(rowOf(src.enemyTable, qm_itos(enemyId)), "変身"), 0);
}

std::vector<int> ZDFieldGenerator::oresOf(const std::vector<std::string>& minerals) {
  std::vector<int> ores;
  for (const auto& mineral : minerals) {
    const int id = qm_stoir(mineral, 0);
    if (ZDFieldObject::isKouseki(id)) ores.push_back(id);
  }
  return ores;
}

std::vector<ZDFloorCell> ZDFieldGenerator::drawFloor(const ZDFieldMap& map, int floor, std::mt19937& rng) const {
  const int ground = groundId();
  const auto ratios = floorRatioTable(floor);
  std::vector<ZDFloorCell> cells(kCellsPerFloor);
  for (int c = 0; c < kCellsPerFloor; ++c) {
    const size_t i = size_t(floor) * kCellsPerFloor + size_t(c);
    ZDFloorCell& out = cells[size_t(c)];
    if (floor <= map.lastFloorIndex) {
      out.objectId = i < map.cellIds.size() ? map.cellIds[i] : ZDGameCommon::ID_FIELD_OBJECT_RAMDOM;
      if (out.objectId == ZDGameCommon::ID_FIELD_OBJECT_RAMDOM) out.objectId = qm_getTargetByRatioData(ratios, rng);
    } else {
      out.objectId = (src.isTimeAttack || src.isBattleField) ? rawGroundId()
                                                              : ZDGameCommon::ID_FIELD_OBJECT_OBSTACLE_ROCK;
    }

    if (ZDFieldObject::isTrap(out.objectId)) {
      out.underId = ground;
    } else if (ZDFieldObject::isEnemy(out.objectId)) {
      const int turn = enemyTransform(out.objectId);
      if (turn == 199) {
        out.underId = src.fieldOres.empty() ? 100 : src.fieldOres[rng() % src.fieldOres.size()];
      } else if (turn >= 300 && turn <= 599) {
        out.underId = qm_stoir(field("地面ID"), turn);
      } else {
        out.underId = turn;
      }
    }
  }
  return cells;
}
