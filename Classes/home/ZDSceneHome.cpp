/*
 * Builds and tears down the home layer and holds the static data that outlives it. scene() makes
 * the physics scene and asks create() for the layer, which is constructed, initialised and handed
 * to the autorelease pool. The destructor first ends the liveness, so callbacks wrapped by
 * whileAlive() turn into no-ops, then frees what the instance owns and takes its listeners,
 * animations and armature files out of the shared managers. The statics are not reset there, so
 * the next visit finds them as they were left.
 */
#include "home/ZDSceneHome.h"

#include <new>

#include "data/ZDMstField.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstQuest.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/physics/PhysicsWorld.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Widget.h"

const char* const ZDSceneHome::UIFILE = "SceneHomeUi_001.ExportJson";
int ZDSceneHome::bootTimestamp = -1;
int64_t ZDSceneHome::serverTimestamp = 0;
ZDSceneHome::TextMap ZDSceneHome::inviteData;
bool ZDSceneHome::enableInvite = false;
std::unordered_set<std::string> ZDSceneHome::availableYoubiFieldIdSets;
ZDSceneHome::TextMap ZDSceneHome::bannerImagenames;
std::vector<ZDSceneHome::TextMap> ZDSceneHome::homePRDataList;
std::vector<ZDSceneHome::TextMap> ZDSceneHome::newsData;
std::vector<std::string> ZDSceneHome::friendUserIdOrderByCreated;
std::vector<std::string> ZDSceneHome::friendUserIdOrderByScore;
std::vector<std::string> ZDSceneHome::followUserIdOrderByScore;
std::unordered_map<std::string, picojson::object> ZDSceneHome::followDataPlayInfoJson;
ZDSceneHome::UserIdsByDay ZDSceneHome::toArigataitoRewardData;
ZDSceneHome::UserIdsByDay ZDSceneHome::byArigataitoRewardData;
std::unordered_set<std::string> ZDSceneHome::newRequestUsers;
std::unordered_set<std::string> ZDSceneHome::newFriendUsers;
ZDSceneHome::TextMap ZDSceneHome::currentSelectedVisitorHelerData;
std::vector<ZDSceneHome::TextMap> ZDSceneHome::appliesData;
std::vector<ZDSceneHome::TextMap> ZDSceneHome::otomoData;
std::vector<ZDSceneHome::TextMap> ZDSceneHome::friendRequestData;
std::unordered_map<std::string, ZDSceneHome::TextMap> ZDSceneHome::friendData;
std::unordered_map<std::string, ZDSceneHome::TextMap> ZDSceneHome::followData;
std::unordered_map<std::string, std::unordered_map<std::string, ZDSceneHome::TextMap>> ZDSceneHome::termData;

namespace {

// The armature files the set-up adds; the home forgets them when it goes.
const char* const HOME_ARMATURE_FILES[] = {"Anim_Player.ExportJson", "Anim_Gacha.ExportJson",
                                           "Effect_Home.ExportJson", "Effect_Piece.ExportJson",
                                           "Effect_Block.ExportJson", "Effect_UFO.ExportJson",
                                           "Effect_Pit.ExportJson",  "Anim_Pet.ExportJson",
                                           "Effect_Symbol.ExportJson"};

// Reads as off when no debug configuration has been created; the check comes first so that
// getInstance() is not called in that case.
bool debugSwitch(const std::string& name) {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool(name);
}

// Off when there is no parameter instance or the parameter is not set, since the default passed is
// 0.
bool purgesTextures() {
  return QMGameParameter::getInstance() && QMGameParameter::getInstance()->getBool("未使用テクスチャを都度消去する", 0);
}

}  // namespace

// Both helpers are held in raw pointers, so each create call here has its delete call in the
// destructor.
ZDSceneHome::ZDSceneHome() {
  createImplHelper();
  createImplCapture();
}

kit::Scene* ZDSceneHome::scene() {
  kit::Scene* scene = kit::Scene::createWithPhysics();
  if (debugSwitch("物理エンジンのデバッグをONにする"))
    scene->getPhysicsWorld()->setDebugDrawMask(kit::PhysicsWorld::DEBUGDRAW_ALL);
  scene->getPhysicsWorld()->setGravity(kit::Vec2(0, -980));
  // When the layer cannot be made, the scene is still returned, only without a home layer in it.
  if (ZDSceneHome* layer = create()) scene->addChild(layer);
  return scene;
}

