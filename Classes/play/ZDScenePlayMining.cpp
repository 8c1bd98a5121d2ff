// Working a confirmed route: each cell is presented above the field and dug
// in strokes that cost stamina until its durability is used up; a destroyed
// ore or jewel yields mineral units with a quality. After the route's last
// cell the dig goes down one floor: the floor after next is built, the field
// scrolls up by one floor and the floor left behind is freed.
#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_map>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionInstant.h"
#include "kit/ActionEase.h"
#include "kit/ActionInterval.h"
#include "kit/ui/TextBMFont.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "play/ZDCursor.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Works through the cells of a confirmed route one by one and then takes the dig down a floor.
// doMining passes the current cell to doItem, doTrap or startDig; startDig prepares the display
// for doDig, which repeats itself stroke by stroke until destroyCell settles the yield. The loop
// is a chain of delayed callbacks that share routeObjects, routeStep and strokesOnCell, and lack
// of stamina or time interrupts it with a resume callback. At the end of the route nextKaisou
// either ends the dig on the deepest floor or scrolls the field, after which finishFloorChange and
// openNextFloor give control back to the player.
void send(const char* event, void* data = nullptr) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, data);
}

// An unknown name, a missing reader or a missing node simply leaves the node as it is, so callers
// need no checks of their own.
void runNamedAction(const QMKitActionReader* reader, kit::Node* node, const std::string& name) {
  if (!reader || !node) return;
  if (kit::Action* action = reader->getAction(name)) node->runAction(action);
}

// Plays the movement once on a visible armature, hiding it when it ends.
void playHidden(kit::armature::Armature* armature, const std::string& movement) {
  // The armature is hidden and not removed at the end, because the pools hand the same nodes out
  // again.
  if (!armature) return;
  armature->setVisible(true);
  qm_armSafePlay(armature, movement, [armature] { armature->setVisible(false); });
}

// Counts 5 to 15 of a destroyed ore, by weight.
const std::unordered_map<int, int> kYieldWeights = {{5, 9},  {6, 9},  {7, 9},  {8, 9},  {9, 9}, {10, 10},
                                                    {11, 9}, {12, 9}, {13, 9}, {14, 9}, {15, 9}};

}  // namespace

kit::FiniteTimeAction* ZDScenePlay::getDamageObjectAction(int k) {
  static const kit::Vec2 drifts[] = {{30, -40}, {-50, -20}, {50, -20}, {-30, -40}};
  // The index is clamped, so a k outside 0 to 3 uses the first or last drift.
  const kit::Vec2 drift = drifts[std::max(0, std::min(3, k))];
  // The drift and the hops run side by side. The hops take 0.38 + 0.19 + 0.06 = 0.63 seconds and
  // the drift 0.633, so the number is removed just after its last hop.
  return kit::Spawn::create(
      kit::Sequence::create(kit::Show::create(), kit::EaseOut::create(kit::MoveBy::create(0.633f, drift), 2.0f),
                            kit::RemoveSelf::create()),
      kit::Sequence::create(kit::JumpBy::create(0.38f, kit::Vec2(0, 0), 20, 1),
                            kit::JumpBy::create(0.19f, kit::Vec2(0, 0), 10, 1),
                            kit::JumpBy::create(0.06f, kit::Vec2(0, 0), 4, 1)));
}

