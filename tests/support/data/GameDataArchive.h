#pragma once
// The game-data archive "arc01.zip" built at test time in the writable
// folder's "arc/", protected with the archive password that the test key
// material yields, as the game's set-up finds it.
#include <string>
#include <vector>

#include "tests/support/ZipFixture.h"

namespace qmtest {

// Loads the test-only app configuration and key material and makes the
// folder the writable path (where "arc/" lies); false when the configuration
// does not load.
bool useTestGameDataKeys(const std::string& writableDir);
// Back to the default configuration, key material, file utilities and plain-file tables.
void dropTestGameDataKeys();
std::string gameDataArchivePath();
std::string gameDataArchivePassword();
// Packs the entries into the archive (creating "arc/" when needed) and
// points the CSV tables at it.
bool packGameDataArchive(const std::vector<ZipEntry>& entries);

}  // namespace qmtest
