// The departure from the field detail to the dig: the go button's checks
// (time-attack tutorial, event term, pet box, hearts), the helper step, the
// party-and-tools confirmation with its battle check, the departure writer
// (the heart spent with its refill notification, the hand-over record, the
// last field remembered, the analytics events), the companion count-up and
// the fade into the bridge. A count-up that fails gives the heart back.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/PetData.h"
#include "data/ZDDataHelperField.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstField.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "mines/ZDFieldScreens.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDServerDefaultRequest.h"
#include "shell/ZDTutorialPlayData.h"

namespace {

// Serves as the page's name and also as the stem of its animation names, so changing it changes
// both.
const char* const kConfPage = "パーティ装備確認";
const char* const kTouchFilter = "タッチフィルタ";
const int kHelperToolId = 7010;  // the standard tool of a helper whose tool id is "0"

void sendEvent(const char* name) { QMGameEvent::getInstance()->sendEvent(name); }

// A column that is absent reads as empty text, which lets callers compare it or convert it with a
// fallback without testing for it first.
std::string column(const QMCSVData::Row& row, const std::string& name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

// Without the field table the kind is empty. It then matches no known kind, so goToField skips the
// event term and rememberLastField stores nothing.
std::string categoryKind(const ZDSceneHome& home, const std::string& categoryId) {
  return home.mstField ? home.mstField->getCategoryData()->getVal(categoryId, "種類") : std::string();
}

// The event planet's term from the sync, when both its ends are given.
bool outsideEventTerm(const std::string& categoryId) {
  // The terms are looked up by "planet" and then by category id. A missing entry or a missing end
  // counts as not outside, so a planet without a full term stays open.
  auto kind = ZDSceneHome::termData.find("planet");
  if (kind == ZDSceneHome::termData.end()) return false;
  auto term = kind->second.find(categoryId);
  if (term == kind->second.end()) return false;
  const std::string start = qm_mvss(term->second, "start_time", "");
  const std::string end = qm_mvss(term->second, "end_time", "");
  if (start.empty() || end.empty()) return false;
  // Inside means that the start has passed and the end has not. For a term from 10:00 to 12:00,
  // 11:00 gives false, while 9:00 and 13:00 both give true.
  return !(qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(start)) &&
           !qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(end)));
}

// From the mine page to the pet list, for a player whose pet box is over full.
void switchToPetList(ZDSceneHome& home) {
  // The callbacks below run after this function has returned, so they hold a pointer and check the
  // token before they touch the scene.
  ZDSceneHome* self = &home;
  const zdsh_SceneToken token = home.liveness.token();
  zdsh_drawGlobalMenu(home.widgetNameMap, "パーティ編成");
  home.menuHistory.clear();
  home.drawPartySet();
  // The history is emptied and rebuilt as the party page followed by the pet page, as if the
  // player had walked there through the menu.
  home.menuHistory.push_back("パーティ編成");
  // The switching flag and the touch filter go up together and come down together in the innermost
  // callback, once the pet page has been shown. A new exit added between them has to undo both.
  home.isMenuSwitching = true;
  home.showWidget(zdtool_page(&home, kTouchFilter), "タッチフィルタ出現");
  home.drawMineBg("hide", home.seasonDecoration, true);
  qm_playAndSafeStop(ZDSceneHome::UIFILE, "採掘_hide", [self, token] {
    if (!token.alive()) return;
    self->currentMenuName = "ペット画面";
    self->menuHistory.push_back("ペット画面");
    self->drawPetListPage();
    qm_safeSetVisible(zdtool_page(self, "ペット画面"), true);
    qm_playAndSafeStop(ZDSceneHome::UIFILE, "ペット画面_show", [self, token] {
      if (!token.alive()) return;
      self->hideWidget(zdtool_page(self, kTouchFilter), "タッチフィルタ消える");
      self->isMenuSwitching = false;
    });
  });
}