// Presents one stroke in the display above the field: a burst by kind of cell, the dig flash and
// the damage number. final picks the breaking movement for ores and jewels; for enemies and ground
// it makes no difference.
void ZDScenePlay::showStrokeEffect(ZDFieldObject* cell, int damage, bool final) {
  const int id = cell->objectId;
  const std::string tool = qm_mvss(toolRow, "id", "");
  std::string name;
  if (ZDFieldObject::isEnemy(id)) {
    name = std::string("スマッシュ_") +
           (zddh_isPlayerItemFork(tool) ? "フォーク" : zddh_isPlayerItemSpoon(tool) ? "スプーン" : "ツルハシ");
  } else if (ZDFieldObject::isKouseki(id)) {
    name = final ? "破壊_鉱石" : "削り_鉱石";
  } else if (ZDFieldObject::isJewel(id)) {
    name = final ? "破壊_宝石" : "削り_宝石";
  } else {
    // The movement name ends in the field's ground id, so ground id 3 plays the movement ending in
    // _3.
    name = "破壊_土_" + qm_mvss(fieldRow, "地面ID", "");
  }
  kit::ui::Widget* holder = zdsh_widget(widgetMap, "g_dispfobj");
  if (!holder) return;
  auto once = [holder](const char* armatureName, const std::string& movement, const kit::Vec2& at, int z) {
    kit::armature::Armature* effect = kit::armature::Armature::create(armatureName);
    effect->setPosition(at);
    holder->addChild(effect, z);
    // Every stroke creates new effect nodes, so each one removes itself when its movement ends.
    qm_armSafePlay(effect, movement, [effect] { effect->removeFromParent(); });
  };
  once("Effect_Disp_Block", name, kit::Vec2(0, 0), 1);
  once("Effect_Dig", "つるはし", kit::Vec2(0, 105), 2);
  kit::ui::TextBMFont* label = kit::ui::TextBMFont::create(std::to_string(damage), ZDGameCommon::BM_NUMBER_FONT_NAME_03);
  label->setName("damage");
  label->setPosition(0, 105);
  holder->addChild(label, 3);
  // The counter runs through the four drifts in turn, so numbers of quick strokes part from each
  // other: popup 5 takes drift 1.
  label->runAction(getDamageObjectAction(damagePopupCounter % 4));
  ++damagePopupCounter;
}

// The next node of a pool: taken from the front, put back at the end.
template <class T>
static T* takeFromPool(std::deque<T*>& pool) {
  // Nodes are not marked as in use. With three nodes in the pool the fourth call returns the first
  // one again, even if it is still playing.
  if (pool.empty()) return nullptr;
  T* node = pool.front();
  pool.pop_front();
  pool.push_back(node);
  return node;
}

// Carries the corner of a cell over from the field's coordinates, by way of world space, into
// those of the effects layer and then shifts it by 48 both ways. Without the layer the world
// position is used.
kit::Vec2 ZDScenePlay::effectPositionOf(ZDFieldObject* cell) const {
  kit::ui::Widget* effects = zdsh_widget(widgetMap, "g_disp_effects");
  const kit::Vec2 origin = fieldNode->convertToWorldSpace(ZDPlayField::cellPosition(cell->column, cell->row) -
                                                          kit::Vec2(ZDGameCommon::FIELD_OBJECT_WIDTH / 2.0f,
                                                                    ZDGameCommon::FIELD_OBJECT_HEIGHT / 2.0f));
  return (effects ? effects->convertToNodeSpace(origin) : origin) + kit::Vec2(48, 48);
}

// The weights add up to 100: a count of 10 has weight 10, each other count from 5 to 15 has 9.
int ZDScenePlay::calcNumGetPerKouseki() { return qm_getTargetByRatioData(kYieldWeights, rng); }

int ZDScenePlay::getPerReduceKousekiAtFailed() { return isBattleField ? 0 : 50 + maxKouka(4, 9); }

int ZDScenePlay::getYieldFactor() {
  std::unordered_map<int, int> weights;
  for (int i = 1; i <= 20; ++i) {
    QMGameParameter* tuning = QMGameParameter::getInstance();
    const int w = tuning ? qm_stoir(tuning->getString("取得数" + std::to_string(i), 0), 0) : 0;
    // Only positive weights enter the draw. With 70 for 取得数1 and 30 for 取得数3 the factor is either
    // 1 or 3.
    if (w > 0) weights[i] = w;
  }
  // Without a positive weight the cell keeps its count.
  if (weights.empty()) return 1;
  return qm_getTargetByRatioData(weights, rng);
}

