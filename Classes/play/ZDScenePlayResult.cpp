// The result presentation after the finish: the clear display of a
// successful dig (medal and coins, the boss clear, or the treasure), then
// the result screen with the floor count and its rating, the minerals kept,
// the experience count with its gauge and level-up message, and OK back to
// the home. Taps on the black overlay move the presentation on
// (resultTapState). A layout animation, action or widget that the assets
// lack is passed over at once, so the screen always reaches its OK button.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMEnv.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Carries a finished dig from its reward picture to the button that leads home. showClearDisplay
// installs the overlay's tap handler, then plays one of three success displays or, after a
// failure, goes straight to doShowResult. That resets the result widgets and plays the Result
// animation, whose end starts the floor count, or on a battle field the medal. Both hand over to
// the experience count, which reveals the OK button when it finishes. resultTapState links taps
// and timers: the tap handler moves it on, and the running counts poll it to learn that the player
// wants to skip.
const char* const kLayout = "ScenePlayUi_003.ExportJson";
// The counting nodes are children of the scene under these names, so that a callback can look up
// its own node and remove it when its count is over.
const char* const kFloorTicker = "resultFloorTicker";
const char* const kExpTicker = "resultExpTicker";
const char* const kExpCounter = "resultExpCounter";

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

// An "Anim_Play" armature in the holder playing the movement (nothing
// without the holder).
void playAnimIn(kit::Node* holder, const std::string& movement) {
  if (!holder) return;
  kit::armature::Armature* armature = kit::armature::Armature::create("Anim_Play");
  holder->addChild(armature);
  qm_armSafePlay(armature, movement, {});
}

// An image view of the picture at the centre of the holder.
void addCentredImage(kit::Node* holder, const std::string& picture) {
  if (!holder) return;
  kit::ui::ImageView* image = kit::ui::ImageView::create(picture);
  const kit::Size& size = holder->getContentSize();
  image->setPosition(kit::Vec2(size.width / 2, size.height / 2));
  holder->addChild(image);
  holder->setOpacity(0);
}

struct Medal {
  std::string picture;
  std::string text;
};

// The first flag wins: with both set the picture is t_medal_2.png, and with neither it is
// t_medal_1.png. The time attack display and the battle field result both choose here, so they
// agree on the medal.
Medal medalOf(bool wonMedal2, bool wonMedal4) {
  if (wonMedal2) return {"t_medal_2.png", QMStrings::getString("s221")};
  if (wonMedal4) return {"t_medal_4.png", QMStrings::getString("s222")};
  return {"t_medal_1.png", QMStrings::getString("s220")};
}

// The text with its placeholder replaced.
std::string textWith(const char* id, const char* placeholder, const std::string& value) {
  return QMStrings::getString(id, std::make_pair(std::string(placeholder), value));
}

// Gives 0 without a table, which drawResultExpGauge then treats as a level with no span.
int64_t totalExpOf(const QMCSVData* levels, int level) {
  return levels ? qm_stoi64r(levels->getVal(std::to_string(level), "経験値合計"), 0) : 0;
}

}  // namespace

