// Fusion: the material list of a base, the confirmation window with the
// predicted figures, the commit, the fusion animation and the count-up of
// the experience handed over.
#include <algorithm>
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/ui/LoadingBar.h"
#include "pets/ZDPetFusion.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// These strings are pageMap keys. updatePetListPages finds the same list page through its own copy
// of the first one in kGridPages, so a rename has to be made in both places.
const char kListPage[] = "ペット合成相手一覧";
const char kConfirmPage[] = "ペット合成確認";

// Child names such as "lv", "exp" and "img" recur in several frames, so a child is reached through
// its frame and not looked up directly in the map. A missing frame gives nullptr instead of a call
// on a null parent.
kit::ui::Widget* frameChild(const WidgetNameMap& map, const std::string& frame, const std::string& child) {
  kit::Node* parent = zdsh_widget(map, frame);
  return parent ? parent->getChildByName<kit::ui::Widget>(child) : nullptr;
}

// Expects a species id, not a user pet id, so callers go through getPetIdFromUserPetId first.
bool isMaterialForAll(const std::string& petId) {
  return ZDGameCommon::PET_ID_SETS_GOUSEI_WITH_ALL_PET.count(petId) > 0;
}

}  // namespace

// Draws the whole list page for one base and can be run again at any time: the order button
// repeats it with the same base, and updatePetListPages repeats it with gouseiBaseUserPetId while
// the page still holds a grid. Tapping a candidate leads on to drawPetGouseiDetail, which in turn
// leads to commitPetGousei.
void ZDSceneHome::drawPetGouseiList(const std::string& baseUserPetId) {
  QMAnalytics::logScreen("合体一覧");
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petgousei_btn_back")) {
    qm_setTouchBeganCallback(back, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      showPrevMenu([this] {
        // Removing the grid also takes this page out of later refreshes, because
        // updatePetListPages skips a page that has no "petlist_texture_layout" child.
        if (kit::ui::Widget* list = zdpet_page(pageMap, kListPage)) list->removeChildByName("petlist_texture_layout");
      });
      isPetDetailShown = true;
      drawPetDetailBg("show", false);
      kit::ui::Widget* detail = zdpet_page(pageMap, "ペット詳細");
      showWidget(detail, "ペット詳細出現");
      if (detail) {
        // The fade acts on the page node alone, so opacity has to cascade for its children to fade
        // with it. Opacity starts at 0 because FadeIn would otherwise begin from a page that is
        // already fully visible.
        qm_setCascadeOpacityEnabledRecursively(detail, true);
        detail->setOpacity(0);
        detail->runAction(kit::FadeIn::create(0.3f));
      }
    });
  }
  drawNumPet(zdsh_widget(widgetNameMap, "g_stso_petgousei_num_pet"));
  drawPetListOrderLabel(zdsh_widget(widgetNameMap, "g_stso_petgousei_label_order"));
  zdpet_bindOrderButton(*this, "g_petgousei_btn_order", [this, baseUserPetId] { drawPetGouseiList(baseUserPetId); });

  const std::vector<std::string> candidates = zddh_getPetGouseiAvailableUserPetIds(baseUserPetId);
  const std::string baseSpecies = ZDUserData::getInstance()->getPetIdFromUserPetId(baseUserPetId);
  WidgetNameMap touchWidgets;
  drawPetList(zdpet_page(pageMap, kListPage), candidates, "g_petgousei_pager", kit::Vec2(20, 223), touchWidgets,
              [this, baseUserPetId, baseSpecies](kit::ui::Widget*, const std::string& tapped) {
                const std::string species = ZDUserData::getInstance()->getPetIdFromUserPetId(tapped);
                // A species in the any-base set may be handed to a base of another species. For
                // the rest, the tapped pet has to be a different pet of the base's species, and
                // each refusal has its own message.
                if (!isMaterialForAll(species)) {
                  // The base shares its own species, so the species comparison below would let it
                  // through; it has to be caught by its user pet id.
                  if (tapped == baseUserPetId) {
                    zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s042"), std::function<void()>());
                    return;
                  }
                  if (species != baseSpecies) {
                    zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s043"), std::function<void()>());
                    return;
                  }
                }
                drawPetGouseiDetail(baseUserPetId, tapped);
                showWidget(zdpet_page(pageMap, kConfirmPage), "ペット合成確認出現",
                           [] { QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_PET_GOUSEI_DETAIL"); });
              });
  // With no candidates drawPetList returns before it places the pager, so the pager's visibility
  // is decided here. The message is its exact opposite: one of the two shows at a time.
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petgousei_pager"), !candidates.empty());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petgousei_message"), candidates.empty());
  if (kit::ui::Widget* list = zdpet_page(pageMap, kListPage)) qm_safeSetVisible(list->getChildByName("listframe"), false);
}

