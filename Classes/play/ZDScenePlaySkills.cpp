// The leader pet's active skill in the dig: installing it with its cut-in,
// applying it to each floor it is in force on (the change pass over the
// floor's objects, then the effect of its type), the queries the strokes,
// costs, traps and darkness ask, the escape, and the development list of
// every skill.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/ListView.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Does nothing when no event service exists. data goes to the listeners as it is.
void send(const char* event, void* data = nullptr) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, data);
}

void playHidden(kit::armature::Armature* armature, const std::string& movement) {
  if (!armature) return;
  armature->setVisible(true);
  qm_armSafePlay(armature, movement, [armature] { armature->setVisible(false); });
}

int skillValue(const ZDActiveSkillKouka& skill, int def) { return qm_stoir(qm_mvss(skill.mstData, "値", ""), def); }

// Uses one charge of a guard count when asked without peeking.
bool useGuard(int& count, bool peek) {
  // A count of 0 or below is refused before the decrement, so it never goes negative.
  if (count <= 0) return false;
  if (!peek) --count;
  return true;
}

// The event each type effect ends with.
const char* typeEvent(const ZDActiveSkillKouka& skill) {
  static const std::pair<const char*, const char*> events[] = {
      {"スタミナヒール", "GAME_EVENT_SKILL_STAMINA_HEALING"}, {"タイムリカバー", "GAME_EVENT_SKILL_TIME_HEALING"},
      {"トラップサーチ", "GAME_EVENT_SKILL_TRAP_SEARCH"},    {"エネミーサーチ", "GAME_EVENT_SKILL_ENEMY_SEARCH"},
      {"ライト", "GAME_EVENT_SKILL_LIGHT"},                  {"HQ化", "GAME_EVENT_SKILL_QUALITY_HQ"},
      {"PQ化", "GAME_EVENT_SKILL_QUALITY_PQ"},               {"スタミナセーブ", "GAME_EVENT_SKILL_STAMINA_STAR"},
      {"ハイスピード", "GAME_EVENT_SKILL_HIGH_SPEED"},       {"ダブルアップ", "GAME_EVENT_SKILL_DOUBLE_UP"},
      {"スタミナガード", "GAME_EVENT_SKILL_STAMINA_STAR"},   {"スキルガード", "GAME_EVENT_SKILL_STAMINA_STAR"},
      {"タイムガード", "GAME_EVENT_SKILL_STAMINA_STAR"},     {"スロウガード", "GAME_EVENT_SKILL_STAMINA_STAR"},
  };
  // The first matching row wins, so for a skill with several types the order of the table decides.
  for (const auto& [type, event] : events)
    if (skill.isType(type)) return event;
  // Null means the skill has no type effect; doSkillTypeEffect then does nothing.
  return nullptr;
}

}  // namespace

// --- queries -------------------------------------------------------------------------------

bool ZDScenePlay::skillIsForceHQ() const {
  return activeSkill.isType("HQ化") && activeSkill.isInForceOn(currentFloor());
}

bool ZDScenePlay::skillIsDoubleUp() const {
  return activeSkill.isType("ダブルアップ") && activeSkill.isInForceOn(currentFloor());
}

// A true answer always uses up one charge, as there is no peek here. Ask once for each result to
// be decided, not to test the state. Unlike the HQ query it is bound to the count and not to the
// floor.
bool ZDScenePlay::skillIsForcePQ() {
  if (!activeSkill.isType("PQ化")) return false;
  return useGuard(activeSkill.pqCount, false);
}

// Takes the floor as an argument, because the type effect also asks about the first row of the
// next floor.
bool ZDScenePlay::skillIsTrapSearch(int floor) const {
  return activeSkill.isType("トラップサーチ") && activeSkill.isInForceOn(floor);
}

bool ZDScenePlay::skillIsLight(int floor) const { return activeSkill.isType("ライト") && activeSkill.isInForceOn(floor); }

bool ZDScenePlay::skillIsEnemySearch(int floor) const {
  return activeSkill.isType("エネミーサーチ") && activeSkill.isInForceOn(floor);
}

