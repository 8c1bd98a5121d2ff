/*
 * Test keys and the writable folder are put in force first, because the archive's path and
 * password are worked out from them again on each call; packing then hands both to the CSV tables.
 */
#include "tests/support/data/GameDataArchive.h"

#include <filesystem>

#include "ZDGameCommon.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMCSVData.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

bool useTestGameDataKeys(const std::string& writableDir) {
  if (!QMAppConfig::loadFromFile((fixturesDir() / "keys" / "TEST-ONLY-app-config.json").string())) return false;
  // Follows the configuration load, so that the key material is taken from the test configuration.
  QMKeyMaterial::reloadDeployment();
  kit::FileUtils::getInstance()->setWritablePath(writableDir + "/");
  return true;
}

void dropTestGameDataKeys() {
  QMCSVData::setZipInfo("", "");
  kit::FileUtils::getInstance()->reset();
  QMAppConfig::resetToDefaults();
  QMKeyMaterial::reloadDeployment();
}

std::string gameDataArchivePath() { return zd_getArchiveDir() + ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01; }

std::string gameDataArchivePassword() {
  const QMKeyMaterial& keys = QMKeyMaterial::deployment();
  return qm_makeSecretKeyForZipEncryption(keys.keyArray2, keys.xorKey);
}

bool packGameDataArchive(const std::vector<ZipEntry>& entries) {
  // Throws on failure instead of returning false; an existing folder is fine.
  std::filesystem::create_directories(zd_getArchiveDir());
  ZipOptions options;
  options.password = gameDataArchivePassword();
  // An empty password stops before anything is zipped, and either failure leaves the CSV tables'
  // source unchanged.
  if (options.password.empty() || !makeZip(gameDataArchivePath(), entries, options)) return false;
  QMCSVData::setZipInfo(gameDataArchivePath(), options.password);
  return true;
}

}  // namespace qmtest