// Needs the outcome of the dig to be settled already: the medal flags, treasureItemId and the
// field type are read from the scene, the rest from the summary.
void ZDScenePlay::showClearDisplay(const FinishSummary& summary) {
  kit::ui::Widget* debugInfo = zdsh_widget(widgetMap, "g_result_debug_info1");
  qm_safeSetVisible(debugInfo, false);
  if (QMEnv::getInstance()->isDev() && debugInfo) {
    debugInfo->setVisible(true);
    zdsh_setNodeText(debugInfo, "Base:" + std::to_string(summary.baseExp) + " + Pet:" + std::to_string(summary.petExp) +
                                    " + Enemy:" + std::to_string(summary.enemyExp) +
                                    " + Tre:" + std::to_string(summary.treasureExp));
  }
  // Copied out because the tap handler below runs after this method has returned, when the summary
  // reference may no longer be valid.
  const bool success = summary.success;
  // What leaves the clear display: its disappearance, then the result screen.
  std::string leaving = isTimeAttack ? "クリア消える" : isBattleField ? "ボスクリア消える" : "TreasureGet消える";
  if (kit::ui::Widget* overlay = zdsh_widget(widgetMap, "g_result_blackoverlay")) {
    overlay->setVisible(true);
    // Taps count only in the odd states: 1 is a clear display waiting to be left, 3 a running
    // floor count, 5 a running experience count. Each tap moves to the next even state, so a
    // second tap during the same step does nothing. In states 3 and 5 the tap only sets the
    // number; the timers in doShowResult see it on their next call and jump to the end.
    qm_setTouchBeganCallback(overlay, [this, success, leaving] {
      if (resultTapState == 1) {
        resultTapState = 2;
        send("GAME_EVENT_BTN_OK");
        zdps_playUi(kLayout, leaving, [this, success] {
          if (isBattleField) qm_safeSetVisible(zdsh_widget(widgetMap, "g_boss_clear_effect"), false);
          doShowResult(success);
        });
      } else if (resultTapState == 3) {
        resultTapState = 4;
      } else if (resultTapState == 5) {
        resultTapState = 6;
      }
    });
  }
  // A failed dig has no clear display. The overlay handler has to be in place before this return,
  // since the result screen uses the same handler to skip its counts.
  if (!success) {
    doShowResult(false);
    return;
  }
  if (QMSoundManager* sound = QMSoundManager::getInstance()) {
    sound->playBGM("BGM_201", false);
    sound->playSE("SE_302");
  }
  // The music changes five seconds from now whether or not the player has already tapped on to the
  // result screen.
  qm_delay(
      5.0f,
      [] {
        if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playBGM("BGM_202", true);
      },
      this);

  // Taps on the overlay do nothing until the appearing animation has ended and this sets state 1.
  auto appeared = [this] { resultTapState = 1; };
  // Must come before the animations start: a missing animation runs its callback at once, and a
  // reset after that would wipe out state 1 and leave the overlay deaf to taps.
  resultTapState = 0;
  if (isTimeAttack) {
    playAnimIn(zdsh_widget(widgetMap, "g_result_clear_effect_reward"), "TreasureGet");
    const Medal medal = medalOf(wonMedal2, wonMedal4);
    addCentredImage(zdsh_widget(widgetMap, "g_result_clear_img_reward"), medal.picture);
    zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_clear_name_reward"), medal.text);
    zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_clear_num_coin"),
                     qm_mvss(fieldRow, "コイン", "") + QMStrings::getString("s060") + QMStrings::getString("s066"));
    zdps_playUi(kLayout, "クリア出現", appeared);
  } else if (isBattleField) {
    playAnimIn(zdsh_widget(widgetMap, "g_boss_clear_effect"), "ボスクリア");
    zdps_playUi(kLayout, "ボスクリア出現", appeared);
  } else {
    playAnimIn(zdsh_widget(widgetMap, "g_result_effect_reward"), "TreasureGet");
    // The kinds of reward are tested in a fixed order: coins, a collection item (a negative id
    // means none), experience, a jewel, and otherwise the treasure item. The name further down is
    // chosen in the same order; change both together or picture and name will disagree.
    if (kit::ui::Widget* holder = zdsh_widget(widgetMap, "g_result_img_reward")) {
      if (summary.isCoinReward) {
        addCentredImage(holder, "coin.png");
      } else if (summary.collectionItemId >= 0) {
        addCentredImage(holder, "clc" + std::to_string(summary.collectionItemId) + ".png");
      } else if (summary.isExpUp) {
        addCentredImage(holder, "expup" + std::to_string(summary.expUpPercent) + ".png");
      } else if (summary.isJewelReward) {
        kit::Sprite* jewel = kit::Sprite::createWithSpriteFrameName("fobj" + summary.jewelMineralId + ".png");
        // An empty sprite takes the place of a missing frame, so that the calls below have an
        // object to work on.
        if (!jewel) jewel = kit::Sprite::create();
        jewel->setScale(ZDGameCommon::FIELD_OBJECT_SCALE_IN_DISP);
        const kit::Size& size = holder->getContentSize();
        jewel->setPosition(kit::Vec2(size.width / 2, size.height / 2));
        holder->addChild(jewel);
        holder->setOpacity(0);
      } else {
        addCentredImage(holder, "pitem" + treasureItemId + ".png");
      }
    }
    std::string name;
    if (summary.isCoinReward) {
      name = qm_mvss(fieldRow, "コイン", "") + QMStrings::getString("s060");
    } else if (summary.collectionItemId >= 0) {
      // Ids 1 and 2 have names of their own; every other id that is not negative, 0 included, gets
      // s200.
      name = QMStrings::getString(summary.collectionItemId == 1   ? "s098"
                                  : summary.collectionItemId == 2 ? "s099"
                                                                  : "s200");
    } else if (summary.isExpUp) {
      name = QMStrings::getString("s096") + std::to_string(summary.expUpPercent) + "%" + QMStrings::getString("s097");
    } else if (summary.isJewelReward) {
      name = fieldMasters->blockTable->getVal(summary.jewelMineralId, "名前");
    } else if (playerItemTable) {
      name = playerItemTable->getVal(treasureItemId, "名前");
    }
    zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_name_reward"), name);
    zdps_playUi(kLayout, "TreasureGet出現", appeared);
  }
  // Sent for all three success displays, time attack and boss included, and without waiting for
  // the appearing animation to end.
  send("GAME_EVENT_FIELD_TREASURE_GET");
}

