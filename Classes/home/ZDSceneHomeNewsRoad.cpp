// The home's refresh from the server: the daily backup of the user data,
// the confirmation of presents taken earlier, the sync request with the
// helper pet and tool the player offers, then the answer applied to the
// user data and the home's static data, the news drawn, and for the news
// kind the login window, the PRs, the rare-up warnings and the news page
// (held back while a tutorial runs, until it ends). Every road carries its
// own answer; an answer of a road older than one already applied is
// dropped, so the later road wins.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperRecords.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserDataLocal.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "shell/ZDLoginBonus.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerBackup.h"
#include "shell/ZDServerDefaultRequest.h"
#include "shell/ZDServerPresents.h"
#include "shell/ZDServerSync.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

// In seconds, one day. The age test is strict, so a backup exactly 86400 seconds old is still
// recent enough and one more second makes it due.
constexpr int64_t kBackupInterval = 86400;
// Also in seconds, and compared as an absolute gap, so a device clock ahead or behind counts
// alike: a gap of 1799 passes, 1800 does not.
constexpr int kClockTolerance = 1800;

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// A missing key reads as an empty text, so callers can't tell an absent field from an empty one
// and need no lookup check of their own.
std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

bool startsWith(const std::string& text, const std::string& prefix) { return qm_startsWith(prefix, text); }

std::string compactJson(const picojson::object& object) { return picojson::value(object).serialize(); }

}  // namespace

// Calls `then` exactly once on each path shown: at once when no backup is due, after an error, or
// after any answer. The backup is a side step and must not stop the road that waits behind it in
// getNewsAndDraw.
void ZDSceneHome::remoteUserDataBackupIfNeeded(Callback then) {
  ZDUserData* user = ZDUserData::getInstance();
  auto* store = user ? dynamic_cast<QMUserDataLocal*>(user->getData()) : nullptr;
  const int64_t now = qm_getTimestamp();
  // The order of the tests matters: a missing user also leaves `store` null, so the timestamp and
  // level are read only once the user is known to exist. A quest level of 9 is still too low, 10
  // is enough.
  if (!store || now - user->getData()->getInt64("last_remote_backup_ts") <= kBackupInterval ||
      user->getUserQuestLevel() <= 9) {
    if (then) then();
    return;
  }
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/usr/udbk/do";
  args.params = {{"data", zdsh_encodeUserDocument(store->getRawUserData())}};
  args.scene = liveness.token();
  args.onError = [then](zdsh_defaultHttpRequestErrorData) {
    if (then) then();
  };
  zdsh_defaultHttpRequest(widgetNameMap, args, [then, now](const picojson::object& root) {
    // The code may arrive as a number or a string, so it is compared as text. An answer without
    // the field becomes "null" and counts as not accepted.
    auto code = root.find("res_code");
    const std::string text = code == root.end() ? "null" : code->second.to_str();
    // Only an accepted backup moves the timestamp. After any other answer the old one stays, so
    // the next road tries again instead of waiting another day.
    if (text == "0") {
      ZDUserData* owner = ZDUserData::getInstance();
      owner->getData()->setInt64("last_remote_backup_ts", now);
      owner->saveInBackground([] {});
    }
    if (then) then();
  });
}

