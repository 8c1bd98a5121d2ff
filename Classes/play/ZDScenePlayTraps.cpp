// Traps on the route: the encounter shown above the field, the ward by the
// active skill's guards or by the pets' counters, the damage by kind
// (stamina, skill points, dig speed, walking speed, time) with its events,
// and the trap's own animation. On entering a floor the party's effects
// reveal hidden traps and transforming enemies of the floor and of the
// first row of the next one.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstTrap.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/LayoutAnimation.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

void send(const char* event, void* data = nullptr) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, data);
}

// The event carries a pointer to this call's own copy, which is gone on return, so a listener must
// read the values while the event is being sent.
void sendValues(const char* event, std::vector<int> values) { send(event, &values); }

// The pets' counter of a trap kind; null for a trap without one.
int* avoidCounterOf(ZDScenePlay::PetKoukaTrapAvoidRemainding& remaining, int id) {
  // The result points into the object passed in, so counting it down changes that object.
  switch (id) {
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_WATER: return &remaining.water;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_MAGMA: return &remaining.magma;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_CAVEIN: return &remaining.caveIn;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_PITFALL: return &remaining.pitfall;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_EXPLOSION: return &remaining.explosion;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_GAS: return &remaining.gas;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_POISON: return &remaining.poison;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_IRON_WIRE: return &remaining.ironWire;
    case ZDGameCommon::ID_FIELD_OBJECT_TRAP_ADHESION_FLOOR: return &remaining.adhesionFloor;
    default: return nullptr;
  }
}

// The trap ids an effect group reveals.
std::vector<int> trapsRevealedBy(int effectId) {
  using C = ZDGameCommon;
  // The first matching group decides. An empty list means that the effect reveals no trap, and
  // doTrapAndEnemyDebunk then skips it.
  if (qm_checkNumberGroup(effectId, 2, 5)) return {C::ID_FIELD_OBJECT_TRAP_CAVEIN};
  if (qm_checkNumberGroup(effectId, 2, 6)) return {C::ID_FIELD_OBJECT_TRAP_PITFALL};
  if (qm_checkNumberGroup(effectId, 2, 7)) return {C::ID_FIELD_OBJECT_TRAP_EXPLOSION};
  if (qm_checkNumberGroup(effectId, 2, 8)) return {C::ID_FIELD_OBJECT_TRAP_GAS};
  if (qm_checkNumberGroup(effectId, 2, 9)) return {C::ID_FIELD_OBJECT_TRAP_POISON};
  if (qm_checkNumberGroup(effectId, 4, 0))
    return {C::ID_FIELD_OBJECT_TRAP_CAVEIN, C::ID_FIELD_OBJECT_TRAP_PITFALL, C::ID_FIELD_OBJECT_TRAP_EXPLOSION};
  if (qm_checkNumberGroup(effectId, 4, 1)) return {C::ID_FIELD_OBJECT_TRAP_GAS, C::ID_FIELD_OBJECT_TRAP_POISON};
  return {};
}

}  // namespace