// Handles the cell at routeStep and is called again for each following one. The route must hold at
// least one object when it starts.
void ZDScenePlay::doMining() {
  isMining = true;
  // Dark buttons are refused by isHudButtonPressable, so this shuts the HUD for as long as the dig
  // runs; openNextFloor lights it again.
  setHudButtonsBright(false);
  if (buttonSkill) buttonSkill->setBright(false);
  // The last object of the route is not dug: it is the entry cell of the next floor, and
  // nextKaisou keeps it for that. A route of four objects works indices 0 to 2 and then goes down.
  if (size_t(routeStep) + 1 == routeObjects.size()) {
    routeStep = 0;
    nextKaisou();
    return;
  }
  ZDFieldObject* cell = routeObjects[size_t(routeStep)];
  // Reset here and not in startDig or doDig, since the count has to survive the pauses within a
  // cell.
  strokesOnCell = 0;
  cursorSprite->setPosition(ZDPlayField::cellPosition(cell->column, cell->row));
  cursorSprite->setVisible(true);
  field->drawShadow(kit::Vec2(float(cell->column), float(cell->row)), currentFloor(),
                    field->map.darknessOf(currentFloor()), true);

  auto step = [this] {
    ++routeStep;
    if (size_t(routeStep) == routeObjects.size()) {
      routeStep = 0;
      nextKaisou();
    } else {
      doMining();
    }
  };
  auto next = [this, step] {
    // The elapsed time is cut to whole seconds: with a limit of 60, 59.9 seconds still leave 1 and
    // the dig goes on, while 60.0 leave 0. doTimeOver receives the step to the next cell as its
    // way back.
    if (isTimeAttack && timeLimit - float(int(elapsedTime)) <= 0) {
      doTimeOver(step);
      return;
    }
    step();
  };
  auto onStaminaZero = [this](std::function<void()> resume) {
    isBusy = true;
    // The same continuation is stored in the scene and passed to the recovery offer that follows
    // the crouching movement.
    staminaResume = resume;
    send("GAME_EVENT_STAMINA_ZERO");
    zdps_playArmature(playerArmature, "しゃがみ込む",
                      [this, resume] { showRecoverChance("スタミナ切れ", resume); });
  };
  auto onTimeOver = [this](std::function<void()> resume) { doTimeOver(std::move(resume)); };
  if (ZDFieldObject::isItem(cell->objectId)) {
    doItem(cell, next);
    return;
  }
  if (ZDFieldObject::isTrap(cell->objectId)) {
    doTrap(cell, onStaminaZero, next);
    return;
  }
  startDig(cell, onStaminaZero, next, onTimeOver);
}

