// The pet collection book: the rarity list "ペット図鑑一覧", a rarity's page
// "ペット図鑑" with its paged grid of released species (never obtained ones
// as silhouettes, a newly drawn one revealed), the name balloon of a
// silhouette and the plain pet detail of a species.
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "pets/ZDPetCollection.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"

namespace {

using ResType = kit::ui::ImageView::TextureResType;

// One line of the rarity list: icon is loaded as a sprite frame, samplePet is the species pictured
// beside it, nameId is a string table id, and rarity is the key used both to count species and to
// open that rarity's page. The scale shrinks the sample picture alone.
struct RarityRow {
  const char* icon;
  const char* samplePet;
  const char* nameId;
  const char* rarity;
  float scale;
};
// The array order is the order on screen. Icon file numbers start at 0 while rarity keys start at
// 1, so "img_ic_petrare0.png" belongs to rarity "1". The sample pets are fixed and appear whether
// or not the player has obtained them.
const RarityRow kRarityRows[] = {{"img_ic_petrare0.png", "10000", "s293", "1", 0.7f},
                                 {"img_ic_petrare1.png", "11009", "s294", "2", 0.6f},
                                 {"img_ic_petrare2.png", "12001", "s295", "3", 0.5f}};

std::string shareText(int percent) { return QMStrings::getString("s297", {{"__n__", qm_itos(percent)}}); }

// Maps a species id to its obtained count, kept as a string. The result is a reference into the
// user data, so callers read the current dictionary without copying it.
const IQMUserData::StringMap& obtainedCounts() {
  return ZDUserData::getInstance()->getData()->getDictionary("petNumTotal");
}

// Presence of the key decides, not the number stored under it: an entry whose value is "0" would
// still count as obtained.
bool isObtained(const std::string& petId) { return obtainedCounts().count(petId) > 0; }

// The thumbnail of a species, or an empty 90 x 90 sprite without its picture.
kit::Sprite* createThumb(const std::string& petId) {
  kit::Sprite* thumb = kit::Sprite::create(zdsh_getImgNamePetThumb(petId, "small"));
  if (!thumb) {
    thumb = kit::Sprite::create();
    thumb->setContentSize(kit::Size(ZDPetCollection::CELL, ZDPetCollection::CELL));
  }
  return thumb;
}

}  // namespace

// The page is filled before the menu switches to it, so the rows are already in place when it
// appears.
void ZDSceneHome::showPetCollectionTypeList() {
  drawPetCollectionTypeListPage();
  showMenu("ペット図鑑一覧");
}

void ZDSceneHome::drawPetCollectionTypeListPage() {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_petclclist_list");
  if (!list) return;
  // The list widget outlives a visit; without clearing it, every redraw would append another set
  // of rows.
  list->removeAllItems();
  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  // One clock value serves all the counts below, so the total and the per-rarity shares refer to
  // the same moment.
  const std::string clock = ZDPetCollection::releaseClock(serverTimestamp);
  const std::vector<std::string> released = ZDPetCollection::releasedIds(pets, clock, "");
  std::unordered_map<std::string, std::string> shares;
  // With nothing released there is no denominator for a percentage, so the shares stay empty and
  // the total text is left as it was.
  if (!released.empty()) {
    for (const RarityRow& row : kRarityRows) {
      const int numReleased = static_cast<int>(ZDPetCollection::releasedIds(pets, clock, row.rarity).size());
      const int obtained = ZDPetCollection::numObtained(pets, obtainedCounts(), row.rarity);
      shares[row.rarity] = shareText(ZDPetCollection::rarityShare(obtained, numReleased));
    }
    const int total = ZDPetCollection::share(static_cast<int>(obtainedCounts().size()),
                                             static_cast<int>(released.size()));
    zdpet_setText(widgetNameMap, "g_stso_petclclist_pertotal",
                  QMStrings::getString("s296", {{"__n__", qm_itos(total)}}));
  }
  for (const RarityRow& row : kRarityRows) {
    list->pushBackDefaultItem();
    // The row just cloned from the list's item model is the last one, hence back().
    kit::ui::Widget* item = list->getItems().back();
    zdsh_setImage(item->getChildByName("icon"), row.icon, ResType::PLIST, false);
    if (kit::Node* sample = item->getChildByName("pet")) {
      zdsh_setPetImage(sample, row.samplePet, "normal");
      sample->setScale(row.scale);
    }
    zdpet_setText(item->getChildByName<kit::ui::Widget>("name"), QMStrings::getString(row.nameId));
    // operator[] yields an empty string for a rarity that got no share above, which blanks the
    // label when nothing is released.
    zdpet_setText(item->getChildByName<kit::ui::Widget>("stso_per"), shares[row.rarity]);
    // The tap handler captures its own string, so it does not depend on the loop variable once
    // this method has returned.
    const std::string rarity = row.rarity;
    qm_setTapCallback(item->getChildByName("bg"), [this, rarity] {
      zdsh_playSE("SE_001");
      showPetCollection(rarity);
    });
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petclclist_pager"), false);
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_petclclist_btn_back"), [this] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    showPrevMenu();
  });
}

