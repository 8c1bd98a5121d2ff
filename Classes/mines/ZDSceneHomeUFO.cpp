// The UFO of the home page: its picture and level follow the quest level;
// while the next main quest can be delivered it shows its looping mark. Its
// detail window lists the next main quest's rewards and deliveries, and the
// level-up delivers that quest: it takes the coins and minerals, grants the
// rewards, marks the quest cleared and stores the new quest level, then plays
// the effect, cross-fades to the new picture, shows the rewards and the
// quests newly opened and redraws the home.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstField.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneNodes.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Deliveries = std::vector<std::pair<std::string, int>>;

const char* const kFrame = "g_home_ufo_frame";
const char* const kDetail = "UFO詳細";
// Two movements of the effect: this one is the mark of a deliverable quest, the next is played
// once for the level-up.
const char* const kCanLevelUp = "レベルアップ可";
const char* const kLevelUp = "レベルアップ";
// Text colour of the deliveries when the quest's delivery condition is met; otherwise they are
// red.
const kit::Color4B kHeld{255, 255, 255, 255};

// Asks for an existing instance first, so that sending does not create the event service.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

std::string coinId() { return qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN); }

// Looks a page up without adding to the map; an unknown name gives null.
kit::ui::Widget* homePage(const ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}

// Finds the armature that onEnterUFO added under the name "effect". It is null without the frame
// or the effect, and the callers then leave the animation out.
kit::armature::Armature* effectOf(kit::Node* frame) {
  return frame ? dynamic_cast<kit::armature::Armature*>(frame->getChildByName("effect")) : nullptr;
}

// The quest level is the base of what the UFO shows: its displayed level and its picture id are
// both derived from it. Without user data it counts as 0.
int questLevel() {
  ZDUserData* user = ZDUserData::getInstance();
  return user ? user->getUserQuestLevel() : 0;
}

// Id "3" gives "ufo3.png".
std::string ufoPicture(const std::string& ufoId) { return "ufo" + ufoId + ".png"; }

// The UFO's picture "img", as large as its texture (the tap handler's area).
kit::ui::ImageView* createPicture(const std::string& ufoId) {
  kit::ui::ImageView* image = kit::ui::ImageView::create(ufoPicture(ufoId), kit::ui::ImageView::TextureResType::LOCAL);
  // drawUFO and crossFadePicture find the present picture by this name, so the frame should hold
  // one child called "img" at a time.
  image->setName("img");
  image->setContentSize(image->getVirtualRendererSize());
  return image;
}

// Gives an empty string without a table, which the reward list treats like an unknown item.
std::string masterName(const QMCSVData* table, const std::string& id) {
  return table ? table->getVal(id, "名前") : std::string();
}

// The name of a reward that is neither coins, a tool, a pet nor a field: a
// mineral by its mineral name, anything else by its player-item row.
std::string itemName(const ZDSceneHome* home, const std::string& id) {
  // Minerals have their names in the block table, not in the player-item table.
  if (zddh_isPlayerItemMineral(id)) return zddh_getMineralNameByPlayerItemId(home->mstBlock.get(), id);
  return masterName(home->mstPlayerItem.get(), id);
}

std::string petName(const ZDSceneHome* home, const std::string& id) {
  return home->mstPet ? masterName(home->mstPet->getData(), id) : std::string();
}

// The quest's deliveries in column order: "納品" + n with a positive "数" + n.
Deliveries questDeliveries(const QMCSVData::Row& quest) {
  Deliveries items;
  for (int n = 1; n <= 4; ++n) {
    const std::string item = qm_mvss(quest, "納品" + qm_itos(n), "");
    // A missing or unreadable count becomes 0 and the pair is dropped. With 納品1 at count 5 and 納品2
    // at count 0, just the first is delivered.
    const int count = qm_stoir(qm_mvss(quest, "数" + qm_itos(n), ""), 0);
    if (!item.empty() && count > 0) items.emplace_back(item, count);
  }
  return items;
}

// The normal quests that close at the level the quest leads to and are not
// cleared yet, as text ascending.
std::vector<std::string> lostQuests(const ZDSceneHome* home, const std::string& questId) {
  // ClearQLv is the level reached by clearing the quest; a missing value counts as 0.
  const int level = qm_stoir(qm_mvss(home->mstQuest->getDataById(questId), "ClearQLv", ""), 0);
  const std::vector<std::string> cleared = ZDUserData::getInstance()->getClearedQuestIds();
  std::vector<std::string> lost;
  // If A, B and C close and B is already cleared, the player would lose A and C.
  for (const std::string& id : zddh_getExcludedQuestNormal(home->mstQuest.get(), level))
    if (!qm_vector_contains(cleared, id)) lost.push_back(id);
  return lost;
}

