/*
 * Runs the change from one big scene to the next. Once the bridge's own entry transition has
 * finished, it loads its layout, may show a tip, and fades in the logo, whose action sequence then
 * starts switchScene a frame later. Splash, prologue and title replace the bridge at once; play
 * and home are built first, kept in nextSceneObject, and handed over by waitForTap, directly or
 * after a tap. The scene makers and the tips state are shared by the whole process, while the node
 * map and the pending scene belong to one bridge.
 */
#include "shell/ZDSceneBridge.h"

#include <map>
#include <memory>
#include <random>

#include "foundation/QMUtils.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Sprite.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDScenePrologue.h"
#include "shell/ZDSceneSplashScreen.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneTips.h"
#include "shell/ZDSceneTitle.h"

namespace {

// The map is created on the first call, so a maker can be registered at any point of start-up.
std::map<int, ZDSceneBridge::SceneMaker>& makers() {
  static std::map<int, ZDSceneBridge::SceneMaker> registered;
  return registered;
}

// The tips of every bridge of the process: loaded on the first tip, drawn
// from one generator seeded on its first use.
struct BridgeTips {
  std::unique_ptr<ZDSceneTips> tips = std::make_unique<ZDSceneTips>();
  bool tried = false;
  std::mt19937 generator;
  bool seeded = false;
};

BridgeTips& bridgeTips() {
  static BridgeTips state;
  return state;
}

}  // namespace

// The type is set before the layer joins the scene, because the entry callback reads it. If the
// layer can't be created, the result is an empty scene.
kit::Scene* ZDSceneBridge::scene(int type) {
  kit::Scene* scene = kit::Scene::create();
  ZDSceneBridge* layer = ZDSceneBridge::create();
  if (layer) {
    layer->setNextScene(type);
    scene->addChild(layer);
  }
  return scene;
}

ZDSceneBridge* ZDSceneBridge::create() { return zdsh_createLayer<ZDSceneBridge>("ZDSceneBridge"); }

bool ZDSceneBridge::init() {
  if (!kit::Layer::init()) return false;
  setName("ZDSceneBridge");
  return true;
}

ZDSceneBridge::~ZDSceneBridge() {
  // Covers a bridge that is destroyed while it still holds a scene it has not handed over.
  if (nextSceneObject) nextSceneObject->release();
}

void ZDSceneBridge::setSceneMaker(int type, SceneMaker maker) {
  if (maker) {
    makers()[type] = std::move(maker);
  } else {
    makers().erase(type);
  }
}

kit::Scene* ZDSceneBridge::makeScene(int type) {
  switch (type) {
    case SCENE_TYPE_SPLASH:
      return ZDSceneSplashScreen::scene();
    case SCENE_TYPE_PROLOGUE:
      return ZDScenePrologue::scene();
    case SCENE_TYPE_TITLE:
      return ZDSceneTitle::scene();
    default:
      break;
  }
  // The registry is asked only after the built-in types, so a maker registered for splash,
  // prologue or title is never used here.
  auto found = makers().find(type);
  if (found == makers().end()) return nullptr;
  return found->second();
}

void ZDSceneBridge::resetTips() {
  BridgeTips& state = bridgeTips();
  state.tips = std::make_unique<ZDSceneTips>();
  state.tried = false;
  state.generator = std::mt19937();
  state.seeded = false;
}

void ZDSceneBridge::seedTips(unsigned seed) {
  BridgeTips& state = bridgeTips();
  state.generator.seed(seed);
  state.seeded = true;
}

void ZDSceneBridge::onEnterTransitionDidFinish() {
  kit::Layer::onEnterTransitionDidFinish();
  windowManager = QMUIWindowManager();
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  if (kit::Node* layout = zdsh_v2LoadWidget("Ui_SceneBridge.csb")) {
    qm_addGlobalName(nodeNames, layout);
    // Centres a layout of the 540 design width: a window 640 wide gives x = 50.
    layout->setPosition(win.width / 2 - 270, 0);
    addChild(layout);
    zdsh_setupLoadingLayout(layout, windowManager);
  }
  qm_safeSetVisible(zdsh_findNode(nodeNames, "g_bridge_tap_next"), false);
  if (nextScene == SCENE_TYPE_PLAY || nextScene == SCENE_TYPE_HOME) showTip();

  kit::Sprite* logoSprite = kit::Sprite::create("img_ODlogo.png");
  kit::Sprite* iconSprite = kit::Sprite::create("img_ic_loading2.png");
  // A missing image is replaced by an empty node, so the fade, and with it the scene change, still
  // runs.
  logo = logoSprite ? static_cast<kit::Node*>(logoSprite) : kit::Node::create();
  icon = iconSprite ? static_cast<kit::Node*>(iconSprite) : kit::Node::create();
  logo->setAnchorPoint(kit::Vec2(1, 0));
  logo->setPosition(win.width - 20, 48);
  logo->setOpacity(0);
  icon->setAnchorPoint(kit::Vec2(1, 0));
  icon->setPosition(win.width - 20, 20);
  icon->setOpacity(0);
  addChild(logo);
  addChild(icon);
  icon->runAction(kit::FadeIn::create(0.1f));
  logo->runAction(kit::Sequence::create(kit::FadeIn::create(0.1f), kit::CallFunc::create([this] {
    icon->setVisible(true);
    qm_doNextFrame([this] { switchScene(); }, this);
  })));
}

