// Companions and thanks rewards: the count-up at departure that tells the
// server whose pet went along, the reward lists rebuilt from the companion
// records, the thanks button with its payout and reward windows, the
// visitor list of the helper choice and the visitor's profile after a dig.
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperRecords.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMUIWindow.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerDefaultRequest.h"
#include "social/ZDHelperRules.h"
#include "social/ZDOtomoRecords.h"

namespace {

const char* const kRewardWindow = "Ui_ArigataitoReward";
// Kept as text because the item calls on the user data in payout take the item id as a string.
const std::string kThanksItem = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_ARIGATAITO);

// The server's clock of an answer: its "Timestamp" header as decimal digits.
// The header is not covered by the answer's signature, so anything else
// (or none) leaves the time as it was, the device's clock while still 0.
void takeServerTimestamp(const QMStringMap& headers) {
  auto found = headers.find("Timestamp");
  // At most 18 digits are accepted: an int64_t holds any 18-digit number, while some 19-digit ones
  // would overflow. An empty, signed or longer value falls to the branch below.
  if (found != headers.end() && ZDHelperRules::isDecimal(found->second) && found->second.size() < 19) {
    ZDSceneHome::serverTimestamp = qm_stoi64r(found->second, 0);
  } else if (ZDSceneHome::serverTimestamp == 0) {
    ZDSceneHome::serverTimestamp = qm_getTimestamp();
  }
}

// The elements of an answer's array that are objects, as maps of their
// members' texts.
std::vector<ZDSceneHome::TextMap> objectsOf(const picojson::object& root, const char* key) {
  // A missing key, or a value that is not an array, gives an empty list. A caller that must tell
  // "not sent" from "sent but empty" asks hasArray first, as countupOtomo does.
  std::vector<ZDSceneHome::TextMap> out;
  auto found = root.find(key);
  if (found == root.end() || !found->second.is<picojson::array>()) return out;
  for (const picojson::value& element : found->second.get<picojson::array>())
    if (element.is<picojson::object>()) out.push_back(qm_getStringUnorderedMapFromJSONValue(element));
  return out;
}

// True for an empty array too. countupOtomo relies on this: an empty "otomo" list still rebuilds
// the reward lists, while an answer without that key leaves them as they are.
bool hasArray(const picojson::object& root, const char* key) {
  auto found = root.find(key);
  return found != root.end() && found->second.is<picojson::array>();
}

// Credits and saves the thanks items first, then plays the windows: the "by" days, then the "to"
// days, then the count-up in the home scene. Closing the app halfway through the windows therefore
// does not undo the credit already made on the user data.
void payout(ZDSceneHome* home) {
  zdsh_playSE("SE_001");
  ZDUserData* user = ZDUserData::getInstance();
  // Taken before the increase, as the number the count-up starts from.
  const int before = user->getNumPlayerItem(kThanksItem);
  const int sum = ZDOtomoRecords::markReceived(ZDSceneHome::toArigataitoRewardData, ZDSceneHome::byArigataitoRewardData);
  user->increasePlayerItem(kThanksItem, sum);
  user->saveInBackground([] {});
  // The count shown counts up to what the player holds now (the item is
  // capped), not past it.
  const int after = user->getNumPlayerItem(kThanksItem);
  // Copies, so the window chain keeps its own days even if an answer rebuilds the static lists
  // while a window is open.
  const ZDSceneHome::UserIdsByDay by = ZDSceneHome::byArigataitoRewardData;
  const ZDSceneHome::UserIdsByDay to = ZDSceneHome::toArigataitoRewardData;
  home->showArigataitoRewards("by", 0, by, [home, to, before, after] {
    home->showArigataitoRewards("to", 0, to, [home, before, after] {
      // The chain ends inside a window's DID_HIDE handler, or directly when there was nothing to
      // show. The clearing and redrawing wait for the next frame, outside that call.
      qm_doNextFrame(
          [home, before, after] {
            // Both lists must be empty before drawArigataitoIcon runs, since it lights and enables
            // the button by their contents.
            ZDSceneHome::toArigataitoRewardData.clear();
            ZDSceneHome::byArigataitoRewardData.clear();
            home->drawArigataitoIcon();
            home->drawGMenuHomeBadge();
            home->drawArigataitoInHome(after, before);
          },
          home);
    });
  });
}

}  // namespace

void ZDSceneHome::countupOtomo(const std::string& friendUserId, const std::string& fieldId, Callback onDone) {
  countupOtomo(friendUserId, fieldId, std::move(onDone), nullptr);
}

