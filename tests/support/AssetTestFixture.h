#pragma once
// Fixture for tests of the asset loaders: the kit fixture plus loader
// settings, texture, sprite-frame, armature, layout-animation and timeline
// caches emptied before and
// after each test, and a password archive made in the temporary folder.
#include <string>
#include <vector>

#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace qmtest {

// Loader settings, texture, sprite-frame, armature, layout-animation and
// timeline caches emptied.
void resetAssetState();

class AssetTest : public KitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the archive "arc01.zip" in the temporary folder with the entries
  // encrypted with the password; returns its full path.
  std::string makeArchive(const std::vector<ZipEntry>& entries, const std::string& password);
  // Points every loader family at the archive with the password.
  static void useArchiveEverywhere(const std::string& archive, const std::string& password);
};

// A PNG image of that size (RGBA, a pattern of pixels), encoded by libpng.
std::string pngBytes(unsigned width, unsigned height);

}  // namespace qmtest
