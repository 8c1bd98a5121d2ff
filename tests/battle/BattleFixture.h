#pragma once
// Fixture for the boss battle: the dig opened on the fixture field with the
// battle's tables of tests/fixtures/battle in front of the dig's own
// (tests/fixtures/play), the pet and drop armatures as plain files, a
// hand-over record the test fills, and the battle's widgets (pet frames,
// stage, boss frame, pet list) built into the dig's widget map.
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "battle/ZDScenePlayBattle.h"
#include "data/ZDPlayData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDCursor.h"
#include "play/ZDScenePlay.h"
#include "tests/support/foundation/TuningSupport.h"
#include "tests/support/shell/SceneUiFixture.h"

namespace qmtest {

class BattleTest : public SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string(), (fixturesDir() / "battle").string(),
                                                   (fixturesDir() / "play").string(),
                                                   (fixturesDir() / "play" / "ui").string()});
    QMCSVData::setZipInfo("", "");
    tuning("");
    ZDPlayData::getInstance()->clear();
    ZDPlayData::getInstance()->fieldId = "100101";
  }

  void TearDown() override {
    ZDPlayData::getInstance()->clear();
    dropTuning(tempDir());
    SceneUiTest::TearDown();
  }

  void tuning(const std::string& rows) { useTuningRows(tempDir(), rows); }

  // The party of the hand-over record: pet ids with their tools.
  static void party(const std::vector<int>& petIds, const std::vector<int>& toolIds) {
    ZDPlayData* record = ZDPlayData::getInstance();
    record->petIds = petIds;
    record->petLevels.assign(petIds.size(), 1);
    record->petGrowRanks.assign(petIds.size(), 1);
    record->petKakuseiData.assign(petIds.size(), {});
    record->toolIds = toolIds;
    record->toolLevels.assign(toolIds.size(), 0);
  }

  // Opens the dig as the bridge does (its layouts and object maps packed
  // into the archive), adds the battle's widgets and returns the battle.
  ZDScenePlay::ImplBattle* open() {
    std::vector<ZipEntry> entries;
    const auto play = fixturesDir() / "play";
    for (const char* name : {"ScenePlayUi_001.ExportJson", "ScenePlayUi_002.ExportJson", "ScenePlayUi_003.ExportJson"})
      entries.push_back({name, readFile(play / "ui" / name)});
    for (const char* name : {"ObjectMap100001.csv", "ObjectMap100101.csv"}) entries.push_back({name, readFile(play / name)});
    entries.insert(entries.end(), extraEntries.begin(), extraEntries.end());
    packArchive(entries);
    playScene = ZDScenePlay::scene();
    kit::Director::getInstance()->replaceScene(playScene);
    frames(1);
    dig = dynamic_cast<ZDScenePlay*>(playScene->getChildByName("ZDScenePlay"));
    if (!dig) return nullptr;
    addBattleWidgets();
    return dig->implBattle.get();
  }

  kit::ui::Widget* w(const std::string& name) const { return zdsh_widget(dig->widgetMap, name); }
  template <class T>
  T* child(const std::string& widgetName, const std::string& childName) const {
    kit::ui::Widget* parent = w(widgetName);
    return parent ? parent->getChildByName<T>(childName) : nullptr;
  }
  static std::string textOf(kit::Node* node) {
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
    if (auto* text = dynamic_cast<kit::ui::Text*>(node)) return text->getString();
    return "<none>";
  }

  // Sprite frames of those names on one small texture.
  static void addPictures(const std::vector<std::string>& names) {
    kit::Texture2D* texture = kit::Texture2D::create("battle_pictures.png", kit::Size(16, 16));
    for (const std::string& name : names)
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(kit::SpriteFrame::create(texture, kit::Rect(0, 0, 4, 4)), name);
  }

  ZDScenePlay* dig = nullptr;
  kit::Scene* playScene = nullptr;
  // More entries of the archive open() packs.
  std::vector<ZipEntry> extraEntries;

 private:
  template <class T>
  static T* named(kit::Node* parent, const std::string& name) {
    T* node = T::create();
    node->setName(name);
    parent->addChild(node);
    return node;
  }

  // The named widget of the dig's layout, or a new one under the holder.
  kit::ui::Widget* existingOr(kit::Node* holder, const std::string& name) {
    kit::ui::Widget* found = w(name);
    return found ? found : named<kit::ui::Layout>(holder, name);
  }

  void addBattleWidgets() {
    kit::ui::Widget* root = dig->uiRoots["ScenePlayUi_001"];
    kit::ui::Layout* holder = named<kit::ui::Layout>(root, "battle_widgets");
    named<kit::ui::Layout>(holder, "g_Anim_disp_target_pet")->setPosition(kit::Vec2(200, 500));
    for (int i = 0; i < 4; ++i) {
      kit::ui::Layout* frame = named<kit::ui::Layout>(holder, "g_Anim_disp_pet_" + std::to_string(i));
      frame->setPosition(kit::Vec2(20.0f + 100.0f * float(i), 300));
      named<kit::ui::ImageView>(frame, "petimg");
      if (i != 0) continue;
      named<kit::ui::LoadingBar>(named<kit::ui::Layout>(frame, "hpgauge"), "gauge");
      named<kit::ui::TextBMFont>(frame, "lv");
      named<kit::ui::TextBMFont>(frame, "turnNum");
    }
    kit::ui::Widget* boss = existingOr(holder, "g_Anim_disp_boss");
    named<kit::ui::LoadingBar>(named<kit::ui::Layout>(boss, "hpgauge"), "gauge");
    named<kit::ui::ImageView>(boss, "attr");
    existingOr(holder, "g_Anim_disp_pets");
    existingOr(holder, "g_Anim_disp_pets_HUD");
    kit::ui::ListView* list = named<kit::ui::ListView>(holder, "g_petlist_list");
    kit::ui::Layout* model = kit::ui::Layout::create();
    model->setName("model_list_pet");
    list->pushBackCustomItem(model);
    for (const char* name : {"leader", "helper", "img_tool"}) named<kit::ui::Layout>(model, name);
    named<kit::ui::ImageView>(model, "img");
    named<kit::ui::TextBMFont>(model, "lv");
    for (const char* name : {"stso_name", "atk", "hp", "avo", "cri", "kouka0", "kouka1", "kouka2", "kouka3"})
      named<kit::ui::Text>(model, name);
    for (const char* name : {"g_stso_petlist_leader_name", "g_petlist_leader_explain"}) named<kit::ui::Text>(holder, name);
    qm_setupListModel(holder);
    qm_addGlobalWidgetName(dig->widgetMap, holder);
  }
};

