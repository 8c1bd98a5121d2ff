#include "foundation/services/QMCSVData.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/AssetReader.h"

std::string QMCSVData::zipFilename;
std::vector<unsigned char> QMCSVData::zipPasswordMasked;
uint32_t QMCSVData::zipPasswordSeed = 0;

namespace {

const QMCSVData::Row& emptyRow() {
  static const QMCSVData::Row row;
  return row;
}

}  // namespace

QMCSVData::QMCSVData(const std::string& name) : fileName(name) { reload(); }

QMCSVData::~QMCSVData() { clear(); }

void QMCSVData::clear() {
  rows.clear();
  rows.shrink_to_fit();
  idIndex = decltype(idIndex)();
  columns.reset();
}

void QMCSVData::setZipInfo(const std::string& zipPath, const std::string& password) {
  zipFilename = zipPath;
  zipPasswordMasked = qm_encodeStrByXOR(password, zipPasswordSeed);
}

void QMCSVData::reload() {
  clear();
  loadFailed = true;

  std::string content;
  if (!kit::readArchiveOrFile(zipFilename, qm_decodeStrByXOR(zipPasswordMasked, zipPasswordSeed), fileName,
                              content))
    return;
  loadFailed = false;
  build(content);
}

void QMCSVData::build(const std::string& content) {
  // Rows are built straight from the split, each cell constructed once in
  // its row. Row 0 is the header.
  const size_t rowEstimate = QMCSVLoader::estimateRowCount(content);
  rows.reserve(rowEstimate);
  std::vector<std::string> header;
  bool inHeader = true;
  size_t width = 0;
  Row* row = nullptr;  // the row being filled; null while a row is skipped
  QMCSVLoader::split(
      content,
      [&](const char* text, size_t length, size_t column) {
        if (inHeader) {
          header.emplace_back(text, length);
        } else if (column == 0) {
          if (length == 0) return;  // no id: the row is skipped
          row = &rows.emplace_back(columns, width);
          row->appendCell(text, length);
        } else if (row && column < width) {
          row->appendCell(text, length);
        }
      },
      [&](size_t) {
        if (inHeader) {
          width = header.size();
          columns = std::make_shared<const QMTableColumns>(std::move(header));
        }
        inHeader = false;
        row = nullptr;
      });
  // The rows are in place: their cells do not move any more. The index is
  // built in one go after them so that its entries lie close together in
  // memory rather than scattered among the rows' cells: a look-up then
  // touches few cache lines. A later row of the same id takes the entry
  // over.
  idIndex.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& built = rows[i];
    idIndex.insert_or_assign(built.cellData()[0], RowPlace{static_cast<int>(i), built.cellData(), built.cellCount()});
  }
}

const QMCSVData::Row& QMCSVData::getDataById(const std::string& id) const {
  auto it = idIndex.find(id);
  return it == idIndex.end() ? emptyRow() : rows[static_cast<size_t>(it->second.row)];
}

std::string QMCSVData::getVal(const std::string& id, const std::string& column) const {
  auto it = idIndex.find(id);
  if (it == idIndex.end() || !columns) return std::string();
  const int c = columns->find(column);
  if (c < 0 || static_cast<size_t>(c) >= it->second.cellCount) return std::string();
  return it->second.cells[c];
}
