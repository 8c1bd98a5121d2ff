/*
 * Builds and tears down the scene in which a dig is played. Its init loads layouts, masters and
 * pet effects, then creates the field, sounds, node pools, timer and tutorials in an order where
 * later steps use what earlier ones stored. Entering the scene plays the start animation,
 * announces the game and runs the opening checks; until those finish, isBusy stays set. Leaving
 * fades the music, marks the shared play record and replaces the scene, and the destructor then
 * releases sounds, listeners and caches. Named widgets are looked up through widgetMap, and layout
 * roots through uiRoots.
 */
#include "play/ZDScenePlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDDataHelperSymbol.h"
#include "data/ZDMstKouka.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Clock.h"
#include "kit/Director.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/physics/PhysicsWorld.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDCursor.h"
#include "play/ZDPlaySoundTable.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerPurchase.h"

namespace {

// Tag under which this scene registers its purchase listeners. The sound table uses the same text,
// so one removal in the destructor clears both groups.
const char* const kTag = "ZDScenePlay";

bool tuningSwitch(const std::string& key) {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning && tuning->getBool(key, 0);
}

void setLabelText(kit::Node* node, const std::string& text) {
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) {
    font->setString(text);
  } else {
    zdsh_setNodeText(node, text);
  }
}

// Only ever grows the list: two entries padded to five gain three copies of the value, while a
// list that is already long enough is left untouched.
template <class T>
void padTo(std::vector<T>& list, size_t size, const T& value) {
  if (list.size() < size) list.resize(size, value);
}

}  // namespace

kit::Scene* ZDScenePlay::scene() {
  kit::Scene* scene = kit::Scene::createWithPhysics();
  if (kit::PhysicsWorld* world = scene->getPhysicsWorld()) {
    if (zdsh_debugSwitch("物理エンジンのデバッグをONにする")) world->setDebugDrawMask(kit::PhysicsWorld::DEBUGDRAW_ALL);
    world->setGravity(kit::Vec2(0, -980));
  }
  if (ZDScenePlay* layer = ZDScenePlay::create()) scene->addChild(layer);
  return scene;
}

ZDScenePlay* ZDScenePlay::create() { return zdsh_createLayer<ZDScenePlay>(kTag); }

// 5489 is the standard default seed of std::mt19937, so the sequence would be the same for every
// scene; init reseeds the generator before anything is drawn from it.
ZDScenePlay::ZDScenePlay() : rng(5489u) { createImplBattle(); }

ZDScenePlay::~ZDScenePlay() {
  // Ended first, so that an answer arriving later, such as that of a purchase receipt, finds its
  // token dead and does not touch this scene.
  liveness.end();
  for (ZDScenarioManager* runner : tutorialRunners) delete runner;
  tutorialRunners.clear();
  actionsForPlayTutorial.clear();
  deleteImplBattle();
  destroyPhysics();
  ZDPlaySoundTable::releaseSounds();
  for (ZDCursor* cursor : cursors) delete cursor;
  cursors.clear();
  field.reset();
  routeObjects.clear();
  fieldMaster.reset();
  toolTable.reset();
  fieldMasters.reset();
  petMaster.reset();
  playerItemTable.reset();
  playerLevelTable.reset();
  questDailyTable.reset();
  actionReader.reset();
  // The bus is asked for only if it already exists, so that teardown does not create it anew.
  // Listeners capture this scene, so they have to be gone once it is destroyed.
  if (QMGameEvent::isInstanceCreated()) {
    QMGameEvent* bus = QMGameEvent::getInstance();
    bus->removeListenerByTag(kTag);
    bus->removeListenerByTag("custom_waitGameEventPlay");
    bus->removeListenerByTag("BattleTutorialTag");
  }
  kit::armature::ArmatureDataManager::getInstance()->clear();
  kit::ui::LayoutAnimationManager::getInstance()->releaseAllActions();
  if (tuningSwitch("未使用テクスチャを都度消去する")) {
    kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
    kit::TextureCache::getInstance()->removeAllTextures();
  }
}