// Picks one pet and one tool to offer as helpers, each through its own chain of fallbacks that
// stops at the first non-empty id. Whatever can't be found leaves its fields at their defaults,
// and without user data the option goes out untouched.
zdsh_getNewsRemoteOption ZDSceneHome::makeNewsRemoteOption() {
  zdsh_getNewsRemoteOption option;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return option;
  std::string userPetId = user->getData()->getString("friend_userPetId");
  // The stored choice can hold the literal text "undefined". It has to be treated as no choice, or
  // it would be sent as an id and the fallbacks below would be skipped.
  if (userPetId == "undefined") userPetId.clear();
  if (userPetId.empty()) {
    const std::vector<std::string> current = user->getCurrentPetSetIds();
    if (!current.empty()) userPetId = current[0];
  }
  if (userPetId.empty()) {
    for (int set = 0; set < ZDGameCommon::MAX_NUM_PET_SET; ++set) {
      const std::vector<std::string> ids = user->getPetSetIds(set);
      if (!ids.empty() && !ids[0].empty()) userPetId = ids[0];
    }
  }
  // Last resort for a player whose sets gave no leading pet: the first pet owned at all.
  if (userPetId.empty()) {
    const std::vector<std::string> all = user->getUserPetIdsAll();
    if (!all.empty()) userPetId = all[0];
  }
  if (!userPetId.empty()) {
    option.p = user->getPetIdFromUserPetId(userPetId);
    option.pd = compactJson(zddh_createPetData(userPetId, mstPet ? mstPet->getData() : nullptr));
  }
  std::string toolId = user->getData()->getString("friend_toolId");
  if (toolId == "undefined") toolId.clear();
  if (toolId.empty()) {
    // Without a chosen tool, the first real one of set 0 is taken. An empty slot may be stored as
    // "" or "0", so a set of "", "0", "12" gives "12".
    for (const std::string& id : user->getToolSetIds(0)) {
      if (id.empty() || id == "0") continue;
      toolId = id;
      break;
    }
  }
  if (!toolId.empty()) {
    option.t = toolId;
    option.td = compactJson(zddh_createToolData(toolId, mstTool.get()));
  }
  return option;
}

// Runs backup, present confirmation and sync strictly one after another, each started from the
// callback of the one before. The number is taken at the start, so roads are ranked by when they
// were asked for and not by when they are answered.
void ZDSceneHome::getNewsAndDraw(const std::string& mode, Callback then) {
  zdsh_showConnecting(widgetNameMap);
  const int road = ++newsRoadsStarted;
  zdsh_SceneToken token = liveness.token();
  remoteUserDataBackupIfNeeded([this, token, road, mode, then] {
    // The callbacks hold a bare `this`, so the token has to be asked after each wait before any
    // member is touched. A road whose scene is gone ends here silently, without calling `then`.
    if (!token.alive()) return;
    zdsh_appliesConsumeRequest(
        widgetNameMap,
        [this, token, road, mode, then] {
          if (!token.alive()) return;
          zdsh_getNewsRemote(
              [this, token, road, mode, then](zdsh_NewsRemoteData answer) {
                if (!token.alive()) return;
                applyNewsAnswer(road, mode, std::move(answer), then);
              },
              makeNewsRemoteOption());
        },
        token);
  });
}

