/*
 * Checks that a file is replaced as a whole or not at all, and that a rename takes over an
 * existing target. Counting what lies in the test's folder after a write shows whether a temporary
 * file was left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/AtomicFile.h"
#include "tests/support/KitTestFixture.h"

namespace {

class AtomicFileTest : public qmtest::KitTest {
 protected:
  std::string path(const char* name) const { return (tempDir() / name).string(); }
  // Counts files and folders of the top level alike, without going into subfolders.
  size_t filesInFolder() const {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(tempDir())) (void)e, ++n;
    return n;
  }
};

TEST_F(AtomicFileTest, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(kit::writeFileAtomically(path("target"), "old"));
  ASSERT_TRUE(kit::writeFileAtomically(path("target"), "new"));
  EXPECT_EQ(qmtest::readFile(path("target")), "new");
  EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(kit::writeFileAtomically(path("target"), "old"));
  // A folder in the way of the rename: the write fails and leaves no temporary file.
  std::filesystem::create_directories(tempDir() / "dir" / "inner");
  EXPECT_FALSE(kit::writeFileAtomically(path("dir"), "new"));
  // The parent folder does not exist, and the write does not create it.
  EXPECT_FALSE(kit::writeFileAtomically(path("missing/target"), "new"));
  EXPECT_EQ(qmtest::readFile(path("target")), "old");
  // The two are "target" and "dir"; "inner" lies one level deeper and is not counted.
  EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(AtomicFileTest, DurableRenameReplacesTheTarget) {
  qmtest::writeFile(tempDir() / "a", "A");
  qmtest::writeFile(tempDir() / "b", "B");
  EXPECT_TRUE(kit::renameFileDurably(path("a"), path("b")));
  EXPECT_EQ(qmtest::readFile(path("b")), "A");
  // The first rename moved "a" away, so there is no source left and the call has to report
  // failure.
  EXPECT_FALSE(kit::renameFileDurably(path("a"), path("b")));
}

}  // namespace
