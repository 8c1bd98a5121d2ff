// The battle's start and its turns: the boss's entrance, the set-up of the
// grid, the pets and the boss with the start presentation, and the chain
// of callbacks that runs one turn after the other (falls and chains until
// the grid is quiet, the bonuses, the exchange of blows, the next pet, the
// turn count, the stamina check and the player's route), with the waits
// that the tutorial or a debug switch insert between the steps.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Ref.h"
#include "kit/Sprite.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/Text.h"
#include "play/ZDFieldObject.h"
#include "play/ZDPlaySteps.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The listener in waitIfNeeded is removed by this tag before the next step runs, as that step may
// register a new wait under the same tag.
const char* const kTutorialTag = "BattleTutorialTag";
const char* const kHudLayout = "ScenePlayUi_001.ExportJson";

// The tuning values without which the battle cannot be played.
const char* const kGuardedKeys[] = {"基本分母",
                                    "フォーク時のクリティカルアップ値",
                                    "スプーン時の回避率アップ値",
                                    "Chain8攻撃アップ値",
                                    "Chain8クリティカルアップ値",
                                    "Chain7攻撃アップ値",
                                    "Chain7クリティカルアップ値",
                                    "Chain6攻撃アップ値",
                                    "クリティカル倍率",
                                    "ボスクリティカル倍率",
                                    "ボス戦コンティニュークリスタル量",
                                    "ボス戦コンティニューHP回復量(%)",
                                    "コンティニュー上限"};

void send(const std::string& event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, nullptr);
}

// An empty text means no override, and is also what comes back when the debug configuration was
// not created.
std::string debugText(const std::string& name) {
  return QMDebugConfig::isCreated() ? QMDebugConfig::getInstance()->getString(name) : std::string();
}

// A node that gives back its sprite child in place of all it showed.
void showOnly(kit::Node* holder, const std::string& picture) {
  if (!holder) return;
  // The old children go even if the new picture cannot be made, in which case the holder is left
  // empty.
  holder->removeAllChildren();
  if (kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(picture)) holder->addChild(sprite);
}

}  // namespace

// Values are read as integers and compared with 0, so a key that is present but set to 0 is
// reported as missing too.
std::vector<std::string> ZDScenePlay::ImplBattle::missingTuningKeys() {
  std::vector<std::string> missing;
  for (const char* key : kGuardedKeys)
    if (zdbt_tuningInt(key) == 0) missing.push_back(key);
  return missing;
}

// Fades the dig's player out and leads to doStartBattle on both paths: almost at once with the
// debug switch, otherwise when the entrance movement has ended.
void ZDScenePlay::ImplBattle::startBattle(std::function<void()> done) {
  if (kit::armature::Armature* player = scene->playerArmature)
    player->runAction(kit::Sequence::create(kit::FadeOut::create(0.5f), kit::Hide::create()));
  if (zdsh_debugSwitch("ボス戦の開始演出をスキップ")) {
    qm_delay(0.01f, [this, done = std::move(done)]() mutable { doStartBattle(std::move(done)); }, scene);
    return;
  }
  // The armature file has to be registered before an armature of that name is created from it.
  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Play.ExportJson");
  kit::armature::Armature* intro = kit::armature::Armature::create("Anim_Play");
  intro->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  intro->setPosition(ZDGameCommon::SCREEN_WIDTH / 2.0f, ZDGameCommon::SCREEN_HEIGHT / 2.0f);
  kit::ui::Widget* nest = widget("g_nest_frame");
  if (nest) {
    nest->addChild(intro);
    nest->setVisible(true);
  } else {
    // An armature off the scene never plays: without the nest frame the
    // entrance plays on the dig itself, or the battle would never begin.
    scene->addChild(intro);
  }
  qm_playAndSafeStop(kHudLayout, "モンスターネスト");
  // Held until the movement ends.
  kit::RefPtr<kit::armature::Armature> held(intro);
  playThen(intro, "ボス出現", [this, held, nest, done = std::move(done)]() mutable {
    held->removeFromParent();
    qm_safeSetVisible(nest, false);
    doStartBattle(std::move(done));
  });
}

