/*
 * Updates shared screen parts by looking up widgets by name. The status bar is the part with a
 * life of its own: drawBar fills in hearts, coins and crystals and starts a timer, whose tick
 * writes the countdown and calls drawBar again when a heart falls due. That redraw works from the
 * small widget map captured by the timer, not from the caller's map. The connecting overlay and
 * the global menu keep no state here.
 */
#include "shell/ZDSceneHelperConnecting.h"

#include <algorithm>
#include <cstdint>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

const char kOverlay[] = "g_home_con";
const char kCountdown[] = "g_stso_home_time_heart";
const char kTimer[] = "timer";

// The position in this list is the number in the button's name, so the order must match the
// layout.
const char* const kGlobalMenuNames[] = {"ホーム", "パーティ編成", "採掘具選択", "ガチャ", "採掘", "クエスト"};
constexpr int kGlobalMenuButtons = 6;

// Accepts a text or a button; a null widget or another kind is left alone, because both casts then
// give null.
void setCount(kit::ui::Widget* widget, int count) {
  if (auto* text = dynamic_cast<kit::ui::Text*>(widget)) {
    text->setString(qm_itos(count));
  } else if (auto* button = dynamic_cast<kit::ui::Button*>(widget)) {
    button->setTitleText(qm_itos(count));
  }
}

void drawBar(const WidgetNameMap& map);

// One tick of the countdown, on the timer node under the countdown text.
void tick(kit::ui::Text* countdown, const WidgetNameMap& entries) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  std::string text = "--:--";
  if (user->getNumHeart() < user->getMaxHeart()) {
    const int64_t last = qm_stoi64r(user->getData()->getString("last_heart_recovered_ts"), 0);
    const int64_t elapsed = qm_getTimestamp() - last;
    // Interval minus elapsed seconds, never below zero: with 90 seconds left the text is made from
    // 90, and an overdue heart gives 0, which triggers the refill below.
    const int64_t remaining = std::max<int64_t>(0, ZDGameCommon::HEART_RECOVERY_INTERVAL_MIN * 60 - elapsed);
    // The upper bound keeps the narrowing to int in range when the stored time lies far in the
    // future.
    text = qm_makeMMSS(static_cast<int>(std::min<int64_t>(remaining, INT32_MAX)));
    if (remaining == 0) {
      user->heartRecovery();
      // Replaces the timer node this tick runs on.
      drawBar(entries);
    }
  }
  countdown->setString(text);
}

void drawBar(const WidgetNameMap& map) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const int max = user->getMaxHeart();
  // Everything needed from the map is copied before the old timer is removed. On a redraw from
  // tick, the map belongs to that timer's callback and may go away with it.
  WidgetNameMap entries;
  for (int i = 0; i < max; ++i) {
    const std::string name = "g_home_heart_" + qm_itos(i);
    entries[name] = zdsh_widget(map, name);
  }
  for (const char* name : {"g_home_btn_heart_plus", kCountdown, "g_stso_home_label_num_coin",
                           "g_stso_home_label_num_dia"})
    entries[name] = zdsh_widget(map, name);

  const int hearts = user->getNumHeart();
  // With 3 hearts of 5, numbers 0 to 2 are shown and 3 and 4 are hidden.
  for (int i = 0; i < max; ++i) qm_safeSetVisible(entries["g_home_heart_" + qm_itos(i)], i < hearts);
  if (auto* plus = dynamic_cast<kit::ui::Button*>(entries["g_home_btn_heart_plus"])) {
    plus->setBright(hearts < max);
    plus->setTouchEnabled(hearts < max);
  }
  if (auto* countdown = dynamic_cast<kit::ui::Text*>(entries[kCountdown])) {
    // Without this removal, repeated draws would pile up timers under the countdown.
    countdown->removeChildByName(kTimer, true);
    kit::Node* timer = qm_createEmptyNode(kTimer);
    countdown->addChild(timer);
    timer->schedule([countdown, entries](float) { tick(countdown, entries); }, 1.0f, kTimer);
  }
  setCount(entries["g_stso_home_label_num_coin"], user->getCoin());
  setCount(entries["g_stso_home_label_num_dia"], user->getDia());
}

}  // namespace

void zdsh_showConnecting(const WidgetNameMap& map) {
  qm_safeSetVisible(zdsh_widget(map, kOverlay), true);
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "通信中出現");
}

void zdsh_hideConnecting(const WidgetNameMap& map) {
  // The reference lets the end callback use the overlay even if its scene has gone by then.
  kit::RefPtr<kit::ui::Widget> overlay(zdsh_widget(map, kOverlay));
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "通信中消える", [overlay] { qm_safeSetVisible(overlay.get(), false); });
}

void zdsh_drawStatusbar(const WidgetNameMap& map) {
  // The thank-you item is drawn outside drawBar, so the countdown's redraws don't touch it.
  drawBar(map);
  if (ZDUserData* user = ZDUserData::getInstance())
    setCount(zdsh_widget(map, "g_stso_home_arigataito"),
             user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_ARIGATAITO)));
}

void zdsh_drawGlobalMenu(const WidgetNameMap& map, const std::string& currentMenu) {
  for (int i = 0; i < kGlobalMenuButtons; ++i) {
    auto* button = zdsh_widgetAs<kit::ui::Button>(map, "g_home_globalmenu_btn_" + qm_itos(i));
    if (!button) continue;
    // Compares the text itself; a name that is not in the list leaves the buttons normal and
    // touchable.
    const bool current = currentMenu == kGlobalMenuNames[i];
    button->setHighlighted(current);
    button->setTouchEnabled(!current);
  }
}
