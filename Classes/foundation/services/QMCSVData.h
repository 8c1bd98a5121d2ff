#pragma once
// One master table read from a comma-separated file: the first row names the
// columns, the first column is the row id. Rows stay in file order and are
// indexed by id; the last row of a repeated id is the one found by id.
//
// Where tables are read from is set once for all tables by setZipInfo: with an
// archive path every table reads its file as an entry of that archive, without
// one it reads a plain file through the search paths.
//
// A row keeps its cells in column order beside the table's column names,
// which all of its rows share (see QMTableRow): finding a cell by id and
// column is a hash look-up of the id and one of the column. A row copied out
// of the table lives on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/utils/QMStringMap.h"

class QMCSVData {
 public:
  using Row = QMTableRow;

  // Stores the name (relative to the archive root, or to the search paths) and
  // loads the table.
  explicit QMCSVData(const std::string& fileName);
  ~QMCSVData();
  QMCSVData(const QMCSVData&) = delete;
  QMCSVData& operator=(const QMCSVData&) = delete;

  // Empties the table and loads the file again under the current settings.
  void reload();

  // True while the last load could not read the file. A file that was read
  // counts as loaded even when it holds only a header or nothing.
  bool loadFailed = true;

  // Every row with a non-empty id, in file order (repeated ids included).
  const std::vector<Row>& getDataAll() const { return rows; }
  // The row of the id, or one shared empty row when the id is unknown.
  const Row& getDataById(const std::string& id) const;
  // The cell of the id and column; "" when either is missing.
  std::string getVal(const std::string& id, const std::string& column) const;

  const std::string& getFileName() const { return fileName; }

  // Archive path and password for every later load; an empty path switches
  // to plain files. The password is kept masked, never in the clear.
  static void setZipInfo(const std::string& zipPath, const std::string& password);

 private:
  // Empties rows, columns and index.
  void clear();
  // Builds rows and index from the file's content.
  void build(const std::string& content);

  std::string fileName;
  // Where an id's row is, and its cells, which getVal reads straight.
  struct RowPlace {
    int row;
    const std::string* cells;
    size_t cellCount;
  };
  std::shared_ptr<const QMTableColumns> columns;
  std::unordered_map<std::string, RowPlace> idIndex;
  std::vector<Row> rows;

  static std::string zipFilename;
  static std::vector<unsigned char> zipPasswordMasked;
  static uint32_t zipPasswordSeed;
};
