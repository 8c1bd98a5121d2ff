// The party half of the departure's confirmation page: the five sets as swipe
// pages with the helper pet beside them, the leader skill by mode, the total
// stamina with the helper and the normal and battle mode buttons.
#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Label.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "pets/ZDPetScreens.h"
#include "pets/ZDPetSets.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

constexpr int kPerSet = ZDGameCommon::MAX_NUM_PET_EACH_PET_SET;
const kit::Color4B kShadow(0, 0, 0, 255);
const kit::Size kShadowOffset(2, -2);

// Fills one panel from a pet record; a record without species is no pet.
void fillConfPanel(ZDSceneHome& home, kit::ui::Widget* panel, int position, bool isLeader, bool isHelperPet,
                   const PetData& record, bool battle) {
  const bool hasPet = !record.leaderPetId.empty();
  kit::Node* pet = panel->getChildByName("pet");
  // The level goes with the pet, but the "pet" node itself stays in view for an empty own slot.
  // Only the helper panel hides it when there is no pet.
  qm_safeSetVisible(pet ? pet->getChildByName("lv") : nullptr, hasPet);
  qm_safeSetVisible(pet, !isHelperPet || hasPet);
  // The dashes stay for an empty slot and, in normal mode, for a filled one too, since stamina is
  // worked out for battle only.
  std::string stamina = "---";
  std::vector<std::string> names;
  if (hasPet) {
    const QMCSVData* pets = home.mstPet ? home.mstPet->getData() : nullptr;
    const int base = pets ? qm_stoir(pets->getVal(record.leaderPetId, "スタミナ"), 0) : 0;
    if (battle) stamina = qm_itos(zddh_getPetStaminaByLevel(record.leaderPetLv, base, record.leaderPetGrowRank));
    const std::vector<std::string> effects =
        home.mstPet ? home.mstPet->getPetKoukaIds(pets ? pets->getVal(record.leaderPetId, "id") : "", record.leaderPetLv)
                    : std::vector<std::string>();
    for (const std::string& effect : effects)
      names.push_back(zddh_getPetKoukaNameWithKakusei(effect, record.kakusei, home.mstKouka.get()));
    if (kit::Node* img = pet ? pet->getChildByName("img") : nullptr) {
      zdsh_setPetImage(img, record.leaderPetId, "small");
      // Icons left by an earlier fill or copied along with the panel come off first; otherwise the
      // new ones would be added on top of them.
      for (const char* name : {"growRank", "kakuseiRank", "numKakusei", "lv"}) img->removeChildByName(name, true);
      zdsh_addIconsToPetThumb(img, record.leaderPetLv, record.leaderPetGrowRank, record.leaderPetKakuseiRank,
                              ZDUserData::getNumTotalKakusei(record.kakusei));
    }
  } else if (isHelperPet) {
    // No helper, or one whose species id was refused: the fallback picture.
    if (kit::Node* img = pet ? pet->getChildByName("img") : nullptr) zdsh_setPetImage(img, "", "small");
  }
  qm_safeSetVisible(panel->getChildByName("hp"), battle);
  qm_safeSetVisible(panel->getChildByName("hp_frame"), battle);
  if (auto* hp = panel->getChildByName<kit::ui::Text>("hp"))
    hp->setString(QMStrings::getString("s284", std::make_pair(std::string("__hp__"), hasPet && battle ? stamina : std::string("---"))));
  for (int k = 0; k < ZDGameCommon::MAX_NUM_PET_KOUKA; ++k) {
    zdpet_setText(panel->getChildByName<kit::ui::Widget>("kouka_" + qm_itos(k)),
                  k < static_cast<int>(names.size()) ? names[k] : "");
  }
  // The leader and the helper have their own mark, so only the other own pets carry a number:
  // position 1 reads 2 and position 2 reads 3.
  const bool tagged = hasPet && !isLeader && !isHelperPet;
  kit::Node* tag = panel->getChildByName("tag_img");
  qm_safeSetVisible(tag, tagged);
  kit::Node* tagLabel = tag ? tag->getChildByName("stso_tag_label") : nullptr;
  // The label may sit inside the tag image or directly on the panel, and both layouts are
  // accepted.
  if (!tagLabel) tagLabel = panel->getChildByName("stso_tag_label");
  qm_safeSetVisible(tagLabel, tagged);
  if (auto* text = dynamic_cast<kit::ui::Text*>(tagLabel))
    text->setString(QMStrings::getString("s262", std::make_pair(std::string("__n__"), qm_itos(position + 1))));
  kit::Node* leader = panel->getChildByName("leader");
  // The helper panel uses the "leader" node for its own badge by changing the picture; without a
  // helper pet the badge is hidden.
  if (isHelperPet) {
    qm_safeSetVisible(leader, hasPet);
    if (hasPet) zdsh_setImage(leader, "img_ic_helper.png", kit::ui::ImageView::TextureResType::PLIST, false);
  } else {
    qm_safeSetVisible(leader, isLeader);
  }
  // This comes last so that the texts set above are already in place when the effect is applied.
  qm_addShadowAndOutlineToText(panel, kShadow, kShadowOffset, 0);
}

}  // namespace