// Reports the departure and then brings the local state in line with the answer. An empty
// friendUserId means no friend's pet went along: the request is still sent, but no taken friend is
// recorded.
void ZDSceneHome::countupOtomo(const std::string& friendUserId, const std::string& fieldId, Callback onDone,
                               Callback onError) {
  zdsh_showConnecting(widgetNameMap);
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/fri/otomo/do";
  for (const auto& entry : zddh_createUserUpdateDataForRemote(mstPet ? mstPet->getData() : nullptr, mstTool.get(),
                                                              {"follow", "data"}))
    args.params[entry.first] = entry.second;
  // Set after the loop, so these two values win over entries of the same name in the user data
  // parameters.
  args.params["friend_user_id"] = friendUserId;
  args.params["field_id"] = fieldId;
  args.scene = liveness.token();
  // Without an onError of the caller's own, args.onError stays unset and the shared request code
  // deals with a failure in its own way.
  if (onError) {
    args.onError = [this, onError](const zdsh_defaultHttpRequestErrorData&) {
      zdsh_hideConnecting(widgetNameMap);
      onError();
    };
  }
  zdsh_defaultHttpRequest(
      widgetNameMap, args, [this, friendUserId, onDone](const picojson::object& root, const QMStringMap& headers) {
        zdsh_hideConnecting(widgetNameMap);
        // Has to come first: recordTakenFriend and updateOtomoData below both work with
        // serverTimestamp.
        takeServerTimestamp(headers);
        if (hasArray(root, "friends")) {
          std::unordered_map<std::string, TextMap> friends;
          // Keyed by user id: a repeated id keeps the last record, and records without an id share
          // the empty key.
          for (const TextMap& record : objectsOf(root, "friends")) friends[qm_mvss(record, "user_id", "")] = record;
          updateFriendData(friends);
        }
        if (hasArray(root, "requests")) updateFriendRequestData(objectsOf(root, "requests"));
        // Recorded before the companion list is rebuilt and before the save at the end, so that
        // one save covers both steps.
        if (!friendUserId.empty()) ZDOtomoRecords::recordTakenFriend(friendUserId, serverTimestamp);
        if (hasArray(root, "otomo")) updateOtomoData(objectsOf(root, "otomo"));
        ZDUserData::getInstance()->saveInBackground([] {});
        if (onDone) onDone();
      });
}

void ZDSceneHome::updateOtomoData(const std::vector<TextMap>& otomoList) {
  // Passes both static lists to be refilled from the records. The icon is drawn last because it
  // reads those lists.
  ZDOtomoRecords::rebuild(otomoList, serverTimestamp, toArigataitoRewardData, byArigataitoRewardData);
  otomoData = otomoList;
  drawArigataitoIcon();
}

// Run after each change of the reward lists here: the rebuild in updateOtomoData and the clearing
// after a payout. The badge is drawn even when the button is not on screen.
void ZDSceneHome::drawArigataitoIcon() {
  drawBadgeNumArigataito();
  kit::ui::Widget* button = zdsh_widget(widgetNameMap, "g_home_arigataito");
  if (!button) return;
  const bool waiting = !toArigataitoRewardData.empty() || !byArigataitoRewardData.empty();
  button->setBright(waiting);
  button->setTouchEnabled(waiting);
  qm_setTapCallback(button, [this] { payout(this); });
}

// Shows one window a day entry and calls itself with the next index when that window has hidden.
// With two days it runs for index 0 and 1; the call with index 2 finds the end and runs onDone. An
// empty list runs onDone at once, which is how payout passes over a kind without rewards.
void ZDSceneHome::showArigataitoRewards(const std::string& kind, size_t index, const UserIdsByDay& list,
                                        Callback onDone) {
  if (index >= list.size()) {
    if (onDone) onDone();
    return;
  }
  createWindowToNodeIfEmpty(pageMap.count(kRewardWindow) ? pageMap[kRewardWindow] : nullptr, kRewardWindow);
  std::shared_ptr<QMUIWindow> window = getUi(kRewardWindow);
  if (!window) {
    // No window to show: the rewards are paid all the same.
    if (onDone) onDone();
    return;
  }
  window->setShowingActionType("SlideFromRight");
  window->setHidingActionType("SlideToLeft");
  if (!window->isShowOnce()) {
    // The window's handlers find it by name: holding it would keep it alive.
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this] {
      if (std::shared_ptr<QMUIWindow> ui = getUi(kRewardWindow)) qm_setupListModel(ui->getVirtualRender());
    });
  }
  // A copy for the WILL_SHOW handler, which outlives the reference to the list passed in.
  const std::pair<std::string, std::vector<std::string>> entry = list[index];
  const bool by = kind == "by";
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [this, entry, by] {
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_ari_reward_title"), QMStrings::getString(by ? "s311" : "s312"));
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_ari_reward_title_b"),
                     QMStrings::getString(by ? "s320" : "s321"));
    const std::string& day = entry.first;
    // Takes characters 2-3 and 4-5 of the day key: "240317" becomes "03/17". A key shorter than
    // six characters gives an empty date instead of a substr out of range.
    const std::string date = day.size() > 5 ? day.substr(2, 2) + "/" + day.substr(4, 2) : std::string();
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_ari_reward_date"),
                     QMStrings::getString("s314", std::make_pair(std::string("__str__"), date)));
    // Counts the ids of the day, so a player listed twice counts twice.
    zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, "g_ari_reward_num"), "x" + qm_itos(int(entry.second.size())));
    if (auto* users = dynamic_cast<kit::ui::ListView*>(zdsh_findNode(windowNodeNameMap, "g_ari_reward_users_list"))) {
      users->removeAllItems();
      for (const std::string& id : entry.second) {
        kit::ui::Widget* item = qm_pushAndGetListModel(users);
        if (!item) break;
        zdsh_setImage(item->getChildByName("icon"), by ? "img_ic_arigataito_by.png" : "img_ic_arigataito_to.png",
                      kit::ui::ImageView::TextureResType::PLIST, false);
        auto found = friendData.find(id);
        // The name comes from the friend data held now. Someone no longer in it, or without a
        // name, is shown with the text "s313".
        const std::string name = found == friendData.end() ? "" : qm_mvss(found->second, "name", "");
        zdsh_setNodeText(item->getChildByName("name"), name.empty() ? QMStrings::getString("s313") : name);
      }
      users->setTouchEnabled(users->getItems().size() >= 5);
    }
    std::shared_ptr<QMUIWindow> ui = getUi(kRewardWindow);
    kit::Node* root = ui ? ui->getVirtualRender() : nullptr;
    qm_setTapCallback(root ? root->getChildByName("bg") : nullptr, [this] {
      zdsh_playSE("SE_001");
      if (std::shared_ptr<QMUIWindow> shown = getUi(kRewardWindow)) shown->hide();
    });
  });
  // The handler carries its own copy of the list and of onDone, so the chain depends on nothing
  // but this window being hidden.
  window->setDefalutHandlers(QMUIWindow::DID_HIDE, [this, kind, index, list, onDone] {
    showArigataitoRewards(kind, index + 1, list, onDone);
  });
  window->show();
  qm_delay(0.1f, [] { zdsh_playSE("SE_401"); }, this);
  doTutorialArigataitoIfNeeded(kind);
}