// The type is tested first, so another kind of skill never loses a charge. With peek the answer
// comes without spending one. The floor does not matter; the guard lasts until its count is used
// up.
bool ZDScenePlay::skillIsWaterGuard(bool peek) {
  return activeSkill.isType("スタミナガード") && useGuard(activeSkill.staminaGuardCount, peek);
}

bool ZDScenePlay::skillIsDitherGuard(bool peek) {
  return activeSkill.isType("スキルガード") && useGuard(activeSkill.skillGuardCount, peek);
}

bool ZDScenePlay::skillIsGasGuard(bool peek) {
  return activeSkill.isType("タイムガード") && useGuard(activeSkill.timeGuardCount, peek);
}

bool ZDScenePlay::skillIsPierceGuard(bool peek) {
  return activeSkill.isType("スロウガード") && useGuard(activeSkill.slowGuardCount, peek);
}

// 0 means no change, for another skill as well as for a floor where this one is not in force.
int ZDScenePlay::skillGetDigSpeedChangeValue() const {
  if (!activeSkill.isType("ハイスピード") || !activeSkill.isInForceOn(currentFloor())) return 0;
  return skillValue(activeSkill, 0);
}

// 100 is the neutral answer when the skill is not in force. A value from the table is held between
// 0 and 100.
int ZDScenePlay::skillGetStaminaFree() const {
  if (!activeSkill.isType("スタミナセーブ") || !activeSkill.isInForceOn(currentFloor())) return 100;
  return std::max(0, std::min(100, skillValue(activeSkill, 0)));
}

// Time attack is tested first, so it wins if the battle field flag is set as well.
std::string ZDScenePlay::leavingFinishKind() const {
  if (isTimeAttack) return "タイムオーバー";
  if (isBattleField) return "討伐失敗";
  return "スタミナ切れ";
}

// --- installing ----------------------------------------------------------------------------

void ZDScenePlay::doSkill(const std::string& petId, const std::string& skillId, std::function<void()> done) {
  // Kept for two reasons: an escape that is refused puts it back, and an accepted skill takes over
  // its remaining charges.
  const ZDActiveSkillKouka old = activeSkill;
  activeSkill = ZDActiveSkillKouka(skillId);
  if (activeSkill.isType("エスケープ") && isBattleField) {
    activeSkill = old;
    // The skill did not happen: the points the button took come back and
    // the dig is released when the box closes.
    zdsh_showMessageBox(widgetMap, QMStrings::getString("s154"), [this](bool) {
      // Gives back what was really spent, capped at the maximum. isBusy stays set until the box
      // closes, which keeps doTouch from drawing a route behind it.
      skillPoints = std::min(maxSkillPoints, skillPoints + skillPointsSpent);
      skillPointsSpent = 0;
      isBusy = false;
      drawSkillGauge();
      if (buttonSkill) buttonSkill->setBright(isSkillEnable());
    });
    return;
  }
  // From here on the skill counts as used and there is nothing left to give back.
  skillPointsSpent = 0;
  // Unused charges carry over: 2 stamina guards left and 3 from the new skill make 5. The queries
  // still ask for the type, so carried charges of another kind do not act while this skill is
  // active.
  activeSkill.pqCount += old.pqCount;
  activeSkill.staminaGuardCount += old.staminaGuardCount;
  activeSkill.skillGuardCount += old.skillGuardCount;
  activeSkill.timeGuardCount += old.timeGuardCount;
  activeSkill.slowGuardCount += old.slowGuardCount;

  const int floor = currentFloor();
  // Without a start entry the skill is in force on the current floor only.
  activeSkill.firstFloor = activeSkill.lastFloor = floor;
  const std::string& start = qm_mvss(activeSkill.mstData, "開始", "");
  if (!start.empty()) {
    activeSkill.firstFloor = start == "現" ? floor : qm_stoir(start, -1);
    // The 終了 entry is a number of floors, not the last floor. Started on floor 2 with 現 and 3, the
    // skill covers floors 2 to 4.
    activeSkill.lastFloor = activeSkill.firstFloor + qm_stoir(qm_mvss(activeSkill.mstData, "終了", ""), 1) - 1;
  }
  if (dailyQuestIds.count("150") && ZDUserData::getInstance())
    ZDUserData::getInstance()->increaseQuestDailyValue("150", 1);

  zdsh_setNodeText(widget("g_skill_name"), qm_mvss(activeSkill.mstData, "名称", ""));
  if (kit::ui::Widget* image = widget("g_skill_img")) zdsh_setPetImage(image, petId, "normal");
  // Looked up with count first, because operator[] alone would insert an empty entry for a missing
  // screen.
  kit::ui::Widget* cutIn = uiRoots.count("ScenePlayUi_010") ? uiRoots["ScenePlayUi_010"] : nullptr;
  qm_safeSetVisible(cutIn, true);
  // The opening movement starts the closing one, and only after that is the screen hidden and done
  // called. The caller applies the skill from done, so the effect waits for the cut-in.
  zdps_playUi("ScenePlayUi_010.ExportJson", "スキルカットイン開始", [cutIn, done] {
    zdps_playUi("ScenePlayUi_010.ExportJson", "スキルカットイン終了", [cutIn, done] {
      qm_safeSetVisible(cutIn, false);
      if (done) done();
    });
  });
}