// Builds the whole battle in dependency order: tuning check, state, pets and boss, overrides,
// drops, labels and effects, then the presentation whose last delay calls beginTurns. The route
// stays closed throughout and is first opened by openRoute.
void ZDScenePlay::ImplBattle::doStartBattle(std::function<void()>) {
  const std::vector<std::string> missing = missingTuningKeys();
  if (!missing.empty()) {
    // Without these values the battle cannot be played: the dig ends as a
    // lost battle rather than waiting on its last floor for ever.
    std::string keys;
    for (const std::string& key : missing) keys += (keys.empty() ? "" : ", ") + key;
    kit::log("ZDScenePlay::ImplBattle: tuning values missing: %s; the battle is lost", keys.c_str());
    finishBattle(false);
    return;
  }
  const bool skipIntro = zdsh_debugSwitch("ボス戦の開始演出をスキップ");
  scene->isBattleRunning = true;
  isRouteEnabled = false;
  // -1 means that no pet has had a turn yet. doMainSequence then skips the exchange of blows, and
  // removeChains skips the combo bonus and its closing delay.
  petTurnNumber = -1;
  // Cannot be 0 here, since this key is among those checked above.
  baseDenominator = double(zdbt_tuningInt("基本分母"));
  partyKoukaByUnit.clear();
  partyKoukaTotalByUnit.clear();
  staticDropIndices.assign(size_t(NUM_COLUMNS), 0);
  turnCount = 0;

  if (QMSoundManager* sound = QMSoundManager::getInstance())
    sound->preLoadSE({"8BIT RETRO Powerup Spawn Swoosh (mono)", "BLASTER Large Short (stereo)", "SE_702", "SE_hit"});
  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Drop.ExportJson");

  const std::string fieldId = qm_mvss(scene->fieldRow, "id", "");
  createBattleField();
  setupPets();
  setupBoss();
  // Runs after the pets and the boss are set up, because it changes what they were given. The
  // debug values below come later still and therefore win.
  doStatusOverloadIfNeeded(fieldId);
  if (QMDebugConfig::isCreated()) {
    const std::string petHPs = debugText("開始時にペットをHPを上書き");
    if (!petHPs.empty()) {
      // Values are matched to pets by position: "500,300" sets pets 0 and 1 and leaves the others
      // alone. Values beyond the last pet are ignored.
      const std::vector<std::string> values = qm_split(petHPs, ',');
      for (size_t i = 0; i < values.size() && i < petStatus.size(); ++i) petStatus[i]["HP"] = values[i];
    }
    const std::string bossHP = debugText("開始時にボスのHPを上書き");
    if (!bossHP.empty()) bossStatus["HP"] = bossHP;
  }
  // The touch code subtracts this origin from each point to find the place in the grid, so it has
  // to be set before a route can be drawn.
  fieldOrigin = zdbt_fieldOrigin(kit::Director::getInstance()->getWinSize().width);
  updateDropsRatioData();

  readStaticDrops(fieldId);
  auto script = staticDropsByField.find(fieldId);
  for (int c = 0; c < NUM_COLUMNS; ++c) {
    // Only the supply slots above the visible rows are filled. The visible grid gets its drops
    // from the first fall, in fallAndChainLoop.
    for (int s = NUM_VISIBLE; s < NUM_SLOTS; ++s) {
      bool made = false;
      // The field's scripted drops come first. If the script gives none for this slot, made stays
      // false and an ordinary initial drop takes its place.
      if (script != staticDropsByField.end()) supplyNewDropFromStatic(c, script->second, made);
      if (!made) makeInitialDrop(c, s);
    }
  }
  // One hidden drop per column on row -1. The touch code adds it to the route as the last cell,
  // which is how a route is recognised as complete.
  for (int c = 0; c < NUM_COLUMNS; ++c) {
    DropPtr exit = createDrop(0, c, -1);
    exit->armature->setVisible(false);
    field.exitDrops[c] = exit;
  }

  if (zdsh_debugSwitch("ボス戦でマス状態を表示する")) showDebugCellLabels();

  qm_safeSetVisible(widget("g_Anim_pets"), false);
  const std::pair<int, const char*> labels[] = {{ZDGameCommon::ID_DROP_RED, "g_damage_red"},
                                                {ZDGameCommon::ID_DROP_BLUE, "g_damage_blue"},
                                                {ZDGameCommon::ID_DROP_GREEN, "g_damage_green"},
                                                {ZDGameCommon::ID_DROP_YELLOW, "g_damage_yellow"}};
  for (const auto& [color, name] : labels) {
    auto* label = dynamic_cast<kit::ui::TextBMFont*>(widget(name));
    // A label that is absent or not a bitmap font text is left out of damageLabels and its
    // position is not stored.
    if (!label) continue;
    damageLabels[color] = label;
    // The position kept is that of the label's parent, not of the label itself.
    if (kit::Node* parent = label->getParent()) damageLabelPositions[color] = parent->getPosition();
    label->setString("0");
  }
  if (!zdsh_debugSwitch("ボス戦でデバッグラベルを有効にする")) {
    for (const char* name : {"g_boss_hp", "g_pet_hp_0", "g_pet_hp_1", "g_pet_hp_2", "g_pet_hp_3",
                             "g_last_damage_to_boss", "g_last_damage_to_pets", "g_damage_critical",
                             "g_Anim_disp_pets_avoid_labels"})
      qm_safeSetVisible(widget(name), false);
  } else {
    // With debug labels on, the labels start with the status as it stands after all overrides.
    // Places without a pet show "0".
    debugBossHpLabel = widget("g_boss_hp");
    zdsh_setNodeText(debugBossHpLabel, qm_mvss(bossStatus, "HP", ""));
    for (int i = 0; i < 4; ++i)
      zdsh_setNodeText(widget("g_pet_hp_" + qm_itos(i)),
                       size_t(i) < petStatus.size() ? qm_mvss(petStatus[size_t(i)], "HP", "0") : "0");
    drawDamageToBoss(0);
    drawDamageToPets(0);
  }
  for (int i = 0; i < numPets; ++i) drawPetHP(i);
  drawBossHP();
  qm_safeSetVisible(widget("g_img_turn"), true);
  for (const char* name : {"g_label_kaisou", "g_leader_remain_frame", "g_echodig_info", "g_damage_critical"})
    qm_safeSetVisible(widget(name), false);

  if (kit::ui::Widget* effects = widget("g_battle_effect")) {
    comboLabel = kit::ui::TextBMFont::create("\u3000", ZDGameCommon::BM_NUMBER_FONT_NAME_05);
    comboLabel->setPosition(270, 380);
    comboLabel->setVisible(false);
    effects->addChild(comboLabel, 10);
    comboArmature = kit::armature::Armature::create("Effect_Block");
    comboArmature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
    comboArmature->setPosition(270, 380);
    comboArmature->setVisible(false);
    // The combo bone is taken out of the effect because comboLabel, set at the same point, shows
    // the text in its place.
    if (kit::armature::Bone* bone = comboArmature->getBone("img_combo")) comboArmature->removeBone(bone, false);
    effects->addChild(comboArmature, 10);
    createLightBallPool();
    // Each attack colour gets its own node with a label and an armature, both hidden for now and
    // findable by name as well as through the maps.
    for (int color : ATTACK_DROPS) {
      kit::Node* node = kit::Node::create();
      kit::ui::TextBMFont* label = kit::ui::TextBMFont::create(" ", DROP_BM_FONTS.at(color));
      label->setName("label");
      label->setVisible(false);
      label->setCascadeOpacityEnabled(true);
      node->addChild(label);
      effects->addChild(node, 10);
      maxChainNodes[color] = node;
      kit::armature::Armature* armature = kit::armature::Armature::create("Effect_Block");
      armature->setName("armature");
      if (kit::armature::Bone* bone = armature->getBone("img_chain_max")) armature->removeBone(bone, false);
      armature->setVisible(false);
      node->addChild(armature);
      maxChainArmatures[color] = armature;
    }
  }

  if (kit::Sprite* room = kit::Sprite::createWithSpriteFrameName("img_bossroom_2.png")) {
    room->setAnchorPoint(kit::Vec2(0, 1));
    room->setPosition(float(zdbt_tuningInt("gval3")), float(zdbt_tuningInt("gval2")));
    // The room picture rises by 90 over one second. At order 5 it lies below the route's cursor
    // nodes, which join the same layer at order 100.
    room->runAction(kit::MoveBy::create(1.0f, kit::Vec2(0, 90)));
    if (dropLayer) dropLayer->addChild(room, 5);
  }

  if (kit::ui::Widget* tool = scene->buttonTool) {
    showOnly(tool->getChildByName("img_on"), "img_ic_petstatus.png");
    showOnly(tool->getChildByName("img_off"), "img_ic_petstatus_off.png");
  }
  // The buttons stay dark during the presentation. openRoute lights them when the player may act.
  setHudButtonsLit(false);
  zdsh_setBtnEnable(scene->buttonSkill, false);

  if (kit::ui::Widget* overlay = widget("g_field_blackoverlay")) {
    overlay->setVisible(true);
    // The same dimming that removeChains fades to once the grid is quiet. openRoute takes it away
    // again.
    overlay->setOpacity(100);
  }
  // The layout position is read before the node is moved aside, so the slide ends exactly there.
  // Pet 2 starts 500 to the left, waits 1.2 seconds and arrives at 1.5. The boss comes from the
  // right and arrives at 1.8.
  auto slideIn = [](kit::Node* node, float dx, float delay) {
    if (!node) return;
    const kit::Vec2 home = node->getPosition();
    node->setPosition(home.x + dx, home.y);
    node->runAction(kit::Sequence::create(kit::DelayTime::create(delay),
                                          kit::EaseCubicActionOut::create(kit::MoveTo::create(0.3f, home))));
  };
  for (int i = 0; i < numPets; ++i) slideIn(widget("g_Anim_disp_pet_" + qm_itos(i)), -500, 1.0f + 0.1f * float(i));
  slideIn(widget("g_Anim_disp_boss"), 500, 1.5f);
  for (const char* name : {"g_Anim_disp_pets", "g_battle_effect", "g_Anim_disp_pets_HUD"})
    qm_safeSetVisible(widget(name), true);

  // The dig's nodes are gathered once, so the fade and the later hiding act on the same set. The
  // background is left out and stays visible.
  std::vector<kit::Node*> floor;
  if (scene->fieldNode)
    for (kit::Node* child : scene->fieldNode->getChildren())
      if (child->getName() != "bg") floor.push_back(child);
  for (kit::Node* child : floor) child->runAction(kit::FadeOut::create(0.3f));
  // 0.4 seconds leaves room for the 0.3 second fade before the nodes are hidden. With the message
  // delays, turns begin after 2.9 seconds, when the slides are over. Skipping the intro drops all
  // of these waits.
  qm_delay(skipIntro ? 0.0f : 0.4f, [this, floor, skipIntro] {
    for (kit::Node* child : floor) child->setVisible(false);
    if (scene->field)
      for (ZDFieldObject* object : scene->field->fieldObjects)
        if (object) object->removeDrawables();
    qm_safeSetVisible(scene->playerArmature, false);
    if (skipIntro) {
      beginTurns();
      return;
    }
    qm_delay(1.5f, [this] {
      scene->showDispMessage(
          qm_strReplace(QMStrings::getString("s285"), "__name__", qm_mvss(bossStatus, "名前", "")));
      qm_delay(1.0f, [this] {
        scene->hideDispMessage(0);
        beginTurns();
      }, scene);
    }, scene);
  }, scene);
}