void ZDSceneHome::drawPartySetForConf(const std::string& mode, bool isBattleField, const PetData& helperPet) {
  // Every mode text other than "battle" counts as normal.
  const bool battle = mode == "battle";
  // The helper comes from another player through the server: its species id
  // names a picture file and a master row, so only a decimal id counts.
  const PetData helper = ZDPetSets::checkedHelper(helperPet);

  if (kit::ui::Widget* normalButton = zdsh_widget(widgetNameMap, "g_stso_partyconf_mode_mine")) {
    // The button of the active mode is highlighted and takes no touches, so a mode cannot be
    // chosen again while it is shown.
    normalButton->setHighlighted(!battle);
    normalButton->setTouchEnabled(battle);
    qm_setTouchBeganCallback(normalButton, [this, isBattleField, helper] {
      zdsh_playSE("SE_001");
      // The redraw sets new callbacks on this very button, so it waits for the next frame instead
      // of replacing the callback that is still running. The checked helper is captured by value
      // and handed on, so it outlives this call.
      qm_doNextFrame(
          [this, isBattleField, helper] {
            drawPartySetForConf("normal", isBattleField, helper);
            drawTooSetForConf("normal", helper);
          },
          this);
    });
  }
  if (auto* battleButton = zdsh_widgetAs<kit::ui::Button>(widgetNameMap, "g_stso_partyconf_mode_battle")) {
    if (isBattleField) {
      battleButton->setBright(true);
      battleButton->setHighlighted(battle);
      battleButton->setTouchEnabled(!battle);
      battleButton->setTitleColor(qm_colorCodeTo3B("#FFFFFF"));
      qm_addShadowAndOutlineToText(battleButton, kShadow, kShadowOffset, 0);
      if (kit::Label* title = battleButton->getTitleRenderer()) title->enableShadow(kShadow, kShadowOffset, 0);
      // This branch exists only where battle is allowed, so the redraw can pass true for
      // isBattleField.
      qm_setTouchBeganCallback(battleButton, [this, helper] {
        zdsh_playSE("SE_001");
        qm_doNextFrame(
            [this, helper] {
              drawPartySetForConf("battle", true, helper);
              drawTooSetForConf("battle", helper);
            },
            this);
      });
      // The touch that drew this may still change the highlight; it is set
      // again once that touch has ended.
      qm_doNextFrame([battleButton, battle] { battleButton->setHighlighted(battle); }, battleButton);
    } else {
      // Where battle is not allowed the button turns grey and takes no touches. The title effect
      // is removed because an earlier draw of the page may have added a shadow.
      battleButton->setBright(false);
      battleButton->setTouchEnabled(false);
      battleButton->setTitleColor(qm_colorCodeTo3B("#666666"));
      if (kit::Label* title = battleButton->getTitleRenderer()) title->disableEffect();
    }
  }

  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_partyconf_frame");
  kit::ui::Widget* holder = zdsh_widget(widgetNameMap, "g_party_conf_helper_panel");
  kit::ui::Widget* model = zdsh_widget(widgetNameMap, "g_partyconf_set_model");
  if (!frame || !holder || !model) return;
  // The old set pages and the old director are children of the frame and go together here. If they
  // stayed, the search by name further down could find a page of the previous draw.
  frame->removeAllChildren();
  holder->removeAllChildren();
  // The frame goes back to its origin before the director is set up, since an earlier swipe may
  // have left it moved.
  frame->setPosition(kit::Vec2(0, 0));
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setName("psmd");
  frame->addChild(director);
  director->setup(frame, QMPositionSwitchingMotionDirector::HORIZONTAL, 510);
  auto* panel0 = model->getChildByName<kit::ui::Widget>("panel0");
  if (!panel0) {
    model->setVisible(false);
    return;
  }
  // The helper's panel is copied from the same model as the own panels, so one fill function
  // serves both. It hangs in a holder beside the frame and so does not move with the swipe pages.
  kit::ui::Widget* helperPanel = qm_copyWidget(panel0);
  if (!zdpet_buildSetPages(frame, model, widgetNameMap, "g_partyconf_set_", kPerSet)) return;
  helperPanel->setName("panel3");
  // The copy may carry the model panel's position; inside the holder it has to start at the
  // origin.
  helperPanel->setPosition(kit::Vec2(0, 0));
  holder->addChild(helperPanel);

  ZDUserData* user = ZDUserData::getInstance();
  for (int s = 0; s < ZDGameCommon::MAX_NUM_PET_SET; ++s) {
    const ZDUserData::StringList ids = user->getPetSetIds(s);
    kit::Node* set = frame->getChildByName("g_partyconf_set_" + qm_itos(s));
    for (int p = 0; p < kPerSet; ++p) {
      auto* panel = set ? set->getChildByName<kit::ui::Widget>("panel" + qm_itos(p)) : nullptr;
      if (!panel) continue;
      // An empty slot is passed on as a default record, which the fill function takes as no pet
      // because its species id is empty.
      fillConfPanel(*this, panel, p, p == 0, false, ids[p].empty() ? PetData() : zddh_getPetDataByUserId(ids[p]),
                    battle);
    }
  }
  // The position 3 only follows the own 0 to 2; the helper never shows the number tag, so it does
  // not appear.
  fillConfPanel(*this, helperPanel, 3, false, true, helper, battle);

  zdpet_blinkArrow(zdsh_widget(widgetNameMap, "g_partyconf_arrow_left"));
  zdpet_blinkArrow(zdsh_widget(widgetNameMap, "g_partyconf_arrow_right"));
  zdpet_placePager(zdsh_widget(widgetNameMap, "g_partyconf_pager"), ZDGameCommon::MAX_NUM_PET_SET,
                   QMSimplePagerIcon::HORIZONTAL);

  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  // The helper is the same beside every set, so its stamina is worked out once and added to each
  // page's total, in both modes.
  const int helperStamina = ZDPetSets::helperStamina(helper, pets);
  const bool hasHelper = !helper.leaderPetId.empty();
  // The callback is in place before jumpTo below, so a page change reported by that jump is not
  // missed.
  director->onPageChanged = [this, battle, helperStamina, hasHelper](QMPositionSwitchingMotionDirector* moved) {
    static const ZDSetPageNames names = {"g_partyconf_arrow_left",
                                         "g_partyconf_arrow_right",
                                         "g_stso_partyconf_label_partyname",
                                         "g_stso_partyconf_leaderskill_name",
                                         "g_partyconf_leaderskill_explain",
                                         "g_stso_partyconf_total_stamina",
                                         "g_partyconf_pager",
                                         "g_partyconf_btn_kouka"};
    // With a helper the effect-list button stays enabled even on an empty set, since the helper's
    // effects can still be listed.
    zdpet_drawSetPage(*this, names, moved, battle, helperStamina, hasHelper);
  };
  // The page opens on the user's current set. A settled swipe makes another set current, so a
  // redraw after a mode change stays on the set last shown.
  director->jumpTo(user->getPetCurrentSetIndex());
  // Panels are for viewing only on this page, so a tap does nothing.
  director->onTap = [](const kit::Vec2&) {};
}