// Builds the cell's picture and gauge above the field, uncovers a disguised enemy and then starts
// the first stroke after a short wait. The handlers are only passed through to doDig.
void ZDScenePlay::startDig(ZDFieldObject* cell, StaminaZeroHandler onStaminaZero, std::function<void()> done,
                           StaminaZeroHandler onTimeOver) {
  qm_armSafePlay(playerArmature, "アイドリング", {});
  zdsh_drawPlayerTool(playerArmature, qm_mvss(toolRow, "id", ""));
  // If the tutorial step takes over, it gets a callback that starts this method afresh. The test
  // stands before any node is created, so the restart does not build the display twice.
  if (!isTimeAttack && doTutorialJustDigIfNeeded([this, cell, onStaminaZero, done, onTimeOver] {
        startDig(cell, onStaminaZero, done, onTimeOver);
      }))
    return;

  dispObjectNode = kit::Node::create();
  holder("g_dispfobj")->addChild(dispObjectNode, 0);
  // Drops the pointer to the previous cell's gauge. doDig tests it for null, and a cell without a
  // frame of its own must not reach the old one.
  hpGauge = nullptr;
  addImgToTargetDispFoFrame(cell->objectId, "img");
  kit::Node* img = dispObjectNode->getChildByName("img");
  // An enemy that is hidden and not yet revealed. It first appears as the object named by underId,
  // with its own picture transparent until the reveal.
  const bool disguised = ZDFieldObject::isEnemy(cell->objectId) && cell->isHidden && !cell->isRevealed;
  kit::Node* wrapper = nullptr;
  if (disguised) {
    addImgToTargetDispFoFrame(cell->underId, "wrapper");
    wrapper = dispObjectNode->getChildByName("wrapper");
    img->setOpacity(0);
  }
  const int id = cell->objectId;
  if (ZDFieldObject::isGround(id) || ZDFieldObject::isKouseki(id) || ZDFieldObject::isJewel(id) ||
      ZDFieldObject::isEnemy(id)) {
    // Each display gets its own copy of the frame, so the widget in the layout stays unchanged and
    // the copy can go with dispObjectNode.
    if (kit::ui::Widget* frame = qm_copyWidget(zdsh_widget(widgetMap, "g_hp_frame_base"))) {
      frame->setName("gaugeFrame");
      frame->setPosition(0, 25);
      hpGauge = dynamic_cast<kit::ui::LoadingBar*>(frame->getChildByName("gauge"));
      if (hpGauge) {
        hpGauge->setPercent(100);
        hpGauge->setVisible(true);
      }
      dispObjectNode->addChild(frame);
    }
  }
  dispObjectNode->setVisible(false);
  runNamedAction(actionReader.get(), dispObjectNode, "fobj出現");

  float wait = 0.02f;
  if (disguised) {
    // Marked at once, so the enemy no longer counts as disguised if this cell is started again.
    cell->isRevealed = true;
    send("GAME_EVENT_TRAP_FOUND");
    qm_armSafePlay(playerArmature, "ビックリ", {});
    send("GAME_EVENT_ENEMY_DEBUNKED", cell);
    showDispMessage("「" + fieldMasters->enemyTable->getVal(std::to_string(cell->objectId), "名前") + "」" +
                    QMStrings::getString("s202"));
    // The covering picture fades out while the enemy fades in over the same 0.02 seconds.
    wrapper->runAction(kit::Sequence::create(kit::FadeOut::create(0.02f), kit::RemoveSelf::create()));
    img->runAction(kit::FadeIn::create(0.02f));
    cell->fadeoutWrapperSprite();
    hideDispMessage(1.2f);
    // The reveal needs a little longer than a plain cell. At 0.5 seconds per stroke the wait is
    // 0.02 + 0.02 = 0.04, at 0.01 seconds it is 0.03.
    wait = std::min(0.02f, getSecPerDig()) + 0.02f;
  }
  qm_delay(
      wait, [this, cell, onStaminaZero, done, onTimeOver] { doDig(cell, 0, onStaminaZero, done, onTimeOver); }, this);
}