// Starts the level-up at once, or asks first when it would close normal quests the player has not
// cleared. Confirming goes on to doUFOLevelup; declining draws the detail window again, which
// binds its one-tap buttons anew.
void requestLevelUp(ZDSceneHome* home, const std::string& questId) {
  sendEvent("GAME_EVENT_BTN_OK");
  const std::vector<std::string> lost = lostQuests(home, questId);
  // The first closing quest "201001" is let go without asking.
  if (lost.empty() || lost.front() == "201001") {
    home->doUFOLevelup(questId);
    return;
  }
  zdsh_showMessageBox(
      home->widgetNameMap, QMStrings::getString("s119"), QMStrings::getString("s120"),
      ZDGameCommon::COLOR_TEXT_DARK_BROWN_1, QMStrings::getString("s024"), true, QMStrings::getString("s023"),
      [home, questId] { home->doUFOLevelup(questId); }, [home] { home->drawUFODetail(); }, nullptr);
}

// The names of the normal quests opened above the old level, by id.
std::string newQuestNames(const ZDSceneHome* home, int oldLevel, int newLevel) {
  // The cleared quests are handed over with the old and new level, so this has to run after the
  // delivered quest was marked cleared.
  const std::vector<std::string> cleared = ZDUserData::getInstance()->getClearedQuestIds();
  std::vector<std::string> ids =
      home->mstQuest->getQuestsByQLv(ZDMstQuest::QUEST_TYPE_NORMAL, oldLevel, newLevel, cleared);
  // The ids are sorted as text, so "10" would come before "9".
  std::sort(ids.begin(), ids.end());
  std::string names;
  for (const std::string& id : ids) {
    // The line break stands between names, not after the last; with no new quest the text is
    // empty.
    if (!names.empty()) names += "\n";
    names += qm_mvss(home->mstQuest->getDataById(id), "クエスト名", "");
  }
  return names;
}

// The old picture fades out and goes while the new one fades in; the UFO's
// tap handler moves to the new picture.
void crossFadePicture(ZDSceneHome* home, kit::Node* frame, const std::string& ufoId) {
  kit::Node* old = frame->getChildByName("img");
  // The old picture gives up the name "img" at once, so a lookup during the fade finds the new
  // one.
  if (old) old->setName("preImg");
  kit::ui::ImageView* image = createPicture(ufoId);
  home->setUFOPosition(ufoId, image);
  // Made transparent before it joins the frame, so it does not flash up at full opacity.
  image->setOpacity(0);
  frame->addChild(image);
  image->runAction(kit::FadeIn::create(0.5f));
  // The old picture removes itself after its fade; nothing else needs to clean it up.
  if (old) old->runAction(kit::Sequence::create(kit::FadeOut::create(0.5f), kit::RemoveSelf::create()));
  auto handler = home->tapHandlers.find("UFO");
  // Just the node of the handler is exchanged and its callback stays. Left alone, the handler
  // would point at a picture that is about to be removed.
  if (handler != home->tapHandlers.end()) handler->second.first = image;
}

// The last step, after the rewards and the new quests were shown: redraws the home, starts a
// tutorial if one is due, then brings score, titles and badges up to date. The finishing event
// comes last, so its receivers find the home redrawn.
void finishLevelUp(ZDSceneHome* home, int64_t oldScore) {
  home->drawHome();
  bool tutorial = home->doTutorialGachaIfNeeded();
  // The second tutorial is tried when the first did not start, so the two never open together.
  if (!tutorial) tutorial = home->doTutorialRareupIfNeeded();
  // The flag passed on is false while a tutorial runs.
  home->updateScoreAndCheckNewTitle(!tutorial);
  // Takes the score after the level-up together with the one saved before it.
  home->drawScoreInHome(ZDUserData::getInstance()->getScore(), oldScore);
  home->drawGMenuHomeBadge();
  home->drawGMenuMineBadge();
  home->drawGMenuGachaBadge();
  home->drawGMenuQuestBadge();
  sendEvent("GAME_EVENT_UFO_LEVEL_UP_FINISHED");
}

