/*
 * Checks the splitting of text into rows of cells at line ends and commas, before any header or id
 * has a meaning. Some tests hand the text straight to the loader, others let it read a plain file
 * or a zip entry. A successful load replaces the rows held before, while a failed read leaves them
 * alone. The tables of cases build a new loader for each case, so no rows carry over from one to
 * the next.
 */
#include "foundation/services/QMCSVLoader.h"

#include <gtest/gtest.h>

#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

using Rows = QMCSVLoader::Rows;

// LF, CR and CR LF each end a line, with CR LF taken as one. A line that is not empty gives one
// cell more than it has commas, so "a,,b," gives four cells and "," gives two, while an empty line
// gives no row.
TEST(QMCSVLoader, SplitsLinesAndCellsAndInterpretsNothingElse) {
  struct Case {
    const char* what;
    std::string content;
    Rows expected;
  } cases[] = {
      {"empty text", "", {}},
      {"only line ends", "\r\n\n\r\n\r", {}},
      {"LF", "id,name\n1,a\n", {{"id", "name"}, {"1", "a"}}},
      {"CR LF", "id,name\r\n1,a\r\n", {{"id", "name"}, {"1", "a"}}},
      {"lone CR", "id,name\r1,a\r", {{"id", "name"}, {"1", "a"}}},
      {"mixed line ends", "h\r\n1\r2\n3", {{"h"}, {"1"}, {"2"}, {"3"}}},
      {"LF CR is two line ends", "1\n\r2", {{"1"}, {"2"}}},
      {"empty lines skipped", "\n1\n\n\r\n2\n\n", {{"1"}, {"2"}}},
      {"empty cells kept", "a,,b,", {{"a", "", "b", ""}}},
      {"single comma", ",", {{"", ""}}},
      {"no trimming", " , x ", {{" ", " x "}}},
      {"a blank line is a row", " \n", {{" "}}},
      {"no quotes", "\"x,y\",\"z\"", {{"\"x", "y\"", "\"z\""}}},
      {"no comments", "#c,1", {{"#c", "1"}}},
      {"byte-order mark kept", "\xEF\xBB\xBFid,v", {{"\xEF\xBB\xBFid", "v"}}},
      {"bytes kept as stored", "耐久度,\x01\x7f", {{"耐久度", "\x01\x7f"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMCSVLoader loader;
    // Having no rows is no failure: the empty text and the text of line ends alone load with true
    // as well.
    EXPECT_TRUE(loader.loadFromData(c.content));
    EXPECT_EQ(loader.getData(), c.expected);
  }
}

// The split stops at the end of the text, not at the first NUL byte.
TEST(QMCSVLoader, NulBytesArePartOfTheirCells) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    // The contents are written with the s suffix, which keeps the whole length of the literal;
    // made from a plain char pointer, the string would stop at the first NUL. A line holding only
    // a NUL is not empty and stays a row.
    std::string content;
    Rows expected;
  } cases[] = {
      {"inside a cell", "a\0b,c\n"s, {{"a\0b"s, "c"}}},
      {"a cell of its own", "\0,x"s, {{"\0"s, "x"}}},
      {"last byte", "x,\0"s, {{"x", "\0"s}}},
      {"a line of it", "1\n\0\n2"s, {{"1"}, {"\0"s}, {"2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMCSVLoader loader;
    loader.loadFromData(c.content);
    EXPECT_EQ(loader.getData(), c.expected);
  }
}

TEST(QMCSVLoader, LoadFromDataReplacesEarlierData) {
  QMCSVLoader loader;
  loader.loadFromData("a\nb\nc");
  // One row must remain of the two loads; appending would leave four.
  loader.loadFromData("d");
  EXPECT_EQ(loader.getData(), (Rows{{"d"}}));
}

class QMCSVLoaderFileTest : public qmtest::KitTest {};

TEST_F(QMCSVLoaderFileTest, ReadsPlainFilesAndArchiveEntries) {
  const auto plain = tempDir() / "t.csv";
  qmtest::writeFile(plain, "id,v\r\n1,x\r\n");
  const auto zip = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"t.csv", "id,v\n2,y\n"}}, qmtest::ZipOptions("pw-1234")));

  QMCSVLoader loader;
  // load takes the full path here, and the same loader then reads the archive, so the second
  // comparison also shows that data from one source replaces data from the other.
  ASSERT_TRUE(loader.load(plain.string()));
  EXPECT_EQ(loader.getData(), (Rows{{"id", "v"}, {"1", "x"}}));
  ASSERT_TRUE(loader.loadFromZip(zip.string(), "t.csv", "pw-1234"));
  EXPECT_EQ(loader.getData(), (Rows{{"id", "v"}, {"2", "y"}}));
}

TEST_F(QMCSVLoaderFileTest, FailedReadsLeaveTheDataAsItWas) {
  const auto zip = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"t.csv", "id\n1\n"}}, qmtest::ZipOptions("pw-1234")));
  const Rows kept = {{"kept"}};
  struct Case {
    const char* what;
    // The lambdas capture nothing and so convert to a plain function pointer, which lets each case
    // choose between load and loadFromZip.
    bool (*read)(QMCSVLoader&, const std::string& dir);
  } cases[] = {
      {"missing file", [](QMCSVLoader& l, const std::string& d) { return l.load(d + "/none.csv"); }},
      {"empty path", [](QMCSVLoader& l, const std::string&) { return l.load(""); }},
      {"folder", [](QMCSVLoader& l, const std::string& d) { return l.load(d); }},
      {"missing archive",
       [](QMCSVLoader& l, const std::string& d) {
         return l.loadFromZip(d + "/none.zip", "t.csv", "pw-1234");
       }},
      {"missing entry",
       [](QMCSVLoader& l, const std::string& d) {
         // Differs from the stored entry t.csv in case only.
         return l.loadFromZip(d + "/arc01.zip", "T.csv", "pw-1234");
       }},
      {"wrong password",
       [](QMCSVLoader& l, const std::string& d) {
         // One character shorter than the password the archive was made with.
         return l.loadFromZip(d + "/arc01.zip", "t.csv", "pw-123");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMCSVLoader loader;
    // getData gives access to the loader's own rows, so a known row can be planted without a load.
    // It must still be there after the failed read.
    loader.getData() = kept;
    EXPECT_FALSE(c.read(loader, tempDir().string()));
    EXPECT_EQ(loader.getData(), kept);
  }
}

}  // namespace
