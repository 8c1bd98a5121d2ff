// The exchange of blows after a move: the pet on turn attacks, the boss
// answers after the last living pet, each boss hit on a pet with its
// animations and number, the won battle, and the next living pet on turn.
#include <memory>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "kit/ActionInterval.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDPlaySteps.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Plays a turn as a chain of callbacks, with done moved from step to step. doPetAndBossBattle lets
// the pet on turn attack, ends the battle if the boss has fallen, and otherwise brings the pet
// back and lets the boss answer when the round is over. hitOnePet then handles one boss hit and
// passes on to the next. doNextPetPrepare moves petTurnNumber to the next living pet or, with none
// left, offers the continue. When the battle ends through finishBattle, done is not called.
void send(const std::string& event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, nullptr);
}

}  // namespace

// Searches from the back: with 4 pets and the last one dead it gives 2. It also gives 0 when
// nobody lives, so it is no test for a living party.
int ZDScenePlay::ImplBattle::lastLivingPet() const {
  for (int i = numPets - 1; i >= 0; --i)
    if (!isPetDied(i)) return i;
  return 0;
}

void ZDScenePlay::ImplBattle::doPetAndBossBattle(std::function<void()> done) {
  qm_delay(
      0.0f,
      [this, done = std::move(done)]() mutable {
        // The lambdas are mutable because done is moved out of their captures into the next step.
        doPetAttack([this, done = std::move(done)]() mutable {
          // A missing HP value reads as 0 and counts as a defeated boss.
          if (qm_stoir(qm_mvss(bossStatus, "HP", ""), 0) < 1) {
            qm_delay(
                0.5f,
                [this] {
                  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(1.0f, {});
                  playThen(getBossArmature(), "ボス倒れる", [this] { finishBattle(true); });
                },
                scene);
            return;
          }
          doPetBackToThumb([this, done = std::move(done)]() mutable {
            for (int color : ATTACK_DROPS) {
              auto label = damageLabels.find(color);
              if (label == damageLabels.end() || !label->second) continue;
              // The parent node, not the label, is put back to its stored position, and the number
              // is reset to 0 for the next attack.
              if (kit::Node* parent = label->second->getParent()) {
                auto at = damageLabelPositions.find(color);
                if (at != damageLabelPositions.end()) parent->setPosition(at->second);
                parent->setVisible(true);
              }
              drawDamegePts(color, 0);
            }
            // With pets 0 to 2 alive and pet 3 dead, turns 0 and 1 end here and turn 2 goes on to
            // the boss. The debug switch makes the boss answer after every pet.
            if (petTurnNumber != lastLivingPet() && !zdsh_debugSwitch("毎ターンボスが攻撃する")) {
              if (done) done();
              return;
            }
            send("GAME_EVENT_ALL_PET_ATTACK_FINISHED");
            waitIfNeeded([this, done = std::move(done)]() mutable {
              qm_delay(
                  zdbt_tuningFloat("bp001"),
                  [this, done = std::move(done)]() mutable { doBossAttack(1, chooseBossSkill(), std::move(done)); },
                  scene);
            });
          });
        });
      },
      scene);
}

// The hit is worked out first and its animations follow, so the gauge is already redrawn while the
// movement still plays.
void ZDScenePlay::ImplBattle::hitOnePet(int i, const QMStringMap& skill, std::function<void()> next) {
  const ZDBattlePetHit hit = doDamageToPet(i, skill);
  kit::armature::Armature* thumb = getPetThumbArmatureByPetTurnNumber(i);
  if (hit.avoided) {
    playThen(thumb, "味方回避", [this, thumb] {
      qm_doNextFrame([thumb] { qm_armSafePlay(thumb, "味方アイドリング", {}); }, scene);
    });
  } else {
    // Critical wins over reduced when both are set, as it does for the size of the number.
    const char* movement = hit.critical ? "味方クリティカル" : hit.reduced ? "味方軽減" : "味方ダメージ";
    playThen(thumb, movement, [this, thumb, i] {
      // Death is checked when the movement ends, and the follow-up starts one frame later, outside
      // the callback of the movement that just finished.
      const bool dead = isPetDied(i);
      qm_doNextFrame([thumb, dead] { qm_armSafePlay(thumb, dead ? "味方倒れる" : "味方アイドリング", {}); }, scene);
    });
    drawPetDamageObject(i, hit.damage, hit.critical, hit.reduced);
    auto root = scene->uiRoots.find("ScenePlayUi_001");
    if (root != scene->uiRoots.end() && root->second) {
      kit::Node* ui = root->second;
      // A shake still running is stopped first so that two do not mix. The five moves take 0.16 s,
      // less than the gap between hits, and end at y 0.
      ui->stopAllActions();
      const float x = ui->getPositionX();
      std::vector<kit::FiniteTimeAction*> moves;
      for (float y : {10.0f, -10.0f, 5.0f, -5.0f, 0.0f}) moves.push_back(kit::MoveTo::create(0.032f, kit::Vec2(x, y)));
      ui->runAction(kit::Sequence::create(moves));
    }
  }
  drawPetHP(i);
  drawDamageToPets(hit.damage);
  // The hits are 0.3 s apart; the last living pet's hit hands on at once.
  bool laterAlive = false;
  // Starts after i, so a pet that died from this very hit does not affect the search.
  for (int k = i + 1; k < numPets && !laterAlive; ++k) laterAlive = !isPetDied(k);
  if (!laterAlive) {
    if (next) next();
    return;
  }
  qm_delay(0.3f, std::move(next), scene);
}

