// The battle pets: their status maps, effects and party reductions, their
// sprites and thumbnails, the stats the battle reads, the HP gauge and the
// animations that bring the pet on turn onto the stage and back.
#include <algorithm>
#include <utility>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The entry at i, or the fallback past the end of a short list.
template <class T>
T entryOr(const std::vector<T>& list, int i, T fallback) {
  return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : fallback;
}

// Falls back to 0 for a missing key, which is why a pet without an HP entry counts as dead.
int intOf(const QMStringMap& map, const std::string& key) { return qm_stoir(qm_mvss(map, key, ""), 0); }

void setBMText(kit::Node* node, const std::string& text) {
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) font->setString(text);
}

}  // namespace

// Works in two passes: the first creates a status for every pet, the second adds effects, HP, tool
// and sprites. The lists are filled with push_back and read by slot, so they must be empty when
// this runs; a second run would append another set and add the party reductions again.
void ZDScenePlay::ImplBattle::setupPets() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  numPets = int(record->petIds.size());
  if (numPets == 0) return;
  petKakuseiData = record->petKakuseiData;
  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Pet.ExportJson");
  const QMCSVData* petTable = scene->petMaster ? scene->petMaster->getData() : nullptr;

  for (int i = 0; i < numPets; ++i) {
    const int petId = record->petIds[size_t(i)];
    QMStringMap status;
    if (petTable) {
      const QMCSVData::Row& row = petTable->getDataById(qm_itos(petId));
      // The status starts as a copy of the pet's table row, and the battle's own values are
      // written over it. Without the table only those values exist.
      status.insert(row.begin(), row.end());
    }
    // A level of 0, or one missing from a short list, becomes 1.
    status["Lv"] = qm_itos(std::max(1, entryOr(record->petLevels, i, 0)));
    status["growRank"] = qm_itos(entryOr(record->petGrowRanks, i, int(ZDGameCommon::DEFAULT_PET_GROW_RANK)));
    petStatus.push_back(std::move(status));
  }

  const ZDMstKouka& effects = kouka();
  for (int i = 0; i < numPets; ++i) {
    QMStringMap& status = petStatus[size_t(i)];
    const int petId = record->petIds[size_t(i)];
    const int level = intOf(status, "Lv");
    std::vector<int> ids;
    std::vector<int> baseIds;
    // With the switch on, every pet gets all effects of the table and no base ids, so the pet list
    // shows no effect names.
    if (zdsh_debugSwitch("全ての効果を適用する")) {
      if (effects.getData())
        for (const QMCSVData::Row& row : effects.getData()->getDataAll()) ids.push_back(qm_stoir(qm_mvss(row, "id", ""), 0));
    } else {
      const ZDPetKakuseiData kakusei = entryOr(petKakuseiData, i, ZDPetKakuseiData());
      if (scene->petMaster) {
        for (const std::string& id : scene->petMaster->getPetKoukaIds(qm_itos(petId), level)) {
          const int base = qm_stoir(id, 0);
          baseIds.push_back(base);
          // Kakusei data is keyed by the unchanged id. An id without an entry is converted with 0.
          auto found = kakusei.find(id);
          ids.push_back(ZDMstKouka::changeKoukaIdByKakusei(base, found == kakusei.end() ? 0 : found->second));
        }
      }
    }
    // Both lists must grow before getPetMaxHP is called below. Otherwise it would find no entry
    // for this slot and work out the HP without the pet's effects.
    petKoukaIds.push_back(ids);
    petBaseKoukaIds.push_back(baseIds);

    const std::string maxHP = qm_itos(getPetMaxHP(i));
    status["maxHP"] = maxHP;
    // Every pet starts the battle with full HP.
    status["HP"] = maxHP;
    status["累計攻撃回数"] = "0";

    const int toolId = entryOr(record->toolIds, i, 0);
    // A pet without a tool gets this id, so the lookups below always have a key to work with.
    const std::string tool = toolId >= 1 ? qm_itos(toolId) : "7010";
    const int toolLevel = entryOr(record->toolLevels, i, 0);
    const QMCSVData* tools = scene->toolTable.get();
    status["tool_id"] = tool;
    status["tool_lv"] = qm_itos(toolLevel);
    status["tool_kouseki_type"] = tools ? tools->getVal(tool, "鉱石タイプ") : "";
    status["種類"] = tools ? tools->getVal(tool, "種類") : "";
    status["POW"] = qm_itos(zddh_getToolBattleAttackVal(tool, toolLevel, tools));

    // Adds this pet's share to totals kept for the whole party, which doDamageToPet uses for each
    // boss hit. They are built once here and not reduced when a pet dies.
    zdbt_addPartyReductions(ids, effects, partyKoukaTotalByUnit, partyKoukaByUnit);

    kit::Node* sprite = createPetSprites(petId);
    // The name is the link to the turn number: getPetFrameByPetTurnNumber finds the sprite by it.
    // It stays hidden until the pet appears on stage.
    sprite->setName("turn_" + qm_itos(i));
    sprite->setVisible(false);
    if (kit::ui::Widget* stage = widget("g_Anim_disp_target_pet")) stage->addChild(sprite);

    setupPetThumb(i, petId, level);
  }
}