// Plain browsing: an empty newPetId means no reveal. The page is shared with
// showPetCollectionWithNewPet, so both buttons are set explicitly here to undo what that method
// leaves behind.
void ZDSceneHome::showPetCollection(const std::string& rarity) {
  drawPetCollectionPage(rarity, "");
  showMenu("ペット図鑑");
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petclc_btn_back"), true);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petclc_btn_ok"), false);
}

// Same page, but opened to reveal a newly drawn species. The back button is hidden, so the way on
// is the OK button, and the page does not close itself: whatever follows is up to onOk. An empty
// onOk leaves just the sound.
void ZDSceneHome::showPetCollectionWithNewPet(const std::string& rarity, const std::string& newPetId, Callback onOk) {
  drawPetCollectionPage(rarity, newPetId);
  showMenu("ペット図鑑");
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petclc_btn_back"), false);
  if (kit::ui::Widget* ok = zdsh_widget(widgetNameMap, "g_stso_petclc_btn_ok")) {
    ok->setVisible(true);
    qm_setTapCallback(ok, [onOk] {
      zdsh_playSE("SE_002");
      if (onOk) onOk();
    });
  }
}

void ZDSceneHome::drawPetCollectionPage(const std::string& rarity, const std::string& newPetId) {
  QMAnalytics::logScreen("ペット図鑑");
  // A rarity missing from the map gives a title with an empty type instead of dereferencing end().
  const auto name = ZDGameCommon::RARE_ID_AND_STR_MAP.find(rarity);
  zdpet_setText(widgetNameMap, "g_stso_petclc_title",
                QMStrings::getString("s298", {{"__type__", name == ZDGameCommon::RARE_ID_AND_STR_MAP.end()
                                                               ? std::string()
                                                               : name->second}}));
  kit::ui::Widget* bookPage = zdpet_page(pageMap, "ペット図鑑");
  if (bookPage) bookPage->setOpacity(255);
  // The grid builder fills these two for callers that need the cells afterwards; this page relies
  // on the tap callback alone and drops them.
  WidgetNameMap cells;
  std::vector<std::string> ids;
  drawPetCollectionList(bookPage, "g_petclc_pager", kit::Vec2(20, 200), cells, ids, rarity, newPetId,
                        [this](kit::ui::Widget* cell, const std::string& petId) { tapPetCollectionCell(cell, petId); });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_petclc_btn_back"), [this] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    // The grid is removed in the callback handed to showPrevMenu, not before the call, so the book
    // still has its content when the switch starts. The page is looked up again at that point
    // instead of being captured.
    showPrevMenu([this] {
      if (kit::ui::Widget* shown = zdpet_page(pageMap, "ペット図鑑"))
        shown->removeChildByName("petlist_texture_layout", true);
    });
  });
}

