/*
 * Checks that the names in a zip archive can be listed without its password, and that an archive
 * which cannot be opened gives an empty list.
 */
#include "foundation/utils/QMZipFilenames.h"

#include <gtest/gtest.h>

#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

class QMZipFilenamesTest : public qmtest::KitTest {};

TEST_F(QMZipFilenamesTest, ListsEveryEntryInDirectoryOrderWithoutPassword) {
  // The name is 306 characters long, so a fixed buffer of 256 would cut it.
  const std::string longName = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                               std::string(100, 'c') + ".csv";
  const auto zip = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"Strings.plist", "x"}, {"GameParameter.csv", "y"}},
                              qmtest::ZipOptions("secret")));
  // The second call on the same path adds to the archive, so it ends up holding both protected and
  // plain entries.
  ASSERT_TRUE(qmtest::makeZip(zip, {{"fmd/a.csv", ""}, {longName, "z"}}));
  EXPECT_EQ(qm_getFilenamesInZip(zip.string()),
            (std::vector<std::string>{"Strings.plist", "GameParameter.csv", "fmd/a.csv", longName}));
}

TEST_F(QMZipFilenamesTest, UnopenableArchivesGiveNoNames) {
  qmtest::writeFile(tempDir() / "bad.zip", "not an archive");
  EXPECT_TRUE(qm_getFilenamesInZip("").empty());
  EXPECT_TRUE(qm_getFilenamesInZip((tempDir() / "none.zip").string()).empty());
  EXPECT_TRUE(qm_getFilenamesInZip((tempDir() / "bad.zip").string()).empty());
}

}  // namespace
