#include "GameDataArchiveFixture.h"

#include <filesystem>

#include "ZDGameCommon.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMCSVData.h"
#include "kit/FileUtils.h"

namespace qmtest {

void GameDataArchiveTest::SetUp() {
  KitTest::SetUp();
  ASSERT_TRUE(QMAppConfig::loadFromFile((fixturesDir() / "keys" / "TEST-ONLY-app-config.json").string()));
  QMKeyMaterial::reloadDeployment();
  kit::FileUtils::getInstance()->setWritablePath(tempDir().string() + "/");
}

void GameDataArchiveTest::TearDown() {
  QMCSVData::setZipInfo("", "");
  kit::FileUtils::getInstance()->reset();
  QMAppConfig::resetToDefaults();
  QMKeyMaterial::reloadDeployment();
  KitTest::TearDown();
}

std::string GameDataArchiveTest::archivePath() const {
  return zd_getArchiveDir() + ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01;
}

std::string GameDataArchiveTest::archivePassword() {
  const QMKeyMaterial& keys = QMKeyMaterial::deployment();
  return qm_makeSecretKeyForZipEncryption(keys.keyArray2, keys.xorKey);
}

void GameDataArchiveTest::packTables(const std::vector<ZipEntry>& tables) {
  std::filesystem::create_directories(zd_getArchiveDir());
  ZipOptions options;
  options.password = archivePassword();
  ASSERT_FALSE(options.password.empty());
  ASSERT_TRUE(makeZip(archivePath(), tables, options));
  QMCSVData::setZipInfo(archivePath(), options.password);
}

}  // namespace qmtest