// Fills the confirmation window from a single ZDPetFusionFigures and binds its buttons. The window
// is reused for each pair, so whatever commitPetGousei changed (disabled buttons, the stopped and
// hidden message) is put back here.
void ZDSceneHome::drawPetGouseiDetail(const std::string& baseUserPetId, const std::string& materialUserPetId) {
  QMAnalytics::logScreen("合体詳細");
  const ZDPetFusionFigures f = zdpg_getFusionFigures(baseUserPetId, materialUserPetId);
  ZDUserData* user = ZDUserData::getInstance();
  zdsh_setPetImage(frameChild(widgetNameMap, "g_gouseiconf_frame_left", "img"),
                   user->getPetIdFromUserPetId(baseUserPetId), "normal");
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_left", "lv"),
                "Lv " + qm_itos(f.baseLv) + "/" + qm_itos(f.baseMaxLv));
  // Shows the experience still missing to the next level: with baseNextExp 500 and baseExp 420 it
  // reads 80. At the total cap there is no next level, so "MAX" stands in its place.
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_left", "next"),
                f.baseExp < zddh_getPetMaxExp() ? qm_itos(f.baseNextExp - f.baseExp) : "MAX");
  if (kit::ui::Widget* img = frameChild(widgetNameMap, "g_gouseiconf_frame_right", "img")) {
    zdsh_setPetImage(img, user->getPetIdFromUserPetId(materialUserPetId), "normal");
    img->setOpacity(255);
  }
  if (kit::ui::Widget* message = frameChild(widgetNameMap, "g_gouseiconf_frame_right", "stso_message"))
    message->setOpacity(255);
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_right", "lv"),
                "Lv " + qm_itos(f.materialLv) + "/" + qm_itos(f.materialMaxLv));
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_right", "exp"), qm_itos(f.materialExp));
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_bottom", "maxlv"),
                qm_itos(f.baseMaxLv) + " → " + qm_itos(f.newMaxLv));
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_bottom", "exp"), qm_itos(f.gain));
  auto* back = dynamic_cast<kit::ui::LoadingBar*>(frameChild(widgetNameMap, "g_home_gousei_gauge_exp", "back"));
  auto* front = dynamic_cast<kit::ui::LoadingBar*>(frameChild(widgetNameMap, "g_home_gousei_gauge_exp", "front"));
  // The bars are set only as a pair, when both casts succeed. A bar at 0 percent is hidden as well
  // as emptied.
  if (back && front) {
    back->setPercent(f.backPercent);
    back->setVisible(f.backPercent > 0);
    front->setPercent(f.frontPercent);
    front->setVisible(f.frontPercent > 0);
  }
  if (kit::ui::Widget* blink = zdsh_widget(widgetNameMap, "g_gouseiconf_frame_right_message")) {
    qm_setCascadeOpacityEnabledRecursively(blink, true);
    // The blink repeats forever, so an earlier one must be stopped before a new one starts.
    // Otherwise each redraw of the window would add another action working on the same opacity.
    // One cycle takes two seconds, one out and one in.
    blink->stopAllActions();
    blink->setVisible(true);
    blink->setOpacity(255);
    blink->runAction(kit::RepeatForever::create(
        kit::Sequence::create({kit::FadeOut::create(1.0f), kit::FadeIn::create(1.0f)})));
  }
  kit::ui::Widget* confirm = zdsh_widget(widgetNameMap, "g_stso_gousei_btn_confirm");
  kit::ui::Widget* cancel = zdsh_widget(widgetNameMap, "g_stso_gousei_btn_cancel");
  zdsh_setBtnEnable(confirm, true);
  zdsh_setBtnEnable(cancel, true);
  if (cancel) {
    qm_setTouchBeganCallback(cancel, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(zdpet_page(pageMap, kConfirmPage), "ペット合成確認消える");
    });
  }
  if (!confirm) return;
  // The figures are captured by value, so the commit uses exactly the numbers the window
  // displayed. A full fusion is refused with a message, a base whose own level cap is below
  // MAX_PET_LEVEL is fused at once, and a base already at that cap is asked about first.
  qm_setTapCallback(confirm, [this, baseUserPetId, materialUserPetId, f] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    if (zdpg_isFusionFull(f)) {
      // The small box's one button reads "s020".
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s048"), std::function<void()>());
      return;
    }
    if (ZDUserData::getInstance()->getPetMaxLv(baseUserPetId) < ZDGameCommon::MAX_PET_LEVEL) {
      commitPetGousei(baseUserPetId, materialUserPetId, f);
      return;
    }
    // The box reports whether it was cancelled, so false is the answer that goes ahead.
    zdsh_showMessageBox(widgetNameMap, zdsh_yesNoBox(QMStrings::getString("s252")), [this, baseUserPetId, materialUserPetId, f](bool cancelled) {
      if (!cancelled) commitPetGousei(baseUserPetId, materialUserPetId, f);
    });
  });
}

