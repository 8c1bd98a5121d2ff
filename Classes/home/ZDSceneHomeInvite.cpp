// The invite-by-share window: it shows the reward for sharing the player's
// number, starts the platform's share, and grants the reward when the
// platform reports a completed share, once per day of the server's clock.
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUIWindow.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ImageView.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

const char* const kWindow = "Ui_InviteMessageConf";
const char* const kLastRewardDay = "last_tweet_reward_datestr";

// The reward the invite data names: kind, amount, picture and name.
struct InviteReward {
  std::string type;
  int num = 5;
  std::string itemId;
  std::string picture;
  std::string name;
};

std::string valueOr(const ZDSceneHome::TextMap& data, const char* key, const std::string& fallback) {
  auto found = data.find(key);
  return found == data.end() ? fallback : found->second;
}

InviteReward inviteReward(const QMCSVData* playerItems) {
  const ZDSceneHome::TextMap& data = ZDSceneHome::inviteData;
  InviteReward reward;
  auto num = data.find("num");
  reward.num = num == data.end() ? 5 : qm_stoir(num->second, 0);
  reward.type = valueOr(data, "type", "pitem");
  reward.itemId = valueOr(data, "pitemId", qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL));
  if (reward.type == "pitem") {
    reward.picture = zddh_getPlayerItemIconImageName(reward.itemId);
    if (playerItems) {
      const QMCSVData::Row& row = playerItems->getDataById(reward.itemId);
      auto name = row.find("名前");
      if (name != row.end()) reward.name = name->second;
    }
  } else if (reward.type == "coin") {
    reward.picture = zddh_getPlayerItemIconImageName(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN));
    reward.name = QMStrings::getString("s060");
  }
  return reward;
}

// Today by the server's clock of the last sync.
std::string serverToday() { return qm_getDateStrByFormat(ZDSceneHome::serverTimestamp, "%y%m%d"); }

// "" before the first rewarded share (a missing entry reads as "undefined").
std::string lastRewardDay() {
  const std::string day = ZDUserData::getInstance()->getData()->getString(kLastRewardDay);
  return day == "undefined" ? "" : day;
}

void startShare(ZDSceneHome* home) {
  zdsh_showConnecting(home->widgetNameMap);
  std::string text = QMStrings::getString("s315");
  text = qm_strReplace(text, "__id__", ZDUserData::getInstance()->getUserNumber());
  text = qm_strReplace(text, "__s__", serverToday());
  QMPlatformUtils::tweet(text, "OrbitDelver_OGP.jpg");
}

void requestShare(ZDSceneHome* home) {
  const std::string last = lastRewardDay();
  if (last.empty() || last != serverToday()) {
    startShare(home);
    return;
  }
  zdsh_showMessageBox(home->widgetNameMap, zdsh_yesNoBox(QMStrings::getString("s318"), [home] { startShare(home); }),
                      nullptr);
}

void grantReward(ZDSceneHome* home, const InviteReward& reward) {
  ZDUserData* user = ZDUserData::getInstance();
  if (reward.type == "pitem") {
    user->increasePlayerItem(reward.itemId, reward.num);
  } else if (reward.type == "coin") {
    user->increaseCoin(reward.num);
    zdsh_drawStatusbar(home->widgetNameMap);
  }
  // Crystals are the server's to grant; the device records the day only.
}

void shareSucceeded(ZDSceneHome* home) {
  zdsh_hideConnecting(home->widgetNameMap);
  if (std::shared_ptr<QMUIWindow> window = home->getUi(kWindow)) window->hide();
  const std::string today = serverToday();
  if (lastRewardDay() == today) {
    zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s316"), std::function<void()>());
    return;
  }
  const InviteReward reward = inviteReward(home->mstPlayerItem.get());
  grantReward(home, reward);
  ZDUserData::getInstance()->getData()->setString(kLastRewardDay, today);
  ZDUserData::getInstance()->saveInBackground([] {});
  // The rewards list of the presents, with one row (a crystal reward, which
  // the server grants, has no picture or name on the device). The box lives
  // in the home's tree, so its close cannot outlive the home.
  zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s316"), [home, reward] {
    home->drawRewards({{reward.picture, reward.name, qm_itos(reward.num)}}, 0, nullptr);
  });
}

}  // namespace

void ZDSceneHome::showTweetConf() {
  createWindowToNodeIfEmpty(page(kWindow), kWindow);
  std::shared_ptr<QMUIWindow> window = getUi(kWindow);
  if (!window) return;
  if (!window->isShowOnce()) {
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this] {
      QMGameEvent* events = QMGameEvent::getInstance();
      events->addListener("GAME_EVENT_INVITE_TWEET_SUCCESS", "ZDSceneHome",
                          [this](void*) { shareSucceeded(this); });
      events->addListener("GAME_EVENT_INVITE_TWEET_FAILED", "ZDSceneHome", [this](void*) {
        zdsh_hideConnecting(widgetNameMap);
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s317"), std::function<void()>());
      });
      zdsh_setTapPositive(zdsh_findNode(windowNodeNameMap, "g_invconf_confirm"),
                          [this] { requestShare(this); });
      zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_invconf_cancel"), [this] {
        if (std::shared_ptr<QMUIWindow> ui = getUi(kWindow)) ui->hide();
      });
    });
  }
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [this] {
    const InviteReward reward = inviteReward(mstPlayerItem.get());
    zdsh_setImage(zdsh_findNode(windowNodeNameMap, "g_invconf_reward_ic"), reward.picture,
                  kit::ui::ImageView::TextureResType::PLIST, false);
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_invconf_reward_name"), reward.name);
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_invconf_reward_num"), "x" + qm_itos(reward.num));
  });
  window->show();
}
