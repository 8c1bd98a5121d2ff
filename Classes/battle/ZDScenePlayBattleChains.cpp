// Chains and combos: the chain search after a fall, the combo and
// longest-chain bonuses of a turn, and the light balls that carry the
// points to the colours' labels.
#include <algorithm>
#include <memory>
#include <utility>

#include "battle/ZDBattleDropRules.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Gathers attack points from chains of drops, multiplies them by the turn's bonuses and sends
// light balls to show the new totals. checkChainAndDelete adds to dropAttackPoints and
// maxChainByColor, so it has to run before doComboBonus and doMaxChainBonus, which scale the
// points already there. The points change at once; the labels follow later, when a ball from
// createLightBall lands and calls drawDamegePts. The balls come from a pool of hidden armatures,
// with extra ones made when the pool has none free.
constexpr size_t kLightBalls = 30;

void runReaderAction(QMKitActionReader* reader, kit::Node* node, const std::string& name) {
  if (!reader || !node) return;
  if (kit::Action* action = reader->getAction(name)) node->runAction(action);
}

}  // namespace

// Works on a snapshot of the visible cells, so drops supplied during the loop cannot alter the
// chains already found. The callback gets the number of chains, which tells the caller whether
// anything was deleted.
void ZDScenePlay::ImplBattle::checkChainAndDelete(std::function<void(int)> report) {
  int visible[NUM_COLUMNS][NUM_VISIBLE];
  for (int c = 0; c < NUM_COLUMNS; ++c)
    for (int r = 0; r < NUM_VISIBLE; ++r) visible[c][r] = field.chainWork[c][r] = field.dropIds[c][r];
  const std::vector<ZDBattleChain> chains = zdbt_findChains(visible);
  const float flight = zdbt_tuningFloat("bp017");
  for (const ZDBattleChain& chain : chains) {
    const bool attack = ATTACK_DROPS.count(chain.id) > 0;
    const int count = int(chain.cells.size());
    if (attack) {
      maxChainByColor[chain.id] = std::max(maxChainByColor[chain.id], count);
      // Every cell of the chain counts: at 12 points a drop, a chain of 4 adds 48. A second chain
      // of that colour with 3 drops brings the total to 84, and its balls carry 84 rather than 36.
      dropAttackPoints[chain.id] += calcDamagePtByOneDelete(chain.id) * count;
    }
    for (const auto& [c, r] : chain.cells) {
      field.chainWork[c][r] = -1;
      // The ball starts where the drop is, so the position has to be read before destroyDrop is
      // called below.
      if (const DropPtr& drop = field.drops[c][r]; drop && drop->armature && attack)
        createLightBall(drop->armature->convertToWorldSpace(kit::Vec2(0, 0)), chain.id, dropAttackPoints[chain.id],
                        flight, false);
      qm_delay(flight, [] { zdsh_playSE("SE_111"); }, scene);
      destroyDrop(c, r, false, false, true);
      supplyNewDrop(c);
    }
  }
  const int n = int(chains.size());
  // Without chains the report comes at once, inside this call; otherwise it comes 0.4 seconds
  // later.
  if (n == 0) {
    if (report) report(0);
    return;
  }
  qm_delay(0.4f, [report = std::move(report), n] {
    if (report) report(n);
  }, scene);
}

void ZDScenePlay::ImplBattle::doComboBonus(std::function<void()> done) {
  if (comboArmature) {
    comboArmature->setVisible(true);
    kit::armature::Armature* armature = comboArmature;
    playThen(armature, "コンボ消える", [armature] { armature->setVisible(false); });
  }
  if (comboLabel) {
    comboLabel->setScale(1.0f);
    runReaderAction(scene->actionReader.get(), comboLabel, "コンボ消える");
  }
  const double v = zdbt_comboBonus(comboCount);
  // At most 10 balls fly for each colour, however high the combo; the bonus itself still uses the
  // full count.
  const int balls = std::min(comboCount, 10);
  // Zero stands for no ball yet. The flights last 0.70 to 1.00 seconds, so the minimum marks the
  // first landing, and the sound is timed to it.
  float shortest = 0;
  for (int color : ATTACK_DROPS) {
    // The bonus is a share of baseDenominator: if v is one and a half times that value, 200 points
    // become 300.
    dropAttackPoints[color] = dropAttackPoints[color] * v / baseDenominator;
    for (int k = 0; k < balls; ++k) {
      const float seconds = float(roll ? roll(70, 100) : 100) / 100.0f;
      shortest = shortest == 0 ? seconds : std::min(shortest, seconds);
      createLightBall(kit::Vec2(270, 390), color, dropAttackPoints[color], seconds, false);
    }
  }
  qm_delay(shortest, [] { zdsh_playSE("SE_203"); }, scene);
  qm_delay(float(zdbt_tuningInt("bp017")), [this, done = std::move(done)]() mutable { waitIfNeeded(std::move(done)); },
           scene);
}

