#pragma once
// The field master: the fields ("MstField.csv") and their categories
// ("MstFieldCategory.csv"), the planets and event areas of the mine selection.
// Answers which categories and fields there are, which are open at a quest
// level and which minerals a field or a category yields.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstField {
 public:
  using Row = QMCSVData::Row;

  // Loads "MstFieldCategory.csv", then "MstField.csv".
  ZDMstField();
  ~ZDMstField();
  ZDMstField(const ZDMstField&) = delete;
  ZDMstField& operator=(const ZDMstField&) = delete;

  QMCSVData* getFieldData() const { return fieldData.get(); }
  QMCSVData* getCategoryData() const { return categoryData.get(); }

  // The category rows of one kind ("normal", "battle", "event", ...) sorted
  // by id as numbers; built on the first request and kept (the reference
  // stays valid for the object's life).
  const std::vector<Row>& getCategories(const std::string& kind);
  // The field rows of one category, sorted and kept the same way.
  const std::vector<Row>& getListByCategoryId(const std::string& categoryId);

  // Open when the row's "QLv" (100000 when missing) is strictly less than the
  // quest level.
  bool isUnlockedFieldCategory(const std::string& categoryId, int questLevel) const;
  bool isUnlockedField(const std::string& fieldId, int questLevel) const;

  // How many of the keys "4" + field id + 0, 1, 2 the map holds.
  int getNumberOfGainedCollectionItems(const std::string& fieldId,
                                       const std::unordered_map<std::string, int>& items) const;

  // The minerals of a field: from the compiled-in table when it lists the
  // field, else from the field's generation files. Jewels only when asked.
  std::vector<std::string> getFieldMineral(const std::string& fieldId, bool withJewels) const;
  // The minerals the field's ratio tables and object map can produce, without
  // duplicates in ascending text order; empty when one of the three files
  // does not load.
  std::vector<std::string> getFieldMineralFromFile(const std::string& fieldId, bool withJewels) const;
  // The minerals of every field of a category, in ascending text order.
  std::vector<std::string> getCategoryMineral(const std::string& categoryId, bool withJewels);

 private:
  std::unique_ptr<QMCSVData> categoryData;
  std::unique_ptr<QMCSVData> fieldData;
  std::unordered_map<std::string, std::vector<Row>> categoriesByKind;
  std::unordered_map<std::string, std::vector<Row>> fieldsByCategory;
};
