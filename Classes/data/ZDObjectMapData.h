#pragma once
// One field map: the grid of object ids of a field's floors, read from a CSV
// file without a header (every 5 values one row of a floor, every 25 one
// floor). The field master lists a field's minerals from it, and the dig
// builds its floors from it.
#include <string>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/AssetReader.h"

class ZDObjectMapData {
 public:
  // Loads at once: from the password-protected archive when archivePath is
  // not "", else from the plain file.
  ZDObjectMapData(const std::string& fileName, const std::string& archivePath, const std::string& key) {
    load(fileName, archivePath, key);
  }
  ZDObjectMapData(const ZDObjectMapData&) = delete;
  ZDObjectMapData& operator=(const ZDObjectMapData&) = delete;

  // True until a load succeeds; a missing file, archive or entry leaves it set.
  bool loadFailed = true;

  void load(const std::string& fileName, const std::string& archivePath, const std::string& key) {
    rows.clear();
    list.clear();
    loadFailed = true;
    QMCSVLoader loader;
    std::string content;
    if (!kit::readArchiveOrFile(archivePath, key, fileName, content) || !loader.loadFromData(content)) return;
    loadFailed = false;
    for (const auto& line : loader.getData()) {
      std::vector<int> row;
      row.reserve(line.size());
      for (const auto& cell : line) {
        int value = qm_stoir(cell, 0);
        row.push_back(value);
        list.push_back(value);
      }
      rows.push_back(std::move(row));
    }
  }

  // All cell values row by row in file order; empty after a failed load.
  std::vector<int> getList() const { return list; }

  // The value at a column of a line of the file; 0 outside what was read.
  int getAt(int col, int row) const {
    if (loadFailed || col < 0 || row < 0 || size_t(row) >= rows.size()) return 0;
    const auto& line = rows[size_t(row)];
    return size_t(col) < line.size() ? line[size_t(col)] : 0;
  }

  // The value at a position of the flat list; 0 outside it.
  int getAt(int index) const {
    if (index < 0 || size_t(index) >= list.size()) return 0;
    return list[size_t(index)];
  }

 private:
  std::vector<std::vector<int>> rows;
  std::vector<int> list;
};
