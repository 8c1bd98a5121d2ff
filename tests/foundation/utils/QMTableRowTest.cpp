/*
 * Checks a table row that can be read and changed like a string map while its column names sit in
 * a shared object. Cells are appended in column order, and a row may have fewer cells than there
 * are columns. The tests go through lookup and iteration, then changes on a copy, then equality;
 * entriesOf() flattens a row into pairs so that content and order are compared together.
 */
#include "foundation/utils/QMTableRow.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entriesOf(const QMTableRow& row) {
  Entries out;
  for (const auto& [key, value] : row) out.emplace_back(key, value);
  return out;
}

// A row of the columns "id,name,v,v,extra" holding the given cells.
QMTableRow rowOf(const std::vector<std::string>& cells) {
  // Being static, the column object is built once and shared by the rows made here, so a change to
  // one row must not reach it.
  static const auto columns =
      std::make_shared<const QMTableColumns>(std::vector<std::string>{"id", "name", "v", "v", "extra"});
  QMTableRow row(columns, cells.size());
  for (const std::string& cell : cells) row.appendCell(cell.data(), cell.size());
  return row;
}

TEST(QMTableRowTest, ReadsLikeAMapOfItsCells) {
  const QMTableRow full = rowOf({"7", "ore", "first v", "second v", ""});
  const QMTableRow shorter = rowOf({"8", "gem"});
  struct Case {
    const QMTableRow* row;
    std::string key;
    bool present;
    std::string value;
  } cases[] = {
      {&full, "id", true, "7"},          {&full, "v", true, "first v"},  // the first of two columns of a name
      {&full, "extra", true, ""},        {&full, "nope", false, ""},     //
      {&shorter, "name", true, "gem"},   {&shorter, "v", false, ""},     // a short row lacks the later columns
      {&shorter, "extra", false, ""},    {&full, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto it = c.row->find(c.key);
    EXPECT_EQ(it != c.row->end(), c.present);
    EXPECT_EQ(c.row->count(c.key), c.present ? 1u : 0u);
    // An empty cell and a missing one differ: "extra" is found with empty text in the full row,
    // but in the short row find() gives end() and at() throws.
    if (c.present) {
      EXPECT_EQ(it->first, c.key);
      EXPECT_EQ(it->second, c.value);
      EXPECT_EQ(c.row->at(c.key), c.value);
    } else {
      EXPECT_THROW(c.row->at(c.key), std::out_of_range);
    }
  }
  // Iteration: the cells in column order, each name once.
  EXPECT_EQ(entriesOf(full), (Entries{{"id", "7"}, {"name", "ore"}, {"v", "first v"}, {"extra", ""}}));
  // Five cells make four entries, because the second "v" is hidden behind the first and is not
  // counted.
  EXPECT_EQ(full.size(), 4u);
  EXPECT_EQ(entriesOf(shorter), (Entries{{"id", "8"}, {"name", "gem"}}));
  const QMTableRow none;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.find("id") == none.end());
}

TEST(QMTableRowTest, ChangesStayWithTheRowTheyWereMadeOn) {
  const QMTableRow original = rowOf({"7", "ore"});
  // From here on the copy is changed in each possible way, and the original must keep its two
  // entries.
  QMTableRow row = original;
  row["name"] = "changed";      // a cell
  row["v"] = "set";             // a column past the row's cells
  row["bonus"] = "10";          // no column of the table
  row["bonus"] += "0";
  // Entries that belong to a column come in column order, and the added "bonus" follows them. Its
  // += worked on the stored text: "10" + "0" gives "100".
  EXPECT_EQ(entriesOf(row), (Entries{{"id", "7"}, {"name", "changed"}, {"v", "set"}, {"bonus", "100"}}));
  EXPECT_EQ(entriesOf(original), (Entries{{"id", "7"}, {"name", "ore"}}));
  EXPECT_EQ(row.erase("name"), 1u);
  EXPECT_EQ(row.erase("bonus"), 1u);
  EXPECT_EQ(row.erase("bonus"), 0u);
  EXPECT_EQ(row.count("name"), 0u);
  EXPECT_EQ(entriesOf(row), (Entries{{"id", "7"}, {"v", "set"}}));
  // An erased column can be filled again; the erasure must not hide the new value.
  row["name"] = "back";
  EXPECT_EQ(row.at("name"), "back");
  row.clear();
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(original.at("name"), "ore");
}

TEST(QMTableRowTest, RowsAreEqualWhenTheyHoldTheSameEntries) {
  const QMTableRow loaded = rowOf({"7", "ore"});
  // Equality looks at names and values alone: the order of the entries does not matter, nor
  // whether they came from table columns or from a literal list.
  EXPECT_EQ(loaded, (QMTableRow{{"name", "ore"}, {"id", "7"}}));
  EXPECT_NE(loaded, (QMTableRow{{"id", "7"}}));
  EXPECT_NE(loaded, (QMTableRow{{"id", "7"}, {"name", "gem"}}));
  EXPECT_NE(loaded, rowOf({"7", "ore", "v"}));
  EXPECT_EQ(QMTableRow(), QMTableRow());
}

}  // namespace
