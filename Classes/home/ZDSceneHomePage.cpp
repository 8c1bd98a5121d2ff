// The home page: the level and experience gauge, the score and its title,
// the party pets on the ground, the buttons to the other pages, the friend
// ranking medal, the animated counters and the horizontally scrolling strip
// whose registered objects answer taps.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LoadingBar.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// The scale pulse of a counter that changed.
void pulse(kit::Node* node) {
  // Up in 0.3 seconds and back in 0.3. It ends at a scale of exactly 1.0, so repeated pulses leave
  // no drift.
  node->runAction(kit::Sequence::create(kit::ScaleTo::create(0.3f, 1.3f), kit::ScaleTo::create(0.3f, 1.0f)));
}

// Counts the node's text from old to new over a second with a pulse when
// old is known and differs; otherwise the text is new at once.
void drawCounter(kit::Node* node, int64_t next, int64_t old) {
  if (!node) return;
  // A negative `old` stands for an unknown earlier value, as drawHome passes -1. From 10 to 15 the
  // text counts up, from -1 to 15 or from 15 to 15 it is simply set.
  if (old >= 0 && old != next) {
    qm_doNumberCounting(node, 1.0f, old, next);
    pulse(node);
  } else {
    zdsh_setNodeText(node, qm_i64tos(next));
  }
}

}  // namespace

int ZDSceneHome::expGaugePercent(int64_t exp, int64_t prev, int64_t next) {
  // Odd level data (a level needing no more than the one before it) leaves
  // the gauge empty rather than dividing by zero or less.
  if (next <= prev) return 0;
  // Truncated, not rounded: with a level running from 100 to 300, 150 points give 50 / 200, so 25.
  // Progress below one percent gives 0.
  return static_cast<int>(static_cast<float>(exp - prev) / static_cast<float>(next - prev) * 100.0f);
}

