// Rare-up tickets: the badge of the gacha detail page that shows the
// counters of a gacha's tickets in force, and the use of a ticket from the
// detail page's item window.
#include <ctime>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionInterval.h"
#include "pets/ZDPetScreens.h"
#include "home/ZDSceneHome.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

// Shows and raises two rare-up counters, which the user data keeps per gacha and ticket code.
// drawRareupInfo reads both and chooses the badge to match. useGachaRareupTicket passes through a
// refusal, a possible warning about the term's end and a confirmation; the counters and the item
// stock change only in the confirmed use, which then starts a save and redraws the badge. An item
// id equal to this constant means the normal ticket, and any other id is treated as the great one.
const std::string kNormalTicket = std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_N);
// Three days: a term ending sooner is warned of before a ticket is used.
constexpr int64_t kEndSoonSeconds = 259200;

int counterOf(const std::string& itemId, const std::string& gachaId, const std::string& ticketCode) {
  ZDUserData* user = ZDUserData::getInstance();
  return itemId == kNormalTicket ? user->getQuantityGachaRareUpNormal(gachaId, ticketCode)
                                 : user->getQuantityGachaRareUpGreat(gachaId, ticketCode);
}

// Seconds from now to the term's end; 0 without a readable end.
int64_t secondsToEnd(const std::string& endTime) {
  // 0 means that no end is known, and a term already over gives a negative number; the caller's
  // test for a positive value passes over both.
  if (endTime.empty()) return 0;
  struct tm end = qm_getTimeFromYYYYMMDDHHMISS(zdsh_datetimeToYYYYMMDDHHMISS(endTime));
  const time_t at = mktime(&end);
  if (at == time_t(-1)) return 0;
  return int64_t(at) - qm_getTimestamp();
}

}  // namespace

void ZDSceneHome::drawRareupInfo(const std::string& gachaId, const std::string& ticketCode) {
  ZDUserData* user = ZDUserData::getInstance();
  const int n = user->getQuantityGachaRareUpNormal(gachaId, ticketCode);
  const int g = user->getQuantityGachaRareUpGreat(gachaId, ticketCode);
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_stso_gachadetail_rareup_frame");
  if (!frame) return;
  frame->setVisible(n + g > 0);
  kit::Node* icon = frame->getChildByName("icon");
  // The old jump is stopped before the early return, so a hidden badge does not go on moving.
  if (icon) icon->stopAllActions();
  if (n + g == 0) return;
  if (icon) {
    // One of three pictures is shown: counters 2 and 0 give r15, 0 and 2 give r30, and 2 and 2
    // give r45.
    qm_safeSetVisible(icon->getChildByName("r15"), n > 0 && g == 0);
    qm_safeSetVisible(icon->getChildByName("r30"), n == 0 && g > 0);
    qm_safeSetVisible(icon->getChildByName("r45"), n > 0 && g > 0);
  }
  const std::string before = QMStrings::getString("s224");
  const std::string after = QMStrings::getString("s225");
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("num0"), before + qm_itos(n) + after);
  zdpet_setText(frame->getChildByName<kit::ui::Widget>("num1"), before + qm_itos(g) + after);
  if (!icon) return;
  // A jump stopped halfway leaves the icon off its place, so the position is set again before the
  // new loop: a hop of 0.4 seconds, then a pause of one second.
  icon->setPosition(kit::Vec2(121, 68));
  icon->runAction(kit::RepeatForever::create(
      kit::Sequence::create(kit::JumpBy::create(0.4f, kit::Vec2(0, 0), 20, 1), kit::DelayTime::create(1))));
}

void ZDSceneHome::useGachaRareupTicket(const std::string& itemId, const std::string& gachaId,
                                       const std::string& ticketCode) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
  // A ticket is refused while its own counter is above zero, so uses do not add up: the 2 added
  // below must be drawn down to 0 first. The other kind's counter does not matter here.
  if (counterOf(itemId, gachaId, ticketCode) > 0) {
    zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s114"), std::function<void()>());
    return;
  }
  ZDUserData* user = ZDUserData::getInstance();
  std::string message = QMStrings::getString("s111");
  // Having none of the item only lengthens the message; the confirmation window still opens with a
  // cost of one.
  if (user->getNumPlayerItem(itemId) <= 0) message += QMStrings::getString("s112");

  auto alive = liveness.token();
  auto use = [this, alive, itemId, gachaId, ticketCode] {
    if (!alive.alive()) return;
    zdsh_playSE("SE_401");
    qm_safeSetVisible(zdpet_page(pageMap, "アイテム選択"), false);
    ZDUserData* user = ZDUserData::getInstance();
    // Counter and item stock are both changed before the save starts, so the save covers the two
    // together, and the badge is then drawn from the new values.
    if (itemId == kNormalTicket) {
      user->increaseQuantityGachaRareUpNormal(gachaId, ticketCode, 2);
    } else {
      user->increaseQuantityGachaRareUpGreat(gachaId, ticketCode, 2);
    }
    user->increasePlayerItem(itemId, -1);
    user->saveInBackground([] {});
    drawRareupInfo(gachaId, ticketCode);
  };
  // Kept as a closure because it runs either at once or after the warning has been closed.
  auto confirm = [this, alive, message, itemId, use] {
    if (!alive.alive()) return;
    showPlayerItemUseConfirm(message, QMStrings::getString("s033"), false, QMStrings::getString("s023"),
                             {{itemId, 1}}, use, nullptr, [this, alive](bool cancelled) {
                               if (!cancelled && alive.alive())
                                 zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s113"),
                                                     std::function<void()>());
                             });
  };
  // During a tutorial the warning is skipped and the confirmation comes directly.
  if (runningTutorialKeys.empty()) {
    auto kind = termData.find("gacha");
    const std::string endTime =
        kind == termData.end() ? "" : qm_mapAt(qm_mapAt(kind->second, gachaId), "end_time");
    const int64_t left = secondsToEnd(endTime);
    // An end two days away leaves 172800 seconds and brings the warning; four days leave 345600
    // and do not.
    if (left > 0 && left < kEndSoonSeconds) {
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s001"),
                          QMStrings::getString("s174", {"__date__", endTime}), QMStrings::getString("s020"), "",
                          nullptr, nullptr, [confirm](bool) { confirm(); });
      return;
    }
  }
  confirm();
}