// Stores the fusion first and animates it afterwards. The order matters: the redraws that follow
// read the pets from ZDUserData and would show the state before the fusion if they ran earlier.
// The figures in f stay as they were before the commit, which is what the count-up needs as its
// starting point.
void ZDSceneHome::commitPetGousei(const std::string& baseUserPetId, const std::string& materialUserPetId,
                                  const ZDPetFusionFigures& f) {
  zdpg_commitFusion(baseUserPetId, materialUserPetId, f);
  updatePetListPages();
  drawPartySet();
  // Both buttons stay off while the animation runs, so a second tap can't commit the same pair
  // again or close the window under it. The next drawPetGouseiDetail turns them on.
  zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_gousei_btn_confirm"), false);
  zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_gousei_btn_cancel"), false);
  if (kit::ui::Widget* blink = zdsh_widget(widgetNameMap, "g_gouseiconf_frame_right_message")) {
    blink->stopAllActions();
    blink->setVisible(false);
  }
  // Both delays count from this moment, not from each other: the jump event comes at 0.2 seconds
  // and the count-up at 1.3, so 1.1 seconds lie between them.
  qm_delay(0.2f, whileAlive([] { QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PET_GOUSEI_JUMP"); }), this);
  qm_playAndSafeStop(UIFILE, "ペット画像合体", [] {});
  qm_delay(1.3f, whileAlive([this, baseUserPetId, f] { startPetGouseiCountUp(baseUserPetId, f); }), this);
}

// Replays on screen what is already stored. For one second the transferred experience runs down in
// one label while the distance to the next level shrinks in another, starting from the old values
// in f. Any level gained then goes into petLevelUpQueue and the level-up panels take over.
void ZDSceneHome::startPetGouseiCountUp(const std::string& baseUserPetId, const ZDPetFusionFigures& f) {
  // The event carries the address of this local string, which is gone once the function returns,
  // so a listener that needs the id later has to copy it.
  std::string payload = baseUserPetId;
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PET_GOUSEI", &payload);
  zdpet_setText(frameChild(widgetNameMap, "g_gouseiconf_frame_bottom", "maxlv"), qm_itos(f.newMaxLv));
  kit::ui::Widget* lv = frameChild(widgetNameMap, "g_gouseiconf_frame_left", "lv");
  kit::ui::Widget* next = frameChild(widgetNameMap, "g_gouseiconf_frame_left", "next");
  kit::ui::Widget* exp = frameChild(widgetNameMap, "g_gouseiconf_frame_bottom", "exp");
  zdpet_setText(lv, "Lv " + qm_itos(f.baseLv) + "/" + qm_itos(f.newMaxLv));
  // The common last step of both endings: it runs after the last level-up panel, or after a short
  // pause when no level was gained.
  auto endStep = [this, baseUserPetId] {
    drawPetDetail(baseUserPetId, "normal", nullptr, nullptr);
    hideWidget(zdpet_page(pageMap, kConfirmPage), "ペット合成確認消える");
  };
  if (!lv || !next || !exp) return;
  // Two helper nodes carry the two schedules, the ticking event every 0.06 seconds and the
  // counting itself, so each can be ended by removing its node. As children of the level label
  // they also go away with it.
  kit::Node* counter = kit::Node::create();
  kit::Node* stepper = kit::Node::create();
  lv->addChild(counter);
  lv->addChild(stepper);
  counter->schedule([](float) { QMGameEvent::getInstance()->sendEvent("GAME_EVENT_COUNTER"); }, 0.06f,
                    qm_getUKeyForSchedule());
  struct State {
    float elapsed = 0;
    int threshold = 0;
    int level = 0;
    bool done = false;
  };
  // The step callback can't change values it captured by copy, so the progress that must last from
  // one step to the next lives in this shared object.
  auto state = std::make_shared<State>();
  state->threshold = f.baseNextExp;
  state->level = f.baseLv;
  stepper->schedule(
      [this, state, f, lv, next, exp, counter, stepper, baseUserPetId, endStep](float dt) {
        if (state->done) return;
        state->elapsed += dt;
        const float t = std::min(1.0f, state->elapsed / 1.0f);
        // With transfer 200 and baseExp 100, a quarter of a second gives t = 0.25, so 150 remain
        // and running is 150. The cast drops the fraction, so a small transfer is used up early:
        // 10 at t = 0.95 leaves 0.5, which counts as 0 and ends the run.
        const int remaining = static_cast<int>(std::max(0.0f, f.transfer - f.transfer * t));
        if (remaining > 0) {
          zdpet_setText(exp, qm_itos(remaining));
          int running = static_cast<int>(static_cast<float>(f.baseExp) + static_cast<float>(f.transfer) * t);
          if (f.baseLv >= ZDGameCommon::MAX_PET_LEVEL) running = std::min(running, zddh_getPetMaxExp());
          // The text uses the threshold from before a level gain in this same step, so the
          // difference can fall below zero; the clamp shows 0 for that step.
          zdpet_setText(next, running >= zddh_getPetMaxExp() ? "MAX" : qm_itos(std::max(0, state->threshold - running)));
          // A step raises the level by one at most, even if running has passed several thresholds.
          // The following steps catch up while experience remains.
          if (running >= state->threshold) {
            ++state->level;
            state->threshold = zddh_getPetNextLvExp(state->level);
          }
        }
        if (state->elapsed < 1.0f && remaining > 0) return;
        state->done = true;
        zdpet_setText(exp, "0");
        const int reached = state->level;
        counter->removeFromParent();
        stepper->removeFromParent();  // ends this schedule; nothing of the node is touched after
        if (reached > f.baseLv) {
          zdpet_setText(lv, "Lv " + qm_itos(std::min(reached, f.newMaxLv)) + "/" + qm_itos(f.newMaxLv));
          // The queue is built from the experience stored by the commit, not from the level
          // counted on screen. Table entries from index baseLv - 1 up that are within the stored
          // total each count as one level. With baseLv 3, entries 300, 450 and 700 from index 2
          // and 500 stored, gained is 2 and levels 4 and 5 are queued. The max keeps a baseLv of 0
          // from becoming a huge index.
          const int stored = ZDUserData::getInstance()->getPetExp(baseUserPetId);
          const auto& table = ZDGameCommon::PET_EXP_TABLE;
          int gained = 0;
          for (size_t i = static_cast<size_t>(std::max(0, f.baseLv - 1)); i < table.size(); ++i)
            if (table[i] <= stored) ++gained;
          for (int i = 1; i <= gained; ++i) petLevelUpQueue.emplace_back(baseUserPetId, f.baseLv + i);
          startPetLevelUpAnimation(endStep);
        } else {
          qm_delay(1.0f, whileAlive(endStep), this);
        }
      },
      "scheduler");
}
