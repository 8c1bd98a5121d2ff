// The three HUD buttons of the dig: a press filter in front of each tap
// helper, and what the taps open: the tool list (the battle's pet list
// during a boss battle), the skill confirmation and the menu.
#include <algorithm>

#include "data/ZDPlayData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInterval.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Wires the tool, skill and menu buttons and runs what a tap on them opens. Each touch passes
// isHudButtonPressable before it reaches the button's tap helper, so a blocked touch neither
// redraws the button nor counts as a tap. The tool list, the skill confirmation and the menu raise
// isBusy when they open, and the callback of their closing animation lowers it on cancel. A
// confirmed skill goes on through confirmSkill, which takes the cost, redraws the gauge and hands
// over to doSkill.
const char* const kMenuLayout = "ScenePlayUi_013.ExportJson";

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

}  // namespace

void ZDScenePlay::setupHudButtons() {
  auto wire = [this](kit::ui::Widget* button, bool heldWhileBusy, std::function<void()> onTap) {
    if (!button) return;
    QMUITapHelper* helper = QMUITapHelper::create();
    helper->setTapListener(std::move(onTap));
    // A second setup replaces the helper instead of adding another one under the same tag.
    qm_safeRemoveChildByTag(button, QMUITapHelper::TAG);
    button->addChild(helper);
    // The listener keeps its own reference to the helper, so the pointer stays valid even when the
    // child is taken off the button.
    kit::RefPtr<QMUITapHelper> held(helper);
    button->addTouchEventListener([this, button, heldWhileBusy, held](kit::Ref* sender,
                                                                       kit::ui::Widget::TouchEventType type) {
      // Asked again in each touch phase: a button that becomes blocked in the middle of a touch
      // stops passing events on.
      if (!isHudButtonPressable(button, heldWhileBusy)) return;
      switch (type) {
        case kit::ui::Widget::TouchEventType::BEGAN:
          drawBtnPressed(button);
          break;
        case kit::ui::Widget::TouchEventType::MOVED:
          if (!qm_hitTestWithScreenPos(button, button->getTouchMovePosition())) drawBtnReleased(button);
          break;
        case kit::ui::Widget::TouchEventType::ENDED:
          drawBtnReleased(button);
          break;
        case kit::ui::Widget::TouchEventType::CANCELED:
          break;
      }
      held->onTouch(sender, type);
    });
  };
  // The filter itself holds back the tool button while isBusy is set, because onToolTapped does
  // not test the flag. The other two handlers return on it themselves.
  wire(buttonTool, true, [this] { onToolTapped(); });
  wire(buttonSkill, false, [this] { onSkillTapped(); });
  wire(buttonMenu, false, [this] { onMenuTapped(); });
}

// Example: on floor 0 a single cursor already blocks the buttons, on floor 3 one cursor passes and
// two block.
bool ZDScenePlay::isHudButtonPressable(kit::ui::Widget* button, bool heldWhileBusy) const {
  if (!button->isBright()) return false;
  // A route being drawn keeps the buttons off: more than its entry cell, or
  // the first cell on the top floor.
  if (cursors.size() > 1 || (currentFloor() == 0 && cursors.size() == 1)) return false;
  return !(heldWhileBusy && isBusy);
}

void ZDScenePlay::onToolTapped() {
  send("GAME_EVENT_BTN_OK");
  if (isBattleRunning) {
    showBattlePetList();
    return;
  }
  // Raised before the list opens; the close button and chooseTool lower it once the list has
  // played its way out.
  isBusy = true;
  drawToolList();
  // The close callback in drawToolList hides this panel, so it has to be shown again before the
  // animation.
  qm_safeSetVisible(widget("g_toolselect"), true);
  qm_playAndSafeStop(kMenuLayout, "ツール一覧出現");
}

void ZDScenePlay::onMenuTapped() {
  if (isBusy) return;
  isBusy = true;
  send("GAME_EVENT_BTN_OK");
  drawMenu();
  qm_playAndSafeStop(kMenuLayout, "メニュー出現");
}