void ZDScenePlay::ImplBattle::setupPetThumb(int i, int petId, int level) {
  kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(i));
  if (!frame) return;
  if (kit::Node* old = frame->getChildByName("petimg")) old->removeFromParent();
  kit::armature::Armature* armature = kit::armature::Armature::create("Anim_Pet");
  armature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  armature->setName("armature");
  qm_armSafePlay(armature, "味方アイドリング", {});
  kit::Sprite* picture = kit::Sprite::createWithSpriteFrameName(zdsh_getImgNamePetThumb(qm_itos(petId), "small"));
  // An empty sprite stands in for a missing picture, so the bone and the height below have
  // something to work with.
  if (!picture) picture = kit::Sprite::create();
  qm_changeBoneDisplay(armature->getBone("petdummy_90_1"), picture);
  // Raised by half the picture's height: a picture 80 high puts the armature at 40.
  armature->setPosition(0, picture->getContentSize().height / 2);
  frame->addChild(armature);

  // Slot 0's frame holds the gauge, level and number widgets from the layout, and serves as the
  // pattern for the other slots.
  if (kit::ui::Widget* first = widget("g_Anim_disp_pet_0")) {
    kit::Node* label = nullptr;
    if (i == 0) {
      label = first->getChildByName("lv");
      // The armature was added later with order 0 and would be drawn over the label, so the label
      // is lifted. In the other frames the copies are added after the armature and need no such
      // step.
      if (label) label->setLocalZOrder(1);
    } else {
      for (const char* name : {"hpgauge", "lv", "turnNum"}) {
        kit::ui::Widget* copy = qm_copyWidget(dynamic_cast<kit::ui::Widget*>(first->getChildByName(name)));
        if (!copy) continue;
        copy->setName(name);
        frame->addChild(copy);
      }
      label = frame->getChildByName("lv");
      // Turn numbers are shown from 1, so slot 2 reads 3.
      setBMText(frame->getChildByName("turnNum"), qm_itos(i + 1));
    }
    setBMText(label, "Lv" + qm_itos(level));
  }
  qm_setCascadeOpacityEnabledRecursively(frame, true);
}

// Builds the large sprite for the stage, with the shadow added first so that it lies under the
// pet. The caller names it for its turn and attaches it.
kit::Node* ZDScenePlay::ImplBattle::createPetSprites(int petId) {
  const QMCSVData* petTable = scene->petMaster ? scene->petMaster->getData() : nullptr;
  const std::string id = qm_itos(petId);
  const std::string size = petTable ? petTable->getVal(id, "サイズ") : "";
  // S and L are accepted in either case. Any other size, an empty one included, gets the medium
  // shadow.
  const char* shadow = (size == "S" || size == "s")   ? "img_shadow_pet_s.png"
                       : (size == "L" || size == "l") ? "img_shadow_pet_l.png"
                                                      : "img_shadow_pet_m.png";
  kit::Node* node = kit::Node::create();
  node->setName("petId_" + id);
  kit::ui::ImageView* shadowView = kit::ui::ImageView::create(shadow, kit::ui::ImageView::TextureResType::PLIST);
  shadowView->setName("shadow");
  shadowView->setScale(0.55f);
  node->addChild(shadowView);

  kit::armature::Armature* armature = kit::armature::Armature::create("Anim_Pet");
  armature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  armature->setName("petArmature");
  // Anchored at the bottom centre, so the table's offsets move the pet from the point where it
  // stands.
  armature->setAnchorPoint(kit::Vec2(0.5f, 0));
  kit::Sprite* picture = kit::Sprite::createWithSpriteFrameName(zdsh_getImgNamePetThumb(id, "normal"));
  if (picture) qm_changeBoneDisplay(armature->getBone("petdummy"), picture);
  const int x = petTable ? qm_stoir(petTable->getVal(id, "offset_x"), 0) : 0;
  const int y = petTable ? qm_stoir(petTable->getVal(id, "offset_y"), 0) : 0;
  armature->setPosition(float(x), float(y));
  node->addChild(armature);
  qm_setCascadeOpacityEnabledRecursively(node, true);
  return node;
}

