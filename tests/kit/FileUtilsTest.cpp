/*
 * Checks how file names are resolved through search paths, how files and folders are read,
 * written, moved and removed, and how archive passwords are stored in pieces. FileUtils and the
 * loader settings are shared objects, so the file tests reset the former before and after each
 * run. Names are resolved first and then read, so the order of the search paths decides which
 * file's content comes back.
 */
#include "kit/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/ArchiveSettings.h"
#include "tests/support/KitTestFixture.h"

namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    fu = kit::FileUtils::getInstance();
    // Clears search paths and the writable path that an earlier test may have left in the shared
    // object.
    fu->reset();
    // Ends in a slash, so the tests can append names directly.
    root = tempDir().string() + "/";
  }
  void TearDown() override {
    fu->reset();
    KitTest::TearDown();
  }
  kit::FileUtils* fu = nullptr;
  std::string root;
};

TEST_F(FileUtilsTest, WritablePathAlwaysEndsInSlash) {
  fu->setWritablePath(tempDir().string());
  EXPECT_EQ(fu->getWritablePath(), root);
  // A path that already ends in a slash must not get a second one.
  fu->setWritablePath(root);
  EXPECT_EQ(fu->getWritablePath(), root);
  fu->reset();
  // Without a path set, the current folder is used.
  EXPECT_EQ(fu->getWritablePath(), fs::current_path().string() + "/");
}

TEST_F(FileUtilsTest, SearchPathsResolveRelativeNamesInOrder) {
  qmtest::writeFile(tempDir() / "a/only-a.txt", "a");
  qmtest::writeFile(tempDir() / "a/both.txt", "from a");
  qmtest::writeFile(tempDir() / "b/both.txt", "from b");
  qmtest::writeFile(tempDir() / "b/sub/deep.txt", "deep");
  // One path is given without a closing slash and one with it; both must join correctly with a
  // name.
  fu->setSearchPaths({root + "a", root + "b/"});

  EXPECT_EQ(fu->fullPathForFilename("both.txt"), root + "a/both.txt");
  EXPECT_EQ(fu->fullPathForFilename("sub/deep.txt"), root + "b/sub/deep.txt");
  // Folders are found as well as files, so a result here does not prove that a file exists.
  EXPECT_EQ(fu->fullPathForFilename("sub"), root + "b/sub");
  EXPECT_EQ(fu->fullPathForFilename("absent.txt"), "");
  EXPECT_EQ(fu->fullPathForFilename(""), "");
  // An absolute path comes back unchanged, without a check that it exists. For relative names, an
  // empty result means not found.
  EXPECT_EQ(fu->fullPathForFilename("/abs/as/given"), "/abs/as/given");
  EXPECT_EQ(fu->getStringFromFile("both.txt"), "from a");

  // The flag puts the path in front, so "both.txt" now comes from b, while a is still searched for
  // what b lacks.
  fu->addSearchPath(root + "b", true);
  EXPECT_EQ(fu->getStringFromFile("both.txt"), "from b");
  EXPECT_EQ(fu->getStringFromFile("only-a.txt"), "a");
}

TEST_F(FileUtilsTest, ExistenceTellsFilesFromFolders) {
  qmtest::writeFile(tempDir() / "dir/file.txt", "x");
  fu->setSearchPaths({root});
  EXPECT_TRUE(fu->isFileExist(root + "dir/file.txt"));
  EXPECT_TRUE(fu->isFileExist("dir/file.txt"));
  EXPECT_FALSE(fu->isFileExist(root + "dir"));
  EXPECT_FALSE(fu->isFileExist(""));
  EXPECT_FALSE(fu->isFileExist("dir/none.txt"));
  EXPECT_TRUE(fu->isDirectoryExist(root + "dir"));
  EXPECT_TRUE(fu->isDirectoryExist("dir/"));
  EXPECT_FALSE(fu->isDirectoryExist(root + "dir/file.txt"));
}

TEST_F(FileUtilsTest, ReadsAndWritesWholeFilesByteForByte) {
  // The length is given because the text contains a zero byte, at which the plain constructor
  // would stop after 13 of the 23 characters. The line ends would reveal any text-mode
  // translation.
  const std::string bytes("line 1\r\nzero \0 byte\rend", 23);
  ASSERT_TRUE(fu->writeStringToFile(bytes, root + "t.bin"));
  std::string text;
  ASSERT_TRUE(fu->readFile(root + "t.bin", text));
  EXPECT_EQ(text, bytes);
  EXPECT_EQ(fu->getDataFromFile(root + "t.bin"), std::vector<unsigned char>(bytes.begin(), bytes.end()));

  ASSERT_TRUE(fu->writeDataToFile({1, 2, 3}, root + "t.bin"));
  // Three bytes replace 23, so nothing of the longer old content may remain.
  EXPECT_EQ(fu->getDataFromFile(root + "t.bin"), (std::vector<unsigned char>{1, 2, 3}));

  ASSERT_TRUE(fu->writeStringToFile("", root + "empty"));
  // An empty file is a successful read; only the return value tells it from a failure.
  EXPECT_TRUE(fu->readFile(root + "empty", text));
  EXPECT_EQ(text, "");
}

