/*
 * Runs a scripted story scene from entry to hand-over. onEnter loads the layout, collects its
 * nodes by name into `widgets`, gives the same names to the scenario and starts the script. Custom
 * actions come back through onCustomAction, which releases the script again with nextAction; the
 * script's end reaches onScriptEnd, which waits for a tap on the background and then replaces the
 * scene. The destructor unloads the sounds and empties the shared frame and texture caches.
 */
#include "shell/ZDScenePrologue.h"

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Widget.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDTutorialPlayData.h"

namespace {

const char* const kLayoutFile = "Ui_ScenePrologue_1.ExportJson";

kit::ui::Widget* widgetOf(const WidgetNameMap& widgets, const std::string& name) {
  auto found = widgets.find(name);
  return found == widgets.end() ? nullptr : found->second;
}

}  // namespace

kit::Scene* ZDScenePrologue::scene() {
  kit::Scene* scene = kit::Scene::create();
  if (ZDScenePrologue* layer = ZDScenePrologue::create()) scene->addChild(layer);
  return scene;
}

ZDScenePrologue* ZDScenePrologue::create() { return zdsh_createLayer<ZDScenePrologue>("ZDScenePrologue"); }

ZDScenePrologue::ZDScenePrologue() = default;

ZDScenePrologue::~ZDScenePrologue() {
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->unloadAll();
  // Dropped by hand: as a member it would otherwise be destroyed only after this body, once the
  // caches below are already empty.
  scenario.reset();
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->removeListenerByTag("ZDScenePrologue");
  kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
  kit::TextureCache::getInstance()->removeAllTextures();
}

void ZDScenePrologue::onEnter() {
  XTLayer::onEnter();
  QMSoundManager* sound = QMSoundManager::getInstance();
  sound->setScene(this);
  sound->preLoadSE({"SE_001", "SE_002"});
  sound->preLoadBGM({"BGM_002"});
  if (!zdsh_debugSwitch("UIデータ読み込み時にテクスチャを読み込む")) zdsh_addSpriteFrames("tex_Prologue.plist", "tex_Prologue.png");
  scenario = std::make_unique<ZDScenarioManager>(this);
  if (kit::ui::Widget* layout = zdsh_loadWidget(kLayoutFile)) {
    const kit::Size win = kit::Director::getInstance()->getWinSize();
    // Centres the layout horizontally: a window 640 wide and a layout 540 wide give x = 320 - 270
    // = 50.
    layout->setPosition(win.width / 2 - layout->getContentSize().width / 2, 0);
    qm_addGlobalWidgetName(widgets, layout);
    addChild(layout);
    if (kit::ui::Widget* background = widgetOf(widgets, "g_plg_bg")) {
      background->setPositionY(background->getPositionY() - 200);
      if (auto* image = dynamic_cast<kit::ui::ImageView*>(background))
        image->loadTexture("img_bg_pet2.png", kit::ui::ImageView::TextureResType::LOCAL);
    }
    qm_safeSetVisible(layout->getChildByName("dummy"), false);
  }
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    scenario->loadFromXMLFile("ScenarioPrologue.xml");
  } else {
    scenario->loadFromXMLFileOfZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01),
                                   "ScenarioPrologue.xml", zd_getArchivePassword());
  }
  // The names and the action listener have to be in place before run, since the script may need
  // them from its first step.
  for (const auto& [name, widget] : widgets) scenario->addNodeName(widget, name);
  sound->playBGM("BGM_002", true);
  scenario->setCustomActionListener(
      [this](const std::string& name, const ZDScenarioManager::Params&) { onCustomAction(name); });
  scenario->run([this] { onScriptEnd(); });
}

void ZDScenePrologue::onCustomAction(const std::string& name) {
  kit::ui::Widget* icon = widgetOf(widgets, "g_plg_next_icon");
  if (name == "custom_showNextIcon") {
    if (icon) {
      icon->setVisible(true);
      // An earlier blink is stopped first, so showing the icon twice does not leave two loops
      // working against each other; one cycle lasts 1.4 s.
      icon->stopAllActions();
      icon->runAction(kit::RepeatForever::create(kit::Sequence::create(
          kit::Show::create(), kit::DelayTime::create(0.7f), kit::Hide::create(), kit::DelayTime::create(0.7f))));
    }
  } else if (name == "custom_hideNextIcon") {
    if (icon) {
      icon->stopAllActions();
      icon->setVisible(false);
    }
  } else {
    return;
  }
  // Reached even when the icon is missing, so an incomplete layout does not hold up the script. An
  // unknown action has already returned without advancing it.
  scenario->nextAction();
}

void ZDScenePrologue::onScriptEnd() {
  kit::ui::Widget* background = widgetOf(widgets, "g_plg_bg");
  if (!background) return;
  qm_setTapCallback(background, [] {
    qm_playAndSafeStop(kLayoutFile, "フェードアウト", [] {
      // With this switch the tutorial dig is marked as cleared and three of item "1000" are added,
      // then the home opens in place of the dig.
      if (zdsh_debugSwitch("チュートリアルをスキップ")) {
        ZDUserData* user = ZDUserData::getInstance();
        user->setFlag("tutorial_field_clear_100001", true);
        user->increasePlayerItem("1000", 3);
        user->saveInBackground([] {});
        kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_HOME));
        return;
      }
      // The play data is made before the play scene is requested in the next statement.
      zdsh_createPlayDataForTutorial("100001");
      kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_PLAY));
    });
  });
}
