// The paged pet grid that five pet screens share, the pet list screen, the
// order chooser and its label, the pet count, the sell list's check marks,
// the redraw and clean-up of the grids and the preloading of small pictures.
#include <memory>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/Text.h"
#include "pets/ZDPetListOrder.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

// The pages whose grids are redrawn and removed together.
const char* const kGridPages[] = {"ペット画面", "ペット一括売却", "ペット入れ替え", "ペット合成相手一覧"};

}  // namespace

// Builds the grid that the other two overloads also end in: it sorts the ids by the stored order,
// lays the thumbnails out page by page, puts a touch widget over each and connects paging with the
// pager. It fills touchWidgets by user pet id and sortedIds in display order.
void ZDSceneHome::drawPetList(kit::ui::Widget* container, std::vector<std::string> userPetIds,
                              const std::string& pagerName, const kit::Vec2& position, WidgetNameMap& touchWidgets,
                              std::vector<std::string>& sortedIds, PetTapCallback onTap) {
  if (!container) return;
  // The old grid goes before the empty check, so a list that has become empty is cleared from the
  // screen too. In that case the method leaves touchWidgets, sortedIds and the named pager widget
  // as they were.
  container->removeChildByName("petlist_texture_layout", true);
  container->removeChildByName("pager", true);
  if (userPetIds.empty()) return;

  ZDUserData* user = ZDUserData::getInstance();
  const std::string order = QMUserConfig::getInstance()->getString(ZDPetListOrder::SETTING_KEY);
  const std::vector<std::string> ids =
      ZDPetListOrder::sorted(std::move(userPetIds), order, mstPet ? mstPet->getData() : nullptr);
  sortedIds = ids;
  const int n = static_cast<int>(ids.size());
  const int pages = ZDPetGrid::pageCount(n);
  const float frameHeight = pages * ZDPetGrid::PAGE;
  // Built once ahead of the loop and then queried for each pet.
  const auto setIndexTable = ZDPetListOrder::makeSetIndexTable();

  kit::ui::Widget* frame =
      zdpet_createGridFrame(container, position, ZDPetGrid::WINDOW_WIDTH, ZDPetGrid::PAGE, frameHeight);
  // The headless engine keeps no pixels, so each page stays one node of
  // 500 x 500 holding its thumbnails, placed where its picture would be.
  std::vector<std::pair<std::string, kit::ui::Widget*>> touches;
  for (int p = 0; p < pages; ++p) {
    kit::Node* page = kit::Node::create();
    page->setName("page" + qm_itos(p));
    page->setContentSize(kit::Size(ZDPetGrid::PAGE, ZDPetGrid::PAGE));
    page->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
    page->setPosition(ZDPetGrid::pagePosition(p, pages));
    frame->addChild(page);
    // The second condition ends the last page early. If PER_PAGE were 25, 30 pets would put j 0 to
    // 24 on page 0 and j 25 to 29 on page 1.
    for (int k = 0; k < ZDPetGrid::PER_PAGE && p * ZDPetGrid::PER_PAGE + k < n; ++k) {
      const int j = p * ZDPetGrid::PER_PAGE + k;
      const std::string& id = ids[j];
      kit::Node* holder = kit::Node::create();
      holder->setContentSize(kit::Size(ZDPetGrid::CELL, ZDPetGrid::CELL));
      holder->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
      const kit::Vec2 at = ZDPetGrid::holderPosition(j);
      // The y from holderPosition counts from the top edge of the page, while a child is placed
      // from the bottom. Adding PAGE converts it: -50 on a page of 500 becomes 450.
      holder->setPosition(kit::Vec2(at.x, ZDPetGrid::PAGE + at.y));
      holder->setName(id);
      page->addChild(holder);
      kit::Sprite* thumb =
          kit::Sprite::create(zdsh_getImgNamePetThumb(user->getPetIdFromUserPetId(id), "small"));
      // A pet whose picture can't be loaded gets an empty sprite of cell size, so the icons and
      // the party mark still have a node to sit on and a centre to be placed from.
      if (!thumb) {
        thumb = kit::Sprite::create();
        thumb->setContentSize(kit::Size(ZDPetGrid::CELL, ZDPetGrid::CELL));
      }
      thumb->setName("thumb");
      thumb->setPosition(qm_getNodeLocalCenterPt(holder));
      holder->addChild(thumb);

      kit::ui::Widget* touch = kit::ui::Widget::create();
      touch->setContentSize(kit::Size(ZDPetGrid::CELL, ZDPetGrid::CELL));
      touch->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
      // Touch widgets are children of the whole frame, not of a page, so their position depends on
      // the total page count as well as on j. Their z order of 1 keeps them above the pages.
      touch->setPosition(ZDPetGrid::touchPosition(j, pages));
      touch->setName(id);
      frame->addChild(touch, 1);
      touches.emplace_back(id, touch);

      zdsh_addIconsToPetThumb(thumb, zddh_getPetLv(user->getPetExp(id)), user->getPetGrowRank(id),
                              user->getPetKakuseiRank(id), user->getNumTotalKakusei(id));
      const int set = ZDPetListOrder::setIndexOf(setIndexTable, id);
      // setIndexOf reports a pet that is in no set with a value not below NO_SET. Set indices
      // start at 0 and picture names at 1, so set 0 uses "img_ic_ptm1.png". The frame is looked up
      // first because the sprite made from it is used without a null check.
      if (set < ZDPetListOrder::NO_SET) {
        const std::string mark = "img_ic_ptm" + qm_itos(set + 1) + ".png";
        if (kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(mark)) {
          kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(mark);
          sprite->setName("partyMark");
          sprite->setPosition(qm_getNodeLocalCenterPt(thumb) + kit::Vec2(0, -35));
          thumb->addChild(sprite);
        }
      }
    }
  }
  // Entries are added or replaced by id; those already in the map for other pets remain, so a
  // caller that reuses a map must clear it itself.
  for (const auto& [id, touch] : touches) touchWidgets[id] = touch;
  QMPositionSwitchingMotionDirector* director =
      zdpet_attachGridDirector(frame, ZDPetGrid::PAGE, touches, [onTap](kit::ui::Widget* touch, const std::string& id) {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
        if (onTap) onTap(touch, id);
      });
  // The pager is looked up by name at each page change, so no widget pointer is kept in the
  // callback.
  director->onPageChanged = [this, pagerName](QMPositionSwitchingMotionDirector* moved) {
    zdpet_setPagerIndex(zdsh_widget(widgetNameMap, pagerName), moved->getIndex());
  };

  zdpet_placePager(zdsh_widget(widgetNameMap, pagerName), pages, QMSimplePagerIcon::VERTICAL);
}