void ZDSceneHome::applyNewsAnswer(int road, const std::string& mode, zdsh_NewsRemoteData answer, Callback then) {
  // A newer road's answer was applied already: this older one is stale.
  if (road <= newsRoadsApplied) return;
  zdsh_hideConnecting(widgetNameMap);
  if (answer.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
    // A failure counts as applied too, so an older road can't draw over the error. A retry goes
    // through getNewsAndDraw and gets a higher number, which lets it pass the test above.
    newsRoadsApplied = road;
    newsData.clear();
    newsRoadFailed(mode, answer, then);
    return;
  }
  if (!answer.timestamp.empty()) {
    serverTimestamp = static_cast<int32_t>(qm_stoi64r(answer.timestamp, 0));
    if (!runningTutorialKeys.empty() &&
        std::llabs(static_cast<long long>(qm_getTimestamp()) - serverTimestamp) >= kClockTolerance) {
      showClockWarning();
      return;
    }
  }
  newsRoadsApplied = road;
  ZDUserData* user = ZDUserData::getInstance();
  enableInvite = answer.ei;
  inviteData = answer.eiData;
  user->setDia(answer.dia);
  user->getData()->setString("last_news_ts", qm_i64tos(qm_getTimestamp()));

  // The rewards are credited here, before any window opens, and the save below stores them. The
  // login window only shows them, so holding it back for a tutorial delays no reward.
  std::vector<zdsh_LoginBonusData> rewards = zdsh_checkLoginBonus(answer.login);
  for (const zdsh_LoginBonusData& reward : rewards) addPlayerItemToUserData(reward.itemId, reward.amount);

  newsData = answer.news;
  updateFriendData(answer.friends);
  updateFriendRequestData(answer.requests);
  updateOtomoData(answer.otomo);
  appliesData = answer.applies;

  homePRDataList.clear();
  bannerImagenames.clear();
  for (const TextMap& row : newsData) {
    // A row whose title starts with HOMEPR goes to the PR list even if it carries banner names.
    // Among the other rows the first one with banner names becomes the banner, and later ones
    // don't replace it.
    const bool pr = startsWith(field(row, "title"), "HOMEPR");
    if (pr) {
      homePRDataList.push_back(row);
    } else if (bannerImagenames.empty() && !field(row, "banner_imagenames").empty()) {
      bannerImagenames = row;
    }
  }
  drawHomeBanners();
  drawNews(mode);

  const bool news = mode == "news";
  if (news) {
    for (const TextMap& row : newsData)
      if (field(row, "present_id") == "0" && field(row, "banner_imagenames").empty()) user->addReadNews(field(row, "id"));
  }
  user->saveInBackground([] {});

  // The windows come one after another; while a tutorial runs they wait
  // for its end. The road's own end (its data and `then`) does not wait: a
  // window held back ends the road at once, and the news page comes last
  // among the held windows. So the answer may come before, while or after a
  // tutorial runs and the player still meets every window once, in order.
  auto ended = std::make_shared<bool>(false);
  // Taken now because endNewsRoad sets isNewsShown. A page shown later from a held chain would
  // otherwise no longer know that it is the first showing.
  const bool firstShowing = !isNewsShown;
  // Wraps a step so that it runs at once or is parked in heldNewsWindows. The bare step is parked,
  // not its gate, so releasing it resumes exactly there, while the steps after it are still gated
  // and can be held again by another tutorial.
  auto gate = [this, answer, then, ended](Callback next) -> Callback {
    return whileAlive([this, answer, then, ended, next] {
      if (runningTutorialKeys.empty()) {
        next();
        return;
      }
      heldNewsWindows = next;
      if (!*ended) {
        *ended = true;
        endNewsRoad(answer, false, then);
      }
    });
  };
  // The chain is built backwards, since each step captures the one that follows it: login, PRs,
  // warnings, then this one.
  auto last = gate([this, answer, then, ended, firstShowing] {
    if (!*ended) {
      *ended = true;
      endNewsRoad(answer, true, then);
    } else {
      // Held back: the page, then what waited for it.
      showNewsPage(firstShowing);
      // The list is moved out before it is run, so a callback that adds a new entry doesn't
      // disturb the loop.
      std::vector<Callback> after = std::move(afterHeldNewsWindows);
      afterHeldNewsWindows.clear();
      for (const Callback& next : after) next();
    }
  });
  // The warnings read the terms held before this answer (its own replace
  // them when the road ends).
  auto warnings = gate([this, news, last, terms = termData["gacha"]] {
    if (!news) {
      last();
      return;
    }
    std::vector<std::string> candidates;
    for (const auto& [id, term] : terms) {
      (void)term;
      const std::string ticket = mstGacha && mstGacha->getData() ? mstGacha->getData()->getVal(id, "上昇券識別番号") : "";
      ZDUserData* owner = ZDUserData::getInstance();
      // A gacha is worth a warning when the player holds at least one rare-up item of either kind
      // for it: 0 normal and 1 great qualifies, 0 and 0 does not.
      if (owner->getQuantityGachaRareUpNormal(id, ticket) + owner->getQuantityGachaRareUpGreat(id, ticket) > 0)
        candidates.push_back(id);
    }
    showRareUpWarning(0, candidates, last);
  });
  auto prs = gate([this, news, warnings] {
    if (news) {
      showHomePRs(0, warnings);
    } else {
      warnings();
    }
  });
  auto login = gate([this, news, days = answer.login, rewards, prs] {
    if (news && !zdsh_debugSwitch("起動時に連ログを表示しない")) {
      showRenzokuLogin(days, rewards, prs);
    } else {
      prs();
    }
  });
  login();
}

void ZDSceneHome::showNewsPage(bool firstShowing) {
  if (!(firstShowing && zdsh_debugSwitch("起動時にニュースを表示しない"))) showWidget(page("ニュース"), "ニュース出現");
}

