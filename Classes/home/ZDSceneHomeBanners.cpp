// The home page's banner strip, which pages by itself every 5 s and opens
// what a banner links to, and the PR windows shown one after another on
// entering the home, each with a "read" check box that keeps it from
// showing again.
#include <algorithm>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

// The same name serves for the page that holds the window and for the window itself in getUi.
const char* const kPrWindow = "Ui_HomePR";
// The config array under this key holds the ids ticked as read; loading and saving must use the
// same key, or the ticks are lost on the next start.
const char* const kReadKey = "homepr_read";
// The link of a banner that opens the game's page of the outside community.
const char* const kCommunityLink = "COMMUNITY";
constexpr float kPagerInterval = 5.0f;

// Asks first whether the service exists, so that reporting an event does not itself create it.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

void playSE(const char* name) {
  if (QMSoundManager* sounds = QMSoundManager::getInstance()) sounds->playSE(name);
}

// A missing key and an empty value both read as "", so callers test only for emptiness.
std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

// The last record whose "id" is the id; null when none.
const TextMap* lastWithId(const std::vector<TextMap>& records, const std::string& id) {
  // The loop does not stop at a match, so a later record with the same id replaces an earlier one.
  // The result points into the caller's vector and holds only while that vector is unchanged.
  const TextMap* found = nullptr;
  for (const TextMap& record : records)
    if (field(record, "id") == id) found = &record;
  return found;
}

// A picture name and its link: the text before the first ":" and all that
// follows it (a web address keeps its own ":"); the link is absent
// without a ":".
std::vector<std::string> pictureAndLink(const std::string& piece) {
  // "a.png:NEWS_12" gives {"a.png", "NEWS_12"} and "a.png" gives one part. "a.png:" gives two
  // parts with an empty link, so callers test the number of parts before reading the second.
  const size_t colon = piece.find(':');
  if (colon == std::string::npos) return {piece};
  return {piece.substr(0, colon), piece.substr(colon + 1)};
}

// qm_startsWith takes the prefix first; this wrapper puts the text first, as the link checks read.
bool startsWith(const std::string& text, const std::string& prefix) { return qm_startsWith(prefix, text); }

// Only links to web pages go to the browser.
bool isWebLink(const std::string& link) { return startsWith(link, "http://") || startsWith(link, "https://"); }

}  // namespace