// --- applying ------------------------------------------------------------------------------

void ZDScenePlay::doActiveSkill(std::function<void()> done) {
  // Hidden at the start on every path and shown again further down only for a skill that covers
  // several floors.
  kit::ui::Widget* remain = widget("g_leader_remain_frame");
  qm_safeSetVisible(remain, false);
  if (isBattleRunning) {
    doBattleActiveSkill(std::move(done));
    return;
  }
  if (activeSkill.isType("エスケープ")) {
    // An escape ends the dig through doFinish, so done is not called on this path.
    doSkillEscape();
    return;
  }
  if (!activeSkill.isInForceOn(currentFloor())) {
    if (done) done();
    return;
  }
  // Emptied before the effects run, as they enter their pending animations here; clearing later
  // would lose them.
  skillJoinMap.clear();
  if (!qm_mvss(activeSkill.mstData, "変化元", "").empty()) doSkillChangePass();
  // Comes after the change pass, so that searching and lighting act on the objects now in the
  // cells.
  doSkillTypeEffect();

  if (remain && qm_stoir(qm_mvss(activeSkill.mstData, "終了", ""), 0) > 1) {
    remain->setVisible(true);
    // Counts the current floor too: in force up to floor 4 and standing on floor 2 gives 3.
    zdsh_setNodeText(remain->getChildByName("label"),
                     qm_strReplace(QMStrings::getString("s299"), "__n__",
                                   std::to_string(activeSkill.lastFloor - currentFloor() + 1)));
  }

  // This node exists only to poll skillJoinMap on each tick until every entry is true. With no
  // entries the first tick is enough, so done still comes later and never from within this call.
  // Any effect that sets an entry to false must set it to true at some point, or the dig does not
  // go on.
  kit::Node* join = kit::Node::create();
  addChild(join);
  const std::string key = qm_getUKeyForSchedule();
  join->schedule(
      [this, join, key, done](float) {
        for (const auto& entry : skillJoinMap)
          if (!entry.second) return;
        // Removing the node ends this callback; keep what runs after it.
        auto finish = done;
        join->unschedule(key);
        join->removeFromParent();
        if (finish) finish();
      },
      key);
}