// The level-up's presentation once the detail window has gone.
void presentLevelUp(ZDSceneHome* home, const Rows& rewards, int oldLevel, const std::string& oldUfoId,
                    int64_t oldScore) {
  zdsh_drawStatusbar(home->widgetNameMap);
  // Worked out from the cleared quests, as doUFOLevelup did when it stored the level.
  const int newLevel = home->mstQuest->getUserQuestLevel(ZDUserData::getInstance()->getClearedQuestIds());
  const std::string newQuests = newQuestNames(home, oldLevel, newLevel);
  // Holds back touches during the effect; the delayed step below takes the filter away again
  // before the rewards come.
  home->showWidget(homePage(home, "タッチフィルタ"), "タッチフィルタ出現");

  kit::Node* frame = zdsh_widget(home->widgetNameMap, kFrame);
  if (kit::armature::Armature* effect = effectOf(frame)) {
    effect->setVisible(true);
    // The looping mark may still be playing, so it is stopped before the level-up movement starts.
    qm_armSafeStop(effect);
    // Only the end of the level-up hides the effect, not a loop of the mark.
    effect->getAnimation()->setMovementEventCallFunc(
        [effect](kit::armature::Armature*, kit::armature::MovementEventType type, const std::string& movement) {
          if (type == kit::armature::MovementEventType::COMPLETE && movement == kLevelUp) effect->setVisible(false);
        });
    qm_armSafePlay(effect, kLevelUp, nullptr);
  }
  // Several quest levels can share one picture. The fade runs when the id has changed and the new
  // file exists; otherwise the old picture stays.
  const std::string newUfoId = zddh_getUFOId(home->mstUFO.get(), newLevel);
  if (frame && newUfoId != oldUfoId && zdsh_isFileExists(ufoPicture(newUfoId)))
    crossFadePicture(home, frame, newUfoId);
  zdsh_playSE("SE_806");

  // The steps below run later, when the scene may be gone. Each one asks the token before it
  // touches home.
  zdsh_SceneToken token = home->liveness.token();
  // One second is enough for the cross-fade, which takes half a second.
  qm_delay(
      1.0f,
      [home, token, rewards, newQuests, oldScore] {
        if (!token.alive()) return;
        home->hideWidget(homePage(home, "タッチフィルタ"), "タッチフィルタ消える");
        // A chain of callbacks: the rewards, then the newly opened quests, then finishLevelUp.
        // Each starts when the one before reports its end, so the windows do not overlap.
        home->drawRewards(rewards, 0, [home, token, newQuests, oldScore] {
          if (!token.alive()) return;
          home->effectNewUnlockedQuest(newQuests, [home, token, oldScore] {
            if (token.alive()) finishLevelUp(home, oldScore);
          });
        });
      },
      home);
}

}  // namespace

// Adds the effect to the UFO's frame, hidden until checkUFOLevelUp or a level-up shows it. It
// stays there while pictures come and go, and its name is the way effectOf finds it.
void ZDSceneHome::onEnterUFO() {
  kit::Node* frame = zdsh_widget(widgetNameMap, kFrame);
  if (!frame) return;
  kit::armature::Armature* effect = kit::armature::Armature::create("Effect_UFO");
  if (!effect) return;
  effect->setPosition(kit::Vec2(0, 50));
  effect->setName("effect");
  effect->setVisible(false);
  frame->addChild(effect, 1);
}

// Places a picture by the middle of its lower edge, so UFOs of different heights stand on the same
// base, moved by the offsets of its master row. A missing table or value counts as 0.
void ZDSceneHome::setUFOPosition(const std::string& ufoId, kit::Node* node) {
  if (!node) return;
  const QMCSVData* table = mstUFO.get();
  node->setAnchorPoint(kit::Vec2(0.5f, 0));
  node->setPosition(kit::Vec2(static_cast<float>(qm_stoir(table ? table->getVal(ufoId, "offset_x") : "", 0)),
                              static_cast<float>(qm_stoir(table ? table->getVal(ufoId, "offset_y") : "", 0))));
}