void ZDScenePlay::ImplBattle::beginTurns() {
  send("GAME_EVENT_START_BATTLE");
  doMainSequence();
}

// One round of the battle's loop: settle the grid, exchange blows, prepare the next pet, count the
// turn, open the route. The confirmed route ends by calling this method again.
void ZDScenePlay::ImplBattle::doMainSequence() {
  // The count starts at 1, so the first removed chain already makes it 2, the smallest number
  // treated as a combo.
  comboCount = 1;
  fallAndChainLoop([this] {
    auto prepare = [this] { doNextPetPrepare([this] { countTurn(); }); };
    // In the first pass the grid has only been filled and no pet has acted, so the sequence goes
    // straight to the first pet.
    if (petTurnNumber == -1) {
      prepare();
      return;
    }
    qm_doNextFrame([this, prepare] { doPetAndBossBattle(prepare); }, scene);
  });
}

// A turn is a full round of the pets, so the number rises only when the first living pet comes up.
// With pet 0 dead and pets 1 to 3 alive, it rises each time pet 1 is next. If none is alive, first
// stays 0.
void ZDScenePlay::ImplBattle::countTurn() {
  int first = 0;
  for (int i = 0; i < numPets; ++i) {
    if (isPetDied(i)) continue;
    first = i;
    break;
  }
  if (petTurnNumber == first) {
    ++turnCount;
    drawTurnNumber();
  }
  updateDropsRatioData();
  // The route opens only from this callback, so the stamina check is finished before the player
  // can touch the grid.
  staminaRecoveryIfStaminaZero([this] { openRoute(); });
}

