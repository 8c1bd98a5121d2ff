#include "tests/support/AssetTestFixture.h"

#include "kit/ArchiveSettings.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/CSLoader.h"
#include "kit/ui/LayoutAnimation.h"

namespace qmtest {

void resetAssetState() {
  kit::LoaderSettings::shared().reset();
  kit::TextureCache::getInstance()->removeAllTextures();
  kit::TextureCache::getInstance()->setProbe(nullptr);
  kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
  kit::armature::ArmatureDataManager::getInstance()->clear();
  kit::ui::LayoutAnimationManager::getInstance()->releaseAllActions();
  kit::ui::CSLoader::purgeTimelineCache();
}

void AssetTest::SetUp() {
  KitTest::SetUp();
  resetAssetState();
}

void AssetTest::TearDown() {
  resetAssetState();
  KitTest::TearDown();
}

std::string AssetTest::makeArchive(const std::vector<ZipEntry>& entries, const std::string& password) {
  auto path = tempDir() / "arc01.zip";
  EXPECT_TRUE(makeZip(path, entries, ZipOptions(password)));
  return path.string();
}

void AssetTest::useArchiveEverywhere(const std::string& archive, const std::string& password) {
  auto& s = kit::LoaderSettings::shared();
  s.image.setZipInfo(archive, password);
  s.sprite.setZipInfo(archive, password);
  s.armature.setZipInfo(archive, password);
  s.binaryLayout.setZipInfo(archive, password);
  s.timeline.setZipInfo(archive, password);
}

std::string pngBytes(unsigned width, unsigned height) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  for (unsigned v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xff);
  b += std::string(16, '\x01');
  return b;
}

}  // namespace qmtest
