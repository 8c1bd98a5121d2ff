// The pets' attacks on the boss: the points of destroyed drops, the attack
// of the pet on turn with its damage, critical hit and drain, the numbers
// shown for points and damage, and the boss's HP gauge.
#include <utility>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

// Turns the points gathered from destroyed drops into damage on the boss and shows the outcome.
// doPetAttack drives the flow: when the pet's attack animation has run, it adds up
// dropAttackPoints, hands the sum to doDamageToBoss and passes the returned hit on to the drawing
// methods. The battle rules themselves are the zdbt_ functions, which are fed here with the
// battle's state. The boss's hit points are kept as text in bossStatus, so drawBossHP has to come
// after the damage is dealt.
double ZDScenePlay::ImplBattle::calcDamagePtByOneDelete(int dropId) const {
  return zdbt_calcDamagePtByOneDelete(dropId, bossStatus, rules());
}

// Counts from the number the label shows at this moment to the new points in 0.325 seconds, so a
// second call for a colour carries on from the first. The fraction is cut off: 120.9 is passed on
// as 120.
void ZDScenePlay::ImplBattle::drawDamegePts(int dropId, double points) {
  auto found = damageLabels.find(dropId);
  if (found == damageLabels.end() || !found->second) return;
  kit::ui::TextBMFont* label = found->second;
  qm_doNumberCounting(label, 0.325f, qm_stoi64r(label->getString(), 0), int64_t(points));
}

void ZDScenePlay::ImplBattle::doPetAttack(std::function<void()> done) {
  playThen(getPetRealArmatureByPetTurnNumber(petTurnNumber), "味方攻撃", [this, done = std::move(done)] {
    double points = 0;
    // Looked up with find, so a colour without points adds nothing and gets no entry in the map.
    for (int color : ATTACK_DROPS) {
      auto found = dropAttackPoints.find(color);
      if (found != dropAttackPoints.end()) points += found->second;
    }
    const ZDBattleHit hit = doDamageToBoss(petTurnNumber, points);
    if (hit.heal > 0) {
      increasePetHP(petTurnNumber, hit.heal);
      drawPetHP(petTurnNumber);
    }
    kit::armature::Armature* boss = getBossArmature();
    playThen(boss, hit.critical ? "ボスクリティカル" : "ボスダメージ", [this, boss] {
      if (boss) qm_doNextFrame([boss] { qm_armSafePlay(boss, "ボスアイドリング", {}); }, scene);
    });
    drawDamageToBoss(hit.damage);
    drawBossDamageObject(hit.damage, hit.critical);
    drawBossHP();
    qm_armSafePlay(getPetThumbArmatureByPetTurnNumber(petTurnNumber), "味方アイドリング", {});
    // Called once the boss's reaction has been started, not when it has ended, so the caller may
    // go on while that animation is still playing.
    if (done) done();
  });
}

// An index outside either list, such as a turn number of -1, gives an empty hit before any rule is
// applied, so the boss is left as it was.
ZDBattleHit ZDScenePlay::ImplBattle::doDamageToBoss(int i, double points) {
  if (i < 0 || size_t(i) >= petStatus.size() || size_t(i) >= petKoukaIds.size()) return {};
  ZDBattleDoubling doubling = doublingInForce();
  const ZDBattleHit hit =
      zdbt_doDamageToBoss(petStatus[size_t(i)], petKoukaIds[size_t(i)], getLivingPetKoukaIds(), bossStatus, points,
                          maxChainCriticalUp, doubling, getPetMaxHP(i), kouka(), rules(), roll);
  // The rule works on a local doubling; without this step the uses left after the attack would not
  // reach the scene.
  if (doubling.inForce) scene->activeSkill.attackDoubleEnd = doubling.usesLeft;
  return hit;
}

bool ZDScenePlay::ImplBattle::tryCritical(int i) const {
  if (i < 0 || size_t(i) >= petStatus.size() || size_t(i) >= petKoukaIds.size()) return false;
  return zdbt_tryCritical(petStatus[size_t(i)], petKoukaIds[size_t(i)], bossStatus, maxChainCriticalUp, kouka(),
                          rules(), roll);
}

void ZDScenePlay::ImplBattle::drawBossDamageObject(int damage, bool critical) {
  kit::ui::Widget* hud = widget("g_Anim_disp_pets_HUD");
  if (!hud) return;
  kit::ui::TextBMFont* label = kit::ui::TextBMFont::create(qm_itos(damage), ZDGameCommon::BM_NUMBER_FONT_NAME_03);
  if (critical) label->setScale(1.5f);
  kit::Vec2 at;
  // The label becomes a child of the HUD, so the boss's origin is taken through world space into
  // the HUD's own. Without a boss widget the number lands at (0, 50) of the HUD.
  if (kit::ui::Widget* boss = widget("g_Anim_disp_boss"))
    at = hud->convertToNodeSpace(boss->convertToWorldSpace(kit::Vec2(0, 0)));
  label->setPosition(at.x, at.y + 50);
  if (kit::FiniteTimeAction* pop = scene->getDamageObjectAction(3)) label->runAction(pop);
  hud->addChild(label, 10);
}

void ZDScenePlay::ImplBattle::drawBossHP() {
  kit::ui::Widget* boss = widget("g_Anim_disp_boss");
  kit::Node* gauge = boss ? boss->getChildByName("hpgauge") : nullptr;
  if (auto* bar = gauge ? gauge->getChildByName<kit::ui::LoadingBar>("gauge") : nullptr) {
    const float percent =
        zdbt_gaugePercent(qm_stoir(qm_mvss(bossStatus, "HP", ""), 0), qm_stoir(qm_mvss(bossStatus, "maxHP", ""), 0));
    bar->setPercent(percent);
    bar->setVisible(percent > 0);
  }
  if (zdsh_debugSwitch("ボス戦でデバッグラベルを有効にする"))
    zdsh_setNodeText(widget("g_boss_hp"), qm_mvss(bossStatus, "HP", ""));
}

void ZDScenePlay::ImplBattle::drawDamageToBoss(int damage) {
  if (!zdsh_debugSwitch("ボス戦でデバッグラベルを有効にする")) return;
  zdsh_setNodeText(widget("g_last_damage_to_boss"), qm_itos(damage));
}