// Shows and starts the mark while the next main quest can be delivered, and hides it otherwise. It
// decides anew on each call, so it should follow a change in what the player holds.
void ZDSceneHome::checkUFOLevelUp() {
  kit::armature::Armature* effect = effectOf(zdsh_widget(widgetNameMap, kFrame));
  if (!effect) return;
  const bool deliverable = zddh_isDeliverableMainQuest(mstQuest.get());
  effect->setVisible(deliverable);
  if (deliverable) qm_armSafePlay(effect, kCanLevelUp, -1, 9999, nullptr);
}

// Rebuilds the UFO for the stored quest level: removes the old picture, writes the level, adds the
// new picture with its tap handler and finally checks the mark.
void ZDSceneHome::drawUFO() {
  const int level = questLevel();
  kit::Node* frame = zdsh_widget(widgetNameMap, kFrame);
  if (frame) {
    if (kit::Node* old = frame->getChildByName("img")) frame->removeChild(old);
  }
  // The number shown comes from zddh_getUFOLevel, not from the quest level itself.
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_home_ufolv"), qm_itos(zddh_getUFOLevel(mstQuest.get(), level)));
  if (frame) {
    const std::string id = zddh_getUFOId(mstUFO.get(), level);
    kit::ui::ImageView* image = createPicture(id);
    setUFOPosition(id, image);
    frame->addChild(image);
    tapHandlers.erase("UFO");
    // The handler names the picture as its touch area, so it is renewed with each new picture. Its
    // callback fills the detail window before showing it.
    tapHandlers["UFO"] = {image, [this] {
                            sendEvent("GAME_EVENT_BTN_OK");
                            drawUFODetail();
                            showWidget(page(kDetail), "UFO詳細出現");
                            sendEvent("GAME_EVENT_UFO_SELECTED");
                          }};
  }
  checkUFOLevelUp();
}

// Fills the detail window for the next main quest. When there is none, the second frame replaces
// the first, the lists are left alone and the level-up button is off.
void ZDSceneHome::drawUFODetail() {
  QMAnalytics::logScreen(kDetail);
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  const int level = user->getUserQuestLevel();
  const std::string next = mstQuest->getNextMainQuestId(level, user->getClearedQuestIds());
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_ufodetail_ufolv"),
                   "Lv" + qm_itos(zddh_getUFOLevel(mstQuest.get(), level)));
  zdsh_setImage(zdsh_widget(widgetNameMap, "g_ufodetail_ufoimg"), ufoPicture(zddh_getUFOId(mstUFO.get(), level)),
                kit::ui::ImageView::TextureResType::LOCAL, false);
  // Exactly one of the two frames is visible, depending on whether a next quest exists.
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_ufodetail_frame1"), !next.empty());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_ufodetail_frame2"), next.empty());
  bool deliverable = false;
  if (!next.empty()) {
    deliverable = zddh_isDeliverableMainQuest(mstQuest.get());
    drawUFORewardList(next);
    drawUFODeliveryList(next);
  }
  qm_setTapCallbackOneTapOnly(zdsh_widget(widgetNameMap, "g_stso_ufodetail_btn_close"), [this] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(page(kDetail), "UFO詳細消える");
  });
  kit::ui::Widget* levelUp = zdsh_widget(widgetNameMap, "g_stso_ufodetail_btn_lvup");
  // The quest id is captured by value, so the button delivers the quest this drawing listed.
  qm_setTapCallbackOneTapOnly(levelUp, [this, next] { requestLevelUp(this, next); });
  // This is the gate of the level-up: doUFOLevelup takes the items without counting them again.
  zdsh_setBtnEnable(levelUp, !next.empty() && deliverable);
}