void ZDScenePlay::ImplBattle::openRoute() {
  scene->isBusy = false;
  // Attack points and chain records are cleared here and not after the route, because the bonuses
  // and the exchange of blows come between the route and this point.
  for (int color : ATTACK_DROPS) {
    dropAttackPoints[color] = 0;
    maxChainByColor[color] = 0;
  }
  maxChainCriticalUp = 0;
  isRouteEnabled = true;
  setHudButtonsLit(true);
  // Compares the skill points saved when the last route was confirmed with the present ones.
  scene->drawSkillButtonEffect(scene->lastSkillPoints, scene->skillPoints);
  if (kit::ui::Widget* overlay = widget("g_field_blackoverlay"))
    overlay->runAction(kit::Sequence::create(kit::FadeTo::create(0.2f, 0), kit::Hide::create()));
  // Called by doBattleTouchEnd when the route reaches the exit. It closes the route, shows the
  // pets, takes the drops one by one and starts the next round.
  afterRouteConfirmed = [this] {
    isRouteEnabled = false;
    doPetAppearanceAnimation([this] {
      destroyRouteDrops([this] {
        send("GAME_EVENT_ROUTE_DROP_DESTROYED");
        doMainSequence();
      });
    });
  };
}

// Development builds: a label over each cell of the grid and its supply
// area with what the grid and the drop there hold, refreshed five times a
// second.
void ZDScenePlay::ImplBattle::showDebugCellLabels() {
  auto root = scene->uiRoots.find("ScenePlayUi_001");
  if (root == scene->uiRoots.end() || !root->second) return;
  kit::Node* holder = kit::Node::create();
  holder->setName("debugcells");
  root->second->addChild(holder, 10000);
  for (int c = 0; c < NUM_COLUMNS; ++c) {
    for (int s = 0; s < NUM_SLOTS; ++s) {
      kit::ui::Text* label = kit::ui::Text::create("", ZDGameCommon::FONT_NAME, 18);
      label->setName("cell_" + qm_itos(c) + "_" + qm_itos(s));
      label->setContentSize(kit::Size(96, 96));
      // Cells are 96 apart: column 2, slot 1 lands at x 266, y 301.
      label->setPosition(kit::Vec2(float(c * 96 + 74), float(s * 96 + 205)));
      holder->addChild(label);
    }
  }
  holder->schedule(
      [this, holder](float) {
        for (int c = 0; c < NUM_COLUMNS; ++c) {
          for (int s = 0; s < NUM_SLOTS; ++s) {
            auto* label = holder->getChildByName<kit::ui::Text>("cell_" + qm_itos(c) + "_" + qm_itos(s));
            if (!label) continue;
            std::string text = qm_itos(field.dropIds[c][s]);
            // Shows the grid's id first and then the drop's own data, so that differences stand
            // out. An id of 3 with a fixed, active drop at column 2, row 1 reads "3", "3 FA" and
            // "2,1" on three lines.
            if (const DropPtr& drop = field.drops[c][s])
              text += "\n" + qm_itos(drop->id) + (drop->isFixed ? " F" : " -") + (drop->isActive ? "A" : "-") +
                      "\n" + qm_itos(drop->col) + "," + qm_itos(drop->row);
            label->setString(text);
          }
        }
      },
      0.2f, "debugcell");
}