// Runs as a chain of delays: show the trap, wait, try the wards, then apply the damage and play
// the animation. It returns long before the trap is settled; the dig goes on through done, or
// through onStaminaZero when no stamina is left.
void ZDScenePlay::doTrap(ZDFieldObject* trap, StaminaZeroHandler onStaminaZero, std::function<void()> done) {
  const std::string tool = qm_mvss(toolRow, "id", "");
  qm_armSafePlay(playerArmature, "アイドリング", {});
  zdsh_drawPlayerTool(playerArmature, tool);

  dispObjectNode = kit::Node::create();
  holder("g_dispfobj")->addChild(dispObjectNode, 0);
  addImgToTargetDispFoFrame(trap->objectId, "img");
  kit::Node* node = dispObjectNode;
  kit::Node* img = node->getChildByName("img");
  // A trap that is still covered comes as a surprise: the field's ground image is laid with it and
  // the trap's own image starts transparent, to be faded in below.
  const bool surprise = trap->isHidden && !trap->isRevealed;
  if (surprise) {
    addImgToTargetDispFoFrame(qm_stoir(qm_mvss(fieldRow, "地面ID", ""), 0), "wrapper");
    if (img) img->setOpacity(0);
  }
  // Nothing else in this method makes the node visible, so the appearing is left to the action.
  node->setVisible(false);
  if (kit::Action* appear = actionReader ? actionReader->getAction("罠出現") : nullptr) node->runAction(appear);

  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  const std::string message =
      "「" + traps->getData()->getVal(std::to_string(trap->objectId), "名前") + "」" + QMStrings::getString("s202");
  if (!surprise) {
    qm_armSafePlay(playerArmature, "困惑", {});
    zdsh_drawPlayerTool(playerArmature, tool);
    showDispMessage(message);
  } else {
    send("GAME_EVENT_TRAP_FOUND");
    qm_armSafePlay(playerArmature, "ビックリ", {});
    showDispMessage(message);
    if (img) {
      img->setOpacity(0);
      img->runAction(kit::FadeIn::create(0.2f));
    }
    // Ground image and cell cover fade out in the same 0.2 seconds in which the trap fades in, and
    // the first delay below waits for just that long.
    if (kit::Node* wrapper = node->getChildByName("wrapper")) wrapper->runAction(kit::FadeOut::create(0.2f));
    if (kit::Sprite* own = trap->getWrapperSprite()) own->runAction(kit::FadeOut::create(0.2f));
  }

  qm_delay(
      0.2f,
      [this, trap, node, onStaminaZero, done] {
        // Read before the damage, so a trap that slows digging does not stretch its own scene.
        // With 0.25 seconds per stroke, the wards are tried 0.45 seconds after the start.
        const float s = getSecPerDig();
        qm_delay(
            std::min(0.4f, s),
            [this, trap, node, s, onStaminaZero, done] {
              // Lets a fade of the node reach the images that are its children.
              node->setCascadeOpacityEnabled(true);
              if (kit::Action* vanish = actionReader ? actionReader->getAction("罠消える") : nullptr)
                node->runAction(vanish);
              // The trap is still read after this call, for its id and its animation, so it has to
              // outlive leave().
              trap->leave();
              const int id = trap->objectId;
              bool avoided = false;
              // Each guard covers a group of kinds, and the groups match the counters listed in
              // getRequiredStaminaTrap and its siblings. A kind moved here has to move there too,
              // or the two would disagree about what is warded off.
              if (id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_WATER || id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_MAGMA) {
                avoided = skillIsWaterGuard(false);
              } else if (id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_CAVEIN ||
                         id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_PITFALL ||
                         id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_EXPLOSION) {
                avoided = skillIsDitherGuard(false);
              } else if (id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_GAS || id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_POISON) {
                avoided = skillIsGasGuard(false);
              } else if (id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_IRON_WIRE ||
                         id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_ADHESION_FLOOR) {
                avoided = skillIsPierceGuard(false);
              }
              // The active skill's guard goes first; the pets' counter only
              // when the skill did not ward the trap off.
              if (!avoided) {
                // This uses up the scene's real counters, one per trap met.
                int* counter = avoidCounterOf(trapAvoidRemaining, id);
                if (counter && *counter > 0) {
                  --*counter;
                  avoided = true;
                }
              }
              if (avoided) {
                send("GAME_EVENT_AVOID_TRAP", trap);
                showDispMessage(QMStrings::getString("s201"));
                qm_armSafePlay(playerArmature, "罠回避", {});
                // A warded trap ends here: no damage, no trap animation and no check for empty
                // stamina. The message is hidden on its own timer, independent of done.
                qm_delay(s, [this, done] { qm_doNextFrame(done, this); }, this);
                hideDispMessage(0.6f);
                return;
              }

              const ZDMstTrap* traps = fieldMasters->trapMaster.get();
              std::string text;
              // These tests are not exclusive: a trap may do several kinds of damage. Each is
              // applied and sent as its own event, but the message shows only the last text set.
              if (traps->isStaminaDamage(id)) {
                const int v = traps->getStaminaDamageValue(id);
                // Must stay the same sum as in getRequiredStaminaTrap: a percentage of the
                // maximum, rounded up.
                const int d = int(std::ceil(float(getMaxStamina() * v) / 100.0f));
                setStamina(std::max(0, getStamina() - d));
                drawStamina();
                text = QMStrings::getString("s203");
                // Sends the full damage and the stamina left. With 5 left and a damage of 20 the
                // values are 20 and 0, so the first may exceed what was really lost.
                sendValues("GAME_EVENT_TRAP_STAMINA_DAMAGE", {d, getStamina()});
              }
              if (traps->isSkillPointDamage(id)) {
                const int v = traps->getSkillPointDamageValue(id);
                // Stops at 0, while the event below still reports the full table value.
                skillPoints = std::max(0, skillPoints - v);
                drawSkillGauge();
                text = QMStrings::getString("s204");
                sendValues("GAME_EVENT_TRAP_SKILL_POINT_DAMAGE", {v, skillPoints});
              }
              if (traps->isDigSpeedDamage(id)) {
                const int v = traps->getDigSpeedDamageValue(id);
                QMGameParameter* tuning = QMGameParameter::getInstance();
                // Replaces the ratio instead of multiplying it, so a second such trap does not
                // stack; it only starts the floor count again.
                digSpeedRatio = v;
                // getDigSpeedValue applies the ratio only while this count is above 0, so a
                // setting of 0 leaves the speed unchanged.
                digSpeedFloorsLeft = tuning ? tuning->getInt("鉄線系トラップの有効フロア数", 0) : 0;
                text = QMStrings::getString("s205");
                sendValues("GAME_EVENT_TRAP_DIG_SPEED_DAMAGE", {v});
              }
              if (traps->isWalkingSpeedDamage(id)) {
                const int v = traps->getWalkingSpeedDamageValue(id);
                // Walking has no floor count: getWalkingSpeedValue applies this ratio for as long
                // as it is stored.
                walkSpeedRatio = v;
                sendValues("GAME_EVENT_TRAP_WALKING_SPEED_DAMAGE", {v});
              }
              if (traps->isTimeDamage(id)) {
                const int v = traps->getTimeDamageValue(id);
                // Time is taken by moving the clock on: with a limit of 60, 20.4 seconds gone and
                // a damage of 5, 35 seconds remain. The time over is not raised here.
                elapsedTime += float(v);
                text = QMStrings::getString("s206");
                sendValues("GAME_EVENT_TRAP_TIME_DAMAGE", {v});
              }
              showDispMessage(text);
              doTrapAnimation(trap, s, [this, onStaminaZero, done] {
                // Checked only after the animation's delay. Since the damage stops at 0, comparing
                // with 0 is enough. The handler receives done and so decides whether the dig goes
                // on.
                if (getStamina() != 0) {
                  qm_doNextFrame(done, this);
                } else {
                  onStaminaZero(done);
                }
              });
              hideDispMessage(1.2f);
            },
            this);
      },
      this);
}