// Lists the quest's rewards in two passes: first the entries are collected from the quest's
// columns, then each gets a row. The collecting comes first because one field reward can give
// several entries.
void ZDSceneHome::drawUFORewardList(const std::string& questId) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_ufodetail_reward_list");
  if (!list || !mstQuest) return;
  list->removeAllItems();
  const QMCSVData::Row quest = mstQuest->getDataById(questId);
  const std::string clearLevel = qm_mvss(quest, "ClearQLv", "");
  // (id, amount); a planet that opens with a field reward is ("fc_" + name, planet id).
  std::vector<std::pair<std::string, std::string>> entries;
  // Reward columns are numbered 0 to 3, unlike the deliveries, which run from 1 to 4.
  for (int i = 0; i <= 3; ++i) {
    const std::string id = qm_mvss(quest, "報酬ID" + qm_itos(i), "");
    if (id.empty()) continue;
    // A field reward is preceded by an entry for each planet that opens at the level this quest
    // leads to. The levels are compared as text: a planet with QLv "12" matches a ClearQLv of "12"
    // but not one of "012".
    if (zddh_isPlayerItemField(id) && mstField && mstField->getCategoryData()) {
      for (const QMCSVData::Row& planet : mstField->getCategoryData()->getDataAll())
        if (qm_mvss(planet, "QLv", "") == clearLevel)
          entries.emplace_back("fc_" + qm_mvss(planet, "名前", ""), qm_mvss(planet, "id", ""));
    }
    // A reward without a readable amount counts as one, the same as in doUFOLevelup.
    entries.emplace_back(id, qm_itos(qm_stoir(qm_mvss(quest, "報酬数" + qm_itos(i), ""), 1)));
  }
  for (const auto& [id, amount] : entries) {
    list->pushBackDefaultItem();
    kit::ui::Widget* item = list->getItems().empty() ? nullptr : list->getItems().back();
    if (!item) break;
    kit::Node* icon = item->getChildByName("icon");
    std::string name;
    std::string num;
    // For a planet the pair is used differently: ("fc_A", "2") shows the name "A" and the picture
    // "planet2.png". The row is then complete, so the shared part below is skipped.
    if (qm_startsWith("fc_", id)) {
      zdsh_setNodeText(item->getChildByName("name"), qm_strReplace(QMStrings::getString("s227"), "__name__", id.substr(3)));
      zdsh_setNodeText(item->getChildByName("num"), "");
      zdsh_setImage(icon, "planet" + amount + ".png", kit::ui::ImageView::TextureResType::PLIST, false);
      continue;
    }
    // Coins carry their amount in the name, as in "100コイン", and leave the number empty. Tools show
    // no number either, while pets and other items show "x" and the amount.
    if (id == coinId()) {
      name = amount + "コイン";
    } else if (zddh_isPlayerItemTool(id)) {
      name = masterName(mstTool.get(), id);
      if (name.empty()) continue;
    } else if (zddh_isPlayerItemPet(id)) {
      name = petName(this, id);
      if (name.empty()) continue;
      num = "x" + amount;
    } else if (zddh_isPlayerItemField(id)) {
      name = qm_strReplace(QMStrings::getString("s227"), "__name__", mstField ? masterName(mstField->getFieldData(), id) : "");
    } else if (zddh_isPlayerItemScore(id)) {
      name = QMStrings::getString("s226");
      // Score is counted in points: 500 reads "500pt".
      num = amount + "pt";
    } else {
      name = itemName(this, id);
      if (name.empty()) continue;
      num = "x" + amount;
    }
    zdsh_setNodeText(item->getChildByName("name"), name);
    zdsh_setNodeText(item->getChildByName("num"), num);
    zdsh_setImage(icon, zddh_getPlayerItemIconImageName(id), kit::ui::ImageView::TextureResType::PLIST, false);
  }
}

// Lists what the quest takes, with the needed and the held number side by side.
void ZDSceneHome::drawUFODeliveryList(const std::string& questId) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_ufodetail_required_list");
  ZDUserData* user = ZDUserData::getInstance();
  if (!list || !user || !mstQuest) return;
  list->removeAllItems();
  const ZDUserData::ItemList minerals = user->getUserMineralList();
  // One colour serves the whole list, because the condition is asked for the quest and not for a
  // single item.
  const kit::Color4B colour =
      zddh_isDeliveryCondition(questId, mstQuest.get()) ? kHeld : ZDGameCommon::COLOR_TEXT_RED_1;
  for (const auto& delivery : questDeliveries(mstQuest->getDataById(questId))) {
    const std::string& id = delivery.first;
    const int count = delivery.second;
    list->pushBackDefaultItem();
    kit::ui::Widget* item = list->getItems().empty() ? nullptr : list->getItems().back();
    if (!item) break;
    zdsh_setImage(item->getChildByName("img"), zddh_getPlayerItemIconImageName(id),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    if (id == coinId()) {
      zdsh_setNodeText(item->getChildByName("stso_name"), QMStrings::getString("s060"));
      zdsh_setNodeText(item->getChildByName("stso_num_required"), qm_itos(count));
      zdsh_setNodeText(item->getChildByName("stso_num_user"), qm_itos(user->getCoin()));
    } else {
      // The player's minerals are pairs of id and count as text. One that is not in the list shows
      // "x0"; needing 5 and holding 3 reads "x5" and "x3".
      auto owned = std::find_if(minerals.begin(), minerals.end(), [&id](const auto& entry) { return entry.first == id; });
      zdsh_setNodeText(item->getChildByName("stso_name"), zddh_getMineralNameByPlayerItemId(mstBlock.get(), id));
      zdsh_setNodeText(item->getChildByName("stso_num_required"), "x" + qm_itos(count));
      zdsh_setNodeText(item->getChildByName("stso_num_user"),
                       "x" + qm_itos(owned == minerals.end() ? 0 : qm_stoir(owned->second, 0)));
    }
    // The needed number keeps the layout's colour; the name and the held number take the one
    // chosen above.
    for (const char* name : {"stso_name", "stso_num_user"})
      if (auto* text = item->getChildByName<kit::ui::Text>(name)) text->setTextColor(colour);
  }
}

