/*
 * This code builds and tears down the boss battle object and gives the dig scene its way into it.
 * The scene creates the battle through createImplBattle, and its forwarders pass calls on only
 * while that object exists. The battle in turn reads effects, the active skill, widgets and random
 * numbers through its scene pointer, so the scene has to outlive it. createBattleField empties the
 * grid and attaches the drop layer, after which createDrop can hang drop armatures on that layer.
 * The constant tables translate drop ids and attribute words into fonts, sounds and effects.
 */
#include "battle/ZDScenePlayBattle.h"

#include <memory>
#include <utility>

#include "ZDGameCommon.h"
#include "data/ZDMstKouka.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/Sprite.h"
#include "play/ZDCursor.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The destructor removes the game event listeners registered under this tag.
const char* const kTutorialTag = "BattleTutorialTag";

}  // namespace

// These four colours are also the keys of WEAK_STRS and DROP_BM_FONTS; a new attack colour needs
// an entry in each.
const std::set<int> ZDScenePlay::ImplBattle::ATTACK_DROPS = {ZDGameCommon::ID_DROP_RED, ZDGameCommon::ID_DROP_YELLOW,
                                                            ZDGameCommon::ID_DROP_BLUE, ZDGameCommon::ID_DROP_GREEN};
// Must agree with weakWords in ZDBattleRules.cpp, which the damage points use instead of this
// table.
const std::map<int, std::string> ZDScenePlay::ImplBattle::WEAK_STRS = {{ZDGameCommon::ID_DROP_RED, "火"},
                                                                      {ZDGameCommon::ID_DROP_BLUE, "水"},
                                                                      {ZDGameCommon::ID_DROP_GREEN, "風"},
                                                                      {ZDGameCommon::ID_DROP_YELLOW, "雷"}};
const std::map<int, std::string> ZDScenePlay::ImplBattle::DROP_BM_FONTS = {
    {ZDGameCommon::ID_DROP_RED, ZDGameCommon::BM_NUMBER_FONT_NAME_06},
    {ZDGameCommon::ID_DROP_BLUE, ZDGameCommon::BM_NUMBER_FONT_NAME_07},
    {ZDGameCommon::ID_DROP_GREEN, ZDGameCommon::BM_NUMBER_FONT_NAME_08},
    {ZDGameCommon::ID_DROP_YELLOW, ZDGameCommon::BM_NUMBER_FONT_NAME_09}};
// Only the codes 1 to 7 are mapped, so a lookup has to allow for a missing entry.
const std::map<int, int> ZDScenePlay::ImplBattle::STATIC_DROP_ID_MAP = {
    {1, ZDGameCommon::ID_DROP_RED},          {2, ZDGameCommon::ID_DROP_BLUE},
    {3, ZDGameCommon::ID_DROP_GREEN},        {4, ZDGameCommon::ID_DROP_YELLOW},
    {5, ZDGameCommon::ID_DROP_GRAY_01},      {6, ZDGameCommon::ID_DROP_STAMINA_MEET},
    {7, ZDGameCommon::ID_DROP_SKILL_BOTTLE}};
// The same id is written out as the fallback in zdbt_bossSkillRow; change both together.
const std::string ZDScenePlay::ImplBattle::DEFAULT_BOSS_SKILL_ID = "1000";
// Keyed by a boss skill's attribute word, with the same ten words as BOSS_SKILL_ATTR_EFFECT_MAP.
const std::map<std::string, std::string> ZDScenePlay::ImplBattle::BOSS_SKILL_ATTR_SE_MAP = {
    {"火", "SE_9050"}, {"水", "SE_9060"}, {"岩", "SE_9070"},   {"地面", "SE_9080"}, {"爆発", "SE_9090"},
    {"風", "SE_9100"}, {"毒", "SE_9110"}, {"金属", "SE_9120"}, {"雷", "SE_9130"},   {"闇", "SE_9140"}};
