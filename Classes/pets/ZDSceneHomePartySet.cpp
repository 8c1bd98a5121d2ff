// The party-set screen: the five sets as swipe pages that open on the current
// set and make the set shown the current one, the pet panels, the set's leader
// skill and total stamina, the select detail popup of one pet, the change
// list of one slot and the slot write.
#include <map>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/scenario/QMActionCapture.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "pets/ZDPetScreens.h"
#include "pets/ZDPetSets.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"

namespace {

// The director pages by this distance and zdpet_buildSetPages places the copies by it, so both
// must agree. The confirmation page passes its own 510 to its director and depends on this value
// too.
constexpr float kSetPageStep = 510;
constexpr int kPerSet = ZDGameCommon::MAX_NUM_PET_EACH_PET_SET;
// The background heights of the popup; their difference, 450 - 360 = 90, is kExpandMove, so the
// expand button travels exactly as far as the background grows.
constexpr float kDetailCollapsed = 360;
constexpr float kDetailExpanded = 450;
constexpr float kExpandMove = 90;
constexpr float kExpandTime = 0.4f;

// The select detail's buttons shown only while it is expanded.
const char* const kExpandedButtons[] = {"g_stso_selectdetail_btn_leader", "g_stso_selectdetail_btn_detail",
                                        "g_stso_selectdetail_btn_remove", "g_stso_selectdetail_btn_detail_b"};

}  // namespace

// The old icons are taken off by name before the new ones are added, so the same thumbnail can be
// decorated again without doubling them. The level shown is worked out from the pet's experience.
void zdpet_decorateThumb(kit::Node* thumb, const std::string& userPetId) {
  if (!thumb) return;
  for (const char* name : {"growRank", "kakuseiRank", "numKakusei", "lv"}) thumb->removeChildByName(name, true);
  ZDUserData* user = ZDUserData::getInstance();
  zdsh_addIconsToPetThumb(thumb, zddh_getPetLv(user->getPetExp(userPetId)), user->getPetGrowRank(userPetId),
                          user->getPetKakuseiRank(userPetId), user->getNumTotalKakusei(userPetId));
}

// Makes the set copies of the model inside the frame (pages 510 apart),
// after the model has its three panels; false when the model has no
// "panel0".
bool zdpet_buildSetPages(kit::ui::Widget* frame, kit::ui::Widget* model, const WidgetNameMap& map,
                         const std::string& copyPrefix, int panels) {
  // The model is hidden before the check for "panel0", so the template stays out of sight even
  // when no pages can be made.
  model->setVisible(false);
  auto* panel0 = model->getChildByName<kit::ui::Widget>("panel0");
  if (!panel0) return false;
  for (int p = 1; p < panels; ++p) {
    const std::string name = "panel" + qm_itos(p);
    // The panels are added to the model itself, which outlives a redraw. From the second draw on
    // they are already there and must not be added twice.
    if (model->getChildByName(name)) continue;
    kit::ui::Widget* copy = qm_copyWidget(panel0);
    copy->setName(name);
    model->addChild(copy);
  }
  // The model has all its panels by now, so each set copy comes with them. The copies are not
  // entered in the map; callers find them by name in the frame and must empty it before building
  // again.
  for (int s = 0; s < ZDGameCommon::MAX_NUM_PET_SET; ++s) {
    const std::string name = copyPrefix + qm_itos(s);
    // A set whose name the map already knows gets no copy here.
    if (zdsh_widget(map, name)) continue;
    kit::ui::Widget* copy = qm_copyWidget(model);
    copy->setName(name);
    // The copy is taken from a hidden model, so it has to be shown explicitly.
    copy->setVisible(true);
    // The frame lines its sets up side by side with a margin of 20.
    copy->setPosition(kit::Vec2(s * kSetPageStep, model->getPositionY()));
    frame->addChild(copy);
  }
  return true;
}