// Carries out the level-up in the user data and then starts its presentation. The order matters:
// old values are noted, deliveries taken, rewards granted, the quest marked cleared, the level
// derived and stored, and the data saved before the window goes.
void ZDSceneHome::doUFOLevelup(const std::string& questId) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  // Score, level and picture id are noted before anything changes, as the presentation needs them
  // to show the difference.
  const int64_t oldScore = user->getScore();
  const int oldLevel = user->getUserQuestLevel();
  const std::string oldUfoId = zddh_getUFOId(mstUFO.get(), oldLevel);
  const QMCSVData::Row quest = mstQuest->getDataById(questId);

  // The detail's level-up button is bright only while everything is held.
  for (const auto& [id, count] : questDeliveries(quest)) {
    if (id == coinId()) {
      // A negative increase takes the items away.
      user->increaseCoin(-count);
    } else {
      user->increasePlayerItem(id, -count);
    }
  }

  Rows rewards;
  for (int i = 0; i <= 3; ++i) {
    const std::string id = qm_mvss(quest, "報酬ID" + qm_itos(i), "");
    // Fields open by the quest level; score rewards count in the score itself.
    if (id.empty() || zddh_isPlayerItemField(id) || zddh_isPlayerItemScore(id)) continue;
    const int count = qm_stoir(qm_mvss(quest, "報酬数" + qm_itos(i), ""), 1);
    // Grants the reward; the row built below from the same id and count is for display, so what is
    // shown matches what was given.
    addPlayerItemToUserData(id, count);
    std::string name;
    std::string amount;
    if (id == coinId()) {
      // As in the detail list, coins have their count in the name, and tools and pets come without
      // one.
      name = qm_itos(count) + QMStrings::getString("s060");
    } else if (zddh_isPlayerItemTool(id)) {
      name = masterName(mstTool.get(), id);
    } else if (zddh_isPlayerItemPet(id)) {
      name = petName(this, id);
    } else {
      name = itemName(this, id);
      amount = qm_itos(count);
    }
    rewards.push_back({zddh_getPlayerItemIconImageName(id), name, amount, ""});
  }

  // Comes before the new level is worked out, because getUserQuestLevel derives it from the
  // cleared quests.
  user->addClearedQuestId(questId);
  const int newLevel = mstQuest->getUserQuestLevel(user->getClearedQuestIds());
  // Writes the level just when it differs from the stored one.
  if (newLevel != user->getUserQuestLevel()) user->setUserQuestLevel(newLevel);
  // One save after the changes covers deliveries, rewards, cleared quest and level together.
  // Nothing waits for its end.
  user->saveInBackground([] {});

  newQuestLevel = qm_itos(newLevel);
  // The quest lists and the deliverable sets are refreshed after the cleared quest and the new
  // level are in the user data.
  updateQuestList();
  updateEventQuestList();
  updateDelivableQuestIdSetsAndQuestIdAndDelivsMap();

  // Sent before the window goes, so that it comes before the presentation
  // even when the layout lacks the hide animation.
  sendEvent("GAME_EVENT_DID_UFO_LEVEL_UP");
  // The presentation starts when the detail window has gone. It is wrapped in whileAlive and holds
  // copies of the noted values, since this call has returned by then.
  hideWidget(page(kDetail), "UFO詳細消える", whileAlive([this, rewards, oldLevel, oldUfoId, oldScore] {
               presentLevelUp(this, rewards, oldLevel, oldUfoId, oldScore);
             }));
}