ZDBattlePetHit ZDScenePlay::ImplBattle::doDamageToPet(int i, const QMStringMap& skill) {
  if (i < 0 || size_t(i) >= petStatus.size()) return {};
  // A copy of the rules, so the boss's critical rate applies to this hit only. An index outside
  // the party gives a default hit.
  ZDBattleTuning tuning = rules();
  tuning.bossCriticalRate = zdbt_tuningInt("ボスクリティカル倍率");
  return zdbt_doDamageToPet(petStatus[size_t(i)], size_t(i) < petKoukaIds.size() ? petKoukaIds[size_t(i)] : std::vector<int>(), getLivingPetKoukaIds(), bossStatus, skill,
                            partyKoukaTotalByUnit, partyKoukaByUnit, kouka(), tuning, roll);
}

void ZDScenePlay::ImplBattle::drawPetDamageObject(int i, int damage, bool critical, bool reduced) {
  kit::ui::Widget* hud = widget("g_Anim_disp_pets_HUD");
  if (!hud) return;
  kit::ui::TextBMFont* label = kit::ui::TextBMFont::create(qm_itos(damage), ZDGameCommon::BM_NUMBER_FONT_NAME_03);
  label->setName("petDamage_" + qm_itos(i));
  if (critical) {
    label->setScale(1.3f);
  } else if (reduced) {
    label->setScale(0.76f);
  }
  kit::Vec2 at;
  // The pet frame and the HUD have their own coordinates, so the position goes through world
  // space. Without the frame the number appears at (0, 30).
  if (kit::ui::Widget* pet = widget("g_Anim_disp_pet_" + qm_itos(i)))
    at = hud->convertToNodeSpace(pet->convertToWorldSpace(kit::Vec2(0, 0)));
  label->setPosition(at.x, at.y + 30);
  if (kit::FiniteTimeAction* pop = scene->getDamageObjectAction(0)) label->runAction(pop);
  hud->addChild(label, 10);
}

void ZDScenePlay::ImplBattle::drawDamageToPets(int damage) {
  if (!zdsh_debugSwitch("ボス戦でデバッグラベルを有効にする")) return;
  zdsh_setNodeText(widget("g_last_damage_to_pets"), qm_itos(damage));
}

void ZDScenePlay::ImplBattle::doNextPetPrepare(std::function<void()> done) {
  bool anyAlive = false;
  for (int i = 0; i < numPets && !anyAlive; ++i) anyAlive = !isPetDied(i);
  if (!anyAlive) {
    send("GAME_EVENT_STAMINA_ZERO");
    qm_delay(
        1.5f,
        [this, done = std::move(done)]() mutable {
          zdps_playUi("ScenePlayUi_003.ExportJson", "BossFailed", [this, done = std::move(done)]() mutable {
            doSelectContinue([this, done = std::move(done)](bool taken) mutable {
              if (!taken) {
                // A refusal ends the battle and drops done, so no further turn starts.
                finishBattle(false);
                return;
              }
              send("GAME_EVENT_START_BATTLE");
              // Set to the last slot so that the search wraps to slot 0, and the first living pet
              // from the front gets the turn after a continue.
              petTurnNumber = numPets - 1;
              doNextPetPrepare(std::move(done));
            });
          });
        },
        scene);
    return;
  }
  for (int i = 0; i < numPets; ++i)
    if (kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(i))) qm_safeSetVisible(frame->getChildByName("lv"), true);
  // A living pet exists, so the search ends within one round of the party.
  for (int step = 0; step < numPets; ++step) {
    // With 4 pets, 3 is followed by 0. Dead pets are passed over but still move the number on.
    petTurnNumber = petTurnNumber + 1 >= numPets ? 0 : petTurnNumber + 1;
    if (isPetDied(petTurnNumber)) continue;
    qm_armSafePlay(getPetThumbArmatureByPetTurnNumber(petTurnNumber), "味方攻撃ターン", {});
    send("GAME_EVENT_NEXT_PET_CONFIRMED");
    waitIfNeeded(std::move(done));
    return;
  }
}

void ZDScenePlay::ImplBattle::finishBattle(bool won) { scene->doFinish(won ? "討伐成功" : "討伐失敗"); }