// Starts the fall, then lets a helper node look at the drops on each tick until all are fixed.
// Then the grid is rebuilt and removeChains decides whether to fall again or to call onSettled.
void ZDScenePlay::ImplBattle::fallAndChainLoop(std::function<void()> onSettled) {
  checkFall();
  kit::Node* watcher = kit::Node::create();
  scene->addChild(watcher);
  // The callback is held by shared pointer because several delayed closures need it. It is moved
  // out when passed on, so only one path may use it.
  auto settled = std::make_shared<std::function<void()>>(std::move(onSettled));
  watcher->schedule(
      [this, watcher, settled](float) {
        // A single drop still moving puts the whole check off to the next tick.
        for (const DropPtr& drop : allDrops)
          if (!drop->isFixed) return;
        resetField();
        for (const DropPtr& drop : allDrops) {
          // The grid is rebuilt from each drop's own column and row. A drop outside the slots,
          // such as one on row -1, is skipped because it would index past the arrays.
          if (drop->col < 0 || drop->col >= NUM_COLUMNS || drop->row < 0 || drop->row >= NUM_SLOTS) continue;
          field.dropIds[drop->col][drop->row] = drop->id;
          field.drops[drop->col][drop->row] = drop;
        }
        send("GAME_EVENT_DROP_FIXED");
        waitIfNeeded([this, settled] { qm_doNextFrame([this, settled] { removeChains(settled); }, scene); });
        // Stops the polling, so each fall leads to just one chain check.
        watcher->unschedule("checkFixed");
        watcher->removeFromParent();
      },
      "checkFixed");
}

