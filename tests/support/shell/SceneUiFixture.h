#pragma once
// Fixture for the shared scene UI (for the tests of shell and the scenes above): the user-data store of UserDataStoreTest,
// empty asset caches, the event bus recording what is sent, sound effects
// switched on, a small text table, and a running scene into which tests load
// the shared layout "Ui_Common01" read out of a password-protected archive
// packed with zip -P from sample/ui/.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZDGameCommon.h"
#include "foundation/ui/QMGUIReader.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/Widget.h"
#include "shell/ZDSceneHelperResources.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/foundation/SoundSupport.h"
#include "tests/support/TouchInput.h"
#include "tests/support/data/UserDataStoreFixture.h"
#include "tests/support/ZipFixture.h"

namespace qmtest {

// The folder of the shared layout and its sprite sheet.
inline std::filesystem::path sampleUiDir() { return sourceDir() / "sample" / "ui"; }

// Every file of sample/ui/ as an archive entry of the same name.
inline std::vector<ZipEntry> sampleUiEntries() {
  std::vector<ZipEntry> entries;
  for (const char* name : {"Ui_Common01.ExportJson", "ui_common.plist", "ui_common.png"})
    entries.push_back({name, readFile(sampleUiDir() / name)});
  return entries;
}

// The texts the shared panels read.
inline std::string sceneUiStrings() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
         "<key>s020</key><string>とじる</string>"
         "<key>s045</key><string>端末の時刻を確認してください</string>"
         "<key>s265</key><string>採掘効果</string>"
         "<key>s266</key><string>バトル効果</string>"
         "<key>s275</key><string>__name__＋__num__</string>"
         "</dict></dict></plist>";
}

class SceneUiTest : public UserDataStoreTest {
 protected:
  using WidgetMap = std::unordered_map<std::string, kit::ui::Widget*>;

  void SetUp() override {
    UserDataStoreTest::SetUp();
    resetAssetState();
    writeFile(tempDir() / "SceneUiStrings.plist", sceneUiStrings());
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "SceneUiStrings.plist").string()));
    QMGameEvent::createInstance();
    for (const char* name : {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL"})
      QMGameEvent::getInstance()->addListener(name, "SceneUiTest", [this, name](void*) { sent.push_back(name); });
    startSoundWithEffectsOn(tempDir());
    kit::SimpleAudioEngine::getInstance()->reset();
    scene = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene);
  }

  void TearDown() override {
    widgets.clear();
    kit::Director::getInstance()->reset();
    resetAssetState();
    UserDataStoreTest::TearDown();
  }

  // Packs sample/ui/ and the extra entries with the game's archive password
  // into a new "arc01.zip" in the archive folder "arc/" of the writable path,
  // where the game looks for its data archive, and returns its path.
  std::string packArchive(const std::vector<ZipEntry>& extra = {}) {
    std::vector<ZipEntry> entries = sampleUiEntries();
    entries.insert(entries.end(), extra.begin(), extra.end());
    const auto path = tempDir() / "arc" / "arc01.zip";
    std::filesystem::remove(path);
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(makeZip(path, entries, ZipOptions(password())));
    zdsh_dropZipTableOfContents(path.string());
    return path.string();
  }
  static std::string password() { return zd_getArchivePassword(); }

  // Reads the layout from the archive, adds its root to the scene and enters
  // its "g_" widgets into `widgets`; null when it cannot be read.
  kit::ui::Widget* loadLayout(const std::string& archive, const std::string& entry) {
    kit::ui::Widget* root = QMGUIReader::getInstance()->widgetFromZipJsonFile(archive, entry, password());
    if (!root) return nullptr;
    scene->addChild(root);
    qm_addGlobalWidgetName(widgets, root);
    return root;
  }

  // Packs the archive and loads "Ui_Common01.ExportJson" from it.
  kit::ui::Widget* loadCommonLayout(const std::vector<ZipEntry>& extra = {}) {
    archive = packArchive(extra);
    return loadLayout(archive, "Ui_Common01.ExportJson");
  }

  // Puts the frames of the sample sprite sheet into the sprite-frame cache.
  static void addSampleSpriteFrames() {
    kit::Texture2D* texture =
        kit::TextureCache::getInstance()->addImageData(readFile(sampleUiDir() / "ui_common.png"), "ui_common.png");
    kit::SpriteFrameCache::getInstance()->addSpriteFramesWithFileContent(
        readFile(sampleUiDir() / "ui_common.plist"), texture);
  }

  static kit::Vec2 centreOf(kit::ui::Widget* widget) {
    const kit::Size& s = widget->getContentSize();
    return widget->convertToWorldSpace(kit::Vec2(s.width / 2, s.height / 2));
  }
  // A quick tap at the widget's centre.
  static void tap(kit::ui::Widget* widget) {
    const kit::Vec2 p = centreOf(widget);
    touchDown(p);
    touchUp(p);
  }
  static void tapAt(const kit::Vec2& p) {
    touchDown(p);
    touchUp(p);
  }

  // The sound effects asked for so far (waiting or played), by sound name.
  std::vector<std::string> effects() const {
    std::vector<std::string> names;
    for (const auto& call : kit::SimpleAudioEngine::getInstance()->calls(kit::SimpleAudioEngine::Call::PlayEffect))
      names.push_back(call.file);
    for (const std::string& file : QMSoundManager::getInstance()->pendingEffects()) names.push_back(file);
    return names;
  }

  kit::Scene* scene = nullptr;
  std::string archive;
  WidgetMap widgets;
  std::vector<std::string> sent;  // button events sent on the bus, in order
};

}  // namespace qmtest
