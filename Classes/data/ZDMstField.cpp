/*
 * Answers questions about fields from two tables loaded at construction. Rows grouped by kind or
 * category are filtered and sorted on first request, then served from a map. Minerals of a field
 * come from a compiled-in list or, failing that, are worked out from the field's ratio table, the
 * ratio master and its object map; a category merges the results of its fields. Unlock checks read
 * the tables directly and do not touch the cached groups.
 */
#include "data/ZDMstField.h"

#include <set>

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDObjectMapData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"

namespace {

// Stands in for a missing "QLv", so that a row without one stays locked at ordinary quest levels.
constexpr int kLockedQuestLevel = 100000;

// The mineral id n is collected when it is an ore, or a jewel and jewels are
// asked for.
bool isCollected(int n, bool withJewels) {
  return ZDFieldObjectIds::isKouseki(n) || (withJewels && ZDFieldObjectIds::isJewel(n));
}

// Rows lacking the column are skipped, and matches are copied, so sorting leaves the table's own
// order alone.
std::vector<ZDMstField::Row> sortedRowsWhere(const QMCSVData& table, const std::string& column,
                                             const std::string& value) {
  std::vector<ZDMstField::Row> rows;
  for (const auto& row : table.getDataAll()) {
    auto it = row.find(column);
    if (it != row.end() && it->second == value) rows.push_back(row);
  }
  qm_getSortedByKeyname(rows, "id", false, true);
  return rows;
}

// The debug switch that reads loose files instead of the data archive; off
// when there are no debug switches.
bool useLooseFiles() {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("zipデータを利用しない");
}

}  // namespace

ZDMstField::ZDMstField()
    : categoryData(std::make_unique<QMCSVData>("MstFieldCategory.csv")),
      fieldData(std::make_unique<QMCSVData>("MstField.csv")) {
  categoriesByKind.reserve(10);
  fieldsByCategory.reserve(10);
}

ZDMstField::~ZDMstField() = default;

// A kind without rows is kept as an empty list and not searched again. References handed out
// earlier survive new entries, because an unordered_map does not move its elements when it grows;
// erasing or clearing entries would break them.
const std::vector<ZDMstField::Row>& ZDMstField::getCategories(const std::string& kind) {
  auto it = categoriesByKind.find(kind);
  if (it == categoriesByKind.end()) {
    it = categoriesByKind.emplace(kind, sortedRowsWhere(*categoryData, "種類", kind)).first;
  }
  return it->second;
}

const std::vector<ZDMstField::Row>& ZDMstField::getListByCategoryId(const std::string& categoryId) {
  auto it = fieldsByCategory.find(categoryId);
  if (it == fieldsByCategory.end()) {
    it = fieldsByCategory.emplace(categoryId, sortedRowsWhere(*fieldData, "カテゴリID", categoryId)).first;
  }
  return it->second;
}

bool ZDMstField::isUnlockedFieldCategory(const std::string& categoryId, int questLevel) const {
  // The comparison is strict: a category with "QLv" 5 is still closed at quest level 5 and opens
  // at 6.
  return qm_stoir(categoryData->getVal(categoryId, "QLv"), kLockedQuestLevel) < questLevel;
}

bool ZDMstField::isUnlockedField(const std::string& fieldId, int questLevel) const {
  return qm_stoir(fieldData->getVal(fieldId, "QLv"), kLockedQuestLevel) < questLevel;
}

int ZDMstField::getNumberOfGainedCollectionItems(const std::string& fieldId,
                                                 const std::unordered_map<std::string, int>& items) const {
  int count = 0;
  for (int i = 0; i < ZDGameCommon::NUM_COLLECTION_ITEM; ++i) {
    // For field "101" the keys are "41010", "41011" and so on. Only the presence of the key
    // matters, not its number.
    if (items.count("4" + fieldId + qm_itos(i))) ++count;
  }
  return count;
}

std::vector<std::string> ZDMstField::getFieldMineral(const std::string& fieldId, bool withJewels) const {
  auto known = ZDGameCommon::FIELD_KOUSEKI_DATA.find(fieldId);
  if (known == ZDGameCommon::FIELD_KOUSEKI_DATA.end()) return getFieldMineralFromFile(fieldId, withJewels);
  std::vector<std::string> minerals;
  for (const auto& id : known->second) {
    // The compiled-in list keeps its own order, and only jewels are filtered out of it. An id that
    // is no number reads as 0 and therefore stays.
    if (withJewels || !ZDFieldObjectIds::isJewel(qm_stoir(id, 0))) minerals.push_back(id);
  }
  return minerals;
}

// Every call loads the files again, as nothing is cached here; callers that need the result often
// should keep it.
std::vector<std::string> ZDMstField::getFieldMineralFromFile(const std::string& fieldId,
                                                             bool withJewels) const {
  QMCSVData ratioTable("EmeRatio" + fieldId + ".csv");
  if (ratioTable.loadFailed) return {};
  QMCSVData ratioMaster("MstEmeRatio.csv");
  if (ratioMaster.loadFailed) return {};
  const std::string mapName = "ObjectMap" + fieldId + ".csv";
  std::unique_ptr<ZDObjectMapData> map;
  if (useLooseFiles()) {
    map = std::make_unique<ZDObjectMapData>(mapName, "", "");
  } else {
    map = std::make_unique<ZDObjectMapData>(
        mapName, zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), zd_getArchivePassword());
  }
  if (map->loadFailed) return {};

  // Many rows can name the same ratio id; the set makes sure each one is looked up once.
  std::set<std::string> ratioIds;
  for (const auto& row : ratioTable.getDataAll()) {
    auto it = row.find("emeRatioID");
    ratioIds.insert(it == row.end() ? std::string() : it->second);
  }
  std::set<std::string> minerals;
  for (const auto& ratioId : ratioIds) {
    for (const auto& [column, weight] : ratioMaster.getDataById(ratioId)) {
      // The column name is the mineral id and the cell its weight, so an empty or "0" cell means
      // the mineral does not occur.
      if (weight.empty() || weight == "0") continue;
      // Columns whose names are no numbers become -1 and fail the range test, which drops them
      // without a list of exceptions.
      if (isCollected(qm_stoir(column, -1), withJewels)) minerals.insert(column);
    }
  }
  // Objects placed directly on the map count too, even if no ratio row yields them.
  for (int value : map->getList()) {
    if (isCollected(value, withJewels)) minerals.insert(qm_itos(value));
  }
  return {minerals.begin(), minerals.end()};
}

// Not const, because fetching the category's rows may fill the cache. The set removes minerals
// shared by several fields.
std::vector<std::string> ZDMstField::getCategoryMineral(const std::string& categoryId, bool withJewels) {
  std::set<std::string> minerals;
  for (const auto& row : getListByCategoryId(categoryId)) {
    auto it = row.find("id");
    auto field = getFieldMineral(it == row.end() ? std::string() : it->second, withJewels);
    minerals.insert(field.begin(), field.end());
  }
  return {minerals.begin(), minerals.end()};
}