// Stamina is held only in masked form, and the same qm_xorInt call masks and unmasks it. Code that
// reads or writes maskedStamina directly would see or store a wrong number, so it goes through
// this pair.
int ZDScenePlay::getStamina() const { return qm_xorInt(maskedStamina); }
void ZDScenePlay::setStamina(int value) { maskedStamina = qm_xorInt(value); }

kit::ui::Widget* ZDScenePlay::widget(const std::string& name) const { return zdsh_widget(widgetMap, name); }

// Loads one exported layout, centres it horizontally and registers its root and its named widgets
// for later look-ups. The root is not attached to anything here; that is up to the caller. A
// layout that fails to load gives null and registers nothing.
kit::ui::Widget* ZDScenePlay::loadLayout(const std::string& name, bool shadowed) {
  kit::ui::Widget* root = zdsh_loadWidget(name + ".ExportJson");
  if (!root) return nullptr;
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  root->setPosition((win.width - root->getContentSize().width) / 2, 0);
  uiRoots[name] = root;
  qm_addGlobalWidgetName(widgetMap, root);
  if (shadowed) qm_addShadowAndOutlineToText(root, kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
  return root;
}

bool ZDScenePlay::init() {
  if (!XTLayer::init()) return false;
  const int64_t startedAt = kit::clock::nowMillis();

  {
    std::random_device device("default");
    rng.seed(device());
  }

  zdsh_addSpriteFrames("tex01.plist", "tex01.png");
  if (!zdsh_debugSwitch("UIデータ読み込み時にテクスチャを読み込む") &&
      !zdsh_debugSwitch("Animationデータ読み込み時にテクスチャを読み込む"))
    zdsh_addSpriteFrames("tex_Play.plist", "tex_Play.png");

  // Layouts, in the order later look-ups rely on (the first widget of a name wins).
  if (kit::ui::Widget* hud = loadLayout("ScenePlayUi_001", true)) {
    addChild(hud, 15);
    qm_safeSetVisible(widget("g_field_blackoverlay"), false);
    gaugeStaminaGreen = dynamic_cast<kit::ui::LoadingBar*>(widget("g_gauge_stamina_green"));
    gaugeSkill0 = dynamic_cast<kit::ui::LoadingBar*>(widget("g_gauge_skill_0"));
    gaugeSkill1 = dynamic_cast<kit::ui::LoadingBar*>(widget("g_gauge_skill_1"));
    labelTime = widget("g_label_time");
    gaugeStaminaRed = dynamic_cast<kit::ui::LoadingBar*>(widget("g_gauge_stamina_red"));
    gaugeStaminaBlue = dynamic_cast<kit::ui::LoadingBar*>(widget("g_gauge_stamina_blue"));
    // The red and blue stamina bars start empty and hidden; only the green one keeps the state
    // given by its layout.
    for (kit::ui::LoadingBar* bar : {gaugeStaminaRed, gaugeStaminaBlue}) {
      if (!bar) continue;
      bar->setPercent(0);
      bar->setVisible(false);
    }
    for (const char* name : {"g_dispfobj", "g_Anim_player"})
      if (kit::ui::Widget* w = widget(name)) w->removeAllChildren();
    if (kit::ui::Widget* boss = widget("g_Anim_disp_boss"))
      if (kit::Node* dummy = boss->getChildByName("dummy")) dummy->removeFromParent();
    for (const char* name : {"g_Anim_disp_pets", "g_battle_effect", "g_Anim_disp_pets_HUD"})
      qm_safeSetVisible(widget(name), false);
    if (kit::Node* buttons = hud->getChildByName("buttons")) {
      buttonTool = dynamic_cast<kit::ui::Widget*>(buttons->getChildByName("Button_Tool"));
      buttonSkill = dynamic_cast<kit::ui::Widget*>(buttons->getChildByName("Button_Skill"));
      buttonMenu = dynamic_cast<kit::ui::Widget*>(buttons->getChildByName("Button_Menu"));
    }
    setupHudButtons();
  }
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_003", true)) addChild(root, 120);
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_002", false)) {
    root->setVisible(false);
    addChild(root, 120);
  }
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_010", false)) addChild(root, 100);
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_014", false)) {
    // This layout belongs inside a placeholder of the main HUD layout, which therefore has to be
    // loaded before it.
    kit::Node* holder = uiRoots.count("ScenePlayUi_001") ? uiRoots["ScenePlayUi_001"]->getChildByName("ScenePlayUi_014")
                                                         : nullptr;
    if (holder) holder->addChild(root);
  }
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_013", true)) {
    qm_safeSetVisible(root->getChildByName("ペット一覧"), false);
    addChild(root, 110);
  }
  if (kit::ui::Widget* root = loadLayout("Ui_Common01", true)) {
    addChild(root, 125);
    qm_safeSetVisible(widget("g_common_frame_debug"), false);
    qm_safeSetVisible(widget("g_common_btn_showdebug"), false);
  }
  registerPurchaseListeners();
  if (kit::ui::Widget* root = loadLayout("ScenePlayUi_015", false)) addChild(root, 128);
  qm_setupListModel(widgetMap);

  actionReader = std::make_unique<QMKitActionReader>();
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    actionReader->loadFromXML("KitActionData.xml");
  } else {
    actionReader->loadFromXMLOfZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01),
                                   "KitActionData.xml", zd_getArchivePassword());
  }

  // The order matters from here on. The play record is filled up before its lists are indexed, the
  // player's armature exists before the tool is drawn on it, and the masters are loaded before the
  // pet effects are collected. Those effects in turn feed the starting skill points and the
  // field's sources.
  completePlayData();
  setupArmatures();
  setupPartyIcons();
  const std::string fieldId = ZDPlayData::getInstance()->fieldId;
  loadMasters(fieldId);
  setupPetKouka();
  setupTool();
  qm_safeSetVisible(widget("g_toolselect"), false);

  if (ZDUserData* user = ZDUserData::getInstance()) startExp = user->getPlayerExp();
  setStamina(getMaxStamina());
  maxSkillPoints = QMGameParameter::getInstance() ? QMGameParameter::getInstance()->getInt("最大スキルポイント", 0) : 0;
  {
    // The starting skill points are a percentage of half the gauge, rounded up and capped at the
    // full gauge. With a maximum of 75 the half is 37 by integer division; an effect of 50 gives
    // 18.5 and so 19 points, while 300 would give 111 and is cut to 75.
    const float half = float(maxSkillPoints / 2);
    const float best = fieldMasters->koukaMaster->getMaxKoukaVal(petKoukaIds, 4, 6, nullptr);
    skillPoints = int(std::min(float(maxSkillPoints), std::ceil(half * best / 100.0f)));
  }

  setupFieldRow(fieldId);
  ZDPlaySoundTable::setupSounds(this, qm_mvss(fieldRow, "BGM", ""), qm_mvss(fieldRow, "BGM_バトル", ""),
                                [this] { return isBattleRunning; });
  setupFieldNode();
  drawFloorLabel();
  qm_safeSetVisible(widget("g_img_turn"), false);
  drawEchoDigInfo();

  // Only the look: the press filter drops touches on a dim button, and the
  // button must take touches once the gauge has filled.
  if (buttonSkill) buttonSkill->setBright(isSkillEnable());
  qm_safeSetVisible(widget("g_leader_remain_frame"), false);
  drawStamina();
  drawSkillGauge();
  drawStaminaSimulation();

  // Two floors are needed at the start, because the shadow pass for floor 0 also covers the first
  // row of floor 1.
  field->setupObject(0, rng);
  field->setupObject(1, rng);
  const int level = field->map.darknessOf(0);
  field->drawShadow(ZDGameCommon::SHADOW_FIRST_POINT, 0, level, true);
  for (const char* name : {"g_bg_shadow_back", "g_bg_shadow_front"})
    if (kit::ui::Widget* w = widget(name)) qm_setCascadeOpacityEnabledRecursively(w, true);
  field->drawBgDarkness(level, false, widget("g_bg_shadow_back"), widget("g_bg_shadow_front"));

  setupFinishLine();
  setupPools(fieldId);
  setupTimer();
  qm_safeSetVisible(widget("g_fobjss"), false);
  qm_safeSetVisible(widget("g_damage_num"), false);
  setupDailyQuests();
  logTouches = zdsh_debugSwitch("タッチ座標をログに表示");
  setupDebugStatus();
  setupTutorial();
  setupPhysics();
  setupBattleTutorial();
  doTutorialFieldIfNeeded(qm_mvss(fieldRow, "id", ""));

  QMAnalytics::logTiming("読み込み", kit::clock::nowMillis() - startedAt, "プレイ", "");
  return true;
}