// Not one to one: "岩" and "地面" share an effect although their sounds differ.
const std::map<std::string, std::string> ZDScenePlay::ImplBattle::BOSS_SKILL_ATTR_EFFECT_MAP = {
    {"火", "罠601"}, {"水", "罠600"}, {"岩", "罠612"},   {"地面", "罠612"}, {"爆発", "罠610"},
    {"風", "罠620"}, {"毒", "罠621"}, {"金属", "罠630"}, {"雷", "罠631"},   {"闇", "罠611"}};

// Resetting a pointer frees the drop record only if no other list still shares it. The armature is
// a plain pointer owned by the scene graph and is not touched.
ZDScenePlay::ImplBattle::Field::~Field() {
  for (DropPtr& drop : exitDrops) drop.reset();
  for (auto& column : drops)
    for (DropPtr& drop : column) drop.reset();
}

// The roll keeps a reference to the scene's engine, so battle rolls and the scene's other draws
// advance one sequence. hitPet captures this, which stays valid because the class cannot be
// copied.
ZDScenePlay::ImplBattle::ImplBattle(ZDScenePlay* scene) : scene(scene), roll(zdbt_rollFrom(scene->rng)) {
  hitPet = [this](int pet, const QMStringMap& skill, std::function<void()> next) {
    hitOnePet(pet, skill, std::move(next));
  };
}

ZDScenePlay::ImplBattle::~ImplBattle() {
  // The cursors are raw owned pointers, so nothing else would free them.
  for (ZDCursor* cursor : cursors) delete cursor;
  cursors.clear();
  // Asking first avoids creating the event singleton merely to remove a listener during shutdown.
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->removeListenerByTag(kTutorialTag);
}

// Callers always get a usable reference: without loaded masters it is one shared, default-built
// ZDMstKouka.
const ZDMstKouka& ZDScenePlay::ImplBattle::kouka() const {
  if (scene->fieldMasters && scene->fieldMasters->koukaMaster) return *scene->fieldMasters->koukaMaster;
  static const ZDMstKouka none;
  return none;
}

// Returns a snapshot built from the scene's active skill. Lowering usesLeft in it does not change
// attackDoubleEnd, so whoever spends a use has to store the count back.
ZDBattleDoubling ZDScenePlay::ImplBattle::doublingInForce() const {
  const ZDActiveSkillKouka& skill = scene->activeSkill;
  ZDBattleDoubling doubling;
  doubling.inForce = skill.isType("攻撃力倍加");
  doubling.value = qm_stofr(qm_mvss(skill.mstData, "値", ""), 0.0f);
  doubling.usesLeft = skill.attackDoubleEnd;
  return doubling;
}

kit::ui::Widget* ZDScenePlay::ImplBattle::widget(const std::string& name) const {
  return zdsh_widget(scene->widgetMap, name);
}

void ZDScenePlay::ImplBattle::playThen(kit::armature::Armature* armature, const std::string& movement,
                                       std::function<void()> then) {
  qm_armPlayThen(armature, movement, 0, std::move(then));
}


// --- the grid ----------------------------------------------------------------

void ZDScenePlay::ImplBattle::createBattleField() {
  // The grid is cleared before the new layer exists, so no cell refers to a drop from an earlier
  // layer.
  resetField();
  const QMGameParameter* tuningTable = QMGameParameter::getInstance();
  const int x = tuningTable ? tuningTable->getInt("gval0", 0) : 0;
  const int y = tuningTable ? tuningTable->getInt("gval1", 0) : 0;
  dropLayer = kit::Layer::create();
  dropLayer->setAnchorPoint(kit::Vec2(0, 0));
  dropLayer->setPosition(float(x), float(y));
  auto root = scene->uiRoots.find("ScenePlayUi_001");
  // When the UI root or its "field" child is missing, the layer goes straight onto the scene and
  // the drops are still shown.
  kit::Node* holder = root == scene->uiRoots.end() ? nullptr : root->second->getChildByName("field");
  (holder ? holder : static_cast<kit::Node*>(scene))->addChild(dropLayer, 10);
}