// Gives null for a missing stage or an index outside the party, and callers have to check for it.
kit::Node* ZDScenePlay::ImplBattle::getPetFrameByPetTurnNumber(int i) const {
  kit::ui::Widget* stage = widget("g_Anim_disp_target_pet");
  if (!stage || i < 0 || i >= numPets) return nullptr;
  return stage->getChildByName("turn_" + qm_itos(i));
}

kit::armature::Armature* ZDScenePlay::ImplBattle::getPetRealArmatureByPetTurnNumber(int i) const {
  kit::Node* frame = getPetFrameByPetTurnNumber(i);
  return frame ? frame->getChildByName<kit::armature::Armature>("petArmature") : nullptr;
}

// The armature in the party row, not the one on the stage. It does not need the stage and is found
// through the slot's own frame.
kit::armature::Armature* ZDScenePlay::ImplBattle::getPetThumbArmatureByPetTurnNumber(int i) const {
  kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(i));
  return frame ? frame->getChildByName<kit::armature::Armature>("armature") : nullptr;
}

// --- stats -------------------------------------------------------------------

double ZDScenePlay::ImplBattle::getPetBaseHP(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size()) return 0;
  return zdbt_getPetBaseHP(petStatus[size_t(i)]);
}

// Worked out anew from the base HP and the pet's own effects, without reading the stored maxHP.
// The lookup with a fallback allows an index that has no effect list yet.
int ZDScenePlay::ImplBattle::getPetMaxHP(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size()) return 0;
  return zdbt_getPetMaxHP(getPetBaseHP(i), entryOr(petKoukaIds, i, std::vector<int>()), kouka(), baseDenominator);
}

double ZDScenePlay::ImplBattle::getPetBaseAttack(int i) const {
  return i >= 0 && size_t(i) < petStatus.size() ? zdbt_getPetBaseAttack(petStatus[size_t(i)]) : 0;
}

double ZDScenePlay::ImplBattle::getPetBaseAvoid(int i) const {
  return i >= 0 && size_t(i) < petStatus.size() ? zdbt_getPetBaseAvoid(petStatus[size_t(i)], rules()) : 0;
}

double ZDScenePlay::ImplBattle::getPetBaseCritical(int i) const {
  return i >= 0 && size_t(i) < petStatus.size() ? zdbt_getPetBaseCritical(petStatus[size_t(i)], rules()) : 0;
}

// Attack is the one of the three status values that also takes the living party's effects and an
// active doubling, so it can change when another pet falls. Avoid and critical use only the pet's
// own effects.
double ZDScenePlay::ImplBattle::getPetAttackForStatus(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size()) return 0;
  // Only petStatus is range-checked. petKoukaIds is read directly and must have an entry for every
  // status, as it has after setupPets.
  return zdbt_getPetAttackForStatus(petStatus[size_t(i)], petKoukaIds[size_t(i)], getLivingPetKoukaIds(),
                                    doublingInForce(), kouka(), rules());
}

double ZDScenePlay::ImplBattle::getPetAvoidForStatus(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size()) return 0;
  return zdbt_getPetAvoidForStatus(petStatus[size_t(i)], petKoukaIds[size_t(i)], kouka(), rules());
}