// Fills gaps in the shared play record, so that the set-up steps can index the pet lists by slot
// without checking each length. An empty pet slot has id 0, which later steps skip. Tool levels
// are filled only when there are none at all; a partly filled list stays as it is.
void ZDScenePlay::completePlayData() {
  ZDPlayData* record = ZDPlayData::getInstance();
  if (record->toolIds.empty()) record->toolIds = {7010};
  if (record->toolLevels.empty()) record->toolLevels.assign(ZDGameCommon::MAX_NUM_FIELD_TOOL, 0);
  const size_t pets = ZDGameCommon::MAX_NUM_FOR_FIELD_PET;
  padTo(record->petIds, pets, 0);
  padTo(record->petLevels, pets, 1);
  padTo(record->petGrowRanks, pets, 1);
  padTo(record->petKakuseiData, pets, ZDPetKakuseiData());
}

// Each armature file is registered before an armature is created from it. The skill effect hangs
// under the player's armature, so it moves along with the player, and stays hidden for now. The
// files in the last loop are only registered here; setupPools creates its item effect from one of
// them.
void ZDScenePlay::setupArmatures() {
  auto* armatures = kit::armature::ArmatureDataManager::getInstance();
  armatures->addArmatureFileInfo("Anim_Player.ExportJson");
  playerArmature = kit::armature::Armature::create("Anim_Player");
  if (kit::ui::Widget* holder = widget("g_Anim_player")) holder->addChild(playerArmature);
  qm_armSafePlay(playerArmature, "アイドリング", {});
  armatures->addArmatureFileInfo("Effect_Skill.ExportJson");
  skillArmature = kit::armature::Armature::create("Effect_Skill");
  skillArmature->setName("effect_skill");
  skillArmature->setVisible(false);
  skillArmature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  playerArmature->addChild(skillArmature, 1000);
  for (const char* file : {"Effect_Block.ExportJson", "Effect_Dig.ExportJson", "Effect_Disp_Block.ExportJson",
                           "Effect_Item.ExportJson", "Effect_Piece.ExportJson", "Anim_Play.ExportJson"})
    armatures->addArmatureFileInfo(file);
}

