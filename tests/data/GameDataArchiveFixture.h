#pragma once
// Master tables packed at test time into the game-data archive "arc01.zip" in
// the writable folder's "arc/", protected with the archive password that the
// test key material yields, and the CSV tables pointed at it as the game's
// set-up does.
#include <string>
#include <vector>

#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace qmtest {

class GameDataArchiveTest : public KitTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the tables to the archive (creating it on first use) and points the
  // CSV tables at it.
  void packTables(const std::vector<ZipEntry>& tables);
  std::string archivePath() const;
  static std::string archivePassword();
};

}  // namespace qmtest
