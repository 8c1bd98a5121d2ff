/*
 * Builds widget trees from layout files inside a password-protected archive and checks what the
 * shared reader returns and remembers. Both entries come from the same sample layout and differ in
 * version and folder, so differences in the results trace back to those two. Each successful read
 * also changes the reader's base path, which is why it is checked before the next read.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/ui/QMGUIReader.h"
#include "kit/ui/Button.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"
#include "tests/support/AssetSamples.h"
#include "tests/support/AssetTestFixture.h"

namespace {

// Mixed case lets the wrong-password row differ in letter case alone.
const std::string kPassword = "gui-Reader-Pw";

class QMGUIReaderTest : public qmtest::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    zip_ = makeArchive({{"SceneHomeUi_001.ExportJson", qmtest::homeLayoutJson("0.3.0")},
                        {"ui/Common.ExportJson", qmtest::homeLayoutJson("")}},
                       kPassword);
  }
  std::string zip_;
};

TEST_F(QMGUIReaderTest, ReadsLayoutEntriesWithTheirAnimations) {
  QMGUIReader* reader = QMGUIReader::getInstance();
  // The reader is a single shared object, so its state carries over from one read to the next.
  ASSERT_EQ(reader, QMGUIReader::getInstance());
  kit::ui::Widget* root = reader->widgetFromZipJsonFile(zip_, "SceneHomeUi_001.ExportJson", kPassword);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(reader->getBasePath(), "");
  auto* title = root->getChildByName<kit::ui::Text>("g_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getCustomProperty(), "kind=title");  // 0.3.0 is the newer format
  // Reading a layout also registers its animations, filed under the entry name.
  EXPECT_NE(kit::ui::LayoutAnimationManager::getInstance()->getActionByName("SceneHomeUi_001.ExportJson", "出現"),
            nullptr);

  kit::ui::Widget* common = reader->widgetFromZipJsonFile(zip_, "ui/Common.ExportJson", kPassword);
  ASSERT_NE(common, nullptr);
  // The base path is the entry's folder with its slash; the entry at the archive root gave an
  // empty one.
  EXPECT_EQ(reader->getBasePath(), "ui/");
  EXPECT_EQ(common->getChildByName<kit::ui::Widget>("g_title")->getCustomProperty(), "");  // no version: older
  // Image paths in a layout are relative to its entry, so the base path "ui/" comes first in the
  // result.
  EXPECT_EQ(common->getChildByName<kit::ui::Button>("g_ok")->getNormalTexture(), "ui/img/btn.png");
}

TEST_F(QMGUIReaderTest, EntriesThatCannotBeReadGiveNull) {
  // Each row spoils one of the three arguments of a request that otherwise succeeds, so a null
  // result has one cause.
  struct Case {
    const char* what;
    std::string archive, entry, password;
  } cases[] = {
      {"wrong password", zip_, "SceneHomeUi_001.ExportJson", "gui-reader-pw"},
      {"name differs in case", zip_, "scenehomeui_001.ExportJson", kPassword},
      {"missing entry", zip_, "Nothing.ExportJson", kPassword},
      {"no archive path", "", "SceneHomeUi_001.ExportJson", kPassword},
      {"missing archive", (tempDir() / "none.zip").string(), "SceneHomeUi_001.ExportJson", kPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QMGUIReader::getInstance()->widgetFromZipJsonFile(c.archive, c.entry, c.password), nullptr);
  }
}

}  // namespace