// Reports true only after a bonus has been shown, and false at once when no pet is on turn or no
// colour's chain earns one.
void ZDScenePlay::ImplBattle::doMaxChainBonus(std::function<void(bool)> done) {
  if (petTurnNumber == -1) {
    if (done) done(false);
    return;
  }
  std::vector<std::pair<int, int>> bonuses;
  int longest = 0;
  for (int color : ATTACK_DROPS) {
    const int n = maxChainByColor[color];
    if (zdbt_maxChainAttackUp(n) > 0) bonuses.emplace_back(color, n);
    longest = std::max(longest, n);
  }
  const int critical = zdbt_maxChainCriticalUp(longest);
  // Set before the early return below, so a critical bonus counts for doDamageToBoss even when no
  // colour gains attack points. A result of zero leaves the field as it was.
  if (critical > 0) maxChainCriticalUp = critical;
  if (bonuses.empty()) {
    if (done) done(false);
    return;
  }
  const int m = int(bonuses.size());
  auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
  for (int k = 0; k < m; ++k) {
    const int color = bonuses[size_t(k)].first;
    const int n = bonuses[size_t(k)].second;
    dropAttackPoints[color] = dropAttackPoints[color] * zdbt_maxChainAttackUp(n) / baseDenominator;
    const double value = dropAttackPoints[color];
    // Stacks the colours downwards, 100 apart: one bonus sits at 430, two at 480 and 380, three at
    // 530, 430 and 330.
    const kit::Vec2 p(270, 380 + float(m) * 100 / 2 - float(k) * 100);
    if (kit::Node* node = maxChainNodes[color]) {
      node->setPosition(p);
      if (kit::Node* label = node->getChildByName("label")) {
        if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(label)) font->setString("MAXチェイン" + qm_itos(n));
        label->setVisible(false);
        QMKitActionReader* reader = scene->actionReader.get();
        label->runAction(kit::Sequence::create(kit::DelayTime::create(0), kit::CallFunc::create([reader, label] {
          kit::Action* appear = reader ? reader->getAction("最大チェイン出現") : nullptr;
          // A sequence takes only finite actions, so the action read is tested first; if it is
          // missing or of another kind, the label stays hidden.
          auto* finite = dynamic_cast<kit::FiniteTimeAction*>(appear);
          if (finite) label->runAction(kit::Sequence::create(finite, kit::Hide::create()));
        })));
      }
    }
    kit::armature::Armature* armature = maxChainArmatures[color];
    if (armature) armature->setPosition(p);
    qm_doNextFrame(
        [this, armature, color, n, value, p] {
          // Holds the raised points by value, as it may run only after the armature's animation.
          // Without an armature it is called directly, so the balls still fly.
          auto sendBalls = [this, color, n, value, p] {
            zdsh_playSE("BLASTER Large Short (stereo)");
            for (int b = 0; b < std::min(n, 10); ++b)
              createLightBall(p, color, value, float(roll ? roll(50, 70) : 70) / 100.0f, false);
          };
          if (!armature) {
            sendBalls();
            return;
          }
          armature->setVisible(true);
          playThen(armature, "最大チェイン出現", [armature, sendBalls] {
            armature->setVisible(false);
            sendBalls();
          });
        },
        scene);
    // The sound, the critical message and the final report belong to the whole group, so only the
    // last colour schedules them.
    if (k != m - 1) continue;
    qm_delay(0.5f, [this] {
      zdsh_playSE("SE_203");
      if (maxChainCriticalUp <= 0) return;
      scene->showDispMessage(qm_strReplace(QMStrings::getString("s291"), "__n__", qm_itos(maxChainCriticalUp)));
      scene->hideDispMessage(1.0f);
    }, scene);
    qm_delay(zdbt_tuningFloat("bp025"), [this, finish] {
      waitIfNeeded([finish] {
        if (*finish) (*finish)(true);
      });
    }, scene);
  }
}