// Builds the whole page anew from the stored sets. It runs again after each slot change made on
// this screen, so nothing updates a single panel in place. Without the frame or the model it does
// nothing.
void ZDSceneHome::drawPartySet() {
  QMAnalytics::logScreen("パーティセット");
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_home_partyset_frame");
  kit::ui::Widget* model = zdsh_widget(widgetNameMap, "g_home_partyset_set_model");
  if (!frame || !model) return;
  // This also removes the former director, which hangs in the frame under the name "psmd"; the new
  // one must not share the frame with it.
  frame->removeAllChildren();
  frame->setPosition(kit::Vec2(0, 0));
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setName("psmd");
  frame->addChild(director);
  director->setup(frame, QMPositionSwitchingMotionDirector::HORIZONTAL, kSetPageStep);
  if (!zdpet_buildSetPages(frame, model, widgetNameMap, "g_home_partyset_set", kPerSet)) return;

  ZDUserData* user = ZDUserData::getInstance();
  // Maps each flat slot to its panel so that a tap can be turned back into a slot: set 1, position
  // 2 is slot 1 * 3 + 2 = 5.
  std::map<int, kit::ui::Widget*> panels;
  for (int s = 0; s < ZDGameCommon::MAX_NUM_PET_SET; ++s) {
    const ZDUserData::StringList ids = user->getPetSetIds(s);
    kit::Node* set = frame->getChildByName("g_home_partyset_set" + qm_itos(s));
    for (int p = 0; p < kPerSet; ++p) {
      auto* panel = set ? set->getChildByName<kit::ui::Widget>("panel" + qm_itos(p)) : nullptr;
      if (!panel) continue;
      const std::string& id = ids[p];
      kit::Node* pet = panel->getChildByName("pet");
      // An empty slot hides its level and effect lines, while its picture is left as copied from
      // the model.
      qm_safeSetVisible(pet ? pet->getChildByName("lv") : nullptr, !id.empty());
      for (int k = 0; k < ZDGameCommon::MAX_NUM_PET_KOUKA; ++k)
        qm_safeSetVisible(panel->getChildByName("kouka_" + qm_itos(k)), !id.empty());
      if (!id.empty()) {
        const std::string petId = user->getPetIdFromUserPetId(id);
        const int level = zddh_getPetLv(user->getPetExp(id));
        const std::vector<std::string> effects = mstPet ? mstPet->getPetKoukaIds(petId, level)
                                                        : std::vector<std::string>();
        // Lines past the last effect are blanked, as the copy may still hold the model's text.
        for (int k = 0; k < ZDGameCommon::MAX_NUM_PET_KOUKA; ++k) {
          zdpet_setText(panel->getChildByName<kit::ui::Widget>("kouka_" + qm_itos(k)),
                        k < static_cast<int>(effects.size())
                            ? zddh_getPetKoukaNameWithKakusei(effects[k], user->getPetKakuseiData(id), mstKouka.get())
                            : "");
        }
        if (kit::Node* img = pet ? pet->getChildByName("img") : nullptr) {
          zdsh_setPetImage(img, petId, "small");
          zdpet_decorateThumb(img, id);
        }
      }
      // The mark belongs to the position, so the first panel shows it even when the slot is empty.
      qm_safeSetVisible(panel->getChildByName("leader"), p == 0);
      panels[s * kPerSet + p] = panel;
    }
  }
  zdpet_blinkArrow(zdsh_widget(widgetNameMap, "g_partyset_arrow_left"));
  zdpet_blinkArrow(zdsh_widget(widgetNameMap, "g_partyset_arrow_right"));
  zdpet_placePager(zdsh_widget(widgetNameMap, "g_partyset_pager"), ZDGameCommon::MAX_NUM_PET_SET,
                   QMSimplePagerIcon::HORIZONTAL);

  director->onPageChanged = [this](QMPositionSwitchingMotionDirector* moved) {
    static const ZDSetPageNames names = {"g_partyset_arrow_left",
                                         "g_partyset_arrow_right",
                                         "g_stso_home_partyset_label_partyname_1",
                                         "g_stso_home_partyset_leaderskill_name",
                                         "g_home_partyset_leaderskill_explain",
                                         "g_stso_partyset_total_stamina",
                                         "g_partyset_pager",
                                         "g_partyset_btn_kouka_detail"};
    // This screen has no battle mode and no helper: nothing is added to the total, and the
    // effect-list button depends on the set alone.
    zdpet_drawSetPage(*this, names, moved, false, 0, false);
  };
  // After a redraw the page comes back to the set the user was on, because zdpet_drawSetPage
  // stores each set shown as the current one.
  director->jumpTo(user->getPetCurrentSetIndex());
  director->onTap = [this, panels](const kit::Vec2& point) {
    // The loop walks its own copy of the map, so it does not depend on the callback's captures
    // while the screens it opens are drawn. The first panel under the finger ends the search.
    const auto hit = panels;
    for (const auto& [slot, panel] : hit) {
      if (!qm_hitTestWithScreenPos(panel, point)) continue;
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      // The slot is remembered in the scene because the popup's change, remove and leader buttons
      // read it later, when they are tapped.
      petChangeSlot = slot;
      ZDUserData* data = ZDUserData::getInstance();
      ZDUserData::StringList sets = data->getData()->getArray("petSets");
      // A stored list too short for the slot is grown to its full length with empty entries: nine
      // entries and a tap on slot 10 give fifteen. Without this the read below would run past the
      // end, and drawPetChange would refuse the slot.
      if (static_cast<int>(sets.size()) < petChangeSlot + 1) {
        sets.resize(ZDGameCommon::MAX_NUM_PET_SET * kPerSet);
        data->getData()->setArray("petSets", sets);
        data->saveInBackground([] {});
      }
      const std::string id = sets[petChangeSlot];
      if (!id.empty()) {
        drawPetSelectDetail(id);
        if (kit::ui::Widget* change = zdsh_widget(widgetNameMap, "g_stso_selectdetail_btn_change")) {
          qm_setTapCallback(change, [this] {
            QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
            // The change page is filled while the popup is still up and takes the party page's
            // place only once the popup has gone.
            drawPetChange(petChangeSlot);
            hidePetSelectDetail([this] { zdpet_openPetChangePage(*this); });
          });
        }
        if (kit::ui::Widget* remove = zdsh_widget(widgetNameMap, "g_stso_selectdetail_btn_remove")) {
          qm_setTapCallback(remove, [this] {
            QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
            // The slot is emptied and the page redrawn before the popup hides, so the party page
            // already shows the gap when it comes into view.
            exchangePetSetPosition("", petChangeSlot);
            drawPartySet();
            hidePetSelectDetail(nullptr);
          });
        }
        if (kit::ui::Widget* leader = zdsh_widget(widgetNameMap, "g_stso_selectdetail_btn_leader")) {
          qm_setTapCallback(leader, [this, id] {
            QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
            // Integer division gives the first slot of the same set: slot 7 becomes 3 * (7 / 3) =
            // 6. As the pet is already in that set, it and the former leader trade places.
            exchangePetSetPosition(id, kPerSet * (petChangeSlot / kPerSet));
            drawPartySet();
            hidePetSelectDetail(nullptr);
          });
        }
        showPetSelectDetail("A");
      } else {
        // An empty slot has no pet to show details for, so the tap leads straight to the change
        // list.
        drawPetChange(petChangeSlot);
        zdpet_openPetChangePage(*this);
      }
      return;
    }
  };

  if (kit::ui::Widget* effects = zdsh_widget(widgetNameMap, "g_partyset_btn_kouka_detail")) {
    qm_setTapCallback(effects, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      // The set is read when the button is tapped, so the list follows the page shown at that
      // moment.
      zdsh_showPetKoukaList(UIFILE, widgetNameMap, mstPet.get(), mstKouka.get(),
                            ZDUserData::getInstance()->getCurrentPetSetIds(), "normal");
    });
  }
  if (kit::ui::Widget* toList = zdsh_widget(widgetNameMap, "g_stso_partyset_btn_to_list")) {
    qm_setTapCallback(toList, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      drawPetListPage();
      showMenu("ペット画面");
    });
  }
  if (kit::ui::Widget* toBook = zdsh_widget(widgetNameMap, "g_stso_partyset_btn_to_clc")) {
    qm_setTapCallback(toBook, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      showPetCollectionTypeList();
    });
  }
  // The page fades as a whole when the change page opens or closes, and its children follow only
  // with this flag. It comes last because the set copies made above need it as well.
  qm_setCascadeOpacityEnabledRecursively(zdpet_page(pageMap, "パーティ編成"), true);
}

