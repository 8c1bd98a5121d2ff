#pragma once
// Fixture for the play scene: the shared scene UI fixture with the play
// layouts of tests/fixtures/play/ui and the fixture fields' object maps packed
// into the game-data archive, the masters read as plain files from
// tests/fixtures/play behind the temporary folder (a test overrides a table by
// writing it there), and a hand-over record for a field.
#include <picojson.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/ZDPlayData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"
#include "tests/support/shell/SceneUiFixture.h"

namespace qmtest {

class ScenePlayTest : public SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths(
        {tempDir().string(), (fixturesDir() / "play").string(), (fixturesDir() / "play" / "ui").string()});
    QMCSVData::setZipInfo("", "");
    tuning("");
    ZDPlayData::getInstance()->clear();
    ZDPlayData::getInstance()->fieldId = "100101";
  }

  void TearDown() override {
    ZDPlayData::getInstance()->clear();
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    SceneUiTest::TearDown();
  }

  // The tuning table with these rows ("key,value0" lines) after its header.
  void tuning(const std::string& rows) {
    writeFile(tempDir() / "GameParameter.csv", "キー,value0,value1,value2,value3,value4,value5\n" + rows);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }

  // Field "100101" as ten floors of sand (durability 25: three strokes of
  // power 10, one stamina each) with a copper ore at column 0, row 1 that
  // one stroke digs out with a quality, 0.1 s a stroke.
  void writeSandWithOneOre() {
    std::string map;
    for (int row = 0; row < 50; ++row) map += row == 1 ? "100,301,301,301,301\n" : "301,301,301,301,301\n";
    writeFile(tempDir() / "ObjectMap100101.csv", map);
    writeFile(tempDir() / "MstBlock.csv", "id,名前,耐久度,スタミナ消費\n100,銅鉱石,10,1\n301,砂,25,1\n");
    tuning("基本ディグ時間[ms],100\n基本ディグ速度値,100\n階層移動_速度[ms],300\n最大スキルポイント,100\n");
  }

  // Packs the archive (the play layouts, the fixture fields' object maps,
  // each taken from the temporary folder when a test wrote it there, and the
  // tutorial scripts a test wrote there) and
  // opens the dig as the bridge does; the scene is entered after one frame.
  ZDScenePlay* open() {
    std::vector<ZipEntry> entries;
    for (const char* name : {"ScenePlayUi_001.ExportJson", "ScenePlayUi_002.ExportJson", "ScenePlayUi_003.ExportJson",
                             "ScenePlayUi_010.ExportJson", "ScenePlayUi_013.ExportJson", "ScenePlayUi_014.ExportJson",
                             "ScenePlayUi_015.ExportJson"}) {
      const auto own = tempDir() / name;
      const auto file = std::filesystem::exists(own) ? own : fixturesDir() / "play" / "ui" / name;
      if (std::filesystem::exists(file)) entries.push_back({name, withoutWidgets(readFile(file), leftOutWidgets)});
    }
    for (const char* name : {"ObjectMap100001.csv", "ObjectMap100101.csv"}) {
      const auto own = tempDir() / name;
      entries.push_back({name, readFile(std::filesystem::exists(own) ? own : fixturesDir() / "play" / name)});
    }
    // Tutorial scripts and the shared panels' layout only when a test wrote them.
    for (const char* name : {"ScenarioTutorial_100001.xml", "ScenarioJustDig_01.xml", "Ui_Common01.ExportJson"})
      if (std::filesystem::exists(tempDir() / name)) entries.push_back({name, readFile(tempDir() / name)});
    packArchive(entries);
    playScene = ZDScenePlay::scene();
    kit::Director::getInstance()->replaceScene(playScene);
    frames(1);
    return play();
  }

  // The layout text without the widgets of those names (and their children).
  static std::string withoutWidgets(const std::string& layout, const std::vector<std::string>& names) {
    if (names.empty()) return layout;
    picojson::value root;
    EXPECT_TRUE(picojson::parse(root, layout).empty());
    std::function<void(picojson::value&)> strip = [&](picojson::value& widget) {
      if (!widget.is<picojson::object>() || !widget.contains("children")) return;
      picojson::array& children = widget.get<picojson::object>()["children"].get<picojson::array>();
      children.erase(std::remove_if(children.begin(), children.end(),
                                    [&](const picojson::value& child) {
                                      return child.contains("name") &&
                                             std::count(names.begin(), names.end(), child.get("name").to_str()) > 0;
                                    }),
                     children.end());
      for (picojson::value& child : children) strip(child);
    };
    if (root.contains("widget")) strip(root.get<picojson::object>()["widget"]);
    return root.serialize();
  }

  ZDScenePlay* play() const {
    return playScene ? dynamic_cast<ZDScenePlay*>(playScene->getChildByName("ZDScenePlay")) : nullptr;
  }

  // Sprite frames of those names on one small texture.
  static void addPictures(const std::vector<std::string>& names) {
    kit::Texture2D* texture = kit::Texture2D::create("fixture_pictures.png", kit::Size(64, 64));
    for (const std::string& name : names)
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(kit::SpriteFrame::create(texture, kit::Rect(0, 0, 8, 8)), name);
  }

  static kit::SimpleAudioEngine* audio() { return kit::SimpleAudioEngine::getInstance(); }

  // The text table with these texts (id, text) and "s020".
  void strings(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
        "<key>s020</key><string>とじる</string>";
    for (const auto& [id, text] : texts) plist += "<key>" + id + "</key><string>" + text + "</string>";
    writeFile(tempDir() / "Strings.plist", plist + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
  }

  // The text of a text, bitmap-font text or button of the dig's widget map;
  // "<none>" for any other widget or a missing one.
  std::string text(const std::string& name) const {
    kit::ui::Widget* w = zdsh_widget(play()->widgetMap, name);
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(w)) return font->getString();
    if (auto* label = dynamic_cast<kit::ui::Text*>(w)) return label->getString();
    if (auto* button = dynamic_cast<kit::ui::Button*>(w)) return button->getTitleText();
    return "<none>";
  }
  bool visible(const std::string& name) const {
    kit::ui::Widget* w = zdsh_widget(play()->widgetMap, name);
    return w && w->isVisible();
  }

  kit::Scene* playScene = nullptr;
  // Widgets that the packed play layouts leave out, set before open().
  std::vector<std::string> leftOutWidgets;
};

}  // namespace qmtest