double ZDScenePlay::ImplBattle::getPetCriticalForStatus(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size()) return 0;
  return zdbt_getPetCriticalForStatus(petStatus[size_t(i)], petKoukaIds[size_t(i)], kouka(), rules());
}

// For this one field the pets' own values are replaced by fixed ones from the parameter table, the
// same for every pet. It has to come after setupPets, which fills the lists changed here. The
// result tells whether anything was replaced.
bool ZDScenePlay::ImplBattle::doStatusOverloadIfNeeded(const std::string& fieldId) {
  if (fieldId != "200000") return false;
  // One table row holds all values, read by column: 0 for HP, 1 for level, 2 for growRank, 3 for
  // 種類 and 4 for POW.
  const std::string key = "stovld_" + fieldId + "_p0";
  const QMGameParameter* table = QMGameParameter::getInstance();
  for (size_t i = 0; i < petStatus.size(); ++i) {
    QMStringMap& status = petStatus[i];
    const std::string hp = qm_itos(table ? table->getInt(key, 0) : 0);
    status["HP"] = hp;
    status["maxHP"] = hp;
    status["Lv"] = qm_itos(table ? table->getInt(key, 1) : 0);
    status["growRank"] = qm_itos(table ? table->getInt(key, 2) : 0);
    status["種類"] = table ? table->getString(key, 3) : "";
    status["POW"] = qm_itos(table ? table->getInt(key, 4) : 0);
    // The inner lists are emptied but their entries stay, so slot numbers still fit.
    if (i < petKoukaIds.size()) petKoukaIds[i].clear();
    if (i < petBaseKoukaIds.size()) petBaseKoukaIds[i].clear();
    if (kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(int(i))))
      setBMText(frame->getChildByName("lv"), "Lv" + status["Lv"]);
  }
  // The party reductions came from the effects just removed, so they have to go too.
  partyKoukaTotalByUnit.clear();
  partyKoukaByUnit.clear();
  return true;
}

bool ZDScenePlay::ImplBattle::isPetDied(int i) const {
  // An index outside the party counts as dead, so loops and callers can skip it without a check of
  // their own.
  if (i < 0 || i >= numPets || size_t(i) >= petStatus.size()) return true;
  return intOf(petStatus[size_t(i)], "HP") <= 0;
}

// Strings the living pets' effects together in slot order. An effect that two pets share appears
// twice. The result is built on each call, so a death counts from the next call on.
std::vector<int> ZDScenePlay::ImplBattle::getLivingPetKoukaIds() const {
  std::vector<int> ids;
  for (int i = 0; i < numPets && size_t(i) < petKoukaIds.size(); ++i)
    if (!isPetDied(i)) ids.insert(ids.end(), petKoukaIds[size_t(i)].begin(), petKoukaIds[size_t(i)].end());
  return ids;
}

// Stops at the maximum: 80 of 100 plus 30 gives 100. The gauge is not redrawn here; that takes a
// call to drawPetHP.
void ZDScenePlay::ImplBattle::increasePetHP(int i, int amount) {
  if (i < 0 || size_t(i) >= petStatus.size()) return;
  QMStringMap& status = petStatus[size_t(i)];
  status["HP"] = qm_itos(std::min(getPetMaxHP(i), intOf(status, "HP") + amount));
}

void ZDScenePlay::ImplBattle::drawPetHP(int i) {
  if (i < 0 || size_t(i) >= petStatus.size()) return;
  const QMStringMap& status = petStatus[size_t(i)];
  if (kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(i))) {
    kit::Node* gauge = frame->getChildByName("hpgauge");
    if (auto* bar = gauge ? gauge->getChildByName<kit::ui::LoadingBar>("gauge") : nullptr) {
      // Uses the stored maxHP, so both values in the status have to be set before the gauge is
      // drawn.
      const float percent = zdbt_gaugePercent(intOf(status, "HP"), intOf(status, "maxHP"));
      bar->setPercent(percent);
      // An empty bar is hidden altogether and comes back as soon as the pet has HP again.
      bar->setVisible(percent > 0);
    }
  }
  if (zdsh_debugSwitch("ボス戦でデバッグラベルを有効にする"))
    zdsh_setNodeText(widget("g_pet_hp_" + qm_itos(i)), qm_mvss(status, "HP", ""));
}