// Rebuilds the strip from bannerImagenames and may be called again at any time, so items, dots and
// timer of the previous call are removed before new ones are added.
void ZDSceneHome::drawHomeBanners() {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_banner_list");
  if (!list) return;
  kit::ui::Widget* placeholder = zdsh_widget(widgetNameMap, "g_home_banner_pager");
  if (bannerImagenames.empty()) {
    list->setVisible(false);
    qm_safeSetVisible(placeholder, false);
    return;
  }
  std::vector<std::string> pictures;
  std::unordered_map<std::string, std::string> links;
  // A comma ends a piece, so neither a picture name nor a link can contain one.
  // "a.png:NEWS_3,b.png" yields two pictures and one link.
  for (const std::string& piece : qm_split(field(bannerImagenames, "banner_imagenames"), ',')) {
    std::vector<std::string> parts = pictureAndLink(piece);
    // A picture that is not on the device is left out here, so the items, the dots and the timer
    // all count only pictures that can be shown.
    if (parts[0].empty() || !zdsh_isFileExists(parts[0])) continue;
    pictures.push_back(parts[0]);
    // emplace keeps the first link if a picture name comes twice.
    if (parts.size() > 1) links.emplace(parts[0], parts[1]);
  }
  if (pictures.empty()) {
    list->setVisible(false);
    return;
  }
  list->setVisible(true);
  list->removeAllItems();
  list->setPosition(kit::Vec2(0, 0));
  // The timer node was added as a plain child, not as a list item, so it is removed by name. Left
  // in place, it would go on paging the previous director beside the new timer.
  qm_safeRemoveChildByName(list, "scheduler", true);

  // Maps a picture name to its item so that a tapped item leads to its link. The pointers do not
  // keep the items alive; the list owns them.
  std::unordered_map<std::string, kit::ui::Widget*> items;
  for (const std::string& picture : pictures) {
    list->pushBackDefaultItem();
    if (list->getItems().empty()) break;
    kit::ui::Widget* item = list->getItems().back();
    if (auto* image = item->getChildByName<kit::ui::ImageView>("img")) {
      image->loadTexture(picture, kit::ui::ImageView::TextureResType::LOCAL);
      items[picture] = item;
    }
    // Lets the item's children fade together with whatever fades the strip.
    qm_setCascadeOpacityEnabledRecursively(item, true);
  }

  // This one count decides whether there are dots and a timer, and where the paging wraps round.
  const int count = static_cast<int>(pictures.size());
  QMPositionSwitchingMotionDirector* director = zdsh_setupHorizontalListUsingQMPsmd(list, 540, 540, "psmd");
  if (director) {
    // The dots are looked up at each page change instead of being captured, because a redraw
    // replaces them and a single banner has none; in that case nothing happens.
    director->onPageChanged = [this](QMPositionSwitchingMotionDirector* changed) {
      kit::ui::Widget* holder = zdsh_widget(widgetNameMap, "g_home_banner_pager");
      kit::Node* parent = holder ? holder->getParent() : nullptr;
      if (auto* dots = parent ? dynamic_cast<QMSimplePagerIcon*>(parent->getChildByName("pager")) : nullptr)
        dots->setIndex(changed->getIndex(), false);
    };
    // Both maps are captured by value, since the locals are gone when a tap arrives.
    director->onTap = [this, items, links](const kit::Vec2& point) { tapHomeBanner(point, items, links); };
  }

  // The placeholder only marks where the dots belong: it stays hidden and lends them its parent
  // and position.
  if (placeholder) {
    placeholder->setVisible(false);
    if (kit::Node* parent = placeholder->getParent()) {
      while (kit::Node* old = parent->getChildByName("pager")) parent->removeChild(old, true);
      // The old dots are already removed at this point, so going from several banners to one
      // leaves no dots behind.
      if (count >= 2) {
        QMSimplePagerIcon* dots =
            QMSimplePagerIcon::create(kit::Sprite::createWithSpriteFrameName("img_ic_page_on.png"),
                                      kit::Sprite::createWithSpriteFrameName("img_ic_page.png"), count, 20,
                                      QMSimplePagerIcon::HORIZONTAL);
        if (dots) {
          dots->setName("pager");
          qm_setCascadeOpacityEnabledRecursively(dots, true);
          dots->setPosition(placeholder->getPosition());
          parent->addChild(dots);
        }
      }
    }
  }

  // A single banner has no page to turn to, so it gets no timer.
  if (count >= 2 && director) {
    kit::Node* timer = kit::Node::create();
    timer->setName("scheduler");
    list->addChild(timer);
    // Starts at 1 because page 0 is on view first. It is shared so that the value lasts from tick
    // to tick; with three banners the targets run 1, 2, 0, 1.
    auto nextPage = std::make_shared<int>(1);
    // The counted reference keeps the director alive as long as the timer's callback may use it.
    kit::RefPtr<QMPositionSwitchingMotionDirector> pager(director);
    timer->schedule(
        [pager, nextPage, count](float) {
          // A tick during a motion is dropped without advancing the target, so the next tick tries
          // the same page.
          if (pager->isMotion()) return;
          pager->scrollTo(*nextPage, 0.3f);
          *nextPage = *nextPage + 1 >= count ? 0 : *nextPage + 1;
        },
        kPagerInterval, "pager");
  }
}