void ZDScenePlay::setupPartyIcons() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  for (int i = 0; i < ZDGameCommon::MAX_NUM_FOR_FIELD_PET; ++i) {
    kit::ui::Widget* slot = widget("g_Anim_pet_" + std::to_string(i));
    // The slot is hidden first and shown again only for a real pet and an image widget, so an
    // empty slot does not show the layout's placeholder.
    qm_safeSetVisible(slot, false);
    const int petId = record->petIds[size_t(i)];
    auto* image = dynamic_cast<kit::ui::ImageView*>(slot);
    if (petId <= 0 || !image) continue;
    image->setVisible(true);
    zdsh_setImage(image, zdsh_getImgNamePetThumb(std::to_string(petId), "small"),
                  kit::ui::ImageView::TextureResType::PLIST, false);
  }
}

void ZDScenePlay::loadMasters(const std::string& fieldId) {
  fieldMaster = std::make_unique<ZDMstField>();
  playerLevelTable = std::make_unique<QMCSVData>("MstPlayerLevel.csv");
  questDailyTable = std::make_unique<QMCSVData>("MstQuestDaily.csv");
  fieldMasters = std::make_unique<ZDFieldMasters>(fieldId);
  playerItemTable = std::make_unique<QMCSVData>("MstPlayerItem.csv");
  petMaster = std::make_unique<ZDMstPet>();
  toolTable = std::make_unique<QMCSVData>("MstTool.csv");
}

