/*
 * Keeps one record for the whole process; the initialiser runs once, so later getInstance calls
 * return the old contents and a caller wanting a fresh record must call clear itself.
 */
#include "data/ZDPlayData.h"

ZDPlayData* ZDPlayData::getInstance() {
  static ZDPlayData* instance = [] {
    auto* record = new ZDPlayData();
    record->clear();
    return record;
  }();
  return instance;
}

void ZDPlayData::clear() {
  toolIds.clear();
  petIds.clear();
  petLevels.clear();
  for (auto& list : reservedLists) list.clear();
  newCollectionItems.clear();
  categoryId = "";
  fieldId = "1";
  serverTimestamp = 0;
  reserved8 = 0;
  for (int& value : reservedInts) value = 0;
  deliverableQuestCount = 0;
  isBackFromPlay = false;
  playReturnFlag = false;
}