// The "heart" notification for the hearts refilled from the last refill time.
void scheduleHeartNotification(int64_t from, int missing) {
  QMPlatformUtils::LocalNotificationParameter parameter;
  parameter.firstText = QMStrings::getString("s236");
  parameter.secondText = QMStrings::getString("s234");
  // Each missing heart adds one recovery interval, given in minutes, to the starting second. With
  // an interval of 10 minutes and 3 missing hearts the time is from + 1800 seconds. A negative
  // number of missing hearts counts as 0, and the product is formed in 64 bits.
  const int64_t fire = from + int64_t(std::max(0, missing)) * ZDGameCommon::HEART_RECOVERY_INTERVAL_MIN * 60;
  parameter.fireTime = qm_getDateStrByFormat(time_t(fire), "%Y-%m-%d %H:%M:%S");
  QMPlatformUtils::setLocalNotification(ZDGameCommon::LOCAL_NOTIFICATION_TAGS.at("heart"), parameter);
}

// Both the general switch and the one for hearts must be on; without a config the answer is off.
bool heartNotificationsOn() {
  const QMUserConfig* config = QMUserConfig::getInstance();
  return config && config->getBool("notification") && config->getBool("noti_heart");
}

// The hearts as they were before the departure writer spent one.
struct HeartsBefore {
  // Stays false for a tutorial field, which costs no heart, and then countupFailed leaves the
  // hearts as they are.
  bool spent = false;
  int hearts = 0;
  // Kept as the stored text, so that it can be written back exactly as it was.
  std::string lastRecovered;
};

// Writes the record that the dig starts from: place, tools, pets, quest badge number and server
// time. It is cleared first, so nothing from an earlier departure remains. The tool lists run in
// parallel, as do the pet lists, so an entry added to one must be added to its partners.
void fillPlayData(ZDSceneHome& home, const PetData& helper) {
  ZDUserData* user = ZDUserData::getInstance();
  ZDPlayData* play = ZDPlayData::getInstance();
  play->clear();
  play->categoryId = home.currentCategoryId;
  play->fieldId = home.currentFieldId;
  std::vector<int> toolIds, toolLevels;
  const std::vector<std::string> set = user->getToolSetIds(0);
  for (size_t i = 0; i < set.size() && i < size_t(ZDGameCommon::MAX_NUM_FIELD_TOOL); ++i) {
    // An empty tool slot keeps its place as id 0 with level 0: a set of 10, empty, 30 becomes 10,
    // 0, 30.
    toolIds.push_back(set[i].empty() ? 0 : qm_stoir(set[i], 0));
    toolLevels.push_back(set[i].empty() ? 0 : user->getToolLv(set[i]));
  }
  // A friend's or visitor's tool needs one of the slots, so the player's own tools are cut to one
  // less than the limit. With a limit of 4 and four tools set, the fourth gives way; with two set,
  // the helper's tool becomes the third.
  if (home.helperTab == "friends" || home.helperTab == "visitor") {
    const size_t kept = size_t(ZDGameCommon::MAX_NUM_FIELD_TOOL - 1);
    if (toolIds.size() > kept) toolIds.resize(kept);
    if (toolLevels.size() > kept) toolLevels.resize(kept);
    toolIds.push_back(helper.leaderToolId == "0" ? kHelperToolId : qm_stoir(helper.leaderToolId, 0));
    toolLevels.push_back(helper.leaderToolLv);
  }
  play->toolIds = toolIds;
  play->toolLevels = toolLevels;
  std::vector<int> petIds, petLevels, growRanks;
  std::vector<ZDPetKakuseiData> kakusei;
  for (const std::string& userPetId : user->getCurrentPetSetIds()) {
    // Empty pet slots are dropped here, unlike the tool slots. Pets 5, empty, 7 with helper pet 9
    // become 5, 7, 9, and the loops below fill the ids and levels up with zeros.
    if (userPetId.empty() || userPetId == "0") continue;
    petIds.push_back(qm_stoir(user->getPetIdFromUserPetId(userPetId), 0));
    petLevels.push_back(zddh_getPetLv(user->getPetExp(userPetId)));
    growRanks.push_back(user->getPetGrowRank(userPetId));
    kakusei.push_back(user->getPetKakuseiData(userPetId));
  }
  // The helper's pet comes after the player's own, so the order of the entries tells them apart.
  if (!helper.leaderPetId.empty()) {
    petIds.push_back(qm_stoir(helper.leaderPetId, 0));
    petLevels.push_back(helper.leaderPetLv);
    growRanks.push_back(helper.leaderPetGrowRank);
    kakusei.push_back(helper.kakusei);
  }
  while (petIds.size() < size_t(ZDGameCommon::MAX_NUM_FOR_FIELD_PET)) petIds.push_back(0);
  while (petLevels.size() < size_t(ZDGameCommon::MAX_NUM_FOR_FIELD_PET)) petLevels.push_back(0);
  play->petIds = petIds;
  play->petLevels = petLevels;
  // These two lists are not filled up with zeros. They hold one entry for each pet really taken,
  // in the order of the ids.
  play->petGrowRanks = growRanks;
  play->petKakuseiData = kakusei;
  play->deliverableQuestCount = home.numQuestBadge;
  play->serverTimestamp = int(ZDSceneHome::serverTimestamp);
}