// Collects the effect ids of the party's pets, then derives from them how often each kind of trap
// can be avoided. It appends to petKoukaIds and adds to the counters without resetting either, so
// it must run once per scene.
void ZDScenePlay::setupPetKouka() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
  for (size_t slot = 0; slot < record->petIds.size(); ++slot) {
    const int petId = record->petIds[slot];
    if (petId <= 0) continue;
    const int level = slot < record->petLevels.size() ? record->petLevels[slot] : 1;
    const ZDPetKakuseiData& kakusei = record->petKakuseiData[slot];
    for (const std::string& id : petMaster->getPetKoukaIds(std::to_string(petId), level)) {
      auto found = kakusei.find(id);
      // The pet's own record may hold a step for this effect, which changeKoukaIdByKakusei turns
      // into the id to use; an effect without an entry counts as step 0.
      petKoukaIds.push_back(ZDMstKouka::changeKoukaIdByKakusei(qm_stoir(id, 0), found == kakusei.end() ? 0 : found->second));
    }
  }
  // Counter k belongs to group k in the table below, so the two lists must keep the same order and
  // length.
  int* counters[] = {&trapAvoidRemaining.water,     &trapAvoidRemaining.magma,   &trapAvoidRemaining.caveIn,
                     &trapAvoidRemaining.pitfall,   &trapAvoidRemaining.explosion, &trapAvoidRemaining.gas,
                     &trapAvoidRemaining.poison,    &trapAvoidRemaining.ironWire, &trapAvoidRemaining.adhesionFloor};
  // Groups (1,6) .. (1,9), then (2,0) .. (2,4), in counter order.
  const std::pair<int, int> groups[] = {{1, 6}, {1, 7}, {1, 8}, {1, 9}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}};
  // An id adds to at most one counter, since the search stops at its first matching group. The sum
  // is cut to a whole number after every addition: a counter of 2 plus a value of 1.5 becomes 3.
  for (int id : petKoukaIds) {
    for (size_t k = 0; k < std::size(groups); ++k) {
      if (!qm_checkNumberGroup(id, groups[k].first, groups[k].second)) continue;
      *counters[k] = int(float(*counters[k]) + kouka->getValue(id));
      break;
    }
  }
}

void ZDScenePlay::setupTool() {
  ZDPlayData* record = ZDPlayData::getInstance();
  if (record->toolIds.empty()) record->toolIds = {7010};
  std::string toolId = "7010";
  // The first positive id is the tool in hand; zeros and negative ids are passed over, and 7010
  // remains when there is no positive id.
  for (int id : record->toolIds) {
    if (id <= 0) continue;
    toolId = std::to_string(id);
    break;
  }
  toolRow = toolTable->getDataById(toolId);
  zdsh_drawPlayerTool(playerArmature, qm_mvss(toolRow, "id", ""));
  drawToolBtnImage();
  // The bonus of every carried tool is worked out once and kept by id. A repeated id keeps its
  // first entry, because emplace does not overwrite.
  for (int id : record->toolIds) toolSpeedBonus.emplace(std::to_string(id), zddh_getToolSpdPerupBySymbol(std::to_string(id)));
}

void ZDScenePlay::setupFieldRow(const std::string& fieldId) {
  {
    QMCSVData fields("MstField.csv");
    fieldRow = fields.getDataById(fieldId);
  }
  const std::string& kind = qm_mvss(fieldRow, "形式", "");
  // Any other form of field leaves both flags false, and the dig then has neither a countdown nor
  // a finish line.
  isTimeAttack = kind == "タイマー";
  isBattleField = kind == "戦闘";
  std::vector<int> ores = ZDFieldGenerator::oresOf(fieldMaster->getFieldMineral(fieldId, true));
  // The node is created before the field, which keeps a plain pointer to it, and is attached to
  // the scene only in setupFieldNode. The floors are added to it after that.
  fieldNode = kit::Node::create();
  field = std::make_unique<ZDPlayField>(fieldMasters->sources(fieldRow, petKoukaIds, std::move(ores)), fieldNode);
  field->makeFieldMapData(rng);
  field->skillIsLight = [this](int floor) { return skillIsLight(floor); };
}

void ZDScenePlay::setupFieldNode() {
  // Shifting left by two and a half cells from the middle of the screen centres the five columns:
  // 2.5 * 96 = 240.
  fieldNode->setPosition(ZDGameCommon::SCREEN_WIDTH / 2 - ZDGameCommon::FIELD_OBJECT_WIDTH * 2.5f, 634);
  kit::Node* holder = uiRoots.count("ScenePlayUi_001") ? uiRoots["ScenePlayUi_001"]->getChildByName("field") : nullptr;
  (holder ? holder : static_cast<kit::Node*>(this))->addChild(fieldNode);
  cursorSprite = kit::Sprite::create("img_ic_cursor.png");
  if (!cursorSprite) cursorSprite = kit::Sprite::create();
  cursorSprite->setVisible(false);
  fieldNode->addChild(cursorSprite, 6);
}

