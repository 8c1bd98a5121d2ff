#pragma once
// A row of a master table (see QMCSVData): text to text like a map, kept as
// the row's cells in column order beside the column names its table shares
// by all of its rows. A look-up by column name is one hash look-up in the
// shared column index and one index into the cells.
//
// A name that is no column of the table (or a column past the row's last
// cell) can be set with operator[] as well; such entries are kept with the
// row, after its cells. Iteration gives the cells in column order (the first
// of two columns of one name), then the entries set that way. A copy of a
// row is a row of its own sharing only the column names.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The column names of a table, in file order, with the first column of each
// name.
class QMTableColumns {
 public:
  explicit QMTableColumns(std::vector<std::string> names);
  const std::vector<std::string>& names() const { return names_; }
  // The first column of that name, or -1.
  int find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
  }
  // False for a column whose name an earlier column has.
  bool isFirstOfName(size_t column) const { return first_[column]; }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<bool> first_;
};

class QMTableRow {
 public:
  using key_type = std::string;
  using mapped_type = std::string;
  using value_type = std::pair<const std::string&, const std::string&>;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QMTableRow::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    // What operator-> hands out: the entry held by value.
    struct Arrow {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };
    using pointer = Arrow;

    const_iterator() = default;
    value_type operator*() const { return row_->entryAt(place_); }
    Arrow operator->() const { return Arrow{row_->entryAt(place_)}; }
    const_iterator& operator++() {
      place_ = row_->nextPlace(place_ + 1);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return row_ == o.row_ && place_ == o.place_; }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class QMTableRow;
    const_iterator(const QMTableRow* row, size_t place) : row_(row), place_(place) {}
    const QMTableRow* row_ = nullptr;
    size_t place_ = 0;  // a cell's column, or the cell count plus an extra entry's place
  };
  using iterator = const_iterator;

  QMTableRow() = default;
  QMTableRow(std::initializer_list<std::pair<const std::string, std::string>> entries);
  // A row of the table's columns; cells are added in column order.
  explicit QMTableRow(std::shared_ptr<const QMTableColumns> columns, size_t cellsExpected = 0);

  // Adds the next column's cell (the loader's way of filling a row).
  void appendCell(const char* text, size_t length) { cells_.emplace_back(text, length); }
  // The cells in column order (one for each of the first cellCount()
  // columns): what a table reads a cell out of without going through the
  // row. Entries set by operator[] past them are not among them.
  const std::string* cellData() const { return cells_.data(); }
  size_t cellCount() const { return cells_.size(); }
  const std::shared_ptr<const QMTableColumns>& columns() const { return columns_; }

  const_iterator begin() const { return const_iterator(this, nextPlace(0)); }
  const_iterator end() const { return const_iterator(this, cells_.size() + extras_.size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  const_iterator find(const std::string& key) const;
  size_t count(const std::string& key) const { return find(key) == end() ? 0 : 1; }
  bool contains(const std::string& key) const { return count(key) > 0; }
  // The value of the key; throws std::out_of_range when the row has none.
  const std::string& at(const std::string& key) const;
  // The value of the key, added empty when the row has none.
  std::string& operator[](const std::string& key);
  // Adds each key/value pair whose key the row does not hold yet, as a
  // map's insert does.
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first)
      if (!contains(first->first)) (*this)[first->first] = first->second;
  }
  // Removes the key's entry; 1 when there was one. Removing a cell makes
  // the row one of its own entries, no longer of its table's columns.
  size_t erase(const std::string& key);

  size_t size() const;
  bool empty() const { return begin() == end(); }
  void clear();

  // Equal when both hold the same keys with the same values.
  bool operator==(const QMTableRow& o) const;
  bool operator!=(const QMTableRow& o) const { return !(*this == o); }

 private:
  // The cell's column, or -1 when the row has no cell for the key.
  int cellColumn(const std::string& key) const;
  value_type entryAt(size_t place) const;
  // The first place from `place` on that holds an entry.
  size_t nextPlace(size_t place) const;

  std::shared_ptr<const QMTableColumns> columns_;
  std::vector<std::string> cells_;
  std::vector<std::pair<std::string, std::string>> extras_;
};