void rememberLastField(ZDSceneHome& home) {
  // The kinds accepted here are the ones lastFieldKey knows when drawField reads the setting back.
  // A new kind has to be added in both places.
  std::string kind = categoryKind(home, home.currentCategoryId);
  if (kind != "event" && kind != "battle" && kind != "normal" && kind != "beta") return;
  // The key is built before the kind may be changed on the next line. Field "200000" on an event
  // planet is stored under field_id_last_went_event, while last_field_type says "normal".
  const std::string key = "field_id_last_went_" + kind;
  if (home.currentFieldId == "200000") kind = "normal";
  QMUserConfig* config = QMUserConfig::getInstance();
  config->setString("last_field_type", kind);
  config->setString(key, home.currentFieldId);
  config->save();
}

// Reads the tools and pets from the play data and not from the user data, so it must run after
// that record has been filled.
void reportDeparture(ZDSceneHome& home) {
  QMAnalytics::logEvent("採掘", "フィールド", home.currentFieldId, 1);
  const ZDPlayData* play = ZDPlayData::getInstance();
  const QMCSVData* pets = home.mstPet ? home.mstPet->getData() : nullptr;
  for (int petId : play->petIds)
    QMAnalytics::logEvent("ペット", "連れて行った", pets ? pets->getVal(qm_itos(petId), "名前") : "", 1);
  for (int toolId : play->toolIds) {
    // Id 0 stands for an empty tool slot and is not reported.
    if (toolId <= 0) continue;
    QMAnalytics::logEvent("採掘具", "持って行った", home.mstTool ? home.mstTool->getVal(qm_itos(toolId), "名前") : "",
                          1);
  }
}

// The fade into the bridge, once the count-up has been answered.
void leaveHome(ZDSceneHome& home) {
  ZDUserData::getInstance()->saveInBackground([] {});
  sendEvent("GAME_EVENT_JUST_BEFORE_GO_FIELD");
  qm_playAndSafeStop(ZDSceneHome::UIFILE, "fadeout");
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  // The tuning value is in milliseconds. 1500 gives a fade of 1.5 seconds, and the scene is
  // replaced after 1.6; without tuning the fade is 0 and the change comes after 0.1.
  const float fade = tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) / 1000 : 0;
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(fade, [] {});
  qm_delay(fade + 0.1f, [] {
    kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_PLAY));
  }, &home);
}