// Shows all pets the user owns, for callers that have no use for the sorted order.
void ZDSceneHome::drawPetList(kit::ui::Widget* container, const std::string& pagerName, const kit::Vec2& position,
                              WidgetNameMap& touchWidgets, PetTapCallback onTap) {
  std::vector<std::string> sorted;
  drawPetList(container, ZDUserData::getInstance()->getUserPetIdsAll(), pagerName, position, touchWidgets, sorted,
              std::move(onTap));
}

// Shows the given pets and drops the sorted order, as the fusion list does with its candidates.
void ZDSceneHome::drawPetList(kit::ui::Widget* container, std::vector<std::string> userPetIds,
                              const std::string& pagerName, const kit::Vec2& position, WidgetNameMap& touchWidgets,
                              PetTapCallback onTap) {
  std::vector<std::string> sorted;
  drawPetList(container, std::move(userPetIds), pagerName, position, touchWidgets, sorted, std::move(onTap));
}

// Redraws the whole list screen, including count, order label and buttons. It serves both as the
// first drawing and as the refresh after a new order is chosen or updatePetListPages finds its
// grid in place.
void ZDSceneHome::drawPetListPage() {
  QMAnalytics::logScreen("ペット一覧");
  kit::ui::Widget* listPage = zdpet_page(pageMap, "ペット画面");
  WidgetNameMap touches;
  drawPetList(listPage, "g_petlist_pager", kit::Vec2(20, 223), touches,
              [this](kit::ui::Widget*, const std::string& id) {
                // The touch filter goes up before the detail page is requested. The first callback
                // takes it down and hides the list page, and the second makes the list page
                // visible again.
                showWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ出現");
                showPetDetail(
                    id, "normal",
                    [this] {
                      hideWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ消える");
                      qm_safeSetVisible(zdpet_page(pageMap, "ペット画面"), false);
                    },
                    [this] { qm_safeSetVisible(zdpet_page(pageMap, "ペット画面"), true); }, nullptr);
              });
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_petlist"), false);
  drawNumPet(zdsh_widget(widgetNameMap, "g_stso_petlist_num_pet"));
  drawPetListOrderLabel(zdsh_widget(widgetNameMap, "g_stso_petlist_label_order"));
  zdpet_bindOrderButton(*this, "g_petlist_btn_order", [this] { drawPetListPage(); });
  if (kit::ui::Widget* sell = zdsh_widget(widgetNameMap, "g_stso_home_btn_to_sell")) {
    qm_setTapCallback(sell, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      drawPetSellList();
      showMenu("ペット一括売却");
    });
  }
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_home_btn_petlist_back")) {
    qm_setTouchBeganCallback(back, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      showPrevMenu([this] {
        // Once the grid is gone, updatePetListPages passes over this page until it is drawn again.
        if (kit::ui::Widget* listPage = zdpet_page(pageMap, "ペット画面"))
          listPage->removeChildByName("petlist_texture_layout", true);
      });
    });
  }
}