// The battle fixture with a grid of drops ready for a route.
class BattleGridTest : public BattleTest {
 protected:
  void TearDown() override {
    if (QMGameEvent::getInstance()) QMGameEvent::getInstance()->removeListenerByTag("GridTest");
    BattleTest::TearDown();
  }
  // The dig with a full grid (a checkerboard of green and yellow, with the
  // given drops put over it), its exit drops and the route open.
  ZDScenePlay::ImplBattle* openGrid(const std::vector<std::tuple<int, int, int>>& drops = {}) {
    ZDScenePlay::ImplBattle* battle = open();
    if (!battle) return nullptr;
    kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Drop.ExportJson");
    battle->createBattleField();
    battle->staticDropIndices.assign(5, 0);
    battle->dropRatios = {{842, 1}};
    for (int c = 0; c < 5; ++c) {
      for (int r = 0; r < 5; ++r) battle->makeDropById(c, r, (c + r) % 2 ? 843 : 840);
      battle->field.exitDrops[c] = battle->createDrop(0, c, -1);
    }
    for (const auto& [c, r, id] : drops) {
      battle->allDrops.erase(std::remove(battle->allDrops.begin(), battle->allDrops.end(), battle->field.drops[c][r]),
                             battle->allDrops.end());
      battle->makeDropById(c, r, id);
    }
    battle->fieldOrigin = kit::Vec2(29, 154);
    battle->isRouteEnabled = true;
    for (const char* event : {"GAME_EVENT_ROUTE_CANCELED", "GAME_EVENT_ROUTE_CONFIRMED", "GAME_EVENT_ROUTE_DROP_DESTROYED"})
      QMGameEvent::getInstance()->addListener(event, "GridTest", [this, event](void*) { events.push_back(event); });
    QMGameEvent::getInstance()->addListener("GAME_EVENT_CURSOR_SELECTED", "GridTest",
                                            [this](void* data) { lengths.push_back(*static_cast<int*>(data)); });
    return battle;
  }
  // A touch at the centre of the cell; row -1 is just under the grid.
  void touch(ZDScenePlay::ImplBattle* battle, const char* phase, int c, int r) {
    battle->doBattleTouch2(phase, kit::Vec2(29.0f + float(c) * 96 + 48, 154.0f + float(r) * 96 + (r < 0 ? 90 : 48)));
  }
  static std::vector<std::pair<int, int>> route(ZDScenePlay::ImplBattle* battle) {
    std::vector<std::pair<int, int>> cells;
    for (ZDCursor* cursor : battle->cursors) cells.emplace_back(cursor->column, cursor->row);
    return cells;
  }
  using Cells = std::vector<std::pair<int, int>>;
  std::vector<std::string> events;
  std::vector<int> lengths;
};

}  // namespace qmtest