// --- stage animations --------------------------------------------------------

void ZDScenePlay::ImplBattle::doPetAppearanceAnimation(std::function<void()> done) {
  for (int i = 0; i < numPets; ++i) {
    kit::ui::Widget* thumb = widget("g_Anim_disp_pet_" + qm_itos(i));
    if (!thumb) continue;
    // Visibility and opacity are reset first, so the fade starts from full even if the thumbnail
    // was hidden before. Hide then takes it off once it has faded.
    thumb->setVisible(true);
    thumb->setOpacity(255);
    thumb->runAction(kit::Sequence::create(kit::FadeOut::create(zdbt_tuningFloat("bp007")), kit::Hide::create()));
  }
  kit::ui::Widget* stage = widget("g_Anim_disp_target_pet");
  kit::Node* pet = getPetFrameByPetTurnNumber(petTurnNumber);
  kit::ui::Widget* thumb = widget("g_Anim_disp_pet_" + qm_itos(petTurnNumber));
  if (stage && pet) {
    // The pet starts where its thumbnail is and jumps from there to the stage's origin while it
    // fades in.
    if (thumb) pet->setPosition(stage->convertToNodeSpace(thumb->convertToWorldSpace(kit::Vec2(0, 0))));
    pet->setVisible(true);
    pet->setOpacity(0);
    pet->runAction(kit::Spawn::create(
        kit::FadeIn::create(zdbt_tuningFloat("bp008")),
        kit::JumpTo::create(zdbt_tuningFloat("bp009"), kit::Vec2(0, 0), float(zdbt_tuningInt("bp010")), 1)));
    qm_armSafePlay(getPetRealArmatureByPetTurnNumber(petTurnNumber), "味方登場", {});
  }
  // Called at once, while the fades and the jump are still running. A caller that needs them
  // finished has to wait itself.
  if (done) done();
}

// The way back from the appearance: the pet jumps to its thumbnail and fades out, while all
// thumbnails fade in on a timer of their own.
void ZDScenePlay::ImplBattle::doPetBackToThumb(std::function<void()> done) {
  const int pets = numPets;
  qm_delay(
      zdbt_tuningFloat("bp015"),
      [this, pets] {
        for (int i = 0; i < pets; ++i) {
          kit::ui::Widget* thumb = widget("g_Anim_disp_pet_" + qm_itos(i));
          if (!thumb) continue;
          // The appearance left the thumbnails hidden, so they are made visible at opacity 0
          // before the fade.
          thumb->setVisible(true);
          thumb->setOpacity(0);
          thumb->runAction(kit::FadeIn::create(zdbt_tuningFloat("bp007")));
        }
      },
      scene);
  kit::ui::Widget* stage = widget("g_Anim_disp_target_pet");
  kit::Node* pet = getPetFrameByPetTurnNumber(petTurnNumber);
  if (!stage || !pet) {
    // Without a stage or sprite there is nothing to animate, but done must still run or the turn
    // would stop here.
    if (done) done();
    return;
  }
  kit::ui::Widget* thumb = widget("g_Anim_disp_pet_" + qm_itos(petTurnNumber));
  // Without a thumbnail the target is the pet's own position, so it jumps on the spot.
  const kit::Vec2 target =
      thumb ? stage->convertToNodeSpace(thumb->convertToWorldSpace(kit::Vec2(0, 0))) : pet->getPosition();
  pet->setVisible(true);
  pet->setOpacity(255);
  // done runs after the first delay and the longer of fade and jump, since Spawn lasts as long as
  // its longest part. With a delay of 0.2, a fade of 0.3 and a jump of 0.5 that is 0.7 s. The
  // thumbnails' fade is not waited for.
  pet->runAction(kit::Sequence::create(
      kit::DelayTime::create(zdbt_tuningFloat("bp014")),
      kit::Spawn::create(kit::FadeOut::create(zdbt_tuningFloat("bp011")),
                         kit::JumpTo::create(zdbt_tuningFloat("bp012"), target, float(zdbt_tuningInt("bp013")), 1)),
      kit::CallFunc::create([done = std::move(done)] {
        if (done) done();
      })));
}
