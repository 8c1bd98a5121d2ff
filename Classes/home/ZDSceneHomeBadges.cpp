// The count badges of the global-menu buttons and the home's own buttons,
// the heart-recovery popup and the tiled background picture.
#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Sprite.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"

namespace {

// Sends only when the event instance has already been created, so drawing or tapping here never
// brings it into being.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

const kit::Vec2 kGlobalMenuBadge(70, 75);
const kit::Vec2 kHomeButtonBadge(75, 80);

// A home button's badge: the node itself is shown only for a count above 0.
void drawHomeButtonBadge(kit::Node* node, int count) {
  // The widget lookup result is passed in unchecked, so a layout without this badge simply skips
  // the drawing.
  if (!node) return;
  zdsh_setupBadgeIcon(node, count, true, kHomeButtonBadge);
  node->setVisible(count > 0);
}

}  // namespace

// The badge count is a plain flag: 1 while newQuestLevel holds something, 0 when it is empty.
void ZDSceneHome::drawGMenuMineBadge() {
  kit::Node* node = zdsh_widget(widgetNameMap, "g_home_num_minebadge");
  if (node) zdsh_setupBadgeIcon(node, newQuestLevel.empty() ? 0 : 1, true, kGlobalMenuBadge);
}

void ZDSceneHome::drawGMenuQuestBadge() {
  int count = zddh_getNumNormalQuestDeliverable(mstQuest.get());
  // Daily rewards need a positive server time and user data; until both exist, the count covers
  // the normal quests alone.
  if (serverTimestamp > 0 && ZDUserData::getInstance())
    count += zddh_getNumUnacquiredQuestDailyRewards(mstQuestDaily.get(), ZDUserData::getInstance()->getDailyQuestData(),
                                                    serverTimestamp);
  // Stored before the widget check, so numQuestBadge is up to date even when there is no badge
  // node to draw on.
  numQuestBadge = count;
  kit::Node* node = zdsh_widget(widgetNameMap, "g_home_num_deliverable");
  if (node) zdsh_setupBadgeIcon(node, count, false, kGlobalMenuBadge);
}

void ZDSceneHome::drawGMenuGachaBadge() {
  ZDUserData* user = ZDUserData::getInstance();
  const int medals = user ? user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL)) : 0;
  kit::Node* node = zdsh_widget(widgetNameMap, "g_home_num_gachaavailable");
  // Integer division drops the remainder, so the badge counts whole draws, not medals. If a draw
  // cost 10 medals, 25 medals would show 2.
  if (node) zdsh_setupBadgeIcon(node, medals / ZDGameCommon::NUM_MEDAL_FOR_ONE_GACHA, true, kGlobalMenuBadge);
}

// Adds unread news that carries a present to the entries in appliesData. With present_id values
// "0", "5" and "7", the last one already read, and two applies, the badge shows 1 + 2 = 3.
void ZDSceneHome::drawBadgeNumPresent() {
  ZDUserData* user = ZDUserData::getInstance();
  const std::vector<std::string> read = user ? user->getReadNews() : std::vector<std::string>();
  int count = 0;
  for (const TextMap& news : newsData) {
    auto present = news.find("present_id");
    if (present == news.end() || present->second == "0") continue;
    auto id = news.find("id");
    const std::string newsId = id == news.end() ? "" : id->second;
    if (std::find(read.begin(), read.end(), newsId) == read.end()) ++count;
  }
  count += static_cast<int>(appliesData.size());
  drawHomeButtonBadge(zdsh_widget(widgetNameMap, "g_home_num_present"), count);
}

void ZDSceneHome::drawBadgeNumFriendMenu() {
  drawHomeButtonBadge(zdsh_widget(widgetNameMap, "g_home_num_friend_menu"),
                      static_cast<int>(newRequestUsers.size() + newFriendUsers.size()));
}

void ZDSceneHome::drawBadgeNumArigataito() {
  drawHomeButtonBadge(zdsh_widget(widgetNameMap, "g_home_num_arigataito"),
                      static_cast<int>(toArigataitoRewardData.size() + byArigataitoRewardData.size()));
}

// onResult receives true when the player cancels and false once the hearts are refilled. It may be
// empty, because the wrapper below tests it before calling.
void ZDSceneHome::drawHeartRecovery(const std::string& message, std::function<void(bool)> onResult) {
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_reheart_message"), message);
  auto result = [onResult](bool cancelled) {
    if (onResult) onResult(cancelled);
  };
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_home_mine_usedia_ok"), [this, result] {
    sendEvent("GAME_EVENT_BTN_OK");
    ZDUserData* user = ZDUserData::getInstance();
    if (!user) return;
    // Without any dia, the popup closes and the purchase menu opens from the closing callback;
    // onResult is not called on this path.
    if (user->getDia() <= 0) {
      qm_playAndSafeStop(UIFILE, "ハート回復消える",
                         whileAlive([this] { zdsh_showDiaPurchaseMenu(widgetNameMap, liveness.token()); }));
      return;
    }
    // Spends 1 dia. The refill sits in the callback, so hearts change only when the sequence calls
    // back.
    zdsh_diaDecSequence(
        widgetNameMap, 1,
        [this, result] {
          ZDUserData* owner = ZDUserData::getInstance();
          // Adds just the shortfall: with 2 hearts out of 5 it adds 3. The save and the status bar
          // redraw come after it so that both use the new count.
          owner->increaseHeart(owner->getMaxHeart() - owner->getNumHeart());
          owner->saveInBackground([] {});
          zdsh_drawStatusbar(widgetNameMap);
          sendEvent("GAME_EVENT_HEART_RECORVERY");
          qm_playAndSafeStop(UIFILE, "ハート回復消える", whileAlive([result] { result(false); }));
        },
        liveness.token());
  });
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_home_mine_usedia_cancel"), [this, result] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(page("ハート回復"), "ハート回復消える", [result] { result(true); });
  });
}

kit::Node* ZDSceneHome::createBackgroundImageMap() {
  kit::Node* map = kit::Node::create();
  // Rounds up so the tiles cover the full width: 720 / 59 is about 12.2, giving 13 columns that
  // span 767. Rows are rounded up the same way against the screen height.
  const int columns = static_cast<int>(std::ceil(720.0 / 59.0));
  const int rows = static_cast<int>(std::ceil(static_cast<double>(ZDGameCommon::SCREEN_HEIGHT) / 93.0));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      kit::Sprite* tile = kit::Sprite::createWithSpriteFrameName("img_bgC.png");
      // A tile that can't be created leaves a gap, and the map node is still returned.
      if (!tile) continue;
      // The offsets are half the 59 by 93 step, so columns sit at x = 29.5, 88.5 and so on. Change
      // step and offset together.
      tile->setPosition(kit::Vec2(29.5f + column * 59.0f, 46.5f + row * 93.0f));
      map->addChild(tile);
    }
  }
  return map;
}