void ZDSceneBridge::showTip() {
  BridgeTips& state = bridgeTips();
  if (!state.tried) {
    // Set before loading, so a table that fails to load is not tried again until resetTips.
    state.tried = true;
    state.tips->load();
  }
  if (state.tips->weights().empty()) return;
  if (!state.seeded) {
    state.generator.seed(zdsh_randomSeed());
    state.seeded = true;
  }
  std::string title, body;
  if (!state.tips->pick(state.generator, title, body) || body.empty()) return;
  zdsh_setNodeText(zdsh_findNode(nodeNames, "g_tips_title"), title);
  zdsh_setNodeText(zdsh_findNode(nodeNames, "g_tips_body"), body);
  if (auto window = windowManager.get("Ui_Tips")) qm_safeSetVisible(window->getVirtualRender(), true);
}

void ZDSceneBridge::switchScene() {
  if (nextScene == SCENE_TYPE_SPLASH || nextScene == SCENE_TYPE_PROLOGUE || nextScene == SCENE_TYPE_TITLE) {
    kit::Director::getInstance()->replaceScene(makeScene(nextScene));
    return;
  }
  if (nextScene != SCENE_TYPE_PLAY && nextScene != SCENE_TYPE_HOME) return;
  kit::Node* background = zdsh_findNode(nodeNames, "g_bridge_bg");
  if (background) {
    // A touch is remembered as a marker child on the next scene, which waitForTap looks for. Until
    // nextSceneObject is set, a touch leaves no mark.
    qm_setTouchBeganCallback(background, [this] {
      if (nextSceneObject) nextSceneObject->addChild(qm_createEmptyNode("tipsWaitsTap"));
    });
  }
  kit::Scene* built = makeScene(nextScene);
  if (!built) {
    kit::log("ZDSceneBridge: no scene for type %d", nextScene);
    return;
  }
  nextSceneObject = built;
  // The bridge's own reference keeps the built scene alive over the coming frames; it is given
  // back in waitForTap or in the destructor.
  nextSceneObject->retain();
  qm_doNextFrame([this] { waitForTap(); }, this);
}

void ZDSceneBridge::waitForTap() {
  kit::Node* background = zdsh_findNode(nodeNames, "g_bridge_bg");
  auto go = [this] {
    kit::Scene* next = nextSceneObject;
    // The pointer is cleared first so that the destructor can't release the scene a second time.
    // The bridge's reference is dropped only after the director has received the scene. This must
    // run once per built scene, as a second run would find a null pointer.
    nextSceneObject = nullptr;
    kit::Director::getInstance()->replaceScene(next);
    next->release();
  };
  if (!nextSceneObject->getChildByName("tipsWaitsTap")) {
    go();
    return;
  }
  nextSceneObject->removeChildByName("tipsWaitsTap");
  // Further touches must no longer add markers to the next scene.
  if (background) qm_setTouchBeganCallback(background, [] {});
  if (kit::Node* cue = zdsh_findNode(nodeNames, "g_bridge_tap_next")) {
    cue->stopAllActions();
    cue->setVisible(true);
    cue->setOpacity(255);
    // One round lasts 2.5 seconds: half a second fully visible, one second fading out and one
    // fading in.
    cue->runAction(kit::RepeatForever::create(kit::Sequence::create(
        kit::DelayTime::create(0.5f), kit::FadeOut::create(1.0f), kit::FadeIn::create(1.0f))));
  }
  logo->setVisible(false);
  icon->setVisible(false);
  if (background) {
    qm_setTapCallbackOneTapOnly(background, go);
  } else {
    go();
  }
}