// Builds the grid in container, replacing an earlier one. listIds is overwritten with the ids in
// display order, while touchWidgets is merged into, so entries from a previous call remain unless
// the caller clears them. With a null container neither is touched.
void ZDSceneHome::drawPetCollectionList(kit::ui::Widget* container, const std::string& pagerName,
                                        const kit::Vec2& position, WidgetNameMap& touchWidgets,
                                        std::vector<std::string>& listIds, const std::string& rarity,
                                        const std::string& newPetId, PetTapCallback onTap) {
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petclc_petname"), false);
  if (!container) return;
  container->removeChildByName("petlist_texture_layout", true);
  container->removeChildByName("pager", true);

  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  const std::vector<std::string> ids =
      ZDPetCollection::releasedIds(pets, ZDPetCollection::releaseClock(serverTimestamp), rarity);
  // Index k drives both the reveal and the opening page. A new pet that is not among the released
  // ids of this rarity is not revealed, and k falls back to 0, the first page.
  const auto found = std::find(ids.begin(), ids.end(), newPetId);
  const bool reveal = !newPetId.empty() && found != ids.end();
  const int k = reveal ? static_cast<int>(found - ids.begin()) : 0;
  const int n = static_cast<int>(ids.size());
  zdpet_setText(widgetNameMap, "g_stso_petclc_per",
                ids.empty() ? "" : shareText(ZDPetCollection::share(ZDPetCollection::numObtained(pets, obtainedCounts(), rarity), n)));
  listIds = ids;

  // The frame is as tall as all pages together, whereas the window shows one PAGE of it; the
  // director scrolls between them.
  const int pages = ZDPetCollection::pageCount(n);
  const float frameHeight = pages * ZDPetCollection::PAGE;
  kit::ui::Widget* frame = zdpet_createGridFrame(container, position, ZDPetCollection::WINDOW_WIDTH,
                                                 ZDPetCollection::PAGE, frameHeight);
  // The headless engine keeps no pixels, so each grid page stays one node of
  // 500 x 600 holding its thumbnails, where its picture would be.
  std::vector<std::pair<std::string, kit::ui::Widget*>> touches;
  kit::Sprite* newThumb = nullptr;
  for (int g = 0; g < pages; ++g) {
    kit::Node* gridPage = kit::Node::create();
    gridPage->setName("page" + qm_itos(g));
    gridPage->setContentSize(kit::Size(ZDPetCollection::PAGE_WIDTH, ZDPetCollection::PAGE));
    gridPage->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
    gridPage->setPosition(ZDPetCollection::pagePosition(g, pages));
    frame->addChild(gridPage);
    // The second condition cuts the last page short when the species do not fill it. Index i runs
    // across all pages, j within one.
    for (int j = 0; j < ZDPetCollection::PER_PAGE && g * ZDPetCollection::PER_PAGE + j < n; ++j) {
      const int i = g * ZDPetCollection::PER_PAGE + j;
      const std::string& id = ids[i];
      kit::Node* cell = kit::Node::create();
      cell->setName(id);
      cell->setContentSize(kit::Size(ZDPetCollection::CELL, ZDPetCollection::CELL));
      cell->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
      // Thumbnails sit in their page node, so this position is relative to the page; the touch
      // widgets below are children of the frame and need the page count to find their place in it.
      cell->setPosition(ZDPetCollection::cellPosition(i));
      gridPage->addChild(cell);
      kit::Sprite* thumb = createThumb(id);
      thumb->setName("thumb");
      thumb->setPosition(qm_getNodeLocalCenterPt(cell));
      // The tint multiplies the picture's colours, so this near-black value leaves the shape
      // visible but not the details.
      if (!isObtained(id)) thumb->setColor(qm_colorCodeTo3B("#111111"));
      cell->addChild(thumb);
      // The ordinary cell of the new species is hidden and a second, untinted thumbnail takes over
      // its place. Its touch widget is a child of the frame, not of the cell, so hiding the cell
      // does not hide it.
      if (reveal && i == k) {
        newThumb = createThumb(id);
        newThumb->setName("newPet");
        newThumb->setVisible(false);
        cell->setVisible(false);
      }
      kit::ui::Widget* touch = kit::ui::Widget::create();
      touch->setName(id);
      touch->setContentSize(kit::Size(ZDPetCollection::CELL, ZDPetCollection::CELL));
      touch->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
      touch->setPosition(ZDPetCollection::touchPosition(i, pages));
      frame->addChild(touch, 1);
      touches.emplace_back(id, touch);
    }
  }
  for (const auto& [id, touch] : touches) touchWidgets[id] = touch;
  QMPositionSwitchingMotionDirector* director =
      zdpet_attachGridDirector(frame, ZDPetCollection::PAGE, touches, std::move(onTap));
  // The balloon is placed over a cell and does not scroll with the grid, so it is hidden when the
  // page changes. The pager name is captured by value because the callback outlives this call.
  director->onPageChanged = [this, pagerName](QMPositionSwitchingMotionDirector* moved) {
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petclc_petname"), false);
    zdpet_setPagerIndex(zdsh_widget(widgetNameMap, pagerName), moved->getIndex());
  };

  if (newThumb) {
    // Frame coordinates counted down from the top, five columns 100 apart. With two pages of 600,
    // frameHeight is 1200: k = 7 gives x = 45 + 2 * 100 = 245 and y = 1200 - 100 - 45 = 1055,
    // while k = 32 gives x = 245 and y = 1200 - 600 - 45 = 555, in the top row of the second page.
    newThumb->setPosition(kit::Vec2(static_cast<float>(static_cast<int>(45 + (k % 5) * 100)),
                                    static_cast<float>(static_cast<int>(frameHeight - (k / 5) * 100 - 45))));
    frame->addChild(newThumb, 2);
    // The callback holds a bare pointer to a child of the frame, so it must not run once the grid
    // has been removed.
    qm_delay(1.0f, [this, newThumb] { revealNewPetInCollection(newThumb); }, newThumb);
  }

  kit::ui::Widget* marker = zdsh_widget(widgetNameMap, pagerName);
  zdpet_placePager(marker, pages, QMSimplePagerIcon::VERTICAL);
  // Opens on the page holding the new species. The marker is set by hand next, so it agrees with
  // the grid whether or not the jump reports a page change.
  director->jumpTo(k / ZDPetCollection::PER_PAGE);
  zdpet_setPagerIndex(marker, k / ZDPetCollection::PER_PAGE);

  const QMGameParameter* tuning = QMGameParameter::getInstance();
  // Runs last on purpose: the old grid is gone and the new thumbnails already hold their textures,
  // so what gets dropped is what nothing uses any more.
  if (tuning && tuning->getBool("未使用テクスチャを都度消去する", 0)) kit::TextureCache::getInstance()->removeUnusedTextures();
}

