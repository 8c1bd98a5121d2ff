// The presentation after a paid draw: the movie page "ガチャ演出" with the
// gacha armature's single or 11-draw movement, one step per super-rare pet
// advanced by a tap, and then the result screen: the pet's detail after a
// single draw, the prize list "獲得ペット一覧" after an 11-draw.
#include <memory>

#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperResources.h"
#include "social/ZDGachaScreens.h"

namespace {

// Chains the steps of the presentation through callbacks. doGachaGetAction brings in the movie
// page and plays the armature, and doGachaSuperRareAction then calls itself with the next index
// until the super-rare pets are used up. After that onDone runs and the movie page is hidden. The
// two result functions fill their screens from a ZDGachaResult and keep the gacha detail page
// ready underneath for the way back. Because these callbacks may fire after the home is gone, a
// captured liveness token is tested before the scene is used.
kit::ui::Widget* moviePage(ZDSceneHome& home) { return zdpet_page(home.pageMap, "ガチャ演出"); }

kit::ui::Widget* movieBackground(ZDSceneHome& home) {
  kit::ui::Widget* movie = moviePage(home);
  return movie ? movie->getChildByName<kit::ui::Widget>("bg") : nullptr;
}

void setTouch(kit::ui::Widget* widget, bool enabled) {
  if (widget) widget->setTouchEnabled(enabled);
}

// The drawn pets that the gacha's item rows list in the rare tier, in draw
// order, once per such row.
std::vector<std::string> superRarePets(const ZDSceneHome& home, const std::string& gachaId,
                                       const std::vector<std::string>& petIds) {
  std::vector<std::string> list;
  // Without the gacha master the list stays empty, so the presentation goes straight from the main
  // movement to the result.
  if (!home.mstGacha) return list;
  const std::vector<QMCSVData::Row> items = home.mstGacha->getItemDataList(gachaId);
  // With the pets in the outer loop the draw order is kept and duplicates count: ids 7, 9, 7,
  // where one tier-3 row lists 7, give 7, 7 and therefore two steps.
  for (const std::string& petId : petIds)
    for (const auto& row : items)
      if (qm_mapAt(row, "item_id") == petId && qm_mapAt(row, "rare") == "3") list.push_back(petId);
  return list;
}

}  // namespace

// Runs `then` at once, inside this call, when the layout has no such animation, so a missing
// animation does not stop the chain of screens. Callers must therefore be ready for `then` to run
// before this returns.
void zdgacha_playThen(const std::string& animation, std::function<void()> then) {
  kit::ui::LayoutAnimation* action =
      kit::ui::LayoutAnimationManager::getInstance()->getActionByName(ZDSceneHome::UIFILE, animation);
  if (!action) {
    if (then) then();
    return;
  }
  qm_playAndSafeStop(action, std::move(then));
}

// The widget is made visible before its animation starts. A null widget is skipped, but the
// animation and `then` still go ahead.
void zdgacha_showThen(kit::ui::Widget* widget, const std::string& animation, std::function<void()> then) {
  if (widget) widget->setVisible(true);
  zdgacha_playThen(animation, std::move(then));
}

