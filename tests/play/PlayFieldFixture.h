#pragma once
// Fixture for field generation and the field on screen: a running scene, the
// fixture fields of tests/fixtures/play on the search path behind the
// temporary folder (so a test overrides a file by writing it there), the
// masters loaded from them, and sprite frames registered by name with rects
// that tell which picture a sprite shows.
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/FileUtils.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "play/ZDFieldGenerator.h"
#include "play/ZDFieldMasters.h"
#include "tests/support/SceneTestFixture.h"

namespace qmtest {

class PlayFieldTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string(), (fixturesDir() / "play").string()});
    QMCSVData::setZipInfo("", "");
    tuning("");
  }

  void TearDown() override {
    kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    SceneTest::TearDown();
  }

  // The tuning table with these rows ("key,value0" lines) after its header.
  void tuning(const std::string& rows) {
    writeFile(tempDir() / "GameParameter.csv", "キー,value0,value1,value2,value3,value4,value5\n" + rows);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }

  // Loads the masters and the field's tables (after the test's overrides)
  // and describes the field of that id in "MstField.csv".
  ZDFieldSources load(const std::string& fieldId, std::vector<int> petKoukaIds = {}) {
    fieldTable = std::make_unique<QMCSVData>("MstField.csv");
    masters = std::make_unique<ZDFieldMasters>(fieldId);
    return describe(fieldTable->getDataById(fieldId), std::move(petKoukaIds));
  }

  // The loaded masters with a field row of the test's own; the field's ores
  // are 100 and 101, and its object map is a plain file.
  ZDFieldSources describe(const QMCSVData::Row& fieldRow, std::vector<int> petKoukaIds = {}) {
    ZDFieldSources s = masters->sources(fieldRow, std::move(petKoukaIds), {100, 101});
    s.objectMapArchivePath.clear();
    s.objectMapKey.clear();
    return s;
  }

  // Registers sprite frames of one texture, the i-th name at rect (i, 0, 1, 1).
  void frames(const std::vector<std::string>& names) {
    kit::Texture2D* texture = kit::Texture2D::create("tex01.png", kit::Size(1024, 1));
    for (const auto& name : names)
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(
          kit::SpriteFrame::create(texture, kit::Rect(float(frameCount++), 0, 1, 1)), name);
  }

  // True when the sprite shows the named frame.
  static bool shows(kit::Sprite* sprite, const std::string& frame) {
    kit::SpriteFrame* f = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    return sprite && f && sprite->getTexture() == f->getTexture() &&
           sprite->getTextureRect().origin.x == f->getRect().origin.x;
  }

  std::unique_ptr<QMCSVData> fieldTable;
  std::unique_ptr<ZDFieldMasters> masters;

 private:
  int frameCount = 0;
};

}  // namespace qmtest