void ZDSceneHome::getVisitorHelperDataList(std::function<void(std::vector<TextMap>)> onList) {
  zdsh_showConnecting(widgetNameMap);
  ZDUserData* user = ZDUserData::getInstance();
  // Read before seedText is called. When no seed was stored yet, the user data is saved straight
  // after it, so the list id derived from the seed can stay the same later on.
  const bool fresh = user->getData()->getString("helper_seed").empty();
  const std::string seed = ZDHelperRules::seedText(qm_getTimestamp());
  if (fresh) user->saveInBackground([] {});
  zdsh_defaultHttpRequestArgs args;
  args.path = "/fri/vstlist/do";
  args.params["listid"] = qm_itos(ZDHelperRules::visitorListId(seed));
  args.scene = liveness.token();
  zdsh_defaultHttpRequest(widgetNameMap, args, [this, onList](const picojson::object& root) {
    zdsh_hideConnecting(widgetNameMap);
    std::vector<TextMap> kept;
    for (TextMap record : objectsOf(root, "list")) {
      // Players who are already friends are left out of the visitor choice.
      if (friendData.count(qm_mvss(record, "user_id", ""))) continue;
      // Ids of other players become file names and lookups: decimal only.
      if (!addExDataToRemoteUserData(&record) || !ZDHelperRules::completeRemoteRecord(record)) continue;
      kept.push_back(record);
    }
    // Runs with an empty list as well, when the answer has no "list" or no record passed the
    // checks.
    if (onList) onList(kept);
  });
}

// Each path leads to onDone: at once without a chosen visitor or without a visible window,
// otherwise when the profile window has hidden.
void ZDSceneHome::showHelperAfterPlay(Callback onDone) {
  if (currentSelectedVisitorHelerData.empty()) {
    if (onDone) onDone();
    return;
  }
  doTutorialFriendRequest01IfNeeded();
  zdsh_playSE("SE_101");
  showUserSimpleDetail("visitor_helper", currentSelectedVisitorHelerData);
  std::shared_ptr<QMUIWindow> window = getUi("Ui_UserSimpleDetail");
  // The window object may exist without being on screen. Waiting for DID_HIDE then would hold up
  // the caller, so visibility is checked as well.
  if (window && window->getVirtualRender() && window->getVirtualRender()->isVisible()) {
    window->addOnceListener(QMUIWindow::DID_HIDE, [onDone] { if (onDone) onDone(); }, 0);
  } else if (onDone) {
    // No profile window came up: the road back goes on.
    onDone();
  }
}

void ZDSceneHome::showGetArigataito(Callback onDone) {
  // While the time is 0 there is no day to compare the stored date with, so the caller goes on at
  // once.
  if (serverTimestamp == 0) {
    if (onDone) onDone();
    return;
  }
  const std::string last = ZDUserData::getInstance()->getData()->getString("arigataito_last_got_date");
  if (!last.empty() && !(last > ZDOtomoRecords::dayKey(serverTimestamp)) && onDone) onDone();
}