// The party page fades out first, and only the callback at the end swaps the two pages. The filter
// page is shown for as long as the fade lasts and hidden in that same callback.
void zdpet_openPetChangePage(ZDSceneHome& home) {
  // zdpet_backToPartySets takes this entry off again, so the two calls belong together.
  home.menuHistory.push_back("ペット入れ替え");
  kit::ui::Widget* party = zdpet_page(home.pageMap, "パーティ編成");
  if (!party) return;
  home.showWidget(zdpet_page(home.pageMap, "タッチフィルタ"), "タッチフィルタ出現");
  ZDSceneHome* scene = &home;
  party->runAction(kit::Sequence::create(kit::FadeOut::create(0.2f), kit::CallFunc::create([scene, party] {
    party->setVisible(false);
    // The fade leaves the opacity at 0. It is restored while the page is hidden, so code that
    // merely makes the page visible gets it fully opaque.
    party->setOpacity(255);
    if (kit::ui::Widget* change = zdpet_page(scene->pageMap, "ペット入れ替え")) {
      change->setPosition(kit::Vec2(0, 0));
      change->setVisible(true);
    }
    scene->hideWidget(zdpet_page(scene->pageMap, "タッチフィルタ"), "タッチフィルタ消える");
  })));
}

void zdpet_backToPartySets(ZDSceneHome& home) {
  // Takes off the entry that zdpet_openPetChangePage added; an empty history is left alone.
  if (!home.menuHistory.empty()) home.menuHistory.pop_back();
  kit::ui::Widget* change = zdpet_page(home.pageMap, "ペット入れ替え");
  qm_safeSetVisible(change, false);
  kit::ui::Widget* party = zdpet_page(home.pageMap, "パーティ編成");
  if (!party) return;
  party->setPosition(kit::Vec2(0, 0));
  party->setVisible(true);
  // The page is made visible at opacity 0, so it does not flash at full strength before the fade
  // begins.
  party->setOpacity(0);
  party->runAction(kit::Sequence::create(kit::FadeIn::create(0.2f), kit::CallFunc::create([change] {
    // The grid goes when the fade has ended; by then the change page is long hidden. The page may
    // be null, hence the check.
    if (change) change->removeChildByName("petlist_texture_layout", true);
  })));
}