// Performs stroke k, counted from 0, and settles it when the stroke's time is over. An unfinished
// cell comes back here with k + 1, directly or through a stamina or time handler.
void ZDScenePlay::doDig(ZDFieldObject* cell, int k, StaminaZeroHandler onStaminaZero, std::function<void()> done,
                        StaminaZeroHandler onTimeOver) {
  // Asked again for each stroke. The cell ends when strokesOnCell reaches this number; the gauge
  // and the summed damage do not decide it.
  const int strokes = getNumDigForDestroy(cell, routeStep);
  const int damage = getDamageForFieldObject(cell, k, routeStep);
  const std::string tool = qm_mvss(toolRow, "id", "");
  const char* motion = zddh_isPlayerItemSpoon(tool) ? "スプーン" : zddh_isPlayerItemFork(tool) ? "フォーク" : "ツルハシ";
  qm_armSafePlay(playerArmature, motion, {});
  // The stroke's movement lasts one stroke, whatever the dig speed.
  const float seconds = getSecPerDig();
  kit::armature::ArmatureAnimation* animation = playerArmature ? playerArmature->getAnimation() : nullptr;
  const kit::armature::AnimationData* data = animation ? animation->getAnimationData() : nullptr;
  // The speed is the movement's length at 60 frames a second divided by the stroke's time: 30
  // frames last 0.5 seconds, so a stroke of 0.25 seconds needs a scale of 2.
  if (const kit::armature::MovementData* movement = data ? data->getMovement(motion) : nullptr)
    animation->setSpeedScale(float(movement->frameCount) / 60.0f / seconds);
  qm_delay(
      seconds,
      [this, cell, k, strokes, damage, onStaminaZero, done, onTimeOver] {
        // Back to normal speed, or the movements that follow would play at the pace of the dig.
        if (playerArmature) playerArmature->getAnimation()->setSpeedScale(1.0f);
        std::vector<int> ids;
        setStamina(std::max(0, getStamina() - getRequiredStaminaPerDig(cell, routeStep, k, ids)));
        drawStamina();
        // The test on durability also prevents a division by zero. With durability 100 and damage
        // 30 the second stroke, k = 1, leaves 40 percent; a negative rest becomes 0 and hides the
        // bar.
        if (hpGauge && cell->durability > 0) {
          const float p = float(cell->durability - (k + 1) * damage) / float(cell->durability) * 100.0f;
          hpGauge->setPercent(std::max(0.0f, p));
          hpGauge->setVisible(p > 0);
        }
        ++strokesOnCell;
        auto resume = [this, cell, k, onStaminaZero, done, onTimeOver] {
          doDig(cell, k + 1, onStaminaZero, done, onTimeOver);
        };
        if (strokesOnCell < strokes) {
          if (dispObjectNode) runNamedAction(actionReader.get(), dispObjectNode->getChildByName("img"), "fobjダメージ");
          const int id = cell->objectId;
          send(ZDFieldObject::isKouseki(id) ? "GAME_EVENT_DIG_KOUSEKI"
               : ZDFieldObject::isJewel(id) ? "GAME_EVENT_DIG_JEWEL"
               : ZDFieldObject::isEnemy(id) ? "GAME_EVENT_SMASH_ENEMY"
                                            : "GAME_EVENT_DIG_GROUND",
               cell);
          showStrokeEffect(cell, damage, false);
          // Stamina is tested before time, so when both have run out the stamina handler gets the
          // stroke's continuation.
          if (getStamina() == 0) {
            onStaminaZero(resume);
          } else if (isTimeAttack && timeLimit - float(int(elapsedTime)) <= 0) {
            onTimeOver(resume);
          } else {
            resume();
          }
          return;
        }
        // The cell is settled before the stamina test, so the stroke that uses up the last stamina
        // still brings its yield.
        destroyCell(cell, k);
        showStrokeEffect(cell, damage, true);
        // Time is not tested here, because the done passed by doMining does that before it moves
        // on.
        if (getStamina() > 0) {
          done();
        } else {
          onStaminaZero(done);
        }
      },
      this);
}