// Called one second after the grid is drawn. Nothing in this method makes the thumbnail visible,
// so the loaded action has to; the sparkle is its child and cannot be seen while it is hidden.
void ZDSceneHome::revealNewPetInCollection(kit::Sprite* thumb) {
  if (QMSoundManager::getInstance()) QMSoundManager::getInstance()->playSE("SE_302");
  thumb->setVisible(false);
  if (kit::Action* appear = actionReader ? actionReader->getAction("コレクションアイテム取得_A") : nullptr)
    thumb->runAction(appear);
  kit::ParticleSystem* sparkle = zdsh_createParticle("Kirakira02.plist");
  if (!sparkle) return;
  sparkle->setName("sparkle");
  sparkle->setScale(1.5f);
  sparkle->setVisible(false);
  sparkle->setPosition(qm_getNodeLocalCenterPt(thumb));
  // A negative order draws the sparkle behind the thumbnail.
  thumb->addChild(sparkle, -1);
  // The sparkle shows from 0.5 to 1.0 seconds after the reveal starts, then removes itself. The
  // system is restarted at the moment it becomes visible, so the burst is seen from its beginning.
  // The action runs on the sparkle itself, which keeps the captured pointer valid inside the
  // callback.
  sparkle->runAction(kit::Sequence::create(kit::DelayTime::create(0.5f), kit::CallFunc::create([sparkle] {
                                             sparkle->resetSystem();
                                             sparkle->setVisible(true);
                                           }),
                                           kit::DelayTime::create(0.5f), kit::RemoveSelf::create()));
}

