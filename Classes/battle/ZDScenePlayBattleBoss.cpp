// The boss: its row, skills and scripted attacks, its place on the stage
// with the weakness icon, the choice of its skill and the hits of an attack.
#include <memory>
#include <utility>

#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "kit/ui/ImageView.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

// Loads the boss named by the field's row, puts it on the stage and carries out its attacks.
// setupBoss has to run first, since it fills bossStatus, the fixed attacks and the skill table
// that the other methods read. chooseBossSkill yields a skill row of the kind doBossAttack takes.
// An attack runs through nested delayed callbacks and calls itself for each further hit, while
// doDamageToPetsAndAnimation strikes the living pets through hitPet. The end is reported through
// the done callback, not by the return of the method.
void ZDScenePlay::ImplBattle::setupBoss() {
  mstBoss = std::make_shared<QMCSVData>("MstBoss.csv");
  mstBossSkill = std::make_shared<QMCSVData>("MstBossSkill.csv");
  const std::string bossId = qm_mvss(scene->fieldRow, "ボスID", "");
  const QMCSVData::Row& row = mstBoss->getDataById(bossId);
  bossStatus = QMStringMap(row.begin(), row.end());
  bossFixedAttacks.clear();
  {
    const QMCSVData fixed("MstBossFixedAtk.csv");
    bossFixedAttacks = zdbt_readFixedAttacks(fixed, bossId);
  }
  // The one stamina value becomes both the limit and the current hit points, so the boss starts
  // with a full gauge. This is done before the frame is looked up and so holds even when there is
  // no frame to draw in.
  const std::string hp = qm_mvss(bossStatus, "スタミナ", "");
  bossStatus["maxHP"] = hp;
  bossStatus["HP"] = hp;

  kit::Node* sprite = createPetSprites(qm_stoir(bossId, 0));
  kit::ui::Widget* frame = widget("g_Anim_disp_boss");
  if (!frame) return;
  frame->addChild(sprite);
  // getBossArmature searches downwards from the frame, so the sprite has to be added to it before
  // this call.
  qm_armSafePlay(getBossArmature(), "ボスアイドリング", {});
  kit::Node* attr = frame->getChildByName("attr");
  qm_safeSetVisible(attr, false);
  const std::string& weakness = qm_mvss(bossStatus, "弱点", "");
  // The icon has just been hidden, so a weakness that matches no word leaves it hidden. A match on
  // key 3, for example, loads img_ic_attribute_3.png.
  for (const auto& [color, word] : WEAK_STRS) {
    if (word != weakness) continue;
    qm_safeSetVisible(attr, true);
    zdsh_setImage(attr, "img_ic_attribute_" + qm_itos(color) + ".png", kit::ui::ImageView::TextureResType::PLIST,
                  false);
    break;
  }
}

kit::Node* ZDScenePlay::ImplBattle::getBossFrame() const {
  kit::ui::Widget* frame = widget("g_Anim_disp_boss");
  return frame ? frame->getChildByName("petId_" + qm_mvss(bossStatus, "id", "")) : nullptr;
}

kit::armature::Armature* ZDScenePlay::ImplBattle::getBossArmature() const {
  kit::Node* frame = getBossFrame();
  return frame ? frame->getChildByName<kit::armature::Armature>("petArmature") : nullptr;
}

QMStringMap ZDScenePlay::ImplBattle::chooseBossSkill() {
  const std::string id = zdbt_chooseBossSkillId(bossStatus, bossFixedAttacks, turnCount, scene->rng);
  return mstBossSkill ? zdbt_bossSkillRow(*mstBossSkill, id) : QMStringMap();
}

// hit counts from 1. With a 回数 of 3 the method runs for hits 1, 2 and 3 and then ends, as 3 < 3 is
// false. A count read as 0 still gives one hit, because the test comes after the damage.
void ZDScenePlay::ImplBattle::doBossAttack(int hit, const QMStringMap& skill, std::function<void()> done) {
  for (int i = 0; i < numPets; ++i)
    if (kit::ui::Widget* frame = widget("g_Anim_disp_pet_" + qm_itos(i))) qm_safeSetVisible(frame->getChildByName("lv"), false);
  if (hit == 1) {
    scene->showDispMessage(qm_mvss(skill, "名前", "") + "[" + qm_mvss(skill, "属性", "") + "]");
    scene->hideDispMessage(1.0f);
  }
  qm_delay(
      0.5f,
      [this, hit, skill, done = std::move(done)]() mutable {
        const std::string attr = qm_mvss(skill, "属性", "");
        bool played = false;
        auto se = BOSS_SKILL_ATTR_SE_MAP.find(attr);
        if (se != BOSS_SKILL_ATTR_SE_MAP.end()) {
          zdsh_playSE(se->second);
          played = true;
        }
        auto effect = BOSS_SKILL_ATTR_EFFECT_MAP.find(attr);
        if (effect != BOSS_SKILL_ATTR_EFFECT_MAP.end()) {
          qm_playAndSafeStop("ScenePlayUi_014.ExportJson", effect->second);
          played = true;
        }
        kit::armature::Armature* boss = getBossArmature();
        playThen(boss, "ボス攻撃", [this, boss, hit, skill, attr, played, done = std::move(done)]() mutable {
          if (boss) qm_doNextFrame([boss] { qm_armSafePlay(boss, "ボスアイドリング", {}); }, scene);
          // The damage waits a quarter of a second if a sound or an effect was started for the
          // attribute, and gets no added delay if there was neither.
          qm_delay(
              played ? 0.25f : 0.0f,
              [this, hit, skill, attr, done = std::move(done)]() mutable {
                doDamageToPetsAndAnimation(skill, [this, hit, skill, attr, done = std::move(done)]() mutable {
                  // Done once for each hit, after the last pet has been struck, and not once for
                  // each pet.
                  zdbt_countDownReductions(partyKoukaByUnit, attr);
                  const int hits = qm_stoir(qm_mvss(skill, "回数", ""), 0);
                  bool anyAlive = false;
                  for (int i = 0; i < numPets && !anyAlive; ++i) anyAlive = !isPetDied(i);
                  if (hit < hits && anyAlive) {
                    waitIfNeeded([this, hit, skill, done = std::move(done)]() mutable {
                      doBossAttack(hit + 1, skill, std::move(done));
                    });
                  } else {
                    waitIfNeeded([done = std::move(done)] {
                      if (done) done();
                    });
                  }
                });
              },
              scene);
        });
      },
      scene);
}

void ZDScenePlay::ImplBattle::doDamageToPetsAndAnimation(const QMStringMap& skill, std::function<void()> done) {
  // The living pets in party order, struck one after the other.
  auto living = std::make_shared<std::vector<int>>();
  for (int i = 0; i < numPets; ++i)
    if (!isPetDied(i)) living->push_back(i);
  // The step needs itself to reach the next pet. It holds itself weakly, as a shared pointer
  // inside its own function would form a cycle that is never freed. The shared copy handed to each
  // pending hit keeps it alive until that hit reports back.
  auto next = std::make_shared<std::function<void(size_t)>>();
  *next = [this, living, skill, done = std::move(done), weakNext = std::weak_ptr<std::function<void(size_t)>>(next)](
              size_t k) {
    // With three living pets, k runs through 0, 1 and 2 and ends the pass at 3. An empty list or
    // an unset hitPet ends it at once, so done is still called.
    if (k >= living->size() || !hitPet) {
      if (done) done();
      return;
    }
    auto self = weakNext.lock();
    hitPet((*living)[k], skill, [self, k] {
      if (self) (*self)(k + 1);
    });
  };
  (*next)(0);
}