// Fills the change page for one slot without showing it; the callers open it through
// zdpet_openPetChangePage. The stored list must already reach the slot, which the tap handler in
// drawPartySet sees to before it calls.
void ZDSceneHome::drawPetChange(int slot) {
  petChangeMode = "drawPetChange";
  ZDUserData* user = ZDUserData::getInstance();
  const ZDUserData::StringList& sets = user->getData()->getArray("petSets");
  if (slot < 0 || slot >= static_cast<int>(sets.size())) return;
  drawNumPet(zdsh_widget(widgetNameMap, "g_stso_petchange_num_pet"));
  drawPetListOrderLabel(zdsh_widget(widgetNameMap, "g_stso_petchange_label_order"));
  // A new order draws the list again for the same slot, and the candidates are then gathered
  // afresh.
  zdpet_bindOrderButton(*this, "g_petchange_btn_order", [this, slot] { drawPetChange(slot); });
  const std::vector<std::string> candidates = ZDPetSets::changeCandidates(slot);
  WidgetNameMap touches;
  drawPetList(zdpet_page(pageMap, "ペット入れ替え"), candidates, "g_petchange_pager", kit::Vec2(20, 223), touches,
              [this, slot](kit::ui::Widget*, const std::string& id) {
                drawPetSelectDetail(id);
                if (kit::ui::Widget* confirm = zdsh_widget(widgetNameMap, "g_stso_selectdetail_btn_confirm")) {
                  qm_setTapCallback(confirm, [this, id, slot] {
                    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
                    exchangePetSetPosition(id, slot);
                    // The party page is redrawn while still hidden behind the change page, so the
                    // new pet is there when it fades in after the popup.
                    drawPartySet();
                    hidePetSelectDetail([this] { zdpet_backToPartySets(*this); });
                  });
                }
                showPetSelectDetail("B");
              });
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petchange_message"), candidates.empty());
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petchange_btn_back")) {
    qm_setTouchBeganCallback(back, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      zdpet_backToPartySets(*this);
    });
  }
}