// An obtained species opens its detail. The filter page shown first is taken away again once the
// detail is up, at which point the book is hidden too; onClose brings the book back. A silhouette
// just gets the name balloon, and nothing is opened.
void ZDSceneHome::tapPetCollectionCell(kit::ui::Widget* cell, const std::string& petId) {
  if (isObtained(petId)) {
    zdsh_playSE("SE_001");
    showWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ出現");
    showPetPlainDetail(
        petId,
        [this] {
          hideWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ消える");
          qm_safeSetVisible(zdpet_page(pageMap, "ペット図鑑"), false);
        },
        [this] { qm_safeSetVisible(zdpet_page(pageMap, "ペット図鑑"), true); }, nullptr);
    return;
  }
  kit::ui::Widget* balloon = zdsh_widget(widgetNameMap, "g_petclc_petname");
  if (!balloon) return;
  zdpet_setText(balloon->getChildByName<kit::ui::Widget>("stso_name"),
                mstPet ? mstPet->getData()->getVal(petId, "名前") : "");
  // The cell lies deep inside the scrolled frame, so its corner goes through world space into the
  // book page's space to give the balloon its position.
  kit::Vec2 at = cell->convertToWorldSpace(kit::Vec2(0, 0));
  if (kit::ui::Widget* bookPage = zdpet_page(pageMap, "ペット図鑑")) at = bookPage->convertToNodeSpace(at);
  // Starts 10 below the cell's centre, and the move below lifts it by 10. For a 90 x 90 cell with
  // its corner at (100, 300), the balloon starts at (145, 335) and comes to rest at (145, 345).
  balloon->setPosition(at + kit::Vec2(0, -10) + qm_getNodeLocalCenterPt(cell));
  balloon->setVisible(true);
  balloon->setOpacity(0);
  // Lets the name label fade together with the balloon.
  balloon->setCascadeOpacityEnabled(true);
  // One showing lasts 0.5 + 2.0 + 0.5 = 3 seconds. If another silhouette is tapped within that
  // time, the old sequence would otherwise go on and hide the balloon early.
  balloon->stopAllActions();
  balloon->runAction(kit::Sequence::create(
      kit::Spawn::create(kit::FadeIn::create(0.3f),
                         kit::EaseCubicActionOut::create(kit::MoveBy::create(0.5f, kit::Vec2(0, 10)))),
      kit::DelayTime::create(2.0f), kit::FadeOut::create(0.5f), kit::Hide::create()));
}

// Sends one event before drawing and another after the page is shown, with onShown run just ahead
// of the second. onClose and onClosed are not used until the back button is tapped.
void ZDSceneHome::showPetPlainDetail(const std::string& petId, Callback onShown, Callback onClose, Callback onClosed) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BEFORE_SHOW_PET_DETAIL");
  QMAnalytics::logScreen("ペット詳細");
  drawPetPlainDetail(petId, onClose, onClosed);
  zdpet_showPetDetailPage(*this, [onShown] {
    if (onShown) onShown();
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_PET_DETAIL");
  });
}