// A failed count-up: the spent heart comes back with its refill time and
// notification, and the player is back on the field screen.
void countupFailed(ZDSceneHome& home, const HeartsBefore& before) {
  ZDUserData* user = ZDUserData::getInstance();
  if (before.spent) {
    // The saved number is written back instead of adding one, so that the hearts and the refill
    // time are again a matching pair.
    user->getData()->setInt("heart", before.hearts);
    user->getData()->setString("last_heart_recovered_ts", before.lastRecovered);
    if (heartNotificationsOn()) {
      // Counted from the hearts before the departure. With a maximum of 5 and 3 hearts before, two
      // are missing and the notification is set anew from the old refill time, or from now if that
      // time cannot be read. With 5 before, nothing is left to wait for and the notification is
      // deleted.
      const int missing = user->getMaxHeart() - before.hearts;
      if (missing > 0)
        scheduleHeartNotification(qm_stoi64r(before.lastRecovered, qm_getTimestamp()), missing);
      else
        QMPlatformUtils::deleteLocalNotification(ZDGameCommon::LOCAL_NOTIFICATION_TAGS.at("heart"));
    }
  }
  user->saveInBackground([] {});
  zdsh_drawStatusbar(home.widgetNameMap);
  zdsh_showMessageBox(home.widgetNameMap, QMStrings::getString("s013"), std::function<void()>());
  // doAfterFieldDecided hid this frame on the way to the dig, so it has to be shown again here.
  qm_safeSetVisible(zdsh_widget(home.widgetNameMap, "g_mineselect_frame"), true);
}

// Spends the heart, writes the play data, saves, and then asks for the count-up, whose answer
// decides between leaveHome and countupFailed. Without a current field nothing happens and nothing
// is spent.
void departToField(ZDSceneHome& home, const PetData& helper) {
  if (home.currentFieldId.empty()) return;
  ZDUserData* user = ZDUserData::getInstance();
  HeartsBefore before;
  if (!zddh_isTutorialField(home.currentFieldId)) {
    before.spent = true;
    // The hearts and the refill time must be copied before the lines below change them, as
    // countupFailed puts back exactly these values.
    before.hearts = user->getNumHeart();
    before.lastRecovered = user->getData()->getString("last_heart_recovered_ts");
    // With full hearts no refill was running, so its clock starts now. With fewer, the running
    // clock is kept and the waiting time already gone by is not lost. The test has to come before
    // the heart is spent.
    if (user->getNumHeart() == user->getMaxHeart())
      user->getData()->setString("last_heart_recovered_ts", qm_itos(qm_getTimestamp()));
    user->increaseHeart(-1);
    user->getData()->setString("helper_seed", "");
    // The number missing is taken after the spending, so it includes this heart: from 5 of 5 to 4
    // of 5 gives one interval from now.
    if (heartNotificationsOn()) scheduleHeartNotification(qm_getTimestamp(), user->getMaxHeart() - user->getNumHeart());
  }
  user->addCollectionItem(home.currentFieldId, 0);
  // A tutorial field gets a prepared record, so the player's own party and the helper are not
  // used.
  if (zddh_isTutorialField(home.currentFieldId))
    zdsh_createPlayDataForTutorial(home.currentFieldId);
  else
    fillPlayData(home, helper);
  rememberLastField(home);
  reportDeparture(home);
  // The spent heart is saved before the count-up is answered; if that fails, countupFailed saves
  // again with the heart restored.
  user->saveInBackground([] {});

  // This record is static and outlives the scene, so a visitor from an earlier departure must be
  // removed even when the present helper is a friend or nobody.
  ZDSceneHome::currentSelectedVisitorHelerData.clear();
  std::string friendId;
  // A user id is sent with the count-up for a friend only. For a visitor it stays empty, and the
  // matching record is kept in the static data instead.
  if (home.helperTab == "friends") {
    friendId = home.selectedHelperUserId;
  } else if (home.helperTab == "visitor") {
    for (const ZDSceneHome::TextMap& record : home.visitorHelperList) {
      if (qm_mvss(record, "user_id", "") != home.selectedHelperUserId) continue;
      ZDSceneHome::currentSelectedVisitorHelerData = record;
      break;
    }
  }
  ZDSceneHome* self = &home;
  const zdsh_SceneToken token = home.liveness.token();
  // The answer can come after the scene is gone, so both callbacks test the token first. The
  // hearts are captured by copy, because the local struct ends with this function.
  home.countupOtomo(
      friendId, home.currentFieldId, [self, token] {
        if (token.alive()) leaveHome(*self);
      },
      [self, token, before] {
        if (token.alive()) countupFailed(*self, before);
      });
}

