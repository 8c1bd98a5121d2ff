/*
 * Checks the one reading function that serves data files from either an archive or a plain file,
 * and the stricter one that reads archive entries only. An empty archive path selects the plain
 * file; otherwise the entry is read and the plain file is never a fallback. Options decide whether
 * the archive name goes through the search paths and whether empty content counts as missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

const std::string kPassword = "data-Pass-7";

// A data folder on the search path holding an archive and plain files; the
// current folder holds neither, so a relative archive name is found only
// through the search paths.
class ArchiveOrFileTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    data_ = tempDir() / "data";
    // "table.csv" exists in the archive and beside it with different text, so the content read
    // shows which source was used: "a,b\n" for the entry, "plain\n" for the file.
    ASSERT_TRUE(qmtest::makeZip(data_ / "arc.zip", {{"table.csv", "a,b\n"}, {"empty.csv", ""}},
                                qmtest::ZipOptions(kPassword)));
    qmtest::writeFile(data_ / "table.csv", "plain\n");
    qmtest::writeFile(data_ / "empty.csv", "");
    kit::FileUtils::getInstance()->addSearchPath(data_.string());
  }
  std::string fullArchivePath() const { return (data_ / "arc.zip").string(); }

  std::filesystem::path data_;
};

TEST_F(ArchiveOrFileTest, ReadsTheEntryWhenAnArchiveIsSetElseThePlainFile) {
  // Each of the other three option sets changes a single field from these defaults, so a differing
  // row can be traced to that field.
  kit::DataFileOptions resolved;
  kit::DataFileOptions asGiven;
  asGiven.resolveArchivePath = false;
  kit::DataFileOptions emptyFileMissing;
  emptyFileMissing.emptyFileIsMissing = true;
  kit::DataFileOptions emptyEntryMissing;
  emptyEntryMissing.emptyEntryIsMissing = true;

  // The rows on empty content come in pairs to show that the two options do not overlap:
  // emptyFileIsMissing has no effect on an archive entry, and emptyEntryIsMissing has none on a
  // plain file.
  struct Case {
    const char* what;
    std::string archive;
    std::string password;
    std::string file;
    kit::DataFileOptions options;
    bool read;
    std::string content;
  } cases[] = {
      {"entry, archive name through the search paths", "arc.zip", kPassword, "table.csv", resolved, true, "a,b\n"},
      {"entry, archive name as given is not searched", "arc.zip", kPassword, "table.csv", asGiven, false, ""},
      {"entry, full archive path as given", fullArchivePath(), kPassword, "table.csv", asGiven, true, "a,b\n"},
      {"missing entry", "arc.zip", kPassword, "other.csv", resolved, false, ""},
      {"wrong password", "arc.zip", "wrong", "table.csv", resolved, false, ""},
      {"missing archive", "none.zip", kPassword, "table.csv", resolved, false, ""},
      {"plain file through the search paths", "", "", "table.csv", resolved, true, "plain\n"},
      {"missing plain file", "", "", "other.csv", resolved, false, ""},
      {"empty plain file", "", "", "empty.csv", resolved, true, ""},
      {"empty plain file read as missing", "", "", "empty.csv", emptyFileMissing, false, ""},
      {"empty plain file, only empty entries missing", "", "", "empty.csv", emptyEntryMissing, true, ""},
      {"empty entry", "arc.zip", kPassword, "empty.csv", resolved, true, ""},
      {"empty entry read as missing", "arc.zip", kPassword, "empty.csv", emptyEntryMissing, false, ""},
      {"empty entry, only empty files missing", "arc.zip", kPassword, "empty.csv", emptyFileMissing, true, ""},
  };
  for (const auto& c : cases) {
    // Starts filled, so a failed read must clear the text and not just leave it alone.
    std::string out = "stale";
    EXPECT_EQ(kit::readArchiveOrFile(c.archive, c.password, c.file, out, c.options), c.read) << c.what;
    EXPECT_EQ(out, c.content) << c.what;
  }
}

TEST_F(ArchiveOrFileTest, AnEntryReadWithoutAnArchivePathFailsEvenWhenThePlainFileExists) {
  std::string out = "stale";
  // Unlike readArchiveOrFile, an empty archive path is an error here and does not select the plain
  // "table.csv", which the search path would find.
  EXPECT_FALSE(kit::readArchiveEntry("", kPassword, "table.csv", out));
  EXPECT_EQ(out, "");
}

}  // namespace