// Finds the item under the screen point and chooses the action by the start of its link. A link
// that matches no branch, or an id that finds no record, opens nothing, though the tap sound has
// already played.
void ZDSceneHome::tapHomeBanner(const kit::Vec2& point, const std::unordered_map<std::string, kit::ui::Widget*>& items,
                                const std::unordered_map<std::string, std::string>& links) {
  for (const auto& [picture, item] : items) {
    if (!qm_hitTestWithScreenPos(item, point)) continue;
    playSE("SE_001");
    auto linked = links.find(picture);
    // A banner without a link gets "", which no branch accepts.
    const std::string link = linked == links.end() ? "" : linked->second;
    if (isWebLink(link)) {
      sendEvent("GAME_EVENT_BTN_OK");
      // The link was tested before decoding, so its scheme must stand unencoded in the data while
      // the rest may be encoded.
      QMPlatformUtils::openURL(qm_urlDecorde(link));
    } else if (startsWith(link, "NEWS_")) {
      // "NEWS_12" looks for the news record with id "12".
      if (const TextMap* news = lastWithId(newsData, qm_strReplace(link, "NEWS_", ""))) {
        sendEvent("GAME_EVENT_BTN_OK");
        // The page is filled before it is shown; the first callback hides it again, the second has
        // nothing to do.
        drawNewsDetail(
            *news, [this](const std::string&) { hideWidget(page("ニュース詳細"), "ニュース詳細消える"); },
            [](const std::string&) {});
        showWidget(page("ニュース詳細"), "ニュース詳細出現");
      }
    } else if (startsWith(link, "GACHA_")) {
      const std::string id = qm_strReplace(link, "GACHA_", "");
      // A banner can still be listed when its gacha is not in term, in which case a message
      // appears instead of the page.
      if (isGacheInTerm(id)) {
        drawGachaDetailPage(id, false);
        showMenu("ガチャ詳細");
        // The gacha page was reached without the global menu, so this button is made tappable
        // again by hand.
        if (auto* button = zdsh_widgetAs<kit::ui::Button>(widgetNameMap, "g_home_globalmenu_btn_0")) {
          button->setHighlighted(false);
          button->setTouchEnabled(true);
        }
      } else {
        zdsh_MessageBoxParameter box;
        box.message = QMStrings::getString("s192");
        zdsh_showMessageBox(widgetNameMap, box, nullptr);
      }
    } else if (startsWith(link, "HOMEPR_")) {
      // showHomePR does not look at the read ids, so a banner reopens even a PR ticked as read.
      // The null callback means that no further PR follows.
      if (const TextMap* pr = lastWithId(homePRDataList, qm_strReplace(link, "HOMEPR_", ""))) {
        sendEvent("GAME_EVENT_BTN_OK");
        showHomePR(*pr, nullptr);
      }
    } else if (link == kCommunityLink) {
      QMPlatformUtils::openOfficialCommunity(ZDGameCommon::COMMUNITY_GAME_PAGE_ID,
                                             ZDGameCommon::COMMUNITY_GAME_SCHEME);
    }
  }
}

// Reads the config only while the list in memory is empty. The check box saves each change at
// once, so reading again after the last tick is removed gives an empty list too.
void ZDSceneHome::loadHomePrReadIds() {
  if (!homePrReadIds.empty()) return;
  if (QMUserConfig* config = QMUserConfig::getInstance()) homePrReadIds = config->getArray(kReadKey);
}

// Shows one PR in a window that is created once and reused. onClosed, which may be null, runs when
// the window has hidden, and showHomePRs uses it to go on to the next PR.
void ZDSceneHome::showHomePR(const TextMap& record, Callback onClosed) {
  createWindowToNodeIfEmpty(page(kPrWindow), kPrWindow);
  std::shared_ptr<QMUIWindow> window = getUi(kPrWindow);
  if (!window) return;
  // The page and the OK button need setting up only before the first showing.
  if (!window->isShowOnce()) {
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this] {
      qm_safeSetVisible(page(kPrWindow), true);
      zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_homepr_btn_ok"), [this] {
        if (std::shared_ptr<QMUIWindow> ui = getUi(kPrWindow)) ui->hide();
      });
    });
  }
  // Set on every call, because this handler and the next carry the record and the callback of this
  // call.
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [this, record] { fillHomePR(record); });
  window->setDefalutHandlers(QMUIWindow::DID_HIDE, [onClosed] {
    if (onClosed) onClosed();
  });
  // Comes after the handlers, since showing the window is what fills it.
  window->show();
}