void ZDScenePlay::onSkillTapped() {
  if (isBusy) return;
  send("GAME_EVENT_BTN_OK");
  if (!isBattleRunning && zdsh_debugSwitch("スキルボタンで全スキルを表示")) {
    drawDebugAllSkillList();
    qm_playAndSafeStop(kMenuLayout, "デバッグ_全スキル出現");
    return;
  }
  const ZDPlayData* record = ZDPlayData::getInstance();
  // The first pet of the party supplies the skill; an empty party looks up the id "0".
  const std::string petId = record->petIds.empty() ? "0" : std::to_string(record->petIds[0]);
  const std::string skillId =
      qm_mvss(petMaster->getData()->getDataById(petId), isBattleRunning ? "スキル_討伐" : "スキル", "");
  const ZDActiveSkillKouka skill(skillId);

  kit::ui::Widget* frame = widget("g_skillconf_frame");
  // Without the confirmation there is nothing to answer: no overlay either.
  if (!frame) return;
  if (kit::ui::Widget* overlay = isTimeAttack ? widget("g_field_blackoverlay") : nullptr) {
    overlay->setVisible(true);
    // Fully transparent first, so that the 0.3 second fade-in has a visible course.
    overlay->setOpacity(0);
    overlay->runAction(kit::FadeIn::create(0.3f));
  }
  // Raised after the frame check, because without the frame there would be no button to lower it
  // again.
  isBusy = true;
  if (kit::Node* pet = frame->getChildByName("pet")) zdsh_setPetImage(pet, petId, "small");
  zdsh_setNodeText(frame->getChildByName("stso_name"), qm_mvss(skill.mstData, "名称", ""));
  zdsh_setNodeText(frame->getChildByName("explain"), qm_mvss(skill.mstData, "効果", ""));
  // Both ids are captured by value, so the skill that runs is the one shown here, whatever happens
  // to the party record meanwhile.
  qm_setTapCallback(frame->getChildByName("stso_btn_ok_red"), [this, petId, skillId] { confirmSkill(petId, skillId); });
  qm_setTapCallback(frame->getChildByName("stso_btn_cancel"), [this] {
    send("GAME_EVENT_BTN_CANCEL");
    zdps_playUi(kMenuLayout, "スキル使用確認消える", [this] {
      hideSkillConfirmation();
      isBusy = false;
    });
  });
  kit::Node* root = uiRoots.count("ScenePlayUi_013") ? uiRoots["ScenePlayUi_013"] : nullptr;
  if (root) {
    // hideSkillConfirmation switches both nodes off, so every opening has to switch them on again.
    qm_safeSetVisible(root->getChildByName("blackoverlay"), true);
    qm_safeSetVisible(root->getChildByName("スキル使用確認"), true);
  }
  qm_playAndSafeStop(kMenuLayout, "スキル使用確認出現");
}

void ZDScenePlay::hideSkillConfirmation() {
  qm_safeSetVisible(widget("g_field_blackoverlay"), false);
  if (kit::Node* root = uiRoots.count("ScenePlayUi_013") ? uiRoots["ScenePlayUi_013"] : nullptr) {
    qm_safeSetVisible(root->getChildByName("blackoverlay"), false);
    qm_safeSetVisible(root->getChildByName("スキル使用確認"), false);
  }
  drawBtnReleased(buttonSkill);
}

void ZDScenePlay::confirmSkill(const std::string& petId, const std::string& skillId) {
  send("GAME_EVENT_BTN_OK");
  // The parameters are references, so the callback takes copies that outlive this call.
  zdps_playUi(kMenuLayout, "スキル使用確認消える", [this, petId, skillId] {
    hideSkillConfirmation();
    QMGameParameter* tuning = QMGameParameter::getInstance();
    const int cost = isBattleRunning ? getUsedSkillPointForActiveSkill()
                                     : (tuning ? tuning->getInt("スキル実行に必要なスキルポイント", 0) : 0);
    const int before = skillPoints;
    skillPoints = std::max(0, skillPoints - cost);
    // Records what was really taken: with 30 points and a cost of 50 the gauge falls to 0 and the
    // spent amount is 30.
    skillPointsSpent = before - skillPoints;
    drawSkillGauge();
    // Brightness also decides whether the button can be pressed, so it is renewed as soon as the
    // points have changed.
    if (buttonSkill) buttonSkill->setBright(isSkillEnable());
    if (ZDPlayData::getInstance()->petIds.empty()) return;
    // isBusy stays up until doSkill calls back, which keeps the menu and the tool list shut while
    // the skill runs.
    doSkill(petId, skillId, [this] {
      isBusy = false;
      doActiveSkill({});
    });
    send("GAME_EVENT_BTN_SKILL");
  });
}
