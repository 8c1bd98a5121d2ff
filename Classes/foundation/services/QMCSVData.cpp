#include "foundation/services/QMCSVData.h"

#include <algorithm>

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

QMCSVData::~QMCSVData() = default;

void QMCSVData::setZipInfo(const std::string& zipPath, const std::string& password) {
  zipFilename = zipPath;
  zipPasswordMasked = qm_encodeStrByXOR(password, zipPasswordSeed);
}

void QMCSVData::reload() {
  rows.clear();
  idIndex.clear();
  loadFailed = true;

  QMCSVLoader loader;
  std::string content;
  if (!kit::readArchiveOrFile(zipFilename, qm_decodeStrByXOR(zipPasswordMasked, zipPasswordSeed), fileName,
                              content) ||
      !loader.loadFromData(content))
    return;
  loadFailed = false;

  auto& data = loader.getData();
  if (data.empty()) return;
  const std::vector<std::string>& header = data[0];
  rows.reserve(data.size() - 1);
  for (size_t r = 1; r < data.size(); ++r) {
    std::vector<std::string>& cells = data[r];
    if (cells[0].empty()) continue;
    idIndex[cells[0]] = static_cast<int>(rows.size());
    Row row(10);
    const size_t width = std::min(cells.size(), header.size());
    // The loader is ours alone: its cells move into the row.
    for (size_t i = 0; i < width; ++i) row.try_emplace(header[i], std::move(cells[i]));
    rows.push_back(std::move(row));
  }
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