// Fills the reused window, so everything an earlier PR may have changed is set again, also when
// this record has no link or picture.
void ZDSceneHome::fillHomePR(const TextMap& record) {
  const std::vector<std::string> parts = pictureAndLink(field(record, "banner_imagenames"));
  kit::Node* detail = zdsh_findNode(windowNodeNameMap, "g_homepr_btn_detail");
  kit::Node* ok = zdsh_findNode(windowNodeNameMap, "g_homepr_btn_ok");
  // Begins from the layout with OK alone; the branches below show the second button and move OK
  // from 240 to 352 to make room.
  qm_safeSetVisible(detail, false);
  if (ok) ok->setPositionX(240);
  // The invitation branch changes this label, so the usual one is restored first.
  zdsh_setNodeText(detail, QMStrings::getString("s058"));
  if (parts.size() >= 2) {
    const std::string& link = parts[1];
    const std::string newsId = startsWith(link, "NEWS_") ? link.substr(5) : "";
    // A link to a news record that is not in newsData leaves the detail button hidden.
    const TextMap* news = newsId.empty() ? nullptr : lastWithId(newsData, newsId);
    if (news) {
      qm_safeSetVisible(detail, true);
      if (ok) ok->setPositionX(352);
      // Copied because newsData may have changed by the time the button is tapped.
      const TextMap shown = *news;
      zdsh_setTapPositive(detail, [this, shown] {
        std::shared_ptr<QMUIWindow> ui = getUi(kPrWindow);
        if (!ui) return;
        // The news page opens only after the window has hidden. The one-time listener is
        // registered before hide(), so that it cannot miss the event.
        ui->addOnceListener(
            QMUIWindow::DID_HIDE,
            [this, shown] {
              drawNewsDetail(
                  shown, [this](const std::string&) { hideWidget(page("ニュース詳細"), "ニュース詳細消える"); },
                  [](const std::string&) {});
              showWidget(page("ニュース詳細"), "ニュース詳細出現");
            },
            0);
        ui->hide();
      });
    } else if (startsWith(link, "INVITE_") && link.substr(7) == "01") {
      // Only "INVITE_01" comes here; any other invitation code leaves the button hidden.
      qm_safeSetVisible(detail, true);
      if (ok) ok->setPositionX(352);
      zdsh_setNodeText(detail, QMStrings::getString("s059"));
      zdsh_setTapPositive(detail, [this] { showTweetConf(); });
    }
  }

  if (auto* box = dynamic_cast<kit::ui::CheckBox*>(zdsh_findNode(windowNodeNameMap, "g_homepr_chkbtn"))) {
    // A banner may open this window before showHomePRs has loaded the ids, so they are loaded here
    // as well.
    loadHomePrReadIds();
    const std::string id = field(record, "id");
    // The box may still show the state of the previous PR.
    box->setSelected(std::find(homePrReadIds.begin(), homePrReadIds.end(), id) != homePrReadIds.end());
    box->addEventListener([this, id](kit::Ref*, kit::ui::CheckBox::EventType type) {
      playSE("SE_001");
      if (type == kit::ui::CheckBox::EventType::SELECTED) {
        homePrReadIds.push_back(id);
      } else {
        // Removes every copy of the id, so one untick is enough even if the stored list holds it
        // twice.
        homePrReadIds.erase(std::remove(homePrReadIds.begin(), homePrReadIds.end(), id), homePrReadIds.end());
      }
      if (QMUserConfig* config = QMUserConfig::getInstance()) {
        config->setArray(kReadKey, homePrReadIds);
        config->save();
      }
    });
  }

  kit::Node* banner = zdsh_findNode(windowNodeNameMap, "g_homepr_banner");
  if (!parts.empty() && !parts[0].empty()) {
    zdsh_setImage(banner, parts[0], kit::ui::ImageView::TextureResType::LOCAL, true);
  } else {
    // Without a picture a tiny image replaces the one left by the previous PR.
    zdsh_setImage(banner, "space1x1.png", kit::ui::ImageView::TextureResType::PLIST, false);
  }
  kit::Node* body = zdsh_findNode(windowNodeNameMap, "g_homepr_body");
  zdsh_setNodeText(body, field(record, "body"));
  // Must follow the image, whose height it reads. The banner's y counts as its top edge: with y
  // 600 and height 200 the body goes to 390, leaving a gap of 10.
  if (body && banner) body->setPositionY(banner->getPositionY() - banner->getContentSize().height - 10);
}

// Walks homePRDataList by calling itself with the next index. With records 1, 2, 3 and 2 ticked as
// read, it shows 1, then 3 once 1 is closed, then calls onDone; an empty list calls onDone at
// once.
void ZDSceneHome::showHomePRs(int index, Callback onDone) {
  if (index < 0 || index >= static_cast<int>(homePRDataList.size())) {
    if (onDone) onDone();
    return;
  }
  loadHomePrReadIds();
  const TextMap record = homePRDataList[static_cast<size_t>(index)];
  const std::string id = field(record, "id");
  // Checked just before each showing, so a tick made in an earlier window of the same run counts
  // already.
  if (std::find(homePrReadIds.begin(), homePrReadIds.end(), id) != homePrReadIds.end()) {
    showHomePRs(index + 1, onDone);
    return;
  }
  // The window may close after the home is gone. The token is tested before any member is touched,
  // and then neither the next PR nor onDone runs.
  showHomePR(record, [this, index, onDone, token = liveness.token()] {
    if (token.alive()) showHomePRs(index + 1, onDone);
  });
}