// If a chain was removed, the gaps must fill, so it goes back to fallAndChainLoop and the two
// alternate until a check finds none. Only then do the bonuses run and settled get called.
void ZDScenePlay::ImplBattle::removeChains(std::shared_ptr<std::function<void()>> settled) {
  checkChainAndDelete([this, settled](int n) {
    if (n >= 1) {
      ++comboCount;
      if (comboCount > 1) {
        if (comboArmature) {
          comboArmature->setVisible(true);
          qm_armSafePlay(comboArmature, "コンボ出現", {});
        }
        if (comboLabel) {
          comboLabel->setVisible(true);
          comboLabel->setScale(1.0f);
          comboLabel->setOpacity(0);
          comboLabel->setString(qm_itos(comboCount) + "コンボ");
          zdps_runAction(scene->actionReader.get(), comboLabel, "コンボ出現", {});
        }
        // The sound rises with the combo and stops at the sixth: combo 2 plays SE_9011, combo 7
        // and above play SE_9016.
        zdsh_playSE("SE_901" + qm_itos(std::min(comboCount - 1, 6)));
      }
      send("GAME_EVENT_COMBO_EFFECT_APPEARED");
      waitIfNeeded([this, settled] { fallAndChainLoop(std::move(*settled)); });
      return;
    }
    if (kit::ui::Widget* overlay = widget("g_field_blackoverlay")) {
      // Ends a fade still running from openRoute, whose last action would hide the overlay again.
      overlay->stopAllActions();
      overlay->setVisible(true);
      overlay->runAction(kit::FadeTo::create(0.2f, 100));
    }
    // Chains made by the first filling of the grid earn no combo bonus, as no pet has a turn yet.
    const bool combo = petTurnNumber != -1 && comboCount >= 2;
    auto maxChain = [this, settled, combo] {
      doMaxChainBonus([this, settled, combo](bool shown) {
        send("GAME_EVENT_MAX_CHAIN_EFFECT_FINISHED");
        if (petTurnNumber == -1) {
          if (*settled) (*settled)();
          return;
        }
        // Leaves a full second when a combo or a max chain effect was on show, and half a second
        // otherwise.
        qm_delay(combo || shown ? 1.0f : 0.5f, [this, settled] { waitIfNeeded(std::move(*settled)); }, scene);
      });
    };
    if (!combo) {
      maxChain();
      return;
    }
    // Both delays count from now, so the max chain bonus starts 0.2 seconds after the combo bonus
    // and does not wait for it to finish.
    qm_delay(0.5f, [this] { doComboBonus({}); }, scene);
    qm_delay(0.7f, maxChain, scene);
  });
}

