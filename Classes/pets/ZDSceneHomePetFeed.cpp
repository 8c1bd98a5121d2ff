// The feed pane of the pet detail: the hunger display, the food tabs, the
// medicine list, and the effect of one feed on the pet's data.
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LoadingBar.h"
#include "pets/ZDPetFeeding.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

// Without a debug configuration this is false, so the normal feed limits apply.
bool alwaysFeedable() {
  const QMDebugConfig* debug = QMDebugConfig::getInstance();
  return debug && debug->getBool("常にえさやりできる");
}

// For display only: the debug switch shows 99, while doFeed goes on reading the stored count.
int shownNumFeed(const std::string& userPetId) {
  return alwaysFeedable() ? 99 : ZDUserData::getInstance()->getPetNumFeed(userPetId);
}

}  // namespace

void ZDSceneHome::drawFeedInfo(const std::string& userPetId) {
  const int n = shownNumFeed(userPetId);
  zdpet_setText(widgetNameMap, "g_stso_petdetail_hunger_next",
                QMStrings::getString("s232", {{"__n__", qm_itos(n)}}));
  zdsh_setImage(zdsh_widget(widgetNameMap, "g_stso_petdetail_feed_icon"),
                "img_ic_hunger_" + zdpf_hungerIconSuffix(n) + ".png", kit::ui::ImageView::TextureResType::PLIST,
                false);
  const int percent = zdpf_hungerPercent(n);
  // Both gauges come from the same percentage, but this one is limited to 100: a value of 130
  // would give 100 here.
  const int satiety = static_cast<int>(std::min(100.0, percent * 1.0));
  if (auto* bar = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, "g_petdetail_gauge_stfy")) {
    bar->loadTexture(zdpf_satietyGaugeImage(satiety), kit::ui::ImageView::TextureResType::PLIST);
    bar->setPercent(static_cast<float>(satiety));
    bar->setVisible(satiety > 0);
  }
  if (auto* bar = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, "g_petdetail_gauge_hunger")) {
    bar->setPercent(static_cast<float>(percent));
    bar->setVisible(percent > 0);
  }
}

// The chosen tab is highlighted and stops taking touches, so tapping it again cannot trigger a
// needless redraw. The other tabs are set back explicitly, because one of them was the chosen one
// before.
void ZDSceneHome::drawPetFeedQualityButtons(const std::string& quality) {
  const std::pair<const char*, const char*> tabs[] = {{"g_stso_feed_btn_normal", "normal"},
                                                      {"g_stso_feed_btn_high", "high"},
                                                      {"g_stso_feed_btn_perfect", "perfect"},
                                                      {"g_pet_item_tab", "item"}};
  for (const auto& tab : tabs) {
    kit::ui::Widget* button = zdsh_widget(widgetNameMap, tab.first);
    if (!button) continue;
    button->setHighlighted(quality == tab.second);
    button->setTouchEnabled(quality != tab.second);
  }
}

// Applies one feed and returns how many levels it crossed, which finishFoodDrop turns into
// level-up animations. It does not check the stock, the feeds left or the level cap; the caller
// must have done so.
int ZDSceneHome::doFeed(const std::string& userPetId, const std::string& playerItemId) {
  ZDUserData* user = ZDUserData::getInstance();
  // Must be read before the increase, as the starting point for counting levels.
  const int oldExp = user->getPetExp(userPetId);
  const float gain = zdpf_getFoodExp(mstBlock.get(), mstPet.get(), userPetId, playerItemId);
  // A fractional gain is cut, so 12.8 adds 12. Levels are counted from the total handed back, not
  // from a sum made here.
  const int newExp = user->increasePetExp(userPetId, static_cast<int>(gain));
  const int levels = zdpf_countLevelsCrossed(oldExp, newExp);
  user->increasePlayerItem(playerItemId, -1);
  if (!alwaysFeedable()) user->decreaseNumFeed(userPetId);
  // The daily quest advances when the pet has no feeds left after this one, and only if quest 160
  // is available now. The break limits it to one step per feed.
  if (user->getPetNumFeed(userPetId) == 0) {
    for (const auto& quest : zddh_getAvailableQuestDailyList(mstQuestDaily.get(), serverTimestamp)) {
      if (qm_mvss(quest, "id", "") != "160") continue;
      user->increaseQuestDailyValue("160", 1);
      break;
    }
  }
  const QMUserConfig* config = QMUserConfig::getInstance();
  if (config && config->getBool("notification") && config->getBool("noti_feed")) {
    // Computed after the decrease, so the reminder time reflects the count that remains.
    const int delay = zdpf_feedReminderDelay(user->getPetNumFeed(userPetId));
    QMPlatformUtils::LocalNotificationParameter parameter;
    const std::string name =
        mstPet ? qm_mvss(mstPet->getData()->getDataById(user->getPetIdFromUserPetId(userPetId)), "名前", "") : "";
    parameter.firstText = QMStrings::getString("s251", {{"__name__", name}});
    parameter.secondText = QMStrings::getString("s234");
    parameter.fireTime = qm_getDateStrByFormat(qm_getTimestamp() + delay, "%Y-%m-%d %H:%M:%S");
    QMPlatformUtils::setLocalNotification(ZDGameCommon::LOCAL_NOTIFICATION_TAGS.at("feed"), parameter);
  }
  // Comes last so that one save covers the experience, the item, the feed count and the quest.
  user->saveInBackground([] {});
  return levels;
}
