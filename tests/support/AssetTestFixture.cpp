/*
 * Gives each asset test empty caches and builds its inputs, password archives and PNG pictures, in
 * code. One reset function serves both ends of a test, and the base fixture calls it too. Archives
 * go into the base fixture's temporary folder, so they are removed with it at the end of the test.
 */
#include "tests/support/AssetTestFixture.h"

#include <png.h>

#include <cstring>
#include <vector>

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

// The base set-up runs first because it creates the temporary folder that makeArchive writes into.
void AssetTest::SetUp() {
  KitTest::SetUp();
  resetAssetState();
}

// The order of SetUp is reversed: the caches are emptied while the base fixture is still in place.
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
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // The cast keeps the low eight bits, so the bytes run 0, 7, 14 and so on, and byte 37 (259)
  // becomes 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only computes the encoded size, which the second call needs for its
  // buffer. Zero as row stride means tightly packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace qmtest