// Fills the detail page from master data for a species, not for a pet the player owns, so stamina
// and effects use fixed starting values. A missing master or row leaves blank texts.
void ZDSceneHome::drawPetPlainDetail(const std::string& petId, Callback onClose, Callback onClosed) {
  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  const QMCSVData::Row row = pets ? pets->getDataById(petId) : QMCSVData::Row();
  auto cell = [&row](const char* column) { return qm_mvss(row, column, ""); };

  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_icon_new"), false);
  zdpet_setRarityIcon(zdsh_widget(widgetNameMap, "g_petdetail_icon_rare"), cell("レア"));
  zdpet_setText(widgetNameMap, "g_stso_petdetail_petname", cell("名前"));
  zdpet_setText(widgetNameMap, "g_petdetail_stamina",
                "+" + qm_itos(zddh_getPetStamina(0, qm_stoir(cell("スタミナ"), 0), ZDGameCommon::PET_GROW_RANK_E)));
  const std::vector<std::string> effects = mstPet ? mstPet->getPetKoukaIds(petId, 1) : std::vector<std::string>();
  // Goes over all label slots, not just the effects found, so labels left from a previously drawn
  // species are hidden. With two known effects, labels 0 and 1 show and the rest disappear; an id
  // absent from the effect master is hidden as well.
  for (int i = 0; i < ZDGameCommon::MAX_NUM_PET_KOUKA; ++i) {
    kit::ui::Widget* label = zdsh_widget(widgetNameMap, "g_petdetail_kouka_" + qm_itos(i));
    const std::string id = i < static_cast<int>(effects.size()) ? effects[i] : "";
    const bool known = !id.empty() && mstKouka && !mstKouka->getDataById(id).empty();
    if (known) zdpet_setText(label, mstKouka->getVal(id, "名称"));
    qm_safeSetVisible(label, known);
  }
  const std::string skill = cell("スキル");
  zdpet_setText(widgetNameMap, "g_stso_petdetail_leaderskill_name",
                mstActiveSkill ? mstActiveSkill->getVal(skill, "名称") : "");
  zdpet_setText(widgetNameMap, "g_petdetail_leaderskill_explain",
                mstActiveSkill ? mstActiveSkill->getVal(skill, "効果") : "");
  zdsh_setPetImage(zdsh_widget(widgetNameMap, "g_petdetail_petimg"), petId, "normal");
  if (kit::ui::Widget* glow = zdsh_widget(widgetNameMap, "g_petdetail_petbg")) {
    glow->setScale(1.5f);
    glow->setVisible(false);
  }
  const std::string mineral = mstPet ? mstPet->getFavJewelId(petId) : "";
  zdsh_setImage(zdsh_widget(widgetNameMap, "g_stso_petdetail_favorite_icon2"), zdsh_getImgNameFieldObject(mineral, ""),
                ResType::PLIST, false);
  zdpet_setText(widgetNameMap, "g_stso_petdetail_favorite2", mstBlock ? mstBlock->getVal(mineral, "名前") : "");
  const auto obtained = obtainedCounts().find(petId);
  // A species without an entry gets an empty number here, not 0.
  zdpet_setText(widgetNameMap, "g_stso_petdetail_total_num",
                QMStrings::getString("s274", {{"__n__", obtained == obtainedCounts().end() ? "" : obtained->second}}));
  const std::string illustrator = cell("イラストレータ");
  zdpet_setText(widgetNameMap, "g_stso_petdetail_illust", illustrator);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_petdetail_illust_label"), !illustrator.empty());
  // These widgets keep their visibility between draws, so both the hidden and the shown set are
  // applied each time.
  for (const char* hidden : {"g_gauge_frame_exp", "g_petdetail_frame01", "g_petdetail_frame02",
                             "g_stso_petdetail_btn_detail", "g_stso_petdetail_btn_feed", "g_stso_petdetail_btn_gousei",
                             "g_stso_petdetail_btn_ok"})
    qm_safeSetVisible(zdsh_widget(widgetNameMap, hidden), false);
  for (const char* shown : {"g_petdetail_frame03", "g_petdetail_detail_frame"})
    qm_safeSetVisible(zdsh_widget(widgetNameMap, shown), true);
  if (kit::ui::Widget* container = zdsh_widget(widgetNameMap, "g_petdatail_frame")) container->setPositionX(0);

  if (kit::ui::Widget* effectsButton = zdsh_widget(widgetNameMap, "g_petdetail_btn_kouka_detail")) {
    const int species = qm_stoir(petId, 0);
    // The list takes vectors, so the single species is passed as one entry in each, with the same
    // 1 that was used to look up the effects above. The masters are read when the button is
    // tapped, not now.
    qm_setTapCallback(effectsButton, [this, species] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      zdsh_showPetKoukaList(UIFILE, widgetNameMap, mstPet.get(), mstKouka.get(), std::vector<int>{species},
                            std::vector<int>{1}, std::vector<ZDPetKakuseiData>{ZDPetKakuseiData()}, "normal",
                            nullptr);
    });
  }
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petdetail_btn_back")) {
    back->setVisible(true);
    // Limited to one tap so that closing, and with it onClose and onClosed, is not started twice
    // by a quick double tap.
    qm_setTapCallbackOneTapOnly(back, [this, onClose, onClosed] { zdpet_closePetDetail(*this, onClose, onClosed); });
  }
}
