// The pet detail popup "ペット詳細": one pet's picture, name, rarity, ranks,
// level and experience, stamina, effects, leader skill, favourite mineral
// and illustrator, its detail and feed panes, its buttons, and the shared pet
// background behind it.
#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Texture2D.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LoadingBar.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"

namespace {

using ResType = kit::ui::ImageView::TextureResType;

// PLIST makes the image name a frame in a sprite sheet, not a file on disk, so names passed here
// must be sheet frames.
void setSheetImage(const WidgetNameMap& map, const std::string& name, const std::string& image) {
  zdsh_setImage(zdsh_widget(map, name), image, ResType::PLIST, false);
}

// Slides to the feed pane (or back to the detail pane): the setting is
// stored, the pane comes in and, once its animation ends, the other pane
// goes and the tab that leads back takes touches again.
void switchPetDetailPane(const WidgetNameMap& map, const zdsh_SceneToken& alive, bool toFeed) {
  // The four names are chosen together from toFeed. With true, the feed frame comes in, the detail
  // frame goes out, the detail tab becomes the way back and the feed tab is the one just pressed;
  // with false, each pair is swapped.
  const char* shownPane = toFeed ? "g_petdetail_feed_frame" : "g_petdetail_detail_frame";
  const char* leftPane = toFeed ? "g_petdetail_detail_frame" : "g_petdetail_feed_frame";
  const char* backTab = toFeed ? "g_stso_petdetail_btn_detail" : "g_stso_petdetail_btn_feed";
  const char* pressedTab = toFeed ? "g_stso_petdetail_btn_feed" : "g_stso_petdetail_btn_detail";
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_LIST_CHANGED");
  // "pet" stands for the feed pane. drawPetDetail reads this value back to choose the opening
  // pane, so the choice also survives the redraw after a feed.
  QMUserConfig::getInstance()->setString("petdetail_disp_type", toFeed ? "pet" : "detail");
  QMUserConfig::getInstance()->save();
  qm_safeSetVisible(zdsh_widget(map, shownPane), true);
  kit::ui::Widget* back = zdsh_widget(map, backTab);
  qm_safeSetVisible(back, true);
  // The way back is visible during the slide but takes no touches, so a second slide cannot start
  // against the running one. The end callback below turns touches on again.
  if (back) back->setTouchEnabled(false);
  qm_safeSetVisible(zdsh_widget(map, pressedTab), false);
  // The callback keeps a pointer to the scene's own map instead of copying it. That pointer is
  // good only while the scene lives, which is why the token travels with it.
  const WidgetNameMap* widgets = &map;
  qm_playAndSafeStop(ZDSceneHome::UIFILE, toFeed ? "ペット詳細_えさやり出現" : "ペット詳細_詳細出現",
                     [widgets, alive, leftPane, backTab, toFeed] {
                       // This test must come before any use of widgets, since the scene may be
                       // gone by the time the animation ends.
                       if (!alive.alive()) return;
                       // The outgoing pane is hidden only now, so that it stays in view while the
                       // other one slides in.
                       qm_safeSetVisible(zdsh_widget(*widgets, leftPane), false);
                       if (kit::ui::Widget* tab = zdsh_widget(*widgets, backTab)) tab->setTouchEnabled(true);
                       if (toFeed) QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_PET_JEWEL_LIST");
                     });
}

}  // namespace

// Fills the popup first and only then brings its page in, so the page never appears with the
// previous pet's data. onClose and onClosed are not used here: drawPetDetail attaches them to the
// buttons, which run the first at the tap and hand the second to the closing step.
void ZDSceneHome::showPetDetail(const std::string& userPetId, const std::string& mode, Callback onShown,
                                Callback onClose, Callback onClosed) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BEFORE_SHOW_PET_DETAIL");
  QMAnalytics::logScreen("ペット詳細");
  drawPetDetail(userPetId, mode, onClose, onClosed);
  zdpet_showPetDetailPage(*this, [this, userPetId, mode, onShown] {
    if (onShown) onShown();
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_PET_DETAIL");
    // Tutorials belong to "normal" mode only. They are tried in order and the first one that
    // returns true ends the chain: the third runs only if both the feed and the gousei tutorial
    // declined.
    if (mode != "normal") return;
    if (!doTutorialPetFeedIfNeeded(userPetId) && !doTutorialPetGouseiIfNeeded(userPetId))
      doTutorialGrowAndKakuseiIfNeeded();
  });
}