// Redraws the whole home from the user data and binds its buttons again, so it can be called
// repeatedly. Without user data it stops after logging the screen and leaves the widgets as they
// were.
void ZDSceneHome::drawHome() {
  QMAnalytics::logScreen("ホーム");
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;

  const int64_t exp = user->getPlayerExp();
  const int level = zddh_getPlayerLevel(mstPlayerLevel.get(), exp);
  const int64_t top = zddh_getMaxExp(mstPlayerLevel.get(), level);
  // `top` is the last value inside the level, so the next level begins one above it: with a top of
  // 299 and 250 points the player needs 50 more. The highest level has nothing above it and ends
  // at `top` itself.
  const int64_t next = level != ZDGameCommon::MAX_PLAYER_LEVEL ? top + 1 : top;
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_bmlabel_lv"), "Lv" + qm_itos(level));
  // Both conditions are needed: at the highest level the remaining points are still shown until
  // its end is reached.
  if (level == ZDGameCommon::MAX_PLAYER_LEVEL && exp == next) {
    zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_exp_next"), "MAX");
  } else {
    zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_exp_next"), QMStrings::getString("s067") + qm_i64tos(next - exp));
  }
  // The start of the current level is one above the end of the one before. Level 1 has no level
  // before it and starts at 0.
  const int64_t prev = level >= 2 ? zddh_getMaxExp(mstPlayerLevel.get(), level - 1) + 1 : 0;
  const int percent = expGaugePercent(exp, prev, next);
  if (auto* gauge = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, "g_home_gauge_exp")) {
    gauge->setPercent(static_cast<float>(percent));
    // At 0 percent the bar is hidden altogether, which also covers odd level data and progress too
    // small to reach one percent.
    gauge->setVisible(percent > 0);
  }

  drawArigataitoInHome(user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_ARIGATAITO)), -1);
  for (const char* name : {"g_home_btn_friends", "g_home_arigataito"})
    if (kit::Node* node = zdsh_widget(widgetNameMap, name)) node->setPositionY(-597);
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_home_btn_friends"), [this] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    showFriendMenu();
  });

  if (kit::ui::Widget* chat = zdsh_widget(widgetNameMap, "g_home_btn_chat")) {
    zdsh_setImage(chat, "img_btn_chat.png", kit::ui::ImageView::TextureResType::PLIST, false);
    chat->setTouchEnabled(true);
    qm_setTapCallback(chat, [this] {
      zdsh_playSE("SE_001");
      showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
      // Taken away again after a second, unless the scene has gone by then.
      qm_delay(1.0f, whileAlive([this] { hideWidget(page("タッチフィルタ"), "タッチフィルタ消える"); }), this);
      QMPlatformUtils::openOfficialCommunity(ZDGameCommon::COMMUNITY_GAME_PAGE_ID, ZDGameCommon::COMMUNITY_GAME_SCHEME);
    });
  }

  drawHomePartyPets();
  drawPit();

  // The recovery changes the user data, so it comes before the save that stores it.
  user->petNumFeedRecovery();
  user->saveInBackground([] {});

  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_btn_menu"), [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    // The panel's buttons are bound before it is shown, so none of them is visible without its
    // action.
    drawOtherMenu();
    showWidget(page("その他メニュー"), "その他メニュー_show");
  });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_btn_to_news"), [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    // Both this button and the present button start a full road to the server and differ only in
    // the mode. "news" adds the login window, PRs and warnings, "present" goes past them, and both
    // finish at the news page unless a tutorial holds it.
    getNewsAndDraw("news", nullptr);
  });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_btn_to_present"), [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    getNewsAndDraw("present", nullptr);
  });
  for (const char* name : {"g_home_rankimg_frame", "g_home_frame_follow"}) {
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, name), [this] {
      sendEvent("GAME_EVENT_BTN_OK");
      drawRankingList("friend");
      showWidget(page("名声ランキング"), "名声ランキング出現");
    });
  }

  zdsh_setTextForScore(mstTitle.get(), zdsh_widget(widgetNameMap, "g_home_title_of_honor"), user->getScore());

  // With no friends to compare with, the medal is hidden. Otherwise it is drawn from the friend
  // data already held.
  if (friendUserIdOrderByScore.empty()) {
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_rankimg_frame"), false);
  } else {
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_rankimg_frame"), true);
    drawHomeRankingIcon();
  }

  setupHomeStrip();
  drawUFO();
  drawSymbols();
}

// Fills a fixed row of picture widgets from the current set. It reads the user data without a
// check, so it must be called only when that exists, as drawHome makes sure.
void ZDSceneHome::drawHomePartyPets() {
  ZDUserData* user = ZDUserData::getInstance();
  const std::vector<std::string> ids = user->getCurrentPetSetIds();
  for (int i = 0; i < ZDGameCommon::MAX_NUM_PET_EACH_PET_SET; ++i) {
    auto* image = zdsh_widgetAs<kit::ui::ImageView>(widgetNameMap, "g_home_pet_" + qm_itos(i));
    if (!image) continue;
    kit::Node* shadow = zdsh_widget(widgetNameMap, "g_home_pet_shadow_" + qm_itos(i));
    // A set shorter than the row is treated as if its missing places were empty.
    const std::string id = i < static_cast<int>(ids.size()) ? ids[i] : "";
    // The widgets are reused from one drawing to the next, so an empty place must also lose its
    // touch and its callback, or it would still open the pet that stood there before.
    if (id.empty()) {
      qm_safeSetVisible(shadow, false);
      image->setVisible(false);
      image->setTouchEnabled(false);
      qm_setTapCallback(image, nullptr);
      continue;
    }
    qm_safeSetVisible(shadow, true);
    image->loadTexture("pet_" + user->getPetIdFromUserPetId(id) + ".png", kit::ui::ImageView::TextureResType::LOCAL);
    image->setVisible(true);
    image->setTouchEnabled(true);
    qm_setTapCallback(image, [this, id] {
      sendEvent("GAME_EVENT_BTN_OK");
      showPetDetail(
          id, "normal", [this] { qm_safeSetVisible(page("ホーム"), false); },
          [this] { qm_safeSetVisible(page("ホーム"), true); }, nullptr);
    });
  }
}