// Settles a cell after its last stroke: skill points, breaking effect, mineral units with their
// quality, icons and the closing event. k is the index of that last stroke, so 0 means the cell
// fell at the first one.
void ZDScenePlay::destroyCell(ZDFieldObject* cell, int k) {
  std::vector<int> ids;
  skillPoints = std::min(maxSkillPoints, skillPoints + getSkillPointUpValueTotal(cell, routeStep, ids));
  drawSkillGauge();
  const int id = cell->objectId;
  const std::string ground = qm_mvss(fieldRow, "地面ID", "");
  if (ZDFieldObject::isKouseki(id)) {
    playHidden(cell->getEffectArmature(), "破壊_鉱石");
  } else if (ZDFieldObject::isJewel(id)) {
    playHidden(cell->getEffectArmature(), "破壊_宝石");
  } else if (!ZDFieldObject::isEnemy(id)) {
    // Reached by everything that is not ore, jewel or enemy; an enemy gets no breaking effect on
    // the field.
    playHidden(cell->getEffectArmature(), "破壊_土_" + ground);
  }
  cell->leave();
  cell->isDugOut = true;

  if (ZDFieldObject::isKouseki(id) || ZDFieldObject::isJewel(id)) {
    // This kind passes isKouseki but is not treated as ore: it yields one unit and skips each of
    // the multipliers below.
    const bool stone = ZDFieldObject::isKyoukaSeki(id);
    const bool ore = ZDFieldObject::isKouseki(id) && !stone;
    int count = ore ? calcNumGetPerKouseki() : 1;
    // A spoon doubles an ore's count in 15 of 100 draws. The draw has its own generator, so it
    // takes no number out of rng.
    if (ore && zddh_isPlayerItemSpoon(qm_mvss(toolRow, "id", ""))) {
      static std::mt19937 shared;
      if (std::uniform_int_distribution<int>(1, 100)(shared) <= 15) count *= 2;
    }
    if (!stone) {
      const ZDMstKouka* kouka = fieldMasters->koukaMaster.get();
      for (int koukaId : petKoukaIds) {
        // The option is a position in the route counted from 1, while routeStep counts from 0: a
        // value of 3 acts on the cell with index 2. The loop stops at the first match, so one
        // effect at most multiplies the count.
        if (!qm_checkNumberGroup(koukaId, 3, 5) || std::max(0, kouka->getValueOption1(koukaId) - 1) != routeStep) continue;
        count *= getYieldFactor();
        break;
      }
    }
    // The factors build on each other: 10 units become 20 with the spoon, 60 with a yield factor
    // of 3 and 120 with this doubling.
    if (ore && skillIsDoubleUp()) count *= 2;
    int quality = 0;
    const bool forcePQ = zdsh_debugSwitch("必ずPQになる");
    const bool forceHQ = zdsh_debugSwitch("必ずHQになる");
    // Quality requires the first stroke to match the durability exactly: 100 damage on 100
    // durability qualifies, 120 does not. The skill or a debug switch grants it regardless.
    if ((k == 0 && getDamageForFieldObject(cell, 0, routeStep) == cell->durability) || skillIsForceHQ() || forcePQ ||
        forceHQ) {
      cell->isJustDig = true;
      QMGameParameter* tuning = QMGameParameter::getInstance();
      const float p = tuning ? tuning->getFloat("パーフェクトクオリティの確率[%]", 0) : 0.0f;
      // The roll is in tenths of a percent: a base of 3 and an effect of 2 make 5 percent, so the
      // values 0 to 49 out of 1000 win. A forcing skill skips the roll and leaves rng untouched.
      if (skillIsForcePQ() || float(rng() % 1000) < (p + float(maxKouka(1, 5))) * 10.0f) {
        quality = 2;
        cell->isPerfectQuality = true;
      } else if (forcePQ && !forceHQ) {
        quality = 2;
        cell->isPerfectQuality = true;
      } else {
        quality = 1;
        cell->isHighQuality = true;
      }
    }
    // One entry per unit, with the quality coded into the id; countGainedMinerals adds them up for
    // the menu.
    for (int i = 0; i < count; ++i) gainedItemIds.push_back(zddh_makePlayerItemIdFromMineralId(std::to_string(id), quality));
    createBrokenPieces(id, quality, count);
    if (quality > 0) {
      send(quality == 2 ? "GAME_EVENT_JUST_DIG_PERFECT_QUALITY" : "GAME_EVENT_JUST_DIG_HIGH_QUALITY", cell);
      const char* name = quality == 2 ? "PQ" : "HQ";
      // The mark appears twice, at the cell in the field and in the display above it, each from
      // its own pool.
      if (kit::armature::Armature* atCell = takeFromPool(qualityEffectsInField)) {
        atCell->setPosition(effectPositionOf(cell));
        playHidden(atCell, name);
      }
      if (kit::armature::Armature* shown = takeFromPool(qualityEffects)) {
        shown->setPosition(0, 120);
        playHidden(shown, name);
      }
    }
  }
  if (ZDFieldObject::isEnemy(id)) {
    auto showIcon = [](kit::ui::Widget* icon, const kit::Vec2& at, kit::Action* action) {
      if (!icon) return;
      icon->setPosition(at);
      icon->setVisible(true);
      // The icon starts transparent and relies on the action to bring it in. The action must be a
      // finite one, since the cast is unchecked and Hide follows it in a sequence.
      icon->setOpacity(0);
      if (action) icon->runAction(kit::Sequence::create(static_cast<kit::FiniteTimeAction*>(action), kit::Hide::create()));
    };
    showIcon(takeFromPool(expPlusIcons), kit::Vec2(0, 120),
             actionReader ? actionReader->getAction("ExpPlusアイコン出現(演出部)") : nullptr);
    showIcon(takeFromPool(expPlusIconsInField), effectPositionOf(cell),
             actionReader ? actionReader->getAction("ExpPlusアイコン出現") : nullptr);
  }
  if (dispObjectNode) {
    if (kit::Node* img = dispObjectNode->getChildByName("img")) img->removeFromParent();
    if (hpGauge) {
      hpGauge->setVisible(false);
      if (kit::Node* frame = dispObjectNode->getChildByName("gaugeFrame")) {
        // Lets the fade of the frame reach the parts inside it. The cell's picture is gone at
        // once, while the frame still plays its breaking action.
        qm_setCascadeOpacityEnabledRecursively(frame, true);
        runNamedAction(actionReader.get(), frame, "fobj破壊");
      }
    }
  }
  // Sent last, so listeners find the cell marked as dug out and its quality flags set.
  send(ZDFieldObject::isKouseki(id) ? "GAME_EVENT_KOUSEKI_DESTROYED"
       : ZDFieldObject::isJewel(id) ? "GAME_EVENT_JEWEL_DESTROYED"
       : ZDFieldObject::isEnemy(id) ? "GAME_EVENT_DEFEATED_ENEMY"
                                    : "GAME_EVENT_DIG_GROUND",
       cell);
}