// Does nothing while a tutorial still runs or when no window is held, so it can be called freely
// whenever a tutorial ends.
void ZDSceneHome::releaseHeldNewsWindows() {
  if (!runningTutorialKeys.empty() || !heldNewsWindows) return;
  // The slot is emptied before the call, because the windows may meet a new tutorial and park
  // themselves in it again. Clearing it afterwards would lose that.
  Callback windows = std::move(heldNewsWindows);
  heldNewsWindows = nullptr;
  windows();
}

// Closing part of a road, run once per road, either with the page or, when windows are held,
// without it. The event and `then` come last, so whoever reacts to them finds the new terms and
// follow data in place.
void ZDSceneHome::endNewsRoad(const zdsh_NewsRemoteData& answer, bool showPage, Callback then) {
  drawBadgeNumPresent();
  drawGMenuHomeBadge();
  termData = answer.term;
  updateFollowData(answer.follow);
  drawHomeRankingIcon();
  if (showPage) showNewsPage(!isNewsShown);
  isNewsShown = true;
  zdsh_drawStatusbar(widgetNameMap);
  sendEvent("GAME_EVENT_NEWS_DATA_RECEIVED");
  if (then) then();
}

// Only maintenance and the default case try again with the same mode and `then`. An app or game
// data that is too old can't be cured by asking again, so those cases leave this flow and `then`
// is not called.
void ZDSceneHome::newsRoadFailed(const std::string& mode, const zdsh_NewsRemoteData& answer, Callback then) {
  zdsh_SceneToken token = liveness.token();
  switch (answer.code) {
    case ZDGameCommon::ERROR_CODE_APP_TOO_OLD:
      showStoreMessage();
      return;
    case ZDGameCommon::ERROR_CODE_GAME_DATA_TOO_OLD:
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s193"), QMStrings::getString("s020"),
                          [token](bool) {
                            if (!token.alive()) return;
                            if (QMSoundManager* sounds = QMSoundManager::getInstance()) sounds->stopBGM();
                            kit::Director::getInstance()->replaceScene(
                                ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_SPLASH));
                          });
      return;
    case ZDGameCommon::ERROR_CODE_MAINTENANCE: {
      zdsh_MessageBoxParameter box;
      box.title = QMStrings::getString("s003");
      box.message = qm_strReplace(QMStrings::getString("s151"), "__eddate__", answer.maintenanceEnd);
      zdsh_showMessageBox(widgetNameMap, box, [this, token, mode, then](bool) {
        if (!token.alive()) return;
        zdsh_showConnecting(widgetNameMap);
        // Closing the box doesn't ask the server at once: the connecting display stays up for
        // three seconds before the new road starts.
        qm_delay(3.0f, [this, mode, then] { getNewsAndDraw(mode, then); }, this);
      });
      return;
    }
    default:
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s013"), [this, token, mode, then](bool) {
        if (token.alive()) getNewsAndDraw(mode, then);
      });
      return;
  }
}

void ZDSceneHome::showClockWarning() {
  zdsh_SceneToken token = liveness.token();
  // Copied into the first box's callback below, because this function has long returned when the
  // second box is opened. The check of the token covers both boxes.
  auto warn = [this, token](const char* message, zdsh_MessageBoxCloseCallback onClose) {
    zdsh_MessageBoxParameter box;
    box.title = QMStrings::getString("s001");
    box.message = QMStrings::getString(message);
    zdsh_showMessageBox(widgetNameMap, box, [token, onClose](bool cancelled) {
      if (token.alive()) onClose(cancelled);
    });
  };
  warn("s143", [this, warn](bool) {
    warn("s144", [this](bool) {
      showWidget(page("blackoverlay"), "fadeout");
      QMGameParameter* tuning = QMGameParameter::getInstance();
      // The setting is in milliseconds: 1500 gives a fade of 1.5 seconds and the title scene after
      // 1.6. Without the settings the fade is 0 and the scene changes after 0.1 seconds.
      const float seconds = (tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) : 0) / 1000.0f;
      if (QMSoundManager* sounds = QMSoundManager::getInstance()) sounds->fadeOutBGM(seconds, nullptr);
      qm_delay(
          seconds + 0.1f,
          [] { kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_TITLE)); },
          this);
    });
  });
}
