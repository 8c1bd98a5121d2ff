/*
 * Keeps a table row as cells matched by position to shared column names, plus a list of extra
 * entries for other keys. Both form one run of places: cells come first and extras follow from the
 * cell count on. find turns a key into such a place, nextPlace steps over repeated columns, and
 * entryAt turns a place back into a key and value.
 */
#include "foundation/utils/QMTableRow.h"

#include <algorithm>
#include <stdexcept>

QMTableColumns::QMTableColumns(std::vector<std::string> names) : names_(std::move(names)) {
  index_.reserve(names_.size());
  first_.reserve(names_.size());
  // emplace leaves an existing name alone and reports false, so the names id, name, id give the
  // index id=0, name=1 and the flags true, true, false.
  for (size_t i = 0; i < names_.size(); ++i) first_.push_back(index_.emplace(names_[i], static_cast<uint32_t>(i)).second);
}

QMTableRow::QMTableRow(std::initializer_list<std::pair<const std::string, std::string>> entries) {
  for (const auto& [key, value] : entries) (*this)[key] = value;
}

QMTableRow::QMTableRow(std::shared_ptr<const QMTableColumns> columns, size_t cellsExpected)
    : columns_(std::move(columns)) {
  cells_.reserve(cellsExpected);
}

int QMTableRow::cellColumn(const std::string& key) const {
  if (!columns_) return -1;
  const int column = columns_->find(key);
  // A row may be shorter than its table: with 3 cells, column 3 counts as absent and its key is
  // looked up among the extras.
  if (column < 0 || static_cast<size_t>(column) >= cells_.size()) return -1;
  return column;
}

QMTableRow::value_type QMTableRow::entryAt(size_t place) const {
  if (place < cells_.size()) return value_type(columns_->names()[place], cells_[place]);
  const auto& extra = extras_[place - cells_.size()];
  return value_type(extra.first, extra.second);
}

size_t QMTableRow::nextPlace(size_t place) const {
  while (place < cells_.size() && !columns_->isFirstOfName(place)) ++place;
  return place;
}

QMTableRow::const_iterator QMTableRow::find(const std::string& key) const {
  const int column = cellColumn(key);
  if (column >= 0) return const_iterator(this, static_cast<size_t>(column));
  for (size_t i = 0; i < extras_.size(); ++i)
    if (extras_[i].first == key) return const_iterator(this, cells_.size() + i);
  return end();
}

const std::string& QMTableRow::at(const std::string& key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("QMTableRow::at: no entry " + key);
  // The entry is a pair of references into the row, so this reference outlives the temporary made
  // by operator->.
  return it->second;
}

std::string& QMTableRow::operator[](const std::string& key) {
  const int column = columns_ ? columns_->find(key) : -1;
  if (column >= 0 && static_cast<size_t>(column) < cells_.size()) return cells_[static_cast<size_t>(column)];
  for (auto& extra : extras_)
    if (extra.first == key) return extra.second;
  // Growing the list may move its entries, so references to earlier extras must not be kept across
  // this call.
  extras_.emplace_back(key, std::string());
  return extras_.back().second;
}

size_t QMTableRow::erase(const std::string& key) {
  if (cellColumn(key) >= 0) {
    // Rare (rows copied out and edited): the row takes its entries over.
    std::vector<std::pair<std::string, std::string>> entries;
    // The copy must be complete before cells_ is cleared, because the entries refer to the cells.
    for (const auto& [k, v] : *this)
      if (k != key) entries.emplace_back(k, v);
    columns_.reset();
    cells_.clear();
    extras_ = std::move(entries);
    return 1;
  }
  auto it = std::find_if(extras_.begin(), extras_.end(), [&](const auto& e) { return e.first == key; });
  if (it == extras_.end()) return 0;
  extras_.erase(it);
  return 1;
}

// Walks the whole row, since columns with a repeated name do not count.
size_t QMTableRow::size() const { return static_cast<size_t>(std::distance(begin(), end())); }

void QMTableRow::clear() {
  cells_.clear();
  extras_.clear();
}

bool QMTableRow::operator==(const QMTableRow& o) const {
  if (size() != o.size()) return false;
  for (const auto& [key, value] : *this) {
    auto it = o.find(key);
    if (it == o.end() || it->second != value) return false;
  }
  return true;
}