// Works in two stages: everything down to the lambda puts the widgets into their starting state at
// once, and the counts start only from the callback of the Result animation.
void ZDScenePlay::doShowResult(bool success) {
  const QMCSVData* levels = playerLevelTable.get();
  // Set before the gauge is drawn, because drawResultExpGauge reads shownExp from the scene and
  // takes only the level as an argument.
  shownExp = startExp;
  const int64_t cap = zddh_getMaxExp(levels, ZDGameCommon::MAX_PLAYER_LEVEL);
  // Clamped before any counting, since the experience count uses expAfterPlay as its goal. A
  // negative cap is taken as no cap.
  if (cap >= 0 && expAfterPlay > cap) expAfterPlay = cap;
  drawResultExpGauge(zddh_getPlayerLevel(levels, shownExp));
  showGainedItems(success);

  // All three ratings start transparent; the end of the floor count runs the action of just one of
  // them.
  for (const char* name : {"g_result_excellent", "g_result_good", "g_result_bad"})
    if (kit::ui::Widget* rating = zdsh_widget(widgetMap, name)) rating->setOpacity(0);
  if (kit::ui::Widget* ok = zdsh_widget(widgetMap, "g_stso_result_btn_ok")) {
    ok->setVisible(false);
    // The way home is taken once: a second tap would count the day's results again.
    qm_setTapCallbackOneTapOnly(ok, [this] {
      send("GAME_EVENT_BTN_OK");
      if (ZDUserData* user = ZDUserData::getInstance()) {
        // Only those of the three quests that are in dailyQuestIds advance, each by one.
        for (const char* quest : {"100", "200", "220"})
          if (dailyQuestIds.count(quest)) user->increaseQuestDailyValue(quest, 1);
        // Stored before leaving, so that nothing is lost when the app is killed.
        user->saveInBackground([] {});
      }
      goSceneHome(false);
    });
  }
  if (kit::ui::Widget* lvup = zdsh_widget(widgetMap, "g_result_frame_lvup")) {
    lvup->setVisible(false);
    // The message is really hidden after its closing animation, not just faded, because the
    // experience count checks isVisible before it opens the message again.
    qm_setTapCallback(lvup, [lvup] { zdps_playUi(kLayout, "LvUpMessage消える", [lvup] { lvup->setVisible(false); }); });
  }

  kit::ui::Widget* floorLabel = zdsh_widget(widgetMap, "g_result_label_floor");
  kit::ui::Widget* battleLine = zdsh_widget(widgetMap, "g_result_label_10");
  if (isBattleField) {
    qm_safeSetVisible(floorLabel, false);
    // The line is shown with an empty name for now; the battle branch below fills in the medal or
    // the failure text.
    zdsh_setNodeText(battleLine, textWith("s276", "__name__", ""));
  } else if (floorLabel) {
    floorLabel->setVisible(true);
    // Floor indexes start at 0 and the display at 1, so a last index of 9 gives "B0/10" before the
    // count begins.
    zdsh_setNodeText(floorLabel, "B0/" + std::to_string(lastFloorIndex() + 1));
  }

  // The common last step of both paths. It uses two nodes: the ticker sends the counter event
  // every 0.06 seconds, while the counter moves the number and the gauge at its own pace and
  // removes both at the end.
  auto startExpCount = [this] {
    resultTapState = 5;
    kit::Node* ticker = kit::Node::create();
    ticker->setName(kExpTicker);
    addChild(ticker);
    ticker->schedule([](float) { send("GAME_EVENT_COUNTER"); }, 0.06f, "tick");
    kit::Node* counter = kit::Node::create();
    counter->setName(kExpCounter);
    addChild(counter);
    // Shared, because the callback holds its captures as constants; through the pointer the time
    // still adds up from call to call.
    auto elapsed = std::make_shared<float>(0.0f);
    counter->schedule(
        [this, elapsed](float dt) {
          const QMCSVData* levels = playerLevelTable.get();
          *elapsed += dt;
          // Level and stamina are taken before shownExp moves, so that a level-up shows as a
          // difference within this one call. When a tap jumps from level 3 to level 6, the stamina
          // gain in the message covers all three levels.
          const int before = zddh_getPlayerLevel(levels, shownExp);
          const int staminaBefore = levels ? qm_stoir(levels->getVal(std::to_string(before), "スタミナ"), 0) : 0;
          if (resultTapState == 6) {
            shownExp = expAfterPlay;
          } else {
            const int64_t gain = expAfterPlay - startExp;
            // Thirty points a second, but four seconds at most: a gain of 60 takes 2 seconds, and
            // anything from 120 up takes 4. With a gain of 60, half a second gives a progress of
            // 0.25 and 15 points shown. Without a gain the duration is 0, progress is 1 at once
            // and the first call reaches the goal.
            const float duration = std::min(4.0f, float(gain) / 30.0f);
            const float progress = duration > 0 ? std::min(1.0f, *elapsed / duration) : 1.0f;
            shownExp = std::min(expAfterPlay, int64_t(float(startExp) + float(gain) * progress));
          }
          const int level = zddh_getPlayerLevel(levels, shownExp);
          drawResultExpGauge(level);
          kit::ui::Widget* lvup = zdsh_widget(widgetMap, "g_result_frame_lvup");
          // The message opens only while it is hidden, so its animation is not started again on
          // top of itself.
          if (level > before && lvup && !lvup->isVisible()) {
            lvup->setVisible(true);
            zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_lvupmsg_lv"),
                             textWith("s249", "__lv__", std::to_string(level)));
            const int staminaAfter = levels ? qm_stoir(levels->getVal(std::to_string(level), "スタミナ"), 0) : 0;
            zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_lvupmsg_stamina"),
                             textWith("s250", "__stamina__", std::to_string(staminaAfter - staminaBefore)));
            qm_playAndSafeStop(kLayout, "LvUpMessage出現");
            send("GAME_EVENT_LEVEL_UP");
          }
          if (shownExp >= expAfterPlay) {
            // State 6 also covers a count that ran out by itself, so later taps on the overlay
            // find nothing left to skip.
            resultTapState = 6;
            qm_safeSetVisible(zdsh_widget(widgetMap, "g_stso_result_btn_ok"), true);
            // The ticker goes first, because nothing may run in this callback once its own node
            // has been removed.
            if (kit::Node* tick = getChildByName(kExpTicker)) tick->removeFromParent();
            // Removing the node ends this callback: nothing may follow.
            if (kit::Node* self = getChildByName(kExpCounter)) self->removeFromParent();
          }
        },
        "count");
  };

  zdps_playUi(kLayout, "Result", [this, success, startExpCount] {
    send("GAME_EVENT_SHOW_RESULT");
    if (isBattleField) {
      // A battle field has no floor count. State 4 makes the overlay ignore taps while the medal
      // is shown, until startExpCount sets 5.
      resultTapState = 4;
      kit::ui::Widget* battleLine = zdsh_widget(widgetMap, "g_result_label_10");
      if (!success) {
        zdsh_setNodeText(battleLine, textWith("s276", "__name__", QMStrings::getString("s277")));
        startExpCount();
        return;
      }
      const Medal medal = medalOf(wonMedal2, wonMedal4);
      kit::ui::Widget* holder = zdsh_widget(widgetMap, "g_result_rankmedal");
      // The medal's name and the experience count wait for the end of the medal action; without a
      // holder they follow immediately.
      auto shown = [battleLine, medal, startExpCount] {
        zdsh_setNodeText(battleLine, textWith("s276", "__name__", "[" + medal.text + "]"));
        startExpCount();
      };
      if (holder) {
        kit::Sprite* sprite = kit::Sprite::create(medal.picture);
        if (!sprite) sprite = kit::Sprite::create();
        holder->addChild(sprite);
        zdps_runAction(actionReader.get(), sprite, "クリアランクメダル", shown);
      } else {
        shown();
      }
      QMGameParameter* tuning = QMGameParameter::getInstance();
      // The sound has its own delay, counted from the start of the medal action and not from its
      // end. Without the tuning object it is 0.
      qm_delay(
          tuning ? tuning->getFloat("bp020", 0) : 0.0f,
          [] {
            if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playSE("SE_403");
          },
          this);
      return;
    }
    resultTapState = 3;
    shownFloor = 1;
    kit::Node* ticker = kit::Node::create();
    ticker->setName(kFloorTicker);
    addChild(ticker);
    // Each tick first takes a skip into account, then draws the floor, then tests for the end, so
    // the last floor is on screen before the rating appears. With currentFloor() at 4 the label
    // runs from B1 to B5 and stops, as 5 is above 4.
    ticker->schedule(
        [this, startExpCount](float) {
          send("GAME_EVENT_COUNTER");
          // State 4 here means a tap on the overlay: the count jumps to the floor reached, and the
          // test below ends it in this same tick.
          if (resultTapState == 4) shownFloor = currentFloor() + 1;
          zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_label_floor"),
                           "B" + std::to_string(shownFloor) + "/" + std::to_string(lastFloorIndex() + 1));
          if (shownFloor > currentFloor()) {
            resultTapState = 4;
            float wait = 0;
            const char* widgetName = nullptr;
            const char* actionName = nullptr;
            // A treasure or the fourth medal gives the top rating however deep the dig went. Only
            // this rating holds back the experience count, by half a second, and only if its
            // widget exists.
            if (!treasureItemId.empty() || wonMedal4) {
              send("GAME_EVENT_RESULT_EXCELLENT");
              widgetName = "g_result_excellent";
              actionName = "Result画面Excellent";
              if (zdsh_widget(widgetMap, widgetName)) wait = 0.5f;
            } else if (float(currentFloor()) >= std::ceil(float(lastFloorIndex()) * 2.0f / 3.0f)) {
              send("GAME_EVENT_RESULT_GOOD");
              widgetName = "g_result_good";
              actionName = "Result画面Good";
            } else {
              send("GAME_EVENT_RESULT_BAD");
              widgetName = "g_result_bad";
              actionName = "Result画面Bad";
            }
            if (kit::ui::Widget* rating = zdsh_widget(widgetMap, widgetName))
              zdps_runAction(actionReader.get(), rating, actionName, {});
            // Handed over before the ticker is removed, because startExpCount is itself one of the
            // captures of this callback.
            qm_delay(wait, startExpCount, this);
            // Removing the node ends this callback: nothing may follow.
            if (kit::Node* self = getChildByName(kFloorTicker)) self->removeFromParent();
            return;
          }
          ++shownFloor;
        },
        0.06f, "tick");
  });
}