// The battle field's departure needs a full party set and a helper pet.
bool battlePartyReady(const PetData& helper) {
  ZDUserData* user = ZDUserData::getInstance();
  // One empty or "0" slot is enough to refuse: a set of 3, 0, 5 is not ready, even with a helper
  // pet.
  for (const std::string& id : user->getPetSetIds(user->getPetCurrentSetIndex()))
    if (id.empty() || id == "0") return false;
  return !helper.leaderPetId.empty();
}

// Collects ids, levels and kakusei data in three lists of equal length, the helper's pet last.
// Empty slots are not skipped here, so the positions follow the party set.
void showPetKoukaList(ZDSceneHome& home, const PetData& helper, const std::string& mode) {
  ZDUserData* user = ZDUserData::getInstance();
  std::vector<int> ids, levels;
  std::vector<ZDPetKakuseiData> kakusei;
  for (const std::string& userPetId : user->getCurrentPetSetIds()) {
    ids.push_back(qm_stoir(user->getPetIdFromUserPetId(userPetId), 0));
    levels.push_back(zddh_getPetLv(user->getPetExp(userPetId)));
    kakusei.push_back(user->getPetKakuseiData(userPetId));
  }
  if (!helper.leaderPetId.empty()) {
    ids.push_back(qm_stoir(helper.leaderPetId, 0));
    levels.push_back(helper.leaderPetLv);
    kakusei.push_back(helper.kakusei);
  }
  zdsh_showPetKoukaList(ZDSceneHome::UIFILE, home.widgetNameMap, home.mstPet.get(), home.mstKouka.get(), ids, levels,
                        kakusei, mode, [] {});
}

}  // namespace

void zdmine_showPartyConf(ZDSceneHome& home, bool isBattle, const PetData& helper, std::function<void()> onClose) {
  // The loading image goes up now and the page is built in the next frame, which gives the image a
  // chance to be drawn first. The helper is captured by copy, since the caller's object may be
  // gone by then.
  qm_safeSetVisible(zdsh_widget(home.widgetNameMap, "g_bgimg_img_loading"), true);
  ZDSceneHome* self = &home;
  const zdsh_SceneToken token = home.liveness.token();
  qm_doNextFrame(
      [self, token, isBattle, helper, onClose] {
        if (!token.alive()) return;
        ZDSceneHome& home = *self;
        qm_safeSetVisible(zdsh_widget(home.widgetNameMap, "g_bgimg_img_loading"), false);
        const std::string mode = isBattle ? "battle" : "normal";
        home.drawPartySetForConf(mode, isBattle, helper);
        home.drawTooSetForConf(mode, helper);
        // The suffix picks the battle variant of both animations, for example "パーティ装備確認出現_バトル時".
        // The close button must use the same suffix as the opening.
        const std::string battleSuffix = isBattle ? "_バトル時" : "";
        kit::ui::Widget* page = zdtool_page(&home, kConfPage);
        home.showWidget(page, std::string(kConfPage) + "出現" + battleSuffix);
        qm_setTapCallback(zdsh_widget(home.widgetNameMap, "g_partyconf_btn_kouka"), [self, helper, mode] {
          sendEvent("GAME_EVENT_BTN_OK");
          showPetKoukaList(*self, helper, mode);
        });
        qm_setTapCallback(zdsh_widget(home.widgetNameMap, "g_stso_partyconf_btn_close"),
                          [self, page, battleSuffix, onClose] {
                            sendEvent("GAME_EVENT_BTN_CANCEL");
                            // The caller's step back starts before the page is hidden, so what
                            // lies beneath is being prepared while the page leaves.
                            if (onClose) onClose();
                            self->hideWidget(page, std::string(kConfPage) + "消える" + battleSuffix);
                          });
        qm_setTapCallback(zdsh_widget(home.widgetNameMap, "g_stso_partyconf_btn_confirm"), [self, isBattle, helper] {
          sendEvent("GAME_EVENT_BTN_OK");
          // A battle party that is not ready gets a message and the page stays open, so nothing
          // has been spent yet.
          if (isBattle && !battlePartyReady(helper)) {
            zdsh_showMessageBox(self->widgetNameMap, QMStrings::getString("s155"), std::function<void()>());
            return;
          }
          departToField(*self, PetData(helper));
        });
      },
      &home);
}