void ZDSceneHome::exchangePetSetPosition(const std::string& userPetId, int slot) {
  ZDPetSets::exchangePetSetPosition(userPetId, slot);
}

// Fills the popup for one pet and sets up its detail, close and expand buttons;
// showPetSelectDetail makes it appear. The change, remove, leader and confirm buttons are left to
// the caller, since they depend on the screen that opened it.
void ZDSceneHome::drawPetSelectDetail(const std::string& userPetId) {
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_selectdetail_frame");
  if (!frame) return;
  ZDUserData* user = ZDUserData::getInstance();
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  const int level = zddh_getPetLv(user->getPetExp(userPetId));
  const int flat = user->getPetIdx(userPetId);
  if (kit::Node* img = frame->getChildByName("img")) {
    zdsh_setPetImage(img, petId, "small");
    zdpet_decorateThumb(img, userPetId);
  }
  // The leader mark goes to a pet standing first in a set: index 6 gives 6 % 3 = 0 and shows it, 7
  // gives 1 and does not. A negative index never shows it.
  qm_safeSetVisible(frame->getChildByName("leader"), flat >= 0 && flat % kPerSet == 0);
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("stso_name"), pets ? pets->getVal(petId, "名前") : "");
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("stamina"),
                "+" + qm_itos(ZDPetSets::petStamina(userPetId, pets)));
  const std::vector<std::string> effects = mstPet ? mstPet->getPetKoukaIds(petId, level) : std::vector<std::string>();
  for (int k = 0; k < ZDGameCommon::MAX_NUM_PET_KOUKA; ++k) {
    auto* label = frame->getChildByName<kit::ui::Widget>("kouka" + qm_itos(k));
    if (!label) continue;
    // A line without an effect is hidden here, not blanked as on the set panels, and shown again
    // for the next pet that has one.
    if (k < static_cast<int>(effects.size()) && !effects[k].empty()) {
      zdpet_setText(label, zddh_getPetKoukaNameWithKakusei(effects[k], user->getPetKakuseiData(userPetId),
                                                           mstKouka.get()));
      label->setVisible(true);
    } else {
      label->setVisible(false);
    }
  }
  // The popup shows the normal skill, whichever mode the set is used in.
  const std::string skill = pets ? pets->getVal(petId, "スキル") : "";
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("stso_leaderskill_name"),
                mstActiveSkill ? mstActiveSkill->getVal(skill, "名称") : "");
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("leaderskill_explain"),
                mstActiveSkill ? mstActiveSkill->getVal(skill, "効果") : "");

  // Each button group has its own detail button, paired here with the page that lies under the
  // popup: the party page for one, the change page for the other.
  const struct {
    const char* button;
    const char* page;
  } details[] = {{"g_stso_selectdetail_btn_detail", "パーティ編成"}, {"g_stso_selectdetail_btn_detail_b", "ペット入れ替え"}};
  for (const auto& detail : details) {
    kit::ui::Widget* button = zdsh_widget(widgetNameMap, detail.button);
    if (!button) continue;
    const std::string page = detail.page;
    qm_setTapCallback(button, [this, userPetId, page] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      // The full detail starts only when the popup is gone. The two page callbacks hide the page
      // underneath and bring it back.
      hidePetSelectDetail([this, userPetId, page] {
        showPetDetail(
            userPetId, "normal", [this, page] { qm_safeSetVisible(zdpet_page(pageMap, page), false); },
            [this, page] { qm_safeSetVisible(zdpet_page(pageMap, page), true); }, nullptr);
      });
    });
  }
  for (const char* name : {"g_stso_selectdetail_btn_close", "g_stso_selectdetail_btn_close_b"}) {
    if (kit::ui::Widget* close = zdsh_widget(widgetNameMap, name)) {
      qm_setTapCallback(close, [this] {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
        hidePetSelectDetail(nullptr);
      });
    }
  }

  kit::ui::Widget* background = zdsh_widget(widgetNameMap, "g_selectdetail_bg_b");
  // The popup is one widget used for every pet, so it may still be expanded from the last time.
  // Height, extra buttons, expand button and arrows are all put back to the collapsed state.
  if (background) background->setContentSize(kit::Size(background->getContentSize().width, kDetailCollapsed));
  for (const char* name : kExpandedButtons) qm_safeSetVisible(zdsh_widget(widgetNameMap, name), false);
  kit::ui::Widget* expand = zdsh_widget(widgetNameMap, "g_selectdetail_btn_ext");
  if (!expand) return;
  expand->setPositionY(-270);
  qm_safeSetVisible(expand->getChildByName("down"), true);
  qm_safeSetVisible(expand->getChildByName("up"), false);
  // The tap callback and its delayed step share this flag, so the delayed step sees a further tap
  // made in the meantime. Each draw starts with a new one.
  auto expanded = std::make_shared<bool>(false);
  qm_setTapCallback(expand, [this, expand, background, expanded] {
    *expanded = !*expanded;
    const bool opening = *expanded;
    // Both arrows are hidden during the move, and the one for the next direction appears at its
    // end: "up" when expanded, "down" when collapsed.
    qm_safeSetVisible(expand->getChildByName("down"), false);
    qm_safeSetVisible(expand->getChildByName("up"), false);
    // From its resting height of -270 the button moves to -360 on opening and by the same 90 back
    // on closing.
    expand->runAction(kit::Sequence::create(
        kit::EaseQuarticActionOut::create(kit::MoveBy::create(kExpandTime, kit::Vec2(0, opening ? -kExpandMove : kExpandMove))),
        kit::CallFunc::create([expand, opening] { qm_safeSetVisible(expand->getChildByName(opening ? "up" : "down"), true); })));
    if (background) {
      // A helper node is moved and its y is used as the background's height: 360 to 450 on
      // opening, 450 to 360 on closing. Time and easing match the button's move, so the lower edge
      // and the button stay together.
      QMActionCapture* progress = QMActionCapture::create(this);
      progress->setPosition(kit::Vec2(0, opening ? kDetailCollapsed : kDetailExpanded));
      progress->setListener([background](kit::Node* node, bool) {
        background->setContentSize(kit::Size(background->getContentSize().width, node->getPositionY()));
      });
      progress->runAction(kit::EaseQuarticActionOut::create(
          kit::MoveBy::create(kExpandTime, kit::Vec2(0, opening ? kExpandMove : -kExpandMove))));
    }
    if (opening) {
      // The extra buttons wait until half of the 0.4 s has passed, so they do not appear before
      // the background has grown under them.
      qm_delay(
          0.2f,
          [this, expanded] {
            // If the popup was collapsed again within the 0.2 s, the buttons must stay hidden.
            if (!*expanded) return;
            for (const char* name : kExpandedButtons) qm_safeSetVisible(zdsh_widget(widgetNameMap, name), true);
          },
          this);
    } else {
      // On closing there is no wait; the buttons go before the background shrinks away from them.
      for (const char* name : kExpandedButtons) qm_safeSetVisible(zdsh_widget(widgetNameMap, name), false);
    }
  });
}