ZDSceneHome* ZDSceneHome::create() {
  auto* layer = new (std::nothrow) ZDSceneHome();
  if (!layer) return nullptr;
  // A failed init() deletes the layer directly, as it is not yet in the autorelease pool. The
  // destructor therefore also runs on a layer whose set-up stopped halfway and must cope with
  // members that were never filled.
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  // From here the pool owns the creation reference; a caller that wants to keep the layer must add
  // it to a parent or retain it.
  layer->autorelease();
  return layer;
}

ZDSceneHome::~ZDSceneHome() {
  // Nothing that arrives from now on may reach this visit.
  liveness.end();
  deleteImplHelper();
  deleteImplCapture();
  terminateTutorial();
  releaseSounds();
  // The map holds plain pointers with one retain each, so the releases must come before clear(),
  // which would only drop the pointers and leak the widgets.
  for (auto& entry : listModels) entry.second->release();
  listModels.clear();
  mstQuest.reset();
  mstField.reset();
  mstPet.reset();
  mstGacha.reset();
  mstBlock.reset();
  mstKouka.reset();
  mstActiveSkill.reset();
  mstTool.reset();
  mstQuestDaily.reset();
  mstPlayerItem.reset();
  mstPlayerLevel.reset();
  mstSymbol.reset();
  mstTitle.reset();
  mstUFO.reset();
  mstPit.reset();
  mstBoss.reset();
  mstToolLevel.reset();
  actionReader.reset();
  // The event hub outlives this layer, so listeners registered under these two tags have to go
  // now. A listener added under another tag is not removed here.
  if (QMGameEvent::isInstanceCreated()) {
    QMGameEvent::getInstance()->removeListenerByTag("ZDSceneHome");
    QMGameEvent::getInstance()->removeListenerByTag("custom_waitGameEventHome");
  }
  // The shared managers lose what this home brought; the next scene reads
  // what it needs again. What other scenes have loaded stays.
  kit::ui::LayoutAnimationManager::getInstance()->releaseActions(UIFILE);
  // An armature file added by the set-up has to be in this list too, or its data stays in the
  // shared manager after the home is gone.
  for (const char* file : HOME_ARMATURE_FILES)
    kit::armature::ArmatureDataManager::getInstance()->removeArmatureFileInfo(file);
  // Runs only with the parameter switched on, and then empties the shared caches for the whole
  // program, not just the home's pictures.
  if (purgesTextures()) {
    kit::TextureCache::getInstance()->removeAllTextures();
    kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
  }
  // Reset by hand while the other members still exist. Left to the automatic destruction, which
  // runs in reverse order of declaration, the manager would go after the widget and page maps, the
  // tap handlers and the liveness.
  windowManager.reset();
}

void ZDSceneHome::xtTouchesBegan(const kit::Vec2&) {}
void ZDSceneHome::xtTouchesMoved(const kit::Vec2&) {}
void ZDSceneHome::xtTouchesEnded(const kit::Vec2&) {}
void ZDSceneHome::xtTapGesture(const kit::Vec2&) {}
void ZDSceneHome::xtDoubleTapGesture(const kit::Vec2&) {}
void ZDSceneHome::xtLongTapGesture(const kit::Vec2&) {}
void ZDSceneHome::xtSwipeGesture(XTTouchDirection, float, float) {}

// An empty callback stays empty, so a caller can still test the result before calling it.
ZDSceneHome::Callback ZDSceneHome::whileAlive(Callback callback) const {
  if (!callback) return nullptr;
  zdsh_SceneToken token = liveness.token();
  // Captures the token and the callback but not `this`, so the wrapper itself can be called after
  // the layer is deleted; the token then answers false and the callback is skipped.
  return [token, callback] {
    if (token.alive()) callback();
  };
}

kit::ui::Widget* ZDSceneHome::page(const std::string& name) const {
  // Uses find() because operator[] would enter a null page for an unknown name; callers get null
  // and must check it.
  auto it = pageMap.find(name);
  return it == pageMap.end() ? nullptr : it->second;
}

kit::Node* ZDSceneHome::rootChild(const std::string& name) const {
  kit::ui::Widget* root = zdsh_widget(widgetNameMap, "g_home_root");
  return root ? root->getChildByName(name) : nullptr;
}
