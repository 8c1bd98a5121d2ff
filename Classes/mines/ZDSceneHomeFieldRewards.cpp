// The reward step that ends every drawing of the field list: the rewards of
// newly earned time-attack medals and of completed collections granted once
// (their received flags live in the user data), the "get" animations of the
// collection items a dig found, the celebration and the reward windows, and
// the follow-up of a return from a dig.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ParticleSystem.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Widget.h"
#include "mines/ZDFieldRewards.h"
#include "mines/ZDFieldScreens.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Names the page and is also the stem of its show and hide motions.
const char* const kCelebrationPage = "称号ランクアップ";
// Each collection item is one bit, and the same number ends the name of its child in the row:
// clc_1, clc_2, clc_4.
const int kItemBits[] = {1, 2, 4};

std::string column(const QMCSVData::Row& row, const std::string& name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

// The icon is hidden and comes back with the "get" action after the delay.
void playGetAction(ZDSceneHome& home, kit::Node* icon, float delay) {
  if (!icon) return;
  icon->setVisible(false);
  kit::Action* action = home.actionReader ? home.actionReader->getAction("コレクションアイテム取得_A") : nullptr;
  if (!action) return;
  // A sequence can only take actions of finite length. Any other action is run at once, without
  // the delay.
  auto* timed = dynamic_cast<kit::FiniteTimeAction*>(action);
  if (delay > 0 && timed)
    icon->runAction(kit::Sequence::create(kit::DelayTime::create(delay), timed));
  else
    icon->runAction(action);
}

}  // namespace

ZDFieldRewardStep::ZDFieldRewardStep(ZDSceneHome& home, std::string playedFieldId, std::vector<int> foundItems)
    : home(home), playedFieldId(std::move(playedFieldId)), foundItems(std::move(foundItems)) {}

void ZDFieldRewardStep::sparkleLater(kit::ui::Widget* widget, float seconds) {
  if (!widget) return;
  // The wait runs as an action of the widget itself, so it ends with the widget when the row is
  // removed. The sparkle is added at order -1, behind the widget's own picture parts, and removes
  // itself after half a second.
  widget->runAction(kit::Sequence::create(kit::DelayTime::create(seconds), kit::CallFunc::create([widget] {
                                            QMGameEvent::getInstance()->sendEvent("GAME_EVENT_GET_COMP_ITEM");
                                            kit::ParticleSystem* sparkle = zdsh_createParticle("Kirakira02.plist");
                                            if (!sparkle) return;
                                            sparkle->setName("sparkle");
                                            sparkle->setPosition(qm_getNodeLocalCenterPt(widget));
                                            widget->addChild(sparkle, -1);
                                            sparkle->runAction(kit::Sequence::create(kit::DelayTime::create(0.5f),
                                                                                     kit::RemoveSelf::create()));
                                          })));
}