void ZDScenePlay::doSkillChangePass() {
  const std::string src = qm_mvss(activeSkill.mstData, "変化元", "");
  // Grass ground is the fallback handed over for a skill that names no target object.
  const int dst = qm_stoir(qm_mvss(activeSkill.mstData, "変化先", ""), ZDGameCommon::ID_FIELD_OBJECT_GROUND_GRASS);
  const bool allDig = activeSkill.isType("オールディグ");
  const int floor = currentFloor();
  std::vector<ZDFieldObject*>& objects = field->fieldObjects;
  bool changed = false;
  // Just the 25 cells of this floor, while the type effect also reaches the first row of the next
  // one.
  for (size_t i = size_t(floor) * 25; i < size_t(floor) * 25 + 25 && i < objects.size(); ++i) {
    ZDFieldObject* o = objects[i];
    // Read before the replacement, since the branches still need the old id for the gained items,
    // the sprite pool and the defeated enemies.
    const int id = o->objectId;
    // Kyoukaseki pass isKouseki too and are taken out here, so a change of ore leaves them as they
    // are.
    const bool ore = ZDFieldObject::isKouseki(id) && !ZDFieldObject::isKyoukaSeki(id);
    const bool jewel = ZDFieldObject::isJewel(id);
    if ((src == "鉱石" && ore) || (src == "宝石" && jewel) || (src == "鉱石&宝石" && (ore || jewel))) {
      changed = true;
      if (allDig) {
        // Ore gives as many pieces as calcNumGetPerKouseki() says, a jewel always one. Each piece
        // becomes its own entry in gainedItemIds.
        const int n = ore ? calcNumGetPerKouseki() : 1;
        for (int k = 0; k < n; ++k) gainedItemIds.push_back(zddh_makePlayerItemIdFromMineralId(std::to_string(id), 0));
        playHidden(o->getEffectArmature(), ore ? "破壊_鉱石" : "破壊_宝石");
        auto pool = mineralSpritesInField.find(std::to_string(id));
        if (pool != mineralSpritesInField.end() && !pool->second.empty()) {
          // The pool is used in rotation: from A, B, C the sprite A is taken and the order becomes
          // B, C, A. Several cells of one mineral thus get different sprites until the pool has
          // gone round once.
          kit::Sprite* sprite = pool->second.front();
          pool->second.pop_front();
          pool->second.push_back(sprite);
          if (kit::Node* drawable = o->getDrawable()) sprite->setPosition(drawable->getPosition());
          sprite->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
          sprite->setOpacity(255);
          sprite->setVisible(true);
          if (kit::Action* action = actionReader ? actionReader->getAction("マス部鉱石取得") : nullptr)
            sprite->runAction(action);
        }
      } else {
        playHidden(o->getEffectArmature(), "鉱石変化");
      }
      field->replaceFieldObject(int(i), dst, floor, routeObjects);
    } else if (src == "敵" && ZDFieldObject::isEnemy(id) && skillValue(activeSkill, -1) >= o->level) {
      // The skill value has to reach the level of the enemy: 10 defeats level 10 but not 11.
      changed = true;
      skillDefeatedEnemyIds.push_back(id);
      field->replaceFieldObject(int(i), dst, floor, routeObjects);
      // Read again after the replacement, because the slot may now hold a different object, whose
      // armature and position are the ones wanted.
      ZDFieldObject* now = objects[i];
      playHidden(now->getEffectArmature(), "エネミースマッシュ");
      kit::ui::Widget* effects = widget("g_disp_effects");
      if (kit::ui::Widget* icon = effects ? qm_copyWidget(widget("g_icon_exp_plus")) : nullptr) {
        // The icon hangs under another parent than the cells, so the position goes through world
        // coordinates and then into the space of the effects node.
        const kit::Vec2 world = fieldNode->convertToWorldSpace(now->getDrawable()->getPosition());
        icon->setPosition(effects->convertToNodeSpace(world) + kit::Vec2(ZDGameCommon::FIELD_OBJECT_WIDTH / 2.0f,
                                                                         ZDGameCommon::FIELD_OBJECT_HEIGHT / 2.0f));
        icon->setVisible(true);
        icon->setOpacity(0);
        effects->addChild(icon);
        kit::Action* appear = actionReader ? actionReader->getAction("ExpPlusアイコン出現") : nullptr;
        if (appear) {
          // The copy removes itself after the action. The cast is unchecked and Sequence needs an
          // action with an end, so the action of this name has to be a finite one.
          icon->runAction(kit::Sequence::create(static_cast<kit::FiniteTimeAction*>(appear), kit::RemoveSelf::create()));
        } else {
          // Without the action the copy would stay in the tree at opacity 0 for good.
          icon->removeFromParent();
        }
      }
    } else if (src == "罠" && ZDFieldObject::isTrap(id)) {
      field->replaceFieldObject(int(i), dst, floor, routeObjects);
      playHidden(objects[i]->getEffectArmature(), "トラップマスター");
      // Sent once for each trap replaced, and changed is left alone, because the summary events
      // below are for ore, jewels and enemies.
      send("GAME_EVENT_TRAP_MASTER");
    }
  }
  if (changed) {
    if (allDig) {
      send("GAME_EVENT_SKILL_ALL_DIG");
      qm_delay(0.6f, [] { send("GAME_EVENT_GET_KOUSEKI"); }, this);
    } else if (src == "鉱石" || src == "鉱石&宝石") {
      send("GAME_EVENT_SKILL_KOUSEKI_HENKA");
    } else if (src == "敵") {
      send("GAME_EVENT_SKILL_ENEMY_KILLER");
    }
  }
  // Shadows are drawn again with the current route once all cells are replaced, even if none of
  // them changed.
  std::vector<kit::Vec2> route;
  for (ZDFieldObject* cell : routeObjects) route.emplace_back(float(cell->column), float(cell->row));
  field->drawShadowOnCurrentKaisou(route);
}