// Runs when the popup opens and again on the frame after every successful feed, so it must be
// repeatable: it sets visibility both ways and replaces the button callbacks instead of relying on
// the earlier state. userPetId names the owned pet, while petId, looked up from it, names the
// species row in the master data.
void ZDSceneHome::drawPetDetail(const std::string& userPetId, const std::string& mode, Callback onClose,
                                Callback onClosed) {
  const bool gacha = mode == "gacha";
  ZDUserData* user = ZDUserData::getInstance();
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  // Without master data the row stays empty and cell() returns "" for every column, so the texts
  // come out blank and the drawing still completes.
  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  const QMCSVData::Row row = pets ? pets->getDataById(petId) : QMCSVData::Row();
  auto cell = [&row](const char* column) { return qm_mvss(row, column, ""); };
  const int exp = user->getPetExp(userPetId);
  const int level = zddh_getPetLv(exp);
  const float progress = zddh_getPerPetExp(exp);
  const int cap = user->getPetMaxLv(userPetId);
  const int growRank = user->getPetGrowRank(userPetId);
  const int kakuseiRank = user->getPetKakuseiRank(userPetId);
  // The threshold is a total, not a step: with 420 experience and a threshold of 500, the label
  // shows 80 to go. At the level cap it is set to exp itself, so no next level is looked up, and
  // the label reads MAX.
  const int threshold = level == cap ? exp : zddh_getPetNextLvExp(level);

  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_icon_new"), false);
  if (auto* rare = zdsh_widgetAs<kit::ui::ImageView>(widgetNameMap, "g_petdetail_icon_rare")) {
    zdpet_setRarityIcon(rare, cell("レア"));
    if (gacha) {
      // In gacha mode the icon starts fully transparent so that the action can bring it in. The
      // sound waits 0.7 seconds to go with that entrance.
      rare->setOpacity(0);
      if (kit::Action* appear = actionReader ? actionReader->getAction("レアアイコン出現") : nullptr)
        rare->runAction(appear);
      qm_delay(0.7f, [] { zdsh_playSE("SE_402"); }, this);
    }
  }
  // A rank without an entry in the map leaves the widget's present image untouched.
  if (ZDGameCommon::RANK_ID_STR_MAP.count(growRank))
    setSheetImage(widgetNameMap, "g_petdetail_growrank", zddh_getGrowRankImageName(growRank, "normal"));
  setSheetImage(widgetNameMap, "g_petdetail_kakuseirank", zddh_getKakuseiRankImageName(kakuseiRank, "normal"));

  zdpet_setText(widgetNameMap, "g_stso_petdetail_petname", cell("名前"));
  zdpet_setText(widgetNameMap, "g_stso_petdetail_lv", qm_itos(level) + "/" + qm_itos(cap));
  zdpet_setText(widgetNameMap, "g_stso_petdetail_exp_next",
                level == cap ? "MAX" : QMStrings::getString("s067") + " " + qm_itos(threshold - exp));
  zdpet_setText(widgetNameMap, "g_petdetail_stamina",
                "+" + qm_itos(zddh_getPetStamina(exp, qm_stoir(cell("スタミナ"), 0), growRank)));
  zdpet_setText(widgetNameMap, "g_stso_petdetail_total_kakusei",
                QMStrings::getString("s274", std::make_pair(std::string("__n__"),
                                                            qm_itos(user->getNumTotalKakusei(userPetId)))));
  drawPetDetailPetKouka(userPetId);
  const std::string skill = cell("スキル");
  zdpet_setText(widgetNameMap, "g_stso_petdetail_leaderskill_name",
                mstActiveSkill ? mstActiveSkill->getVal(skill, "名称") : "");
  zdpet_setText(widgetNameMap, "g_petdetail_leaderskill_explain",
                mstActiveSkill ? mstActiveSkill->getVal(skill, "効果") : "");
  drawFeedInfo(userPetId);

  kit::ui::Widget* picture = zdsh_widget(widgetNameMap, "g_petdetail_petimg");
  zdsh_setPetImage(picture, petId, "normal");
  // The glow is a cue for dragging food. It is only sized and hidden here; the food listener set
  // up in drawPetFeed makes it blink during a drag and hides it on release.
  if (kit::ui::Widget* glow = zdsh_widget(widgetNameMap, "g_petdetail_petbg")) {
    glow->setScale(1.5f);
    glow->setVisible(false);
  }
  const std::string mineral = mstPet ? mstPet->getFavJewelId(petId) : "";
  setSheetImage(widgetNameMap, "g_stso_petdetail_favorite_icon", zdsh_getImgNameFieldObject(mineral, ""));
  zdpet_setText(widgetNameMap, "g_stso_petdetail_favorite", mstBlock ? mstBlock->getVal(mineral, "名前") : "");
  const std::string illustrator = cell("イラストレータ");
  zdpet_setText(widgetNameMap, "g_stso_petdetail_illust", illustrator);
  // The caption goes too when no illustrator is known, so it never stands beside an empty name.
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petdetail_illust_label"), !illustrator.empty());

  // This frame shows only while food is being dragged, so each redraw starts with it hidden.
  if (kit::ui::Widget* gauge = zdsh_widget(widgetNameMap, "g_gauge_frame_exp")) {
    gauge->setVisible(false);
    if (picture) {
      // The frame sits 30 units beyond the picture's height, but never above 772. A picture at y
      // 400 with height 320 gives 750; with height 400 the sum is 830 and the limit of 772
      // applies.
      gauge->setPosition(kit::Vec2(picture->getPositionX(),
                                   std::min(772.0f, picture->getPositionY() + picture->getContentSize().height + 30)));
    }
  }
  // The fraction is cut off, so 0.9 becomes 0 and hides both bars, while 99.7 shows as 99. The two
  // bars start equal; later the back one alone is moved by the feeding preview.
  const int percent = static_cast<int>(progress);
  for (const char* name : {"g_petdetail_gauge_exp_front", "g_petdetail_gauge_exp_back"}) {
    if (auto* bar = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, name)) {
      bar->setPercent(static_cast<float>(percent));
      bar->setVisible(percent > 0);
    }
  }

  // The last chosen food tab is kept in the user settings. "item" leads to the medicine list, and
  // any other value goes to the jewel grid as its quality.
  const std::string quality = QMUserConfig::getInstance()->getString("petdetail_feed_quality_type");
  drawPetFeedQualityButtons(quality);
  if (quality == "item") {
    drawPetItemList(userPetId);
  } else {
    drawPetFeed(userPetId, quality, mode, onClose, onClosed);
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_frame01"), true);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_frame02"), true);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_frame03"), false);

  // Gacha mode opens on the detail pane whatever is stored, and leaves the stored choice alone.
  // Both tabs are then hidden, so the panes cannot be switched.
  const bool feedPane = !gacha && QMUserConfig::getInstance()->getString("petdetail_disp_type") == "pet";
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_detail_frame"), !feedPane);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_feed_frame"), feedPane);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_detail"), feedPane);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_feed"), !gacha && !feedPane);
  // The container is put straight into its place for the chosen pane. No slide is played here;
  // that happens only when a tab is pressed.
  if (kit::ui::Widget* container = zdsh_widget(widgetNameMap, "g_petdatail_frame"))
    container->setPositionX(feedPane ? -720.0f : 0.0f);

  if (kit::ui::Widget* effects = zdsh_widget(widgetNameMap, "g_petdetail_btn_kouka_detail")) {
    qm_setTapCallback(effects, [this, userPetId] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      zdsh_showPetKoukaList(UIFILE, widgetNameMap, mstPet.get(), mstKouka.get(), std::vector<std::string>{userPetId},
                            "normal");
    });
  }
  // Both tabs react when the finger goes down, not when it lifts. Each passes a fresh token from
  // liveness, so the slide's end callback can tell whether this scene still exists.
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_feed"),
                           [this] { switchPetDetailPane(widgetNameMap, liveness.token(), true); });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_detail"),
                           [this] { switchPetDetailPane(widgetNameMap, liveness.token(), false); });
  const struct {
    const char* button;
    const char* quality;
  } foods[] = {{"g_stso_feed_btn_normal", "normal"}, {"g_stso_feed_btn_high", "high"}, {"g_stso_feed_btn_perfect", "perfect"}};
  for (const auto& food : foods) {
    kit::ui::Widget* button = zdsh_widget(widgetNameMap, food.button);
    if (!button) continue;
    // The callback outlives this loop and its local table, so it keeps its own string.
    const std::string chosen = food.quality;
    // The choice is saved before the redraw. The mode and both callbacks go along because a feed
    // from the new grid redraws this whole popup with them.
    qm_setTapCallback(button, [this, userPetId, chosen, mode, onClose, onClosed] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      QMUserConfig::getInstance()->setString("petdetail_feed_quality_type", chosen);
      QMUserConfig::getInstance()->save();
      drawPetFeedQualityButtons(chosen);
      drawPetFeed(userPetId, chosen, mode, onClose, onClosed);
    });
  }
  if (kit::ui::Widget* itemTab = zdsh_widget(widgetNameMap, "g_pet_item_tab")) {
    // The medicine tab shares the setting with the three food tabs, so choosing it replaces the
    // stored quality. The next drawing of the popup then opens on the medicine list.
    qm_setTapCallback(itemTab, [this, userPetId] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      QMUserConfig::getInstance()->setString("petdetail_feed_quality_type", "item");
      QMUserConfig::getInstance()->save();
      drawPetFeedQualityButtons("item");
      drawPetItemList(userPetId);
    });
  }
  if (kit::ui::Widget* fusion = zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_gousei")) {
    fusion->setVisible(!gacha);
    if (!gacha) {
      qm_setTouchBeganCallback(fusion, [this, userPetId] {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
        const std::string species = ZDUserData::getInstance()->getPetIdFromUserPetId(userPetId);
        // Species in this set cannot start from this button: a message appears and the early
        // return leaves the popup, its flag and the background as they were.
        if (ZDGameCommon::PET_ID_SETS_GOUSEI_WITH_ALL_PET.count(species)) {
          zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s147"), std::function<void()>());
          return;
        }
        isPetDetailShown = false;
        hideWidget(zdsh_widget(widgetNameMap, "g_home_petdetail"), "ペット詳細消える");
        drawPetDetailBg("hide", true);
        // The base pet is recorded before its partner list is drawn and shown, so it is already
        // set when the player picks from that list.
        gouseiBaseUserPetId = userPetId;
        drawPetGouseiList(userPetId);
        showMenu("ペット合成相手一覧");
      });
    }
  }
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_back")) {
    back->setVisible(!gacha);
    // A single tap is accepted, so a quick second one cannot run onClose or the closing animation
    // twice. onClose runs first, while the popup is still up; onClosed is handed to hideWidget.
    qm_setTapCallbackOneTapOnly(back, [this, onClose, onClosed] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      if (onClose) onClose();
      // finishFoodDrop sets this flag. The refresh is put off until the popup closes and is
      // skipped if nothing was fed; clearing the flag keeps the next visit from repeating it.
      if (isPetFedInDetail) {
        drawAfterFeed();
        isPetFedInDetail = false;
      }
      isPetDetailShown = false;
      hideWidget(zdpet_page(pageMap, "ペット詳細"), "ペット詳細消える", onClosed);
      drawPetDetailBg("hide", true);
    });
  }
  if (kit::ui::Widget* ok = zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_ok")) {
    // This button and the back button are opposites: gacha mode shows only this one, other modes
    // only the other.
    ok->setVisible(gacha);
    qm_setTapCallbackOneTapOnly(ok, [this, onClose, onClosed] { zdpet_closePetDetail(*this, onClose, onClosed); });
  }
}