// Goes through the checks in order and stops at the first that refuses, with a message or window
// of its own. No heart is taken here; that waits until the player confirms the party.
void zdmine_goToField(ZDSceneHome& home, const std::string& fieldId, bool isTimeAttack, bool /*isBattle*/) {
  sendEvent("GAME_EVENT_BTN_OK");
  // When the time-attack tutorial starts, it takes over from the departure, so the tap ends here.
  if (isTimeAttack && home.doTutorialTimeAttackIfNeeded()) return;
  if (categoryKind(home, home.currentCategoryId) == "event" && outsideEventTerm(home.currentCategoryId)) {
    zdsh_showMessageBox(home.widgetNameMap, QMStrings::getString("s117"), std::function<void()>());
    return;
  }
  ZDUserData* user = ZDUserData::getInstance();
  // A box that is exactly full may still depart. With a limit of 100, 100 pets pass and 101 lead
  // to the message and the pet list.
  if (int(user->getUserPetIdsAll().size()) > ZDGameCommon::MAX_NUM_USER_PET) {
    ZDSceneHome* self = &home;
    const zdsh_SceneToken token = home.liveness.token();
    zdsh_showMessageBox(
        home.widgetNameMap, QMStrings::getString("s001"), QMStrings::getString("s118"), QMStrings::getString("s035"),
        QMStrings::getString("s030"),
        [self, token] {
          if (token.alive()) switchToPetList(*self);
        },
        nullptr, nullptr);
    return;
  }
  if (user->getNumHeart() <= 0) {
    ZDSceneHome* self = &home;
    const zdsh_SceneToken token = home.liveness.token();
    home.drawHeartRecovery(QMStrings::getString("s104") + "\n" + QMStrings::getString("s105"),
                           [self, token, fieldId](bool cancelled) {
                             if (!token.alive() || cancelled) return;
                             // The hearts are counted again once the window closes, as closing it
                             // does not prove that one was gained. The road then goes on from the
                             // helper step without repeating the checks above.
                             if (ZDUserData::getInstance()->getNumHeart() >= 1) self->doAfterFieldDecided(fieldId);
                           });
    home.showWidget(zdtool_page(&home, "ハート回復"), "ハート回復出現");
    return;
  }
  home.doAfterFieldDecided(fieldId);
}

// Hides the field list and runs the helper step, then the confirmation. Closing the confirmation
// calls this method again with the same field, which brings the player back to choosing a helper.
void ZDSceneHome::doAfterFieldDecided(const std::string& fieldId) {
  if (!mstField) return;
  const QMCSVData::Row row = mstField->getFieldData()->getDataById(fieldId);
  const bool isBattle = column(row, "形式") == "戦闘";
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mineselect_frame"), false);
  // This category has no helper step, so the confirmation gets an empty helper, whose pet is left
  // out of the party.
  if (column(row, "カテゴリID") == "101") {
    zdmine_showPartyConf(*this, isBattle, PetData(), [] {});
    return;
  }
  const zdsh_SceneToken token = liveness.token();
  showHelper(
      [this, token, fieldId, isBattle](PetData helper) {
        if (!token.alive()) return;
        zdmine_showPartyConf(*this, isBattle, helper, [this, token, fieldId] {
          if (token.alive()) doAfterFieldDecided(fieldId);
        });
      },
      [this, token] {
        // Leaving the helper step without a choice brings back the frame hidden above.
        if (token.alive()) qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mineselect_frame"), true);
      },
      [] {});
}