void ZDScenePlay::doSkillTypeEffect() {
  const char* event = typeEvent(activeSkill);
  if (!event) return;
  // The first entry in types doubles as the name of the movement.
  playHidden(skillArmature, *activeSkill.types.begin());
  const int floor = currentFloor();
  std::vector<ZDFieldObject*>& objects = field->fieldObjects;
  auto nearCells = [&](auto visit) {
    // 30 cells take in the first row of the next floor, which the route can already reach. On
    // floor 1 these are indexes 25 to 54, and 50 to 54 are passed on as floor 2, so a skill that
    // ends on floor 1 leaves them alone.
    for (size_t i = size_t(floor) * 25; i < size_t(floor) * 25 + 30 && i < objects.size(); ++i)
      visit(objects[i], int(i) / 25);
  };
  if (activeSkill.isType("スタミナヒール")) {
    // The preview bars are out of sight while the stamina rises; drawStaminaSimulation in the
    // callback sets them anew.
    for (kit::ui::LoadingBar* bar : {gaugeStaminaRed, gaugeStaminaBlue}) qm_safeSetVisible(bar, false);
    // The value is a percentage of the maximum, rounded up: 25 percent of 130 is 32.5 and gives
    // 33.
    const int h = int(std::ceil(float(skillValue(activeSkill, 0) * getMaxStamina()) / 100.0f));
    // Set before the animation starts, so the callback's true is always the later write and
    // doActiveSkill waits for it.
    skillJoinMap["スタミナヒール"] = false;
    staminaRecoveryWithAnimation(h, [this] {
      drawStaminaSimulation();
      skillJoinMap["スタミナヒール"] = true;
    });
  } else if (activeSkill.isType("タイムリカバー")) {
    timeLimit += float(skillValue(activeSkill, 0));
    drawTimerTime();
  } else if (activeSkill.isType("トラップサーチ") || activeSkill.isType("エネミーサーチ")) {
    const bool traps = activeSkill.isType("トラップサーチ");
    nearCells([&](ZDFieldObject* o, int f) {
      const bool kind = traps ? ZDFieldObject::isTrap(o->objectId) : ZDFieldObject::isEnemy(o->objectId);
      const bool inForce = traps ? skillIsTrapSearch(f) : skillIsEnemySearch(f);
      // Only objects that are hidden and not yet revealed need uncovering; the rest stay
      // untouched.
      if (!inForce || !kind || !o->isHidden || o->isRevealed) return;
      // isHidden stays as it is. The route preview treats a revealed object as seen and then uses
      // its own enemy or trap cost.
      o->isRevealed = true;
      qm_safeSetVisible(o->getWrapperSprite(), false);
    });
  } else if (activeSkill.isType("ライト")) {
    field->drawBgDarkness(ZDGameCommon::DEFAULT_DARKNESS_LEVEL, true, widget("g_bg_shadow_back"),
                          widget("g_bg_shadow_front"));
    nearCells([&](ZDFieldObject* o, int f) {
      // Asked for each cell, since the next floor's row may lie outside the range of the skill.
      if (skillIsLight(f)) o->setShadowLevel(0);
    });
  }
  // Goes out once the effect is under way; the stamina animation may still be running.
  send(event);
}