// Runs next after whichever wait applies. The tutorial's wait comes first and lasts until its
// release event; the debug tap wait is second; with neither, next runs at once inside this call.
void ZDScenePlay::ImplBattle::waitIfNeeded(std::function<void()> next) {
  QMGameEvent* bus = QMGameEvent::getInstance();
  if (isWaitForTutorial && bus) {
    bus->addListener("GAME_EVENT_RELEASE_WAIT_FOR_BATTLE_TUTORIAL", kTutorialTag, [next = std::move(next)](void*) {
      QMGameEvent::getInstance()->removeListenerByTag(kTutorialTag);
      if (next) next();
    });
    return;
  }
  auto root = scene->uiRoots.find("ScenePlayUi_001");
  kit::Node* filter = root == scene->uiRoots.end() ? nullptr : root->second->getChildByName("タッチフィルタ_2");
  if (!zdsh_debugSwitch("ボス戦でタップ待ちを有効にする") || !filter) {
    if (next) next();
    return;
  }
  // An earlier tap left the filter faded out and hidden, so visibility and opacity are restored
  // before it is used again.
  filter->stopAllActions();
  filter->setVisible(true);
  filter->setOpacity(255);
  filter->setPosition(270, 0);
  qm_setTapCallbackOneTapOnly(filter, [filter, next = std::move(next)] {
    // next comes last in the sequence, so the battle goes on only after the filter has faded and
    // is hidden.
    filter->runAction(kit::Sequence::create(kit::FadeOut::create(0.3f), kit::Hide::create(), kit::CallFunc::create(next)));
  });
}

// The label was hidden at the start of the battle. It is shown again here, moved to the turn
// picture, and filled from the text s283 with __n__ replaced by the count.
void ZDScenePlay::ImplBattle::drawTurnNumber() {
  kit::ui::Widget* label = widget("g_label_kaisou");
  if (!label) return;
  label->setVisible(true);
  label->setAnchorPoint(kit::Vec2(0, 0));
  if (kit::ui::Widget* turn = widget("g_img_turn")) label->setPosition(turn->getPosition());
  zdsh_setNodeText(label, qm_strReplace(QMStrings::getString("s283"), "__n__", qm_itos(turnCount)));
}