// Floor indices count from 0 while the label counts from 1, so floor 0 of a field whose last index
// is 9 reads "B1/10".
void ZDScenePlay::drawFloorLabel() {
  labelKaisou = widget("g_label_kaisou");
  setLabelText(labelKaisou,
               "B" + std::to_string(currentFloor() + 1) + "/" + std::to_string(lastFloorIndex() + 1));
}

void ZDScenePlay::drawEchoDigInfo() {
  kit::ui::Widget* frame = widget("g_echodig_info");
  if (!frame) return;
  frame->setVisible(false);
  std::string list;
  // Effect ids 350 to 359 stand for the numbers 1 to 10. A party with 351 and 354 gets the text
  // "2,5"; with none of them the frame stays hidden.
  for (int j = 1; j <= 10; ++j) {
    if (std::find(petKoukaIds.begin(), petKoukaIds.end(), 349 + j) == petKoukaIds.end()) continue;
    list += (list.empty() ? "" : ",") + std::to_string(j);
  }
  kit::Node* label = frame->getChildByName("label");
  if (list.empty() || !label) return;
  setLabelText(label, list);
  qm_doNextFrame(
      [frame, label] {
        // The label is measured one frame after its text was set, and the frame stays hidden until
        // it has been resized. For a label 60 wide the frame becomes 160, the label sits at 153
        // and the image at 153 - 67 = 86.
        const float width = label->getContentSize().width;
        frame->setContentSize(kit::Size(width + 100, frame->getContentSize().height));
        label->setPositionX(frame->getContentSize().width - 7);
        if (kit::Node* img = frame->getChildByName("img"))
          img->setPositionX(float(int(label->getPositionX() - (width + 7))));
        frame->setVisible(true);
      },
      this);
}

void ZDScenePlay::setupFinishLine() {
  if (!isTimeAttack && !isBattleField) return;
  kit::Sprite* line = kit::Sprite::create("img_finish.png");
  if (!line) line = kit::Sprite::create();
  line->setAnchorPoint(kit::Vec2(0, 1));
  // The line marks the lower edge of the last floor. With a last index of 9 there are 50 rows of
  // 96, so y is -4800; the top-left anchor makes the image hang below that edge.
  line->setPosition(0, -float(ZDGameCommon::FIELD_Y * ZDGameCommon::FIELD_OBJECT_HEIGHT * (lastFloorIndex() + 1)));
  fieldNode->addChild(line, 5);
}