// The fill runs from the total of the level before to the total of this level. With totals of 100
// for level 2 and 250 for level 3, a shownExp of 160 at level 3 gives 60 / 150, a gauge of 40
// percent and "90pt" to go.
void ZDScenePlay::drawResultExpGauge(int level) {
  const QMCSVData* levels = playerLevelTable.get();
  int64_t next = totalExpOf(levels, level);
  // The top level ends one point below its total: with 250 in the table, 249 already fills the
  // gauge and reads "0pt".
  if (level == ZDGameCommon::MAX_PLAYER_LEVEL) next -= 1;
  const int64_t previous = level <= 1 ? 0 : totalExpOf(levels, level - 1);
  // A level whose total is not above the one before has no span to fill.
  const float percent = next > previous ? 100.0f * float(shownExp - previous) / float(next - previous) : 0.0f;
  if (auto* gauge = dynamic_cast<kit::ui::LoadingBar*>(zdsh_widget(widgetMap, "g_result_gauge_exp"))) {
    gauge->setPercent(std::max(0.0f, std::min(100.0f, percent)));
    // At 0 percent the bar is hidden altogether.
    gauge->setVisible(percent > 0);
  }
  zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_exp"), std::to_string(next - shownExp) + "pt");
}

// Groups the minerals by item and lists them two to a row; on a failed dig the numbers are reduced
// to the share that is kept.
void ZDScenePlay::showGainedItems(bool success) {
  auto* list = dynamic_cast<kit::ui::ListView*>(zdsh_widget(widgetMap, "g_result_list_kouseki"));
  if (!list) return;
  list->removeAllItems();
  const auto gained = getGainedList();
  if (gained.empty()) return;
  std::map<std::string, int> counts;
  for (const auto& entry : gained) {
    // Perfect outranks high. The quality goes into the item id, so one mineral dug in two
    // qualities makes two entries. Every gained entry must have "id" and "perfect", and "high"
    // unless it is perfect, as at() throws on a missing key.
    const int quality = entry.at("perfect") == "1" ? 2 : entry.at("high") == "1" ? 1 : 0;
    ++counts[zddh_makePlayerItemIdFromMineralId(entry.at("id"), quality)];
  }
  // A percentage, applied below only when the dig failed; the escape skill keeps everything.
  const int keep = skillIsEscape() ? 100 : getPerReduceKousekiAtFailed();
  kit::ui::ListView* row = nullptr;
  size_t index = 0;
  for (const auto& [itemId, count] : counts) {
    // Every even index opens a new row, itself a list view whose template contents are cleared
    // first. Five kinds of items make three rows, the last with one item.
    if (index++ % 2 == 0) {
      list->pushBackDefaultItem();
      row = dynamic_cast<kit::ui::ListView*>(list->getItems().back());
      if (row) row->removeAllItems();
    }
    if (!row) continue;
    row->pushBackDefaultItem();
    kit::ui::Widget* item = row->getItems().back();
    // Rounded up in the player's favour: keeping 50 percent of 3 shows 2, and any share above zero
    // leaves at least one of each item.
    const int n = success ? count : int(std::ceil(float(double(keep) * count / 100.0)));
    zdsh_setImage(item->getChildByName("icon"), zddh_getPlayerItemIconImageName(itemId),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    zdsh_setNodeText(item->getChildByName("name"), zddh_getMineralNameByPlayerItemId(fieldMasters->blockTable.get(), itemId));
    zdsh_setNodeText(item->getChildByName("num"), "x" + std::to_string(n));
  }
  const float h = list->getContentSize().height;
  const size_t rows = list->getItems().size();
  // The height is a divisor below, so a list without height is left as it is.
  if (h > 0) {
    // The list grows to whole pages of its old height, at 40 per row. With a height of 200, 12
    // rows need 480, which is 2.4 pages, so it becomes 3 pages or 600; it never gets smaller than
    // one page.
    list->setContentSize(kit::Size(list->getContentSize().width, std::max(h, std::ceil(float(rows) * 40.0f / h) * h)));
    // Anchored at its top edge and placed at the old height, the longer list keeps its first page
    // where it was and extends downwards.
    list->setAnchorPoint(kit::Vec2(0, 1));
    list->setPosition(kit::Vec2(0, h));
    if (kit::Node* old = getChildByName("smd")) old->removeFromParent();
    QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
    director->setName("smd");
    list->addChild(director);
    director->setup(list, QMPositionSwitchingMotionDirector::VERTICAL, h);
  }
}
