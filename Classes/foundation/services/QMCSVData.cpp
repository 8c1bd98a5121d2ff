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
  // Newest rows first: they are the ones still in the cache.
  while (!rows.empty()) rows.pop_back();
  idIndex = decltype(idIndex)();
  arena.reset();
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
  // Rows are built straight from the split, each cell constructed once in its
  // row's node. Row 0 is the header.
  const size_t rowEstimate = QMCSVLoader::estimateRowCount(content);
  // About what the maps take: a node for each cell (two texts, a link and a
  // hash) and a bucket for each, then the id index. One upstream allocation
  // in the common case.
  constexpr size_t kNodeBytes = 2 * sizeof(std::string) + 2 * sizeof(void*);
  const size_t cellEstimate = content.size() / 4 + 1;
  arena.emplace(cellEstimate * (kNodeBytes + sizeof(void*)) + rowEstimate * (kNodeBytes + sizeof(void*)));
  idIndex = decltype(idIndex)(&*arena);
  rows.reserve(rowEstimate);
  idIndex.reserve(rowEstimate);
  std::vector<std::string> header;
  bool inHeader = true;
  Row* row = nullptr;  // the row being filled; null while a row is skipped
  QMCSVLoader::split(
      content,
      [&](const char* text, size_t length, size_t column) {
        if (inHeader) {
          header.emplace_back(text, length);
        } else if (column == 0) {
          if (length == 0) return;  // no id: the row is skipped
          row = &rows.emplace_back(header.size(), &*arena);
          row->try_emplace(header[0], text, length);
          // A later row of the same id takes the entry over.
          idIndex.insert_or_assign(std::string(text, length), static_cast<int>(rows.size() - 1));
        } else if (row && column < header.size()) {
          row->try_emplace(header[column], text, length);
        }
      },
      [&](size_t) {
        inHeader = false;
        row = nullptr;
      });
}

const QMCSVData::Row& QMCSVData::getDataById(const std::string& id) const {
  auto it = idIndex.find(id);
  return it == idIndex.end() ? emptyRow() : rows[it->second];
}

std::string QMCSVData::getVal(const std::string& id, const std::string& column) const {
  const Row& row = getDataById(id);
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}