void ZDFieldRewardStep::drawRow(kit::ui::Widget* row, const QMCSVData::Row& field) {
  ZDUserData* user = ZDUserData::getInstance();
  const std::string fieldId = column(field, "id");
  const std::string kind = column(field, "形式");
  if (kind == "タイマー" || kind == "戦闘") {
    for (const ZDFieldMedal& medal : zdmine_fieldMedals()) {
      // Owned and not yet received: the second flag is what keeps later drawings of the list from
      // paying the same medal again.
      if (!user->hasTimeAttackMedal(fieldId, medal.bit) || user->isReceivedTimeAttackRewards(fieldId, medal.bit))
        continue;
      const std::string itemId = column(field, medal.rewardIdColumn);
      // A medal without a reward id adds nothing to the list but is still marked as received and
      // animated.
      if (!itemId.empty()) rewards.emplace_back(itemId, qm_stoir(column(field, medal.rewardCountColumn), 0));
      // The flag is set here, while the item itself reaches the user data in finish. A step that
      // drew rows must therefore be finished, or the reward is neither given nor found again at
      // the next drawing.
      user->setReceivedTimeAttackMedalRewards(fieldId, medal.bit);
      user->saveInBackground([] {});
      home.drawGMenuGachaBadge();
      // Counted across all rows, so medals of different fields also appear one after another: the
      // third one has k = 2, its icon starts at 0.4 seconds and its sparkle at 0.8. A medal
      // without a widget still takes its turn.
      const int k = medalAnimationCount++;
      auto* widget = dynamic_cast<kit::ui::Widget*>(row->getChildByName("medal_" + qm_itos(medal.bit)));
      if (!widget) continue;
      playGetAction(home, widget->getChildByName("icon"), float(k) * 0.2f);
      sparkleLater(widget, float(k) * 0.2f + 0.4f);
    }
    return;
  }
  // Only the row of the field just played is animated. The check for a completed collection below
  // runs for every collection row.
  if (fieldId == playedFieldId) {
    for (int bit : kItemBits) {
      // Going through the bits instead of foundItems gives a fixed order and animates an item
      // listed twice only once.
      if (std::find(foundItems.begin(), foundItems.end(), bit) == foundItems.end()) continue;
      auto* widget = dynamic_cast<kit::ui::Widget*>(row->getChildByName("clc_" + qm_itos(bit)));
      if (!widget) continue;
      playGetAction(home, widget->getChildByName("icon"), 0);
      sparkleLater(widget, 0.4f);
    }
  }
  if (user->isReceivedCollectionItemRewards(fieldId)) return;
  // One missing item of the three is enough to leave without a reward.
  for (int bit : kItemBits)
    if (!user->hasCollectionItem(fieldId, bit)) return;
  // Unlike the medals, the received flag is not set yet. finish sets it together with the
  // granting.
  completedFieldIds.push_back(fieldId);
  rewards.emplace_back(column(field, "コレクション報酬ID"), qm_stoir(column(field, "コレクション報酬数"), 1));
}

float ZDFieldRewardStep::delay() const {
  // Medals take precedence over found items: three medals give 1.5 seconds. Without medals, two
  // found items give 0.5 + 0.6 = 1.1 seconds.
  if (medalAnimationCount > 0) return 0.5f * float(medalAnimationCount);
  if (!foundItems.empty()) return 0.5f + 0.3f * float(foundItems.size());
  return 0;
}

void ZDFieldRewardStep::finish(bool bossCleared, bool questBadgeGrew) {
  // The callbacks below may run after this step object is gone. They hold the scene and a token,
  // never this, and ask the token before touching the scene.
  ZDSceneHome* self = &home;
  const zdsh_SceneToken token = home.liveness.token();
  const float d = delay();
  if (d > 0) {
    // An empty widget far larger than the screen, put above the page to take the touches while the
    // animations run. It stays half a second longer than the delay, so the next step has begun
    // before touches pass again.
    kit::ui::Widget* blocker = kit::ui::Widget::create();
    blocker->setName("field_reward_blocker");
    blocker->setContentSize(kit::Size(3000, 3000));
    blocker->setTouchEnabled(true);
    home.addChild(blocker, 1000);
    blocker->runAction(kit::Sequence::create(kit::DelayTime::create(d + 0.5f), kit::RemoveSelf::create()));
  }
  auto followUp = [self, token, bossCleared, questBadgeGrew] {
    if (token.alive()) zdmine_fieldFollowUp(*self, bossCleared, questBadgeGrew);
  };
  // Nothing to grant: the follow-up only waits for the animations of the found items or medals.
  if (rewards.empty()) {
    if (d > 0)
      qm_delay(d, followUp, &home);
    else
      followUp();
    return;
  }

  ZDUserData* user = ZDUserData::getInstance();
  std::vector<std::vector<std::string>> rows;
  // The items are granted before any window opens, so leaving during the celebration costs the
  // player nothing. The rows keep icon, name and count for the windows.
  for (const auto& [itemId, count] : rewards) {
    home.addPlayerItemToUserData(itemId, count);
    const ZDRewardName reward = zdmine_rewardName(home, itemId, qm_itos(count), false);
    rows.push_back({zddh_getPlayerItemIconImageName(itemId), reward.name, reward.count});
  }
  // Flags and items are set before the same save, so the saved data does not hold one without the
  // other.
  for (const std::string& fieldId : completedFieldIds) user->setReceivedCollectionItemRewards(fieldId);
  user->saveInBackground([] {});
  home.drawGMenuGachaBadge();

  const bool medals = medalAnimationCount > 0;
  // Rows and the medal choice are copied in, since this may run after the delay. When medals and a
  // completed collection come together, the medal movement is played.
  auto celebrate = [self, token, rows, medals, followUp] {
    if (!token.alive()) return;
    auto showWindows = [self, token, rows, followUp] {
      if (!token.alive()) return;
      self->drawRewards(rows, 0, [self, token, followUp] {
        if (!token.alive()) return;
        // The bar is redrawn once the reward windows are through, and only then does the follow-up
        // start.
        zdsh_drawStatusbar(self->widgetNameMap);
        followUp();
      });
    };
    // Without the celebration the rewards are still listed and the road goes on.
    kit::Node* holder = zdsh_widget(self->widgetNameMap, "g_titlerankup_effect");
    kit::armature::Armature* armature = holder ? kit::armature::Armature::create("Effect_Home") : nullptr;
    const std::string movement = medals ? "ボーナス" : "コンプリート";
    const kit::armature::AnimationData* data =
        armature && armature->getAnimation() ? armature->getAnimation()->getAnimationData() : nullptr;
    if (!data || !data->getMovement(movement)) {
      showWindows();
      return;
    }
    zdsh_playSE("SE_303");
    holder->addChild(armature);
    kit::ui::Widget* page = zdtool_page(self, kCelebrationPage);
    self->showWidget(page, std::string(kCelebrationPage) + "出現");
    // The flag is shared because copies of the callback must see the same value. A second call
    // then neither hides the page again nor opens the windows twice.
    auto done = std::make_shared<bool>(false);
    qm_armSafePlay(armature, movement, [self, page, armature, done, showWindows] {
      if (*done) return;
      *done = true;
      self->hideWidget(page, std::string(kCelebrationPage) + "消える");
      armature->getAnimation()->setMovementEventCallFunc(nullptr);
      armature->removeFromParent();
      showWindows();
    });
  };
  if (d > 0)
    qm_delay(d, celebrate, &home);
  else
    celebrate();
}