void ZDScenePlay::doSkillEscape() {
  // Holds off touches until the animation is over; the callback takes the filter away again before
  // doFinish.
  showPlayTouchFilter();
  if (skillArmature) skillArmature->setVisible(true);
  if (playerArmature) {
    // Opacity has to pass down to the parts of the armature, or the fade would not reach them.
    qm_setCascadeOpacityEnabledRecursively(playerArmature, true);
    playerArmature->runAction(kit::FadeOut::create(1.0f));
  }
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playSE("SE_112");
  zdps_playArmature(skillArmature, "タイムリカバー", [this] {
    qm_safeSetVisible(skillArmature, false);
    hidePlayTouchFilter();
    QMGameParameter* tuning = QMGameParameter::getInstance();
    // The tuned time is in milliseconds and fadeOutBGM gets seconds; without the service the fade
    // takes 0.
    const float t = (tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) : 0.0f) / 1000.0f;
    if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(t, [] {});
    doFinish(leavingFinishKind());
  });
}

// --- the development list ----------------------------------------------------------------

void ZDScenePlay::drawDebugAllSkillList() {
  auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_debug_allskills_list"));
  if (list) {
    // Emptied first, so that drawing the list again does not double the entries.
    list->removeAllItems();
    QMCSVData table("MstActiveSkill.csv");
    for (const QMCSVData::Row& row : table.getDataAll()) {
      list->pushBackDefaultItem();
      // The default item is appended at the end, so the new one is the last in the list.
      kit::ui::Widget* item = list->getItems().empty() ? nullptr : list->getItems().back();
      if (!item) continue;
      zdsh_setNodeText(item->getChildByName("skillname"), qm_mvss(row, "名称", ""));
      // A copy for the callback to capture, because the table is local and gone by the time of the
      // tap.
      const std::string id = qm_mvss(row, "id", "");
      qm_setTapCallback(item->getChildByName("go"), [this, id] {
        qm_playAndSafeStop("ScenePlayUi_013.ExportJson", "デバッグ_全スキル消える");
        // Blocks route touches during the cut-in. It is released by the callback of doSkill or,
        // for a refused escape, by its message box.
        isBusy = true;
        QMGameParameter* tuning = QMGameParameter::getInstance();
        const int before = skillPoints;
        skillPoints = std::max(0, skillPoints - (tuning ? tuning->getInt("スキル実行に必要なスキルポイント", 0) : 0));
        // Stores the real difference, not the price: with 30 points and a price of 50 the points
        // go to 0 and 30 are noted, so a refusal gives back 30.
        skillPointsSpent = before - skillPoints;
        drawSkillGauge();
        if (buttonSkill) buttonSkill->setBright(isSkillEnable());
        doSkill("10000", id, [this] {
          // Released before doActiveSkill, which here gets an empty callback and so has nothing to
          // call when it is done.
          isBusy = false;
          doActiveSkill({});
        });
        send("GAME_EVENT_BTN_SKILL");
      });
    }
  }
  // Set up even when the list widget is not there, so the close button works either way.
  qm_setTapCallback(widget("g_debug_allskills_btn_close"),
                    [] { qm_playAndSafeStop("ScenePlayUi_013.ExportJson", "デバッグ_全スキル消える"); });
}