// Writes every slot, not just those in use, so no effect of an earlier pet or level stays behind.
// If the pet has two ids at its level, slots 0 and 1 take them and the rest are drawn with id "0".
void ZDSceneHome::drawPetDetailPetKouka(const std::string& userPetId) {
  ZDUserData* user = ZDUserData::getInstance();
  const int level = zddh_getPetLv(user->getPetExp(userPetId));
  const ZDPetKakuseiData kakusei = user->getPetKakuseiData(userPetId);
  const std::vector<std::string> ids =
      mstPet ? mstPet->getPetKoukaIds(user->getPetIdFromUserPetId(userPetId), level) : std::vector<std::string>();
  for (int i = 0; i < ZDGameCommon::MAX_NUM_PET_KOUKA; ++i) {
    kit::ui::Widget* label = zdsh_widget(widgetNameMap, "g_petdetail_kouka_" + qm_itos(i));
    zdpet_setText(label, zddh_getPetKoukaNameWithKakusei(i < static_cast<int>(ids.size()) ? ids[i] : "0", kakusei,
                                                         mstKouka.get()));
    qm_safeSetVisible(label, true);
  }
}

// Gathers one pet's texts into a single map: the species row from the master data, plus entries
// worked out here. The keys must match those that dispByPetDetailData looks up.
ZDSceneHome::TextMap ZDSceneHome::makePetDetailData(const std::string& userPetId) {
  ZDUserData* user = ZDUserData::getInstance();
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  TextMap data;
  if (mstPet) {
    const QMCSVData::Row& row = mstPet->getData()->getDataById(petId);
    data.insert(row.begin(), row.end());
  }
  // The level must be stored before the next step, which reads it back from the map to choose the
  // effects.
  data["lv"] = qm_itos(zddh_getPetLv(user->getPetExp(userPetId)));
  const std::vector<std::string> ids =
      mstPet ? mstPet->getPetKoukaIds(qm_mvss(data, "id", ""), qm_stoir(data["lv"], 1)) : std::vector<std::string>();
  // Effects are numbered from 0, so two effects fill 効果0 and 効果1. No entry is added here for a
  // third, and the display falls back to blank for a missing one.
  for (size_t i = 0; i < ids.size(); ++i)
    data["効果" + qm_itos(static_cast<int>(i))] = mstKouka ? mstKouka->getVal(ids[i], "名称") : "";
  data["imgName"] = zdsh_getImgNamePetThumb(qm_mvss(data, "id", ""), "normal");
  const std::string skill = qm_mvss(data, "スキル", "");
  data["スキル名"] = mstActiveSkill ? mstActiveSkill->getVal(skill, "名称") : "";
  data["スキル説明"] = mstActiveSkill ? mstActiveSkill->getVal(skill, "効果") : "";
  return data;
}