// Creates the effect nodes and mineral sprites of the dig up front, all hidden, and files them in
// lists, the sprites by mineral id. It needs the field node, the field master and the armature
// files registered in setupArmatures, so it runs after those steps.
void ZDScenePlay::setupPools(const std::string& fieldId) {
  kit::ui::Widget* atPlayer = widget("g_Anim_player");
  kit::ui::Widget* dispObjects = widget("g_dispfobj");
  kit::ui::Widget* dispEffects = widget("g_disp_effects");
  auto hiddenUnder = [](kit::Node* parent, kit::Node* node, int z) {
    node->setVisible(false);
    if (parent) parent->addChild(node, z);
  };
  for (int i = 0; i < 5; ++i) {
    kit::ParticleSystem* sparkle = zdsh_createParticle("Kirakira01.plist");
    // A particle file that cannot be loaded is skipped, so the list may hold fewer than five
    // entries and its size has to be checked before indexing.
    if (!sparkle) continue;
    sparkle->setPosition(0, 0);
    hiddenUnder(atPlayer, sparkle, 0);
    sparkleParticles.push_back(sparkle);
  }
  auto mineralSprite = [](const std::string& id) {
    const std::string frame = zdsh_getImgNameFieldObject(id, "white6x6.png");
    kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) sprite = kit::Sprite::create();
    sprite->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
    return sprite;
  };
  for (const std::string& id : fieldMaster->getFieldMineral(fieldId, true)) {
    for (int i = 0; i < 20; ++i) {
      kit::Sprite* sprite = mineralSprite(id);
      hiddenUnder(atPlayer, sprite, 1);
      mineralSpritesAtPlayer[id].push_back(sprite);
    }
    for (int i = 0; i < 25; ++i) {
      kit::Sprite* sprite = mineralSprite(id);
      sprite->setCascadeOpacityEnabled(true);
      // Layer 4 puts these sprites above the objects, shadows and effects of the field (0 to 3)
      // and below the finish line (5) and the cursor (6).
      hiddenUnder(fieldNode, sprite, 4);
      mineralSpritesInField[id].push_back(sprite);
    }
  }
  // Quality effects and experience icons: three over the shown object, ten
  // among the effects.
  auto spread = [&](kit::Node* node, int i, int z) {
    // The limit of 3 also decides which list a node is filed in below. Both have to change
    // together, or a node would be listed for one parent while attached to the other.
    if (i < 3) {
      hiddenUnder(dispObjects, node, z);
    } else {
      hiddenUnder(dispEffects, node, 0);
    }
  };
  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Effect_Quality.ExportJson");
  for (int i = 0; i < 13; ++i) {
    kit::armature::Armature* effect = kit::armature::Armature::create("Effect_Quality");
    effect->setPosition(0, 0);
    spread(effect, i, 4);
    (i < 3 ? qualityEffects : qualityEffectsInField).push_back(effect);
  }
  if (kit::ui::Widget* icon = widget("g_icon_exp_plus")) {
    for (int i = 0; i < 13; ++i) {
      kit::ui::Widget* copy = qm_copyWidget(icon);
      if (!copy) continue;
      copy->setPosition(0, 0);
      spread(copy, i, 5);
      (i < 3 ? expPlusIcons : expPlusIconsInField).push_back(copy);
    }
  }
  itemArmature = kit::armature::Armature::create("Effect_Item");
  hiddenUnder(atPlayer, itemArmature, 0);
}

void ZDScenePlay::setupTimer() {
  qm_safeSetVisible(widget("g_frame_timer"), false);
  const std::string& limit = qm_mvss(fieldRow, "制限時間", "");
  char* end = nullptr;
  const float parsed = limit.empty() ? 0.0f : std::strtof(limit.c_str(), &end);
  // The limit counts only if the whole text is a finite number: "180" gives 180 seconds, while an
  // empty text, "180s" or "inf" gives 5999, which is 99 minutes and 59 seconds.
  timeLimit = (limit.empty() || end == limit.c_str() || *end != '\0' || !std::isfinite(parsed)) ? 5999.0f : parsed;
  elapsedTime = 0;
  // Set here and cleared only at the end of startDig, so the scene counts as busy throughout the
  // start animation and the opening checks.
  isBusy = true;
  if (isTimeAttack) {
    setLabelText(labelTime, qm_makeMMSS(int(std::max(0.0f, std::min(5999.0f, timeLimit)))));
    schedule([this](float dt) { doTimer(dt); }, "timeattack_time_counter");
  } else if (labelTime) {
    labelTime->setVisible(false);
    qm_safeSetVisible(widget("g_icon_timer"), false);
  }
}

void ZDScenePlay::setupDailyQuests() {
  dailyQuestIds.clear();
  // Availability is judged by the server time kept in the play record, not by the device's clock.
  for (const QMCSVData::Row& row :
       zddh_getAvailableQuestDailyList(questDailyTable.get(), time_t(ZDPlayData::getInstance()->serverTimestamp)))
    dailyQuestIds.insert(qm_mvss(row, "id", ""));
}

void ZDScenePlay::setupDebugStatus() {
  kit::ui::Widget* mining = widget("g_debug_is_mining");
  kit::ui::Widget* pause = widget("g_debug_is_pause");
  if (!zdsh_debugSwitch("内部状態表示")) {
    qm_safeSetVisible(mining, false);
    qm_safeSetVisible(pause, false);
    return;
  }
  if (mining) mining->setPosition(237, 906);
  if (pause) pause->setPosition(237, 877);
  schedule(
      [this, mining, pause](float) {
        qm_safeSetVisible(mining, isMining);
        qm_safeSetVisible(pause, isBusy);
      },
      qm_getUKeyForSchedule());
}

