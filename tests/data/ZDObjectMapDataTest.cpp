/*
 * Checks how an object map is loaded from comma-separated rows, either from a plain file or from
 * an entry of a password archive, and read back by column and row or by one running index. The
 * loadFailed flag tells how the last load went, and a failed load leaves an empty map whose cells
 * read as 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZDObjectMapData.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

qmtest::ZipOptions secretZip() {
  qmtest::ZipOptions options;
  options.password = "secret";
  return options;
}

class ZDObjectMapDataTest : public qmtest::KitTest {
 protected:
  std::string path(const std::string& name) const { return (tempDir() / name).string(); }
};

TEST_F(ZDObjectMapDataTest, ReadsAPlainFileRowByRow) {
  // The blank line makes no row, so " 7,-2" is row 1. Cells are read as leading numbers: abc gives
  // 0, " 7" gives 7 and 5x gives 5.
  qmtest::writeFile(tempDir() / "ObjectMap1.csv", "100,abc,300\r\n\r\n 7,-2\n5x\n");
  ZDObjectMapData map(path("ObjectMap1.csv"), "", "");
  ASSERT_FALSE(map.loadFailed);
  EXPECT_EQ(map.getList(), (std::vector<int>{100, 0, 300, 7, -2, 5}));

  // The rows hold 3, 2 and 1 cells. A column past the end of its own row reads as 0 and must not
  // run on into the next row: (2, 1) is 0, not the 5 that follows in the list.
  const struct {
    int col, row, value;
  } cells[] = {{0, 0, 100}, {2, 0, 300}, {1, 1, -2}, {0, 2, 5},  {3, 0, 0},
               {2, 1, 0},   {0, 3, 0},   {-1, 0, 0}, {0, -1, 0}};
  for (const auto& c : cells) EXPECT_EQ(map.getAt(c.col, c.row), c.value) << c.col << "," << c.row;
  EXPECT_EQ(map.getAt(4), -2);
  EXPECT_EQ(map.getAt(6), 0);
  EXPECT_EQ(map.getAt(-1), 0);
}

TEST_F(ZDObjectMapDataTest, ReadsAnEntryOfAPasswordArchive) {
  ASSERT_TRUE(qmtest::makeZip(tempDir() / "arc.zip", {{"ObjectMap2.csv", "0,101\n210,0\n"}},
                              secretZip()));
  // With an archive given, the first argument names an entry inside it; with an empty archive, as
  // above, it is a path on disk.
  ZDObjectMapData map("ObjectMap2.csv", path("arc.zip"), "secret");
  ASSERT_FALSE(map.loadFailed);
  EXPECT_EQ(map.getList(), (std::vector<int>{0, 101, 210, 0}));
  EXPECT_EQ(map.getAt(0, 1), 210);
}

TEST_F(ZDObjectMapDataTest, FailedLoadsLeaveAnEmptyMap) {
  ASSERT_TRUE(qmtest::makeZip(tempDir() / "arc.zip", {{"ObjectMap2.csv", "1,2\n"}},
                              secretZip()));
  struct Case {
    const char* what;
    std::string file, archive, key;
  };
  const Case cases[] = {
      {"missing plain file", path("none.csv"), "", ""},
      {"missing archive", "ObjectMap2.csv", path("none.zip"), "secret"},
      {"missing entry", "ObjectMap3.csv", path("arc.zip"), "secret"},
      {"wrong password", "ObjectMap2.csv", path("arc.zip"), "wrong"},
      {"entry name of another case", "objectmap2.csv", path("arc.zip"), "secret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZDObjectMapData map(c.file, c.archive, c.key);
    EXPECT_TRUE(map.loadFailed);
    EXPECT_TRUE(map.getList().empty());
    EXPECT_EQ(map.getAt(0, 0), 0);
  }

  // One object can be loaded again and again: a good load clears the failure, and a failed one
  // drops the 9 read before it.
  ZDObjectMapData map(path("none.csv"), "", "");
  qmtest::writeFile(tempDir() / "later.csv", "9\n");
  map.load(path("later.csv"), "", "");
  EXPECT_FALSE(map.loadFailed);
  EXPECT_EQ(map.getList(), (std::vector<int>{9}));
  map.load(path("none.csv"), "", "");
  EXPECT_TRUE(map.loadFailed);
  EXPECT_TRUE(map.getList().empty());
}

}  // namespace