// Sends one ball from a world position to the label of the colour. The label changes only on
// landing, so value has to be the new total and not the gain. A colour without a label gets no
// ball.
void ZDScenePlay::ImplBattle::createLightBall(const kit::Vec2& start, int color, double value, float seconds,
                                              bool sound) {
  kit::ui::Widget* area = widget("g_battle_effect");
  auto labelOf = damageLabels.find(color);
  if (!area || labelOf == damageLabels.end() || !labelOf->second) return;
  kit::ui::TextBMFont* label = labelOf->second;
  kit::Vec2 target;
  if (kit::Node* parent = label->getParent()) {
    // The label's parent may be away from its resting place at this moment. It is put there just
    // long enough to work out the target and then moved back, so the ball aims at where the label
    // will rest.
    const kit::Vec2 was = parent->getPosition();
    auto rest = damageLabelPositions.find(color);
    if (rest != damageLabelPositions.end()) parent->setPosition(rest->second);
    target = area->convertToNodeSpace(parent->convertToWorldSpace(label->getPosition()));
    parent->setPosition(was);
  }
  target.y += 12;
  bool isNew = false;
  kit::armature::Armature* ball = getLightningBallObject(isNew);
  const kit::Vec2 from = area->convertToNodeSpace(start);
  ball->stopAllActions();
  ball->setPosition(from);
  ball->setScale(1.0f);
  ball->setOpacity(255);
  ball->setVisible(true);
  qm_armSafePlay(ball, "光玉", {});
  kit::BezierConfig curve;
  // The first control point equals the start, and the second is shifted sideways by up to 100, so
  // balls sent together fan out before they meet at the label.
  curve.controlPoint_1 = from;
  curve.controlPoint_2 = kit::Vec2(target.x + float(roll ? roll(-100, 100) : 0), target.y);
  curve.endPosition = target;
  ball->runAction(kit::Sequence::create(
      kit::EaseSineOut::create(kit::BezierTo::create(seconds, curve)),
      kit::CallFunc::create([this, ball, isNew, sound, label, color, value] {
        if (sound) zdsh_playSE("SE_104");
        playThen(ball, "光玉消滅", [ball, isNew] {
          // An extra ball is not in the pool and has to be removed here. A pooled one is only
          // hidden, which is also what marks it as free.
          if (isNew) {
            ball->removeFromParent();
          } else {
            ball->setVisible(false);
          }
        });
        // Balls may land in quick succession. The old actions are stopped before the new ones
        // start; in the reverse order the new ones would be stopped too.
        label->stopAllActions();
        runReaderAction(scene->actionReader.get(), label, "ボス戦ドロップ攻撃ポイント");
        drawDamegePts(color, value);
      })));
}

// The pool is a ring: a ball handed out goes to the back, so the front is the one used longest
// ago. Only the front is tested; if it is still visible, an extra ball is made. The caller has to
// show the ball, or it would still count as free.
kit::armature::Armature* ZDScenePlay::ImplBattle::getLightningBallObject(bool& isNew) {
  if (!lightBallPool.empty() && !lightBallPool.front()->isVisible()) {
    kit::armature::Armature* ball = lightBallPool.front();
    lightBallPool.pop_front();
    lightBallPool.push_back(ball);
    isNew = false;
    return ball;
  }
  kit::armature::Armature* ball = createNewLightningArmature();
  scene->holder("g_battle_effect")->addChild(ball);
  isNew = true;
  return ball;
}

kit::armature::Armature* ZDScenePlay::ImplBattle::createNewLightningArmature() {
  kit::armature::Armature* ball = kit::armature::Armature::create("Effect_Block");
  ball->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  std::vector<kit::armature::Bone*> others;
  // The bones are gathered first and removed afterwards, so the armature's own list does not
  // change while it is being walked.
  for (kit::armature::Bone* bone : ball->getBones())
    if (bone->getName() != "img_hikaritama") others.push_back(bone);
  // A removed bone may take others of the list with it: all are held until
  // the removal is over.
  for (kit::armature::Bone* bone : others) bone->retain();
  // A bone that has already gone along with another no longer belongs to this ball and is skipped.
  for (kit::armature::Bone* bone : others)
    if (bone->getArmature() == ball) ball->removeBone(bone, true);
  for (kit::armature::Bone* bone : others) bone->release();
  return ball;
}

void ZDScenePlay::ImplBattle::createLightBallPool() {
  kit::ui::Widget* area = widget("g_battle_effect");
  if (!area) return;
  // Fills up to the limit, so a repeated call adds only what is lacking. The balls are hidden
  // first, as a visible one would be taken for one in flight.
  while (lightBallPool.size() < kLightBalls) {
    kit::armature::Armature* ball = createNewLightningArmature();
    ball->setVisible(false);
    area->addChild(ball);
    lightBallPool.push_back(ball);
  }
}