// Id and pointer are cleared together, since a cell counts as empty only with 0 and null. All ten
// slots are covered, including the supply area. The armatures are not removed from the layer here.
void ZDScenePlay::ImplBattle::resetField() {
  for (int c = 0; c < NUM_COLUMNS; ++c) {
    for (int s = 0; s < NUM_SLOTS; ++s) {
      field.dropIds[c][s] = 0;
      field.drops[c][s].reset();
    }
  }
}

// The drop is only built and shown; entering it into the grid and allDrops is left to the caller.
ZDScenePlay::ImplBattle::DropPtr ZDScenePlay::ImplBattle::createDrop(int id, int col, int row) {
  auto drop = std::make_shared<Drop>();
  drop->id = id;
  drop->col = col;
  drop->row = row;
  drop->armature = kit::armature::Armature::create("Anim_Drop");
  drop->armature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  // The position is relative to the drop layer. With cells of 96, column 2 and row 3 lie at (192,
  // 288), and row -1 of the exit drops lands at -96, just under the grid.
  drop->armature->setPosition(float(col * ZDGameCommon::FIELD_OBJECT_WIDTH),
                              float(row * ZDGameCommon::FIELD_OBJECT_HEIGHT));
  std::string picture;
  if (id == ZDGameCommon::ID_DROP_STAMINA_MEET) {
    picture = "fobj851.png";
  } else if (id == ZDGameCommon::ID_DROP_SKILL_BOTTLE) {
    // Stamina and skill drops have fixed pictures, other ids get theirs by name, and id 0 keeps
    // the armature's own display.
    picture = "fobj852.png";
  } else if (id != 0) {
    picture = zdsh_getImgNameDrop(qm_itos(id));
  }
  if (!picture.empty()) {
    // A missing sprite frame leaves the bone as it was, so the drop still exists and can be
    // played.
    if (kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(picture))
      qm_changeBoneDisplay(drop->armature->getBone("block仮"), sprite);
  }
  // Without a layer the armature stays unattached and invisible, so createBattleField has to run
  // first.
  if (dropLayer) dropLayer->addChild(drop->armature);
  return drop;
}

// --- the dig's forwarders and the battle slot -------------------------------

void ZDScenePlay::ImplBattleDeleter::operator()(ImplBattle* battle) const { delete battle; }

// The new battle is constructed before reset destroys a previous one.
void ZDScenePlay::createImplBattle() { implBattle.reset(new ImplBattle(this)); }
void ZDScenePlay::deleteImplBattle() { implBattle.reset(); }

// Without a battle the call does nothing and done is dropped uncalled, so a caller must not rely
// on it to continue.
void ZDScenePlay::startBattle(std::function<void()> done) {
  if (implBattle) implBattle->startBattle(std::move(done));
}
void ZDScenePlay::doBattleTouch(const std::string& phase, const kit::Vec2& point) {
  if (implBattle) implBattle->doBattleTouch2(phase, point);
}
// As with startBattle, done is never called when no battle exists.
void ZDScenePlay::doBattleActiveSkill(std::function<void()> done) {
  if (implBattle) implBattle->doBattleActiveSkill(std::move(done));
}
void ZDScenePlay::showBattlePetList() {
  if (implBattle) implBattle->showBattlePetList();
}
void ZDScenePlay::setupBattleTutorial() {
  if (implBattle) implBattle->doTutorialFieldIfNeeded(qm_mvss(fieldRow, "id", ""));
}
// Without a battle the rank is the lowest, 1. Missing time limits read as 0, so any turn count
// above 0 then also ranks 1.
int ZDScenePlay::getBossDefeatRank() {
  if (!implBattle) return 1;
  return zdbt_bossDefeatRank(implBattle->turnCount, qm_stoir(qm_mvss(fieldRow, "経過時間1", ""), 0),
                             qm_stoir(qm_mvss(fieldRow, "経過時間2", ""), 0));
}
// A cost of 0 means that no battle exists or that the battle itself reports 0.
int ZDScenePlay::getUsedSkillPointForActiveSkill() {
  return implBattle ? implBattle->getUsedSkillPointForActiveSkill() : 0;
}
