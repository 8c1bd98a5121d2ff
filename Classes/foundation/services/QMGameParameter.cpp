/*
 * Loads the table with a temporary QMCSVLoader and keeps it as a map from key to a map from column
 * name to cell text. The getters go through cell, which turns an index into a column name and
 * returns null for whatever is missing; each getter then picks its own default.
 */
#include "foundation/services/QMGameParameter.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/Log.h"

std::unique_ptr<QMGameParameter> QMGameParameter::instance_;

// An index stands for a name that is looked up in the file's header, so the value columns may
// stand in any order after the key.
const std::vector<std::string>& QMGameParameter::columnNames() {
  static const std::vector<std::string> names = {"value0", "value1", "value2",
                                                 "value3", "value4", "value5"};
  return names;
}

void QMGameParameter::createInstance(const std::string& archivePath, const std::string& fileName,
                                     const std::string& password) {
  instance_.reset();
  instance_.reset(new QMGameParameter(archivePath, fileName, password));
}

QMGameParameter* QMGameParameter::getInstance() {
  if (!instance_) kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
  return instance_.get();
}

QMGameParameter::QMGameParameter(const std::string& archivePath, const std::string& fileName,
                                 const std::string& password)
    : archivePath_(archivePath), fileName_(fileName), password_(password) {
  reload();
}

void QMGameParameter::reload() {
  table_.clear();
  auto loader = std::make_unique<QMCSVLoader>();
  bool read = archivePath_.empty() ? loader->load(fileName_)
                                   : loader->loadFromZip(archivePath_, fileName_, password_);
  if (!read) return;
  const auto& rows = loader->getData();
  if (rows.empty()) return;
  const auto& header = rows[0];
  // Row 0 is the header whatever it holds; a "#" line counts as a comment only after it.
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    if (cells.empty() || cells[0].empty() || cells[0][0] == '#') continue;
    if (table_.count(cells[0])) continue;
    std::unordered_map<std::string, std::string> row;
    // With the header "key,value0,value1" the row "speed,5" stores key and value0 only: for index
    // 1 getInt gives 0 and getString "undefined". Cells beyond the header are dropped.
    for (size_t i = 0; i < cells.size() && i < header.size(); ++i) row.emplace(header[i], cells[i]);
    table_.emplace(cells[0], std::move(row));
  }
}

// The pointer leads into the table and is valid until the next reload.
const std::string* QMGameParameter::cell(const std::string& key, unsigned index) const {
  if (index >= columnNames().size()) return nullptr;
  auto row = table_.find(key);
  if (row == table_.end()) return nullptr;
  auto it = row->second.find(columnNames()[index]);
  return it == row->second.end() ? nullptr : &it->second;
}

int QMGameParameter::getInt(const std::string& key, unsigned index) const {
  const std::string* c = cell(key, index);
  return c ? qm_stoir(*c, 0) : 0;
}

float QMGameParameter::getFloat(const std::string& key, unsigned index) const {
  const std::string* c = cell(key, index);
  return c ? qm_stofr(*c, 0) : 0.0f;
}

bool QMGameParameter::getBool(const std::string& key, unsigned index) const {
  const std::string* c = cell(key, index);
  return c && !c->empty() && *c != "0";
}

std::string QMGameParameter::getString(const std::string& key, unsigned index) const {
  // Checked here because cell returns null both for a bad index and for a missing cell, and the
  // two have different answers.
  if (index >= columnNames().size()) return "";
  const std::string* c = cell(key, index);
  return c ? *c : "undefined";
}

// Each coordinate falls back to 0 on its own.
kit::Vec2 QMGameParameter::getPt(const std::string& key) const {
  const std::string* x = cell(key, 0);
  const std::string* y = cell(key, 1);
  return kit::Vec2(x ? qm_stofr(*x, 0) : 0.0f, y ? qm_stofr(*y, 0) : 0.0f);
}