// Starting a purchase shows the connecting display, and each of the other three outcomes hides it
// again. A finished purchase hides it only once the receipt pass has answered, an error adds a
// message, and a cancel closes it silently.
void ZDScenePlay::registerPurchaseListeners() {
  QMGameEvent* bus = QMGameEvent::getInstance();
  if (!bus) return;
  bus->addListener("GAME_EVENT_START_PURCHASE", kTag, [this](void*) { zdsh_showConnecting(widgetMap); });
  bus->addListener("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT", kTag, [this](void*) {
    // The receipt's answer may come after the dig was left.
    zdsh_doPurchaseReceipt(0, [this, token = liveness.token()](bool passed) {
      if (!token.alive()) return;
      // A pass also ends true when a receipt could not be sent and stays
      // stored for the next pass: it was taken only when none is left.
      ZDUserData* user = ZDUserData::getInstance();
      const bool accepted = passed && user && user->getReceipts().empty();
      zdsh_hideConnecting(widgetMap);
      zdsh_showMessageBox(widgetMap, QMStrings::getString(accepted ? "s015" : "s016"), QMStrings::getString("s020"),
                          [](bool) {});
    });
  });
  bus->addListener("GAME_EVENT_ERROR_PURCHASE", kTag, [this](void*) {
    zdsh_hideConnecting(widgetMap);
    zdsh_showMessageBox(widgetMap, QMStrings::getString("s017"), QMStrings::getString("s020"), [](bool) {});
  });
  bus->addListener("GAME_EVENT_CANCEL_PURCHASE", kTag, [this](void*) { zdsh_hideConnecting(widgetMap); });
}

void ZDScenePlay::onEnter() {
  // The kit enters only nodes that are not running yet, so the node's own
  // entry runs here, once, and not during set-up.
  XTLayer::onEnter();
  kit::ui::Widget* start = uiRoots.count("ScenePlayUi_002") ? uiRoots["ScenePlayUi_002"] : nullptr;
  qm_safeSetVisible(start, true);
  qm_playAndSafeStop("ScenePlayUi_002.ExportJson", "Start", [this, start] {
    qm_safeSetVisible(start, false);
    // The sound table's listener starts the field music on this event, so the music begins only
    // after the start animation.
    if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_START_GAME");
    // The debug switch goes straight to the boss, but only in a field whose row names one;
    // otherwise the dig starts as usual.
    if (zdsh_debugSwitch("直後にボス戦を開始") && !qm_mvss(fieldRow, "ボスID", "").empty()) {
      startBattle({});
      return;
    }
    startDig();
  });
}

// The steps run one after the other through their continuations. If one of them did not call its
// continuation, isBusy would stay set and the touch targets would not appear.
void ZDScenePlay::startDig() {
  doNestCheck([this] {
    doTrapAndEnemyDebunk([this] {
      isBusy = false;
      showFieldObjectTouchTarget();
    });
  });
}

// These gesture callbacks have empty bodies, so taps, long taps and swipes reported through them
// have no effect in this scene.
void ZDScenePlay::xtTapGesture(const kit::Vec2&) {}
void ZDScenePlay::xtDoubleTapGesture(const kit::Vec2&) {}
void ZDScenePlay::xtLongTapGesture(const kit::Vec2&) {}
void ZDScenePlay::xtSwipeGesture(XTTouchDirection, float, float) {}

void ZDScenePlay::goSceneHome(bool flag) {
  qm_playAndSafeStop("ScenePlayUi_003.ExportJson", "FadeOut");
  QMGameParameter* tuning = QMGameParameter::getInstance();
  const float t = (tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) : 0.0f) / 1000.0f;
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(t, [] {});
  qm_delay(
      t + 0.1f,
      [flag] {
        // The record is written just before the switch, so that the home scene can see that it was
        // reached from a dig and with which flag.
        ZDPlayData* record = ZDPlayData::getInstance();
        record->isBackFromPlay = true;
        record->playReturnFlag = flag;
        kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_HOME));
      },
      this);
}