void ZDScenePlay::doTrapAnimation(ZDFieldObject* trap, float delay, std::function<void()> done) {
  // Here done is not called, so a caller that waits for it must pass a real trap.
  if (!trap || !ZDFieldObject::isTrap(trap->objectId)) return;
  const std::string name = "罠" + std::to_string(trap->objectId);
  // Not every trap needs an animation of its own; without one, the pose and the fade are skipped
  // as well.
  if (kit::ui::LayoutAnimationManager::getInstance()->getActionByName("ScenePlayUi_014.ExportJson", name)) {
    qm_playAndSafeStop("ScenePlayUi_014.ExportJson", name);
    qm_armSafePlay(playerArmature, "罠", {});
    if (!trap->isHidden)
      if (kit::Node* drawable = trap->getDrawable()) drawable->runAction(kit::FadeOut::create(1.0f));
  }
  // The dig goes on after the delay whether the trap has an animation or not.
  qm_delay(delay, std::move(done), this);
}

// Gathers the ids to reveal for this floor and the next, marks the matching cells, and announces
// the result once for all of them. done runs at once when nothing was revealed, otherwise after a
// second.
void ZDScenePlay::doTrapAndEnemyDebunk(std::function<void()> done) {
  const int f = currentFloor();
  const int cells = ZDGameCommon::FIELD_X * ZDGameCommon::FIELD_Y;
  // Ids of the enemies whose table row marks them as transforming; effects of group 4, 2 reveal
  // these in place of traps.
  std::vector<int> transforming;
  if (const QMCSVData* enemies = fieldMasters->enemyTable.get())
    for (const QMCSVData::Row& row : enemies->getDataAll())
      if (qm_stoir(qm_mvss(row, "変身", ""), 0) > 0) transforming.push_back(qm_stoir(qm_mvss(row, "id", ""), 0));

  // A sorted copy: the party's own order counts elsewhere (the maximum
  // stamina's effects are applied in it).
  std::vector<int> effects = petKoukaIds;
  std::sort(effects.begin(), effects.end());
  std::set<int> thisFloor;
  std::set<int> nextFloor;
  const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
  for (int e : effects) {
    std::vector<int> ids = qm_checkNumberGroup(e, 4, 2) ? transforming : trapsRevealedBy(e);
    if (ids.empty()) continue;
    const float v = kouka->getValue(e);
    // The effect's value is the number of floors it reaches, while f counts from 0. A value of 3
    // covers floors 0, 1 and 2, so on floor 2 it still reveals this floor but not the row below
    // it.
    if (v - 1 >= float(f)) thisFloor.insert(ids.begin(), ids.end());
    if (v - 1 >= float(f + 1)) nextFloor.insert(ids.begin(), ids.end());
  }
  bool trapRevealed = false;
  bool enemyRevealed = false;
  const std::vector<ZDFieldObject*>& objects = field->fieldObjects;
  // Cells lie floor after floor, so the range is this floor plus one row of FIELD_X cells. The
  // size test stops it on the last floor, where no next row exists.
  for (size_t i = size_t(f * cells); i < size_t(f * cells + cells + ZDGameCommon::FIELD_X) && i < objects.size(); ++i) {
    ZDFieldObject* object = objects[i];
    const std::set<int>& marks = i < size_t(f * cells + cells) ? thisFloor : nextFloor;
    // Cells already revealed are passed over, so entering again neither fades them twice nor
    // repeats the message.
    if (!object || object->isRevealed || !marks.count(object->objectId)) continue;
    // This flag changes more than the look: the cell now costs its own stamina and durability
    // instead of the cover's, and doTrap no longer treats it as a surprise.
    object->isRevealed = true;
    if (kit::Sprite* wrapper = object->getWrapperSprite()) wrapper->runAction(kit::FadeOut::create(0.5f));
    if (ZDFieldObject::isTrap(object->objectId)) trapRevealed = true;
    if (ZDFieldObject::isEnemy(object->objectId)) enemyRevealed = true;
  }
  if (!trapRevealed && !enemyRevealed) {
    if (done) done();
    return;
  }
  send("GAME_EVENT_TRAP_DEBUNKED");
  // One message for both kinds together, or one for traps or enemies alone.
  showDispMessage(QMStrings::getString(trapRevealed && enemyRevealed ? "s209" : trapRevealed ? "s207" : "s208"));
  hideDispMessage(1.0f);
  qm_delay(1.0f, std::move(done), this);
}