// Binds the chooser's buttons to onChoose. A button's name without "stso_" is the order key handed
// over, so a button named "stso_abc" would give "abc"; renaming a button therefore changes the key
// that gets stored. The cancel button sits among the same children and is left out by name.
void ZDSceneHome::drawPetListOrderPage(std::function<void(const std::string&)> onChoose) {
  if (kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_pet_order_frame")) {
    for (kit::Node* child : frame->getChildren()) {
      auto* button = dynamic_cast<kit::ui::Button*>(child);
      if (!button || button->getName() == "g_stso_pet_order_btn_cancel") continue;
      const std::string key = qm_strReplace(button->getName(), "stso_", "");
      qm_setTapCallback(button, [this, key, onChoose] {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
        if (onChoose) onChoose(key);
        hideWidget(zdpet_page(pageMap, "ペット表示順"), "ペット表示順消える");
      });
    }
  }
  if (kit::ui::Widget* cancel = zdsh_widget(widgetNameMap, "g_stso_pet_order_btn_cancel")) {
    qm_setTouchBeganCallback(cancel, [this] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(zdpet_page(pageMap, "ペット表示順"), "ペット表示順消える");
    });
  }
}

// An order without a label id clears the text, so that no label from an earlier order is left
// behind.
void ZDSceneHome::drawPetListOrderLabel(kit::ui::Widget* label) {
  auto* text = dynamic_cast<kit::ui::Text*>(label);
  if (!text) return;
  const std::string id =
      ZDPetListOrder::labelId(QMUserConfig::getInstance()->getString(ZDPetListOrder::SETTING_KEY));
  text->setString(id.empty() ? "" : QMStrings::getString(id));
}

void ZDSceneHome::drawNumPet(kit::ui::Widget* label) {
  auto* text = dynamic_cast<kit::ui::Text*>(label);
  if (!text) return;
  const int count = static_cast<int>(ZDUserData::getInstance()->getUserPetIdsAll().size());
  text->setString(qm_itos(count) + "/" + qm_itos(ZDGameCommon::MAX_NUM_USER_PET));
  // White while there is room and red from the limit on: with a limit of 100, 99 is white and 100
  // is red.
  text->setTextColor(count < ZDGameCommon::MAX_NUM_USER_PET ? kit::Color4B(255, 255, 255, 255)
                                                            : ZDGameCommon::COLOR_TEXT_RED_1);
}