// Runs after the last cell of a route. On the deepest floor it leads to the battle or the clear;
// elsewhere it prepares the floor after next and scrolls the field.
void ZDScenePlay::nextKaisou() {
  qm_armSafePlay(playerArmature, "アイドリング", {});
  zdsh_drawPlayerTool(playerArmature, qm_mvss(toolRow, "id", ""));
  for (kit::ui::LoadingBar* bar : {gaugeStaminaRed, gaugeStaminaBlue}) {
    if (!bar) continue;
    bar->setPercent(0);
    bar->setVisible(false);
  }
  if (currentFloor() == lastFloorIndex()) {
    // The deepest floor: the battle or the treasure ends the dig.
    isBusy = true;
    cursorSprite->setVisible(false);
    if (isBattleField) {
      // The cursors are plain pointers held by this list, so they are deleted before it is
      // cleared.
      for (ZDCursor* cursor : cursors) delete cursor;
      cursors.clear();
      if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(1.0f, [] {});
      // The wait of 1.5 seconds outlasts the one-second fade of the music, so the battle starts
      // after it.
      qm_delay(1.5f, [this] { startBattle({}); }, this);
      return;
    }
    for (const char* quest : {"230", "240"})
      if (dailyQuestIds.count(quest) && ZDUserData::getInstance()) ZDUserData::getInstance()->increaseQuestDailyValue(quest, 1);
    send("GAME_EVENT_REACHED_TO_TREASURE");
    // A time attack ends without the chest, after one second; both ways finish as cleared.
    if (isTimeAttack) {
      qm_delay(1.0f, [this] { doFinish("クリア"); }, this);
    } else {
      doTreasureOpen([this] { doFinish("クリア"); });
    }
    return;
  }

  // Only the newest cursor survives: it marks the entry cell of the next floor. The same cut is
  // made in routeObjects below, so the two stay in step.
  while (cursors.size() > 1) {
    delete cursors.front();
    cursors.erase(cursors.begin());
  }
  // Keeps the last object alone. The test is needed because end() - 1 is not valid on an empty
  // route.
  if (!routeObjects.empty()) routeObjects.erase(routeObjects.begin(), routeObjects.end() - 1);
  setHudButtonsBright(false);
  if (buttonSkill) buttonSkill->setBright(false);
  // Uses the floor number before it is raised: leaving floor 3 builds floor 5, so that one more
  // floor is ready below when the field stops at floor 4.
  field->setupObject(currentFloor() + 2, rng);
  ZDFieldObject* entry = routeObjects.empty() ? nullptr : routeObjects.front();
  const kit::Vec2 light = entry ? kit::Vec2(float(entry->column), float(entry->row)) : ZDGameCommon::SHADOW_FIRST_POINT;
  for (int f : {currentFloor() + 2, currentFloor() + 1}) field->drawShadow(light, f, field->map.darknessOf(f), false);
  // From here on currentFloor() means the new floor, for the label as well as for
  // finishFloorChange. The building and shadow steps above count from the old one.
  ++field->currentFloor;
  drawFloorLabel();

  QMGameParameter* tuning = QMGameParameter::getInstance();
  // The parameter is in milliseconds: 500 gives a scroll of half a second.
  const float seconds = (tuning ? tuning->getFloat("階層移動_速度[ms]", 0) : 0.0f) / 1000.0f;
  qm_doNextFrame(
      [this, seconds] {
        // Moves the field up by the height of one floor, its rows times the height of a cell. The
        // follow-up waits one more frame, so it runs outside the action's own callback.
        fieldNode->runAction(kit::Sequence::create(
            kit::MoveBy::create(seconds, kit::Vec2(0, ZDGameCommon::FIELD_Y * ZDGameCommon::FIELD_OBJECT_HEIGHT)),
            kit::CallFunc::create([this] { qm_doNextFrame([this] { finishFloorChange(); }, this); })));
      },
      this);
}

