/*
 * Builds one text record per pet from user data and the pet master, then sorts user pet ids by
 * comparing those records under an order key. The party set table is made once per sort and handed
 * to the record builder, which saves searching the sets for each pet. Sort values are kept as
 * texts and read as whole numbers when compared. The grid functions turn a position in the sorted
 * list into coordinates, with pages stacked downwards.
 */
#include "pets/ZDPetListOrder.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

const char* const ZDPetListOrder::SETTING_KEY = "petlist_list_order";

std::unordered_map<std::string, int> ZDPetListOrder::makeSetIndexTable() {
  std::unordered_map<std::string, int> table;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return table;
  for (int set = 0; set < ZDGameCommon::MAX_NUM_PET_SET; ++set) {
    for (const std::string& id : user->getPetSetIds(set)) {
      if (!id.empty()) table.emplace(id, set);  // the lowest set keeps the entry
    }
  }
  return table;
}

int ZDPetListOrder::setIndexOf(const std::unordered_map<std::string, int>& table, const std::string& userPetId) {
  auto found = table.find(userPetId);
  return found == table.end() ? NO_SET : found->second;
}

ZDPetRecord ZDPetListOrder::makeRecord(const std::string& userPetId, const QMCSVData* petTable,
                                       const std::unordered_map<std::string, int>& setIndexTable) {
  ZDUserData* user = ZDUserData::getInstance();
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  ZDPetRecord record;
  // Without a master table or a species id these columns stay empty, and the comparison then reads
  // them as 0.
  for (const char* column : {"id", "レア", "スタミナ"}) {
    record[column] = petTable && !petId.empty() ? petTable->getVal(petId, column) : "";
  }
  record["exp"] = qm_mvss(user->getData()->getDictionary("petExp"), userPetId, "");
  // Must follow the lines above, since the stamina is worked out from the experience and base
  // stamina already in the record.
  record["realStamina"] = qm_itos(zddh_getPetStamina(qm_stoir(record["exp"], 0), qm_stoir(record["スタミナ"], 0),
                                                     user->getPetGrowRank(userPetId)));
  record["partySetIdx"] = qm_itos(setIndexOf(setIndexTable, userPetId));
  return record;
}

namespace {

int value(const ZDPetRecord& record, const char* key) {
  auto found = record.find(key);
  return found == record.end() ? 0 : qm_stoir(found->second, 0);
}

// Orders by the key in the direction, then by master id ascending.
bool byKeyThenId(const ZDPetRecord& a, const ZDPetRecord& b, const char* key, bool ascending) {
  // Compared as numbers, so that 9 comes before 10, which a text comparison would reverse.
  const int va = value(a, key);
  const int vb = value(b, key);
  if (va != vb) return ascending ? va < vb : va > vb;
  return value(a, "id") < value(b, "id");
}

}  // namespace

bool ZDPetListOrder::isBefore(const std::string& order, const std::string& aUserPetId, const ZDPetRecord& a,
                              const std::string& bUserPetId, const ZDPetRecord& b) {
  if (order == "lv_asc") return byKeyThenId(a, b, "exp", true);
  if (order == "lv_desc") return byKeyThenId(a, b, "exp", false);
  if (order == "rare_asc") return byKeyThenId(a, b, "レア", true);
  if (order == "rare_desc") return byKeyThenId(a, b, "レア", false);
  if (order == "stamina_desc") return byKeyThenId(a, b, "realStamina", false);
  // Pets in no set carry NO_SET, so they come after those in sets with lower numbers.
  if (order == "partyset_asc") return byKeyThenId(a, b, "partySetIdx", true);
  if (order == "created_desc") {
    // The only order that uses the user pet ids themselves: the greater number comes first, and
    // the master id decides when the numbers are equal.
    const int va = qm_stoir(aUserPetId, 0);
    const int vb = qm_stoir(bUserPetId, 0);
    if (va != vb) return va > vb;
    return value(a, "id") < value(b, "id");
  }
  return value(a, "id") < value(b, "id");
}

std::vector<std::string> ZDPetListOrder::sorted(std::vector<std::string> userPetIds, const std::string& order,
                                                const QMCSVData* petTable) {
  const auto setIndexTable = makeSetIndexTable();
  std::unordered_map<std::string, ZDPetRecord> records;
  // All records exist before the sort starts, so the comparator's lookups find entries and insert
  // none, and no user data is read during the sort.
  for (const std::string& id : userPetIds) records[id] = makeRecord(id, petTable, setIndexTable);
  std::sort(userPetIds.begin(), userPetIds.end(), [&](const std::string& a, const std::string& b) {
    return isBefore(order, a, records[a], b, records[b]);
  });
  return userPetIds;
}

std::string ZDPetListOrder::labelId(const std::string& order) {
  // "type" and the empty key have a label but no rule of their own in isBefore, so they sort by
  // master id.
  static const std::unordered_map<std::string, std::string> labels = {
      {"lv_asc", "s086"},       {"lv_desc", "s087"},      {"rare_asc", "s088"},      {"rare_desc", "s089"},
      {"stamina_desc", "s090"}, {"partyset_asc", "s091"}, {"created_desc", "s092"}, {"type", "s085"},
      {"", "s085"}};
  return qm_mvss(labels, order, "");
}

kit::Vec2 ZDPetGrid::holderPosition(int j) {
  const int k = j % PER_PAGE;
  // Here y is measured down from the page's top edge and is therefore negative. Pet 32 has k = 7,
  // column 2 and row 1, which gives (245, -145).
  return {(j % COLUMNS) * STEP + CELL / 2, -((k / COLUMNS) * STEP + CELL / 2)};
}

kit::Vec2 ZDPetGrid::touchPosition(int j, int pages) {
  // Rows run on across the pages, which works because five rows of 100 fill a page of 500 exactly.
  // Pet 32 of two pages is in row 6, so y is 1000 - 645 = 355, the same spot as 145 below the
  // second page's top at 500.
  return {(j % COLUMNS) * STEP + CELL / 2, pages * PAGE - (CELL / 2 + (j / COLUMNS) * STEP)};
}

kit::Vec2 ZDPetGrid::pagePosition(int p, int pages) { return {PAGE / 2, pages * PAGE - (p * PAGE + PAGE / 2)}; }
