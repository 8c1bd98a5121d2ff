/*
 * Loads the test key material from the temporary folder before each test and drops it before the
 * base teardown, while the archive's path, password and packing come from the shared archive
 * helpers.
 */
#include "GameDataArchiveFixture.h"

#include "tests/support/data/GameDataArchive.h"

namespace qmtest {

void GameDataArchiveTest::SetUp() {
  KitTest::SetUp();
  ASSERT_TRUE(useTestGameDataKeys(tempDir().string()));
}

void GameDataArchiveTest::TearDown() {
  dropTestGameDataKeys();
  KitTest::TearDown();
}

std::string GameDataArchiveTest::archivePath() const { return gameDataArchivePath(); }

std::string GameDataArchiveTest::archivePassword() { return gameDataArchivePassword(); }

void GameDataArchiveTest::packTables(const std::vector<ZipEntry>& tables) {
  ASSERT_TRUE(packGameDataArchive(tables));
}

}  // namespace qmtest