TEST_F(FileUtilsTest, FailedReadsAndWritesSayso) {
  std::string text = "stale";
  EXPECT_FALSE(fu->readFile(root + "missing", text));
  EXPECT_EQ(text, "");
  // The path is an existing folder, which must not pass for an empty file.
  EXPECT_FALSE(fu->readFile(root, text));
  // The short forms return empty content for a missing file, the same as for an empty one. Callers
  // who need the difference use readFile.
  EXPECT_EQ(fu->getStringFromFile(root + "missing"), "");
  EXPECT_TRUE(fu->getDataFromFile(root + "missing").empty());
  // Writing does not create missing folders; createDirectory has to come first.
  EXPECT_FALSE(fu->writeStringToFile("x", root + "no/such/folder/f.txt"));
  EXPECT_FALSE(fu->writeStringToFile("x", ""));
  EXPECT_FALSE(fu->writeStringToFile("x", root));
}

TEST_F(FileUtilsTest, FolderAndFileOperations) {
  ASSERT_TRUE(fu->createDirectory(root + "arc/x/y"));
  // A folder that already exists counts as success, so callers need not check before creating.
  EXPECT_TRUE(fu->createDirectory(root + "arc/x/y"));
  EXPECT_TRUE(fu->isDirectoryExist(root + "arc/x/y"));
  ASSERT_TRUE(fu->writeStringToFile("zip", root + "arc/x/y/arc01.zip"));

  EXPECT_TRUE(fu->renameFile(root + "arc/x/y/arc01.zip", root + "arc/moved.zip"));
  EXPECT_FALSE(fu->isFileExist(root + "arc/x/y/arc01.zip"));
  EXPECT_EQ(fu->getStringFromFile(root + "arc/moved.zip"), "zip");
  ASSERT_TRUE(fu->writeStringToFile("new", root + "arc/other.zip"));
  // The target exists by now and is replaced by the rename.
  EXPECT_TRUE(fu->renameFile(root + "arc/other.zip", root + "arc/moved.zip"));
  EXPECT_EQ(fu->getStringFromFile(root + "arc/moved.zip"), "new");
  EXPECT_FALSE(fu->renameFile(root + "arc/none", root + "arc/n2"));

  // Refuses a folder; only removeDirectory takes those.
  EXPECT_FALSE(fu->removeFile(root + "arc/x"));
  EXPECT_TRUE(fu->removeFile(root + "arc/moved.zip"));
  EXPECT_FALSE(fu->removeFile(root + "arc/moved.zip"));

  // The folder still contains x/y, so the removal goes through the whole tree.
  EXPECT_TRUE(fu->removeDirectory(root + "arc"));
  EXPECT_FALSE(fu->isDirectoryExist(root + "arc"));
  // Nothing is left to remove, yet this succeeds, while removeFile reports false for a missing
  // file.
  EXPECT_TRUE(fu->removeDirectory(root + "arc"));
  EXPECT_FALSE(fu->createDirectory(""));
}

TEST(ArchiveSettings, PasswordIsSplitInQuartersAndJoinedBack) {
  // From five characters on, the first three pieces each take a quarter of the length, rounded
  // down, and the fourth takes the rest: 11 / 4 = 2 gives "ab", "cd", "ef" and "ghijk". Up to four
  // characters stay together in the second piece.
  struct Case {
    std::string password;
    std::array<std::string, 4> pieces;
  } cases[] = {
      {"", {"", "", "", ""}},
      {"abc", {"", "abc", "", ""}},
      {"abcd", {"", "abcd", "", ""}},
      {"abcde", {"a", "b", "c", "de"}},
      {"abcdefgh", {"ab", "cd", "ef", "gh"}},
      {"abcdefghijk", {"ab", "cd", "ef", "ghijk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    kit::ArchiveSettings s;
    s.setZipInfo("/w/arc/arc01.zip", c.password);
    EXPECT_EQ(s.zipFilename, "/w/arc/arc01.zip");
    EXPECT_EQ((std::array<std::string, 4>{s.zipPassword01, s.zipPassword02, s.zipPassword03,
                                          s.zipPassword04}),
              c.pieces);
    EXPECT_EQ(kit::splitPasswordInFour(c.password), c.pieces);
    // Joining the pieces in order gives the password back for each length, the empty one included.
    EXPECT_EQ(s.password(), c.password);
  }
}

TEST(ArchiveSettings, EmptyPathMeansPlainFilesAndResetClearsEveryFamily) {
  auto& shared = kit::LoaderSettings::shared();
  shared.image.setZipInfo("/w/arc01.zip", "pw");
  shared.timeline.setZipInfo("/w/arc01.zip", "pw");
  shared.armatureReader.qmIsSkipLoadingTextures = true;
  shared.binaryLayoutReader.qmEnableModefied = true;
  EXPECT_TRUE(shared.image.usesArchive());
  // Each family has its own settings; the sprite family was not set and keeps reading plain files.
  EXPECT_FALSE(shared.sprite.usesArchive());
  // Setting an empty path is how a single family goes back to plain files.
  shared.image.setZipInfo("", "");
  EXPECT_FALSE(shared.image.usesArchive());

  // Resets the remaining family and the reader flags in one call, passwords included.
  shared.reset();
  EXPECT_FALSE(shared.timeline.usesArchive());
  EXPECT_EQ(shared.timeline.password(), "");
  EXPECT_FALSE(shared.armatureReader.qmIsSkipLoadingTextures);
  EXPECT_FALSE(shared.binaryLayoutReader.qmEnableModefied);
}

}  // namespace