// Widget names are built from the prefix: with "p", the name goes to "p_name" and the picture to
// "p_img". A key missing from the data blanks its label, so an empty map clears the whole group.
void ZDSceneHome::dispByPetDetailData(const TextMap& data, const std::string& prefix) {
  const struct {
    const char* suffix;
    const char* key;
  } texts[] = {{"_name", "名前"},       {"_stamina", "スタミナ"}, {"_lv", "lv"},
               {"_kouka0", "効果0"},    {"_kouka1", "効果1"},    {"_kouka2", "効果2"},
               {"_skillname", "スキル名"}, {"_skillexplain", "スキル説明"}};
  for (const auto& text : texts) zdpet_setText(widgetNameMap, prefix + text.suffix, qm_mvss(data, text.key, ""));
  const std::string image = qm_mvss(data, "imgName", "");
  // A one-pixel blank replaces a missing picture, so the previous pet's thumbnail does not remain.
  setSheetImage(widgetNameMap, prefix + "_img", image.empty() ? "space1x1.png" : image);
}

// Shows or hides the backdrop shared by the pet screens, and loads or releases its large texture
// along with it. animate matters only for "show", since "hide" fades every time; other modes
// change nothing.
void ZDSceneHome::drawPetDetailBg(const std::string& mode, bool animate) {
  auto* background = dynamic_cast<kit::ui::ImageView*>(zdpet_page(pageMap, "bgimg_pet"));
  if (!background) return;
  if (mode == "show") {
    // The image is set on every show because the end of a hide swaps it for a tiny one and drops
    // it from the cache.
    background->loadTexture("img_bg_pet.png", ResType::LOCAL);
    background->setVisible(true);
    background->setPosition(kit::Vec2(270, 100));
    // A fade-out may still be running. Left alone, it would go on to hide the background and swap
    // its image after this show.
    background->stopAllActions();
    if (animate) {
      background->setOpacity(0);
      background->runAction(kit::FadeIn::create(0.3f));
    } else {
      // An earlier hide leaves the opacity at 0, so it has to be restored even without a fade.
      background->setOpacity(255);
    }
  } else if (mode == "hide") {
    background->stopAllActions();
    // The order matters: the fade finishes, the view is hidden so the swap goes unseen, and the
    // small image replaces the large one before that leaves the cache. While the view still held
    // the large texture, removing the cache entry would free no memory.
    background->runAction(kit::Sequence::create(kit::FadeOut::create(0.3f), kit::Hide::create(),
                                                kit::CallFunc::create([background] {
                                                  background->loadTexture("white6x6.png", ResType::PLIST);
                                                  kit::TextureCache::getInstance()->removeTextureForKey("img_bg_pet.png");
                                                })));
  }
}