void zdmine_fieldFollowUp(ZDSceneHome& home, bool bossCleared, bool questBadgeGrew) {
  ZDSceneHome* self = &home;
  const zdsh_SceneToken token = home.liveness.token();
  // The steps are defined from last to first. They run as capture challenge if the boss was
  // cleared, then the helper, then this prompt.
  auto prompt = [self, token, questBadgeGrew] {
    if (!token.alive()) return;
    ZDSceneHome::currentSelectedVisitorHelerData.clear();
    // The prompt needs both a grown quest badge and the to_deliv setting. Otherwise the road ends
    // here.
    if (!questBadgeGrew || !QMUserConfig::getInstance()->getBool("to_deliv")) return;
    zdsh_showMessageBox(
        self->widgetNameMap, "", QMStrings::getString("s121"), QMStrings::getString("s024"),
        QMStrings::getString("s030"),
        [self, token] {
          if (!token.alive()) return;
          // The filter covers the change of page and is taken away only by the second callback of
          // showMenu.
          self->showWidget(zdtool_page(self, "タッチフィルタ"), "タッチフィルタ出現");
          zdsh_drawGlobalMenu(self->widgetNameMap, "クエスト");
          self->showMenu(
              "クエスト",
              [self, token] {
                self->currentQuestTab = "normal";
                qm_safeSetVisible(zdsh_widget(self->widgetNameMap, "g_bgimg_img_loading"), true);
                // Waiting one frame lets the loading picture appear before the quest list is
                // built.
                qm_doNextFrame(
                    [self, token] {
                      if (!token.alive()) return;
                      self->drawQuestPage("normal");
                      self->setQuestListButtonState("normal");
                      qm_safeSetVisible(zdsh_widget(self->widgetNameMap, "g_bgimg_img_loading"), false);
                    },
                    self);
              },
              [self, token] {
                if (token.alive()) self->hideWidget(zdtool_page(self, "タッチフィルタ"), "タッチフィルタ消える");
              });
        },
        nullptr, nullptr);
  };
  auto helper = [self, token, prompt] {
    if (token.alive()) self->showHelperAfterPlay(prompt);
  };
  if (bossCleared)
    home.showCaptureChallenge(helper);
  else
    helper();
}