void ZDSceneHome::doGachaGetAction(const std::string& gachaId, const std::vector<std::string>& petIds,
                                   Callback onDone) {
  for (const char* name : {"g_gachamovie_petname_frame", "g_gachamovie_petname"})
    if (kit::ui::Widget* widget = zdsh_widget(widgetNameMap, name)) widget->setOpacity(0);
  // The armature stays hidden while the page fades in; it is shown again just before its movement
  // starts.
  qm_safeSetVisible(gachaArmature, false);
  const std::vector<std::string> superRare = superRarePets(*this, gachaId, petIds);
  kit::ui::Widget* movie = moviePage(*this);
  kit::ui::Widget* bg = movieBackground(*this);
  auto alive = liveness.token();

  // The movement's end or a tap on the background, whichever comes first.
  auto continued = std::make_shared<bool>(false);
  // This callback is copied into both the movement's end and the tap handler, so the flag lives
  // behind a shared pointer: whichever copy runs first sets it, and the other then returns at
  // once.
  Callback next = [this, alive, continued, superRare, movie, bg, onDone] {
    if (!alive.alive() || *continued) return;
    *continued = true;
    setTouch(bg, false);
    qm_armSafeStop(gachaArmature);
    if (superRare.empty()) {
      // onDone comes before the hide, so the next screen is already set up when the movie page
      // goes away.
      if (onDone) onDone();
      hideWidget(movie, "ガチャ演出消える", [] { QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PET_GET"); });
      return;
    }
    // The list is built before the movement starts and passed on by value. The last step's
    // callback repeats the closing order of the plain case: stop the armature, run onDone, hide
    // the page.
    doGachaSuperRareAction(superRare, 0, [this, alive, movie, onDone] {
      if (!alive.alive()) return;
      qm_armSafeStop(gachaArmature);
      if (onDone) onDone();
      hideWidget(movie, "ガチャ演出消える");
    });
  };
  zdgacha_showThen(movie, "ガチャ演出出現", [this, alive, petIds, bg, next] {
    if (!alive.alive()) return;
    qm_safeSetVisible(gachaArmature, true);
    // The number of pets picks the movement: one pet plays the single one, and 11 pets play the
    // 11-draw one. Touch is enabled after this, so a tap cannot skip the movement while the page
    // is still coming in.
    qm_armSafePlay(gachaArmature, petIds.size() > 1 ? "11連" : "シングル", next);
    setTouch(bg, true);
    qm_setTapCallback(bg, next);
  });
}

// Shows one super-rare pet and waits for a tap to go on. With two pets the calls run with index 0,
// 1 and 2, and the call with 2 finds the list used up and runs onDone. An empty list ends at once
// in the same way.
void ZDSceneHome::doGachaSuperRareAction(const std::vector<std::string>& superRarePetIds, size_t index,
                                         Callback onDone) {
  if (index >= superRarePetIds.size()) {
    if (onDone) onDone();
    return;
  }
  const std::string& petId = superRarePetIds[index];
  kit::ui::Widget* bg = movieBackground(*this);
  auto alive = liveness.token();
  // The flag belongs to this step alone: a second tap on the same pet is ignored, while the next
  // step starts with a fresh one.
  auto tapped = std::make_shared<bool>(false);
  setTouch(bg, true);
  qm_setTapCallback(bg, [this, alive, tapped, bg, superRarePetIds, index, onDone] {
    if (*tapped) return;
    *tapped = true;
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    // The step advances on the next frame, outside the tap handler, because the following call
    // sets a new tap handler on the same background.
    qm_doNextFrame([this, alive, bg, superRarePetIds, index, onDone] {
      if (!alive.alive()) return;
      setTouch(bg, false);
      qm_playAndSafeStop(UIFILE, "ガチャ演出_ペット名消える");
      doGachaSuperRareAction(superRarePetIds, index + 1, onDone);
    });
  });

  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  zdpet_setText(widgetNameMap, "g_gachamovie_petname", pets ? qm_mapAt(pets->getDataById(petId), "名前") : "");
  qm_playAndSafeStop(UIFILE, "ガチャ演出_ペット名出現");
  kit::armature::Armature* armature = gachaArmature;
  // The appearing movement runs once and then hands over to the loop, which holds the pet on
  // screen until the tap. update(0) refreshes the armature right after each change without letting
  // time pass.
  qm_armSafePlay(armature, "激レア", [armature] {
    qm_armSafePlay(armature, "激レア_ループ", [armature] { armature->update(0); });
    armature->update(0);
  });
  if (armature) {
    // The pet's picture takes the place of the armature's dummy bone. If the sprite cannot be
    // created, the bone keeps what it shows.
    if (kit::Sprite* picture = kit::Sprite::create(zdsh_getImgNamePetThumb(petId, "normal")))
      qm_changeBoneDisplay(armature->getBone("petdummy"), picture);
  }
}

void zdgacha_showSingleResult(ZDSceneHome& home, const ZDGachaResult& result) {
  home.drawGachaDetailPage(result.gachaId, result.showBack);
  // Without a kept pet the function stops here and leaves the gacha detail page as drawn, since
  // there is no pet detail to open.
  if (result.userPetIds.empty() || result.userPetIds[0].empty()) return;
  const std::string userPetId = result.userPetIds[0];
  const std::string petId = ZDUserData::getInstance()->getPetIdFromUserPetId(userPetId);
  // A single draw holds one pet, so a non-empty set of new species means that this pet is new.
  const bool isNew = !result.newPetIds.empty();
  auto alive = home.liveness.token();
  home.showPetDetail(userPetId, "gacha", nullptr, nullptr, [&home, alive, isNew, petId] {
    if (!alive.alive()) return;
    if (!isNew) {
      // The detail page was only hidden beneath the pet's detail, so for a known species it is
      // enough to make it visible again.
      qm_safeSetVisible(zdpet_page(home.pageMap, "ガチャ詳細"), true);
      return;
    }
    // A new species is shown on its page of the collection book, whose OK
    // leads back to the gacha.
    const QMCSVData* pets = home.mstPet ? home.mstPet->getData() : nullptr;
    const std::string rarity = pets ? qm_mapAt(pets->getDataById(petId), "レア") : "";
    home.showPetCollectionWithNewPet(rarity, petId, [&home, alive] {
      if (alive.alive()) home.showMenu("ガチャ詳細");
    });
  });
  qm_safeSetVisible(zdsh_widget(home.widgetNameMap, "g_petdetail_icon_new"), result.newPetIds.count(petId) > 0);
  qm_safeSetVisible(zdpet_page(home.pageMap, "ガチャ詳細"), false);
}

void zdgacha_showPrizeList(ZDSceneHome& home, const ZDGachaResult& result) {
  home.drawGachaDetailPage(result.gachaId, result.showBack);
  // The page is drawn now and hidden, so that the OK button can return to it through showMenu.
  qm_safeSetVisible(zdpet_page(home.pageMap, "ガチャ詳細"), false);
  kit::ui::Widget* frame = zdsh_widget(home.widgetNameMap, "g_prizepetlist_frame");
  // drawPetList fills this map from user pet id to panel; the loop below uses it to find where
  // each mark belongs.
  WidgetNameMap panels;
  home.drawPetList(frame, result.userPetIds, "g_prizepetlist_pager", kit::Vec2(20, 223), panels,
                   [&home](kit::ui::Widget*, const std::string& userPetId) {
                     home.showPetDetail(userPetId, "gacha", nullptr, nullptr, nullptr);
                   });
  ZDUserData* user = ZDUserData::getInstance();
  if (kit::ui::Widget* marks = zdsh_widget(home.widgetNameMap, "g_prizepetlist_newicon_frame")) {
    // The marks sit in a frame of their own, not in the panels, so those of an earlier draw have
    // to be cleared here.
    marks->removeAllChildren();
    for (const std::string& userPetId : result.userPetIds) {
      auto panel = panels.find(userPetId);
      if (panel == panels.end() || !panel->second) continue;
      // The set holds species, not single pets, so two copies of a new species in one draw both
      // get the mark.
      if (!result.newPetIds.count(user->getPetIdFromUserPetId(userPetId))) continue;
      kit::ui::ImageView* mark = kit::ui::ImageView::create("img_ic_new.png", kit::ui::ImageView::TextureResType::PLIST);
      mark->setName("new_" + userPetId);
      kit::Node* holder = panel->second->getParent();
      // Panel and mark have different parents, so the panel's position goes through world space
      // into the marks' frame. The mark then sits 35 units below that point.
      const kit::Vec2 world = holder ? holder->convertToWorldSpace(panel->second->getPosition()) : kit::Vec2();
      const kit::Vec2 place = marks->convertToNodeSpace(world);
      mark->setPosition(kit::Vec2(place.x, place.y - 35));
      mark->runAction(
          kit::RepeatForever::create(kit::Sequence::create(kit::FadeOut::create(0.5f), kit::FadeIn::create(0.5f))));
      marks->addChild(mark);
    }
  }
  auto alive = home.liveness.token();
  qm_setTapCallback(zdsh_widget(home.widgetNameMap, "g_stso_prizepetlist_btn_ok"), [&home, alive, result] {
    if (!alive.alive()) return;
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    // The badge is redrawn from the current counters before the detail page comes back.
    home.drawRareupInfo(result.gachaId, result.ticketCode);
    home.showMenu("ガチャ詳細");
  });
  home.showMenu("獲得ペット一覧");
}