// Works only the first time: the director's name marks the strip as prepared. A later drawHome
// returns here, so the strip keeps the place the player scrolled it to and gets no second
// director.
void ZDSceneHome::setupHomeStrip() {
  kit::ui::Widget* strip = zdsh_widget(widgetNameMap, "g_home_frame_contents");
  if (!strip || strip->getChildByName("smd")) return;
  const kit::Size window = kit::Director::getInstance()->getVisibleSize();
  strip->setPositionX((ZDGameCommon::SCREEN_WIDTH - window.width) * 0.5f);
  QMScrollMotionDirector* director = QMScrollMotionDirector::create();
  director->setup(strip, QMScrollMotionDirector::HORIZONTAL, kit::Size(window.width, 0));
  director->setName("smd");
  strip->addChild(director);
  strip->setPositionX(-1300);
  director->onTap = [this](const kit::Vec2& point) { dispatchHomeTap(point); };
}

void ZDSceneHome::dispatchHomeTap(const kit::Vec2& point) {
  // A copy is walked, not the map itself, because a handler may lead to a redraw that erases
  // entries of tapHandlers, even the one that is running.
  std::vector<std::pair<kit::Node*, Callback>> handlers;
  for (const auto& entry : tapHandlers) handlers.push_back(entry.second);
  std::sort(handlers.begin(), handlers.end(),
            [](const auto& a, const auto& b) { return a.first->getPositionY() > b.first->getPositionY(); });
  // The first object under the finger takes the tap and ends the search, even when it has no
  // callback, so one tap never starts two actions.
  for (const auto& handler : handlers) {
    if (!handler.first || !qm_hitTestWithScreenPos(handler.first, point)) continue;
    if (handler.second) handler.second();
    return;
  }
}

// Counts the friends with a higher score than the player. It stops at the first who isn't higher,
// so it relies on the list running from the highest score down.
void ZDSceneHome::drawHomeRankingIcon() {
  ZDUserData* user = ZDUserData::getInstance();
  const int64_t my = user ? user->getScore() : 0;
  int rank = 1;
  for (const std::string& id : friendUserIdOrderByScore) {
    auto friendRecord = friendData.find(id);
    // A friend without a record or without a score counts as 0.
    int64_t score = 0;
    if (friendRecord != friendData.end()) {
      auto value = friendRecord->second.find("score");
      if (value != friendRecord->second.end()) score = qm_stoi64r(value->second, 0);
    }
    // A tie goes to the player: with 500 points against friends at 900, 500 and 300, only the
    // first is ahead and the rank is 2.
    if (score <= my) break;
    ++rank;
  }
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_home_rankimg_frame");
  if (!frame) return;
  frame->setVisible(true);
  // The first three ranks have a picture each. Any lower rank shares the fourth picture with its
  // number written on it, so rank 7 shows rank4 and "7".
  for (int place = 1; place <= 3; ++place)
    qm_safeSetVisible(frame->getChildByName("rank" + qm_itos(place)), rank == place);
  qm_safeSetVisible(frame->getChildByName("rank4"), rank > 3);
  kit::Node* number = frame->getChildByName("rank4_num");
  qm_safeSetVisible(number, rank > 3);
  zdsh_setNodeText(number, qm_itos(rank));
}

// The caller gives the earlier value so the change can be counted up; a negative one sets the text
// directly.
void ZDSceneHome::drawScoreInHome(int64_t next, int64_t old) {
  drawCounter(zdsh_widget(widgetNameMap, "g_stso_home_score"), next, old);
}

void ZDSceneHome::drawArigataitoInHome(int next, int old) {
  drawCounter(zdsh_widget(widgetNameMap, "g_stso_home_arigataito"), next, old);
}