// Runs once the scroll has come to rest and brings cursors, darkness and effects in line with the
// new floor. It expects currentFloor() to be at least 1, as the cleanup below counts back by one
// floor.
void ZDScenePlay::finishFloorChange() {
  field->drawBgDarkness(field->map.darknessOf(currentFloor()), true, zdsh_widget(widgetMap, "g_bg_shadow_back"),
                        zdsh_widget(widgetMap, "g_bg_shadow_front"));
  relinkCursors(true);
  // The dig speed effect is counted in floors, so each descent uses up one and the count stops at
  // 0.
  digSpeedFloorsLeft = std::max(0, digSpeedFloorsLeft - 1);
  // A floor takes 25 places in fieldObjects. On arriving at floor 3 the range is 50 to 74, which
  // is floor 2, the one just left.
  const size_t from = size_t(currentFloor() - 1) * 25;
  // Only the drawables go; the objects keep their places in the list, so the index arithmetic
  // stays valid for later floors.
  for (size_t i = from; i < from + 25 && i < field->fieldObjects.size(); ++i)
    if (!field->fieldObjects[i]->isDrawablesRemoved()) field->fieldObjects[i]->removeDrawables();
  // Holds input back until the chain below has run: active skill, nest announcement, uncovering of
  // traps and enemies, then openNextFloor. Each link must call its callback, or the floor never
  // opens.
  isBusy = true;
  doActiveSkill([this] {
    drawStaminaSimulation();
    doNestCheck([this] { doTrapAndEnemyDebunk([this] { openNextFloor(); }); });
  });
}

// Counterpart to the start of doMining: lights the buttons and lowers isBusy and isMining, so a
// new route can be drawn.
void ZDScenePlay::openNextFloor() {
  setHudButtonsBright(true);
  drawSkillButtonEffect(lastSkillPoints, skillPoints);
  isBusy = false;
  isMining = false;
  // Comes after both flags are down, so the touch targets appear when the field is ready for
  // input; the event then reports the finished descent.
  showFieldObjectTouchTarget();
  send("GAME_EVENT_FINISH_NEXT_KAISOU");
}