// Redraws those grid pages that hold a grid at the moment. The presence of
// "petlist_texture_layout" is the only sign used, which is why screens remove it when they are
// left. Each refresh goes through the screen's own draw method, so its labels and callbacks are
// renewed too.
void ZDSceneHome::updatePetListPages() {
  for (const char* name : kGridPages) {
    kit::ui::Widget* gridPage = zdpet_page(pageMap, name);
    if (!gridPage || !gridPage->getChildByName("petlist_texture_layout")) continue;
    // Converted to std::string because comparing the plain char pointers with == would compare
    // addresses and not the text.
    const std::string page = name;
    if (page == "ペット画面") {
      drawPetListPage();
    } else if (page == "ペット一括売却") {
      drawPetSellList();
    } else if (page == "ペット入れ替え") {
      // Two exchange screens share this page, so petChangeMode tells which of them has to be
      // redrawn.
      if (petChangeMode == "drawFriendPetChange") {
        drawFriendPetChange();
      } else {
        drawPetChange(petChangeSlot);
      }
    } else {
      // The last branch takes any name not matched above, so a page added to kGridPages needs its
      // own branch. It also relies on gouseiBaseUserPetId still naming the base being displayed.
      drawPetGouseiList(gouseiBaseUserPetId);
    }
  }
}

void ZDSceneHome::deletePetListTextures() {
  for (const char* name : kGridPages) {
    if (kit::ui::Widget* gridPage = zdpet_page(pageMap, name))
      gridPage->removeChildByName("petlist_texture_layout", true);
  }
}

// One mark per pet: an id already in checkMarks is ignored. Taking a mark off therefore means
// erasing its entry too, or the pet can't be marked again.
void ZDSceneHome::addCheckMark(kit::ui::Widget* target, const std::string& userPetId) {
  if (!target || checkMarks.count(userPetId)) return;
  kit::ui::ImageView* mark = kit::ui::ImageView::create("img_ic_tick.png", kit::ui::ImageView::TextureResType::PLIST);
  mark->setPosition(qm_getNodeLocalCenterPt(target));
  target->addChild(mark);
  checkMarks[userPetId] = mark;
}

void ZDSceneHome::preloadPetSmallImages() {
  std::set<std::string> species;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  // Collected in a set because several pets can share a species and so the same picture.
  for (const std::string& id : user->getUserPetIdsAll()) species.insert(user->getPetIdFromUserPetId(id));
  int taken = 0;
  for (const std::string& petId : species) {
    // The limit counts species looked at, not pictures loaded: one already in the cache uses up a
    // place as well.
    if (taken++ >= 100) break;
    const std::string file = zdsh_getImgNamePetThumb(petId, "small");
    if (kit::TextureCache::getInstance()->getTextureForKey(file)) continue;
    if (kit::Sprite* sprite = kit::Sprite::create(file)) {
      // The sprite is there to hold its picture, not to be seen: it is hidden, placed far off
      // screen and kept as a child of the scene.
      sprite->setName("preload_" + file);
      sprite->setPosition(kit::Vec2(-10000, -10000));
      sprite->setVisible(false);
      addChild(sprite);
    }
  }
}

// Connects a screen's order button with the chooser page they all share. Choosing an order stores
// it and then runs redraw, which for the list screens comes back here and binds the chooser again.
void zdpet_bindOrderButton(ZDSceneHome& home, const std::string& buttonName, std::function<void()> redraw) {
  ZDSceneHome* scene = &home;
  if (kit::ui::Widget* order = zdsh_widget(home.widgetNameMap, buttonName)) {
    qm_setTouchBeganCallback(order, [scene] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      scene->showWidget(zdpet_page(scene->pageMap, "ペット表示順"), "ペット表示順出現");
    });
  }
  // The chooser serves the screen drawn last, bound once this drawing is over.
  qm_doNextFrame(
      [scene, redraw] {
        scene->drawPetListOrderPage([redraw](const std::string& key) {
          // Stored before the redraw, because drawPetList and the order label read the order from
          // the user settings.
          zdpet_storeOrder(key);
          if (redraw) redraw();
        });
      },
      scene);
}