// "A" is the group for a pet standing in a set, "B" the one for a pet picked from a list. The
// group left visible here also tells hidePetSelectDetail which closing to run.
void ZDSceneHome::showPetSelectDetail(const std::string& kind) {
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_selectdetail_buttons_a"), kind == "A");
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_selectdetail_buttons_b"), kind == "B");
  showWidget(zdpet_page(pageMap, "ペット選択詳細"), "ペット選択詳細A出現");
}

// The visible button group picks the closing animation. When neither group is visible nothing is
// hidden and onHidden does not run, so a caller that relies on it must have shown the popup first.
void ZDSceneHome::hidePetSelectDetail(Callback onHidden) {
  kit::ui::Widget* a = zdsh_widget(widgetNameMap, "g_selectdetail_buttons_a");
  kit::ui::Widget* b = zdsh_widget(widgetNameMap, "g_selectdetail_buttons_b");
  if (a && a->isVisible()) {
    hideWidget(zdpet_page(pageMap, "ペット選択詳細"), "ペット選択詳細A消える", std::move(onHidden));
  } else if (b && b->isVisible()) {
    hideWidget(zdpet_page(pageMap, "ペット選択詳細"), "ペット選択詳細B消える", std::move(onHidden));
  }
}

// Both party screens use this for the set the director has settled on. It reads the pets from the
// user data and not from the panels, so a slot change must be stored before the page is drawn.
void zdpet_drawSetPage(ZDSceneHome& home, const ZDSetPageNames& names, QMPositionSwitchingMotionDirector* director,
                       bool battle, int extraStamina, bool enableEffects) {
  const WidgetNameMap& map = home.widgetNameMap;
  const int set = director->getIndex();
  qm_safeSetVisible(zdsh_widget(map, names.arrowLeft), !director->isLeftEnd());
  qm_safeSetVisible(zdsh_widget(map, names.arrowRight), !director->isRightEnd());
  // Index 0 reads "1/5". The 5 is plain text and does not follow MAX_NUM_PET_SET.
  zdpet_setText(map, names.label, qm_itos(set + 1) + "/5");
  const QMCSVData* pets = home.mstPet ? home.mstPet->getData() : nullptr;
  const QMCSVData* skills = home.mstActiveSkill.get();
  const std::string skill = ZDPetSets::leaderSkillId(set, battle, pets);
  // With no leader, or without the skill table, name and explanation are blanked so that the
  // previous set's skill does not stay.
  zdpet_setText(map, names.skillName, skill.empty() || !skills ? "" : skills->getVal(skill, "名称"));
  zdpet_setText(map, names.skillExplain, skill.empty() || !skills ? "" : skills->getVal(skill, "効果"));
  // A set total of 120 with a helper's 30 reads "+150"; the party screen passes 0 as the extra.
  zdpet_setText(map, names.total, "+" + qm_itos(ZDPetSets::setStamina(set, pets) + extraStamina));
  zdpet_setPagerIndex(zdsh_widget(map, names.pager), set);
  zdsh_setBtnEnable(zdsh_widget(map, names.effectsButton), enableEffects || ZDPetSets::hasPet(set));
  // The change list and the effect list work on the current set, so the set shown has to become
  // the current one before a panel or button on it is tapped.
  ZDUserData::getInstance()->setCurrentPetSetIndex(set);
  ZDUserData::getInstance()->saveInBackground([] {});
}
