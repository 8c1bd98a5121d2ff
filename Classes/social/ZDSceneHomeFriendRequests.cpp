// The four friendship requests of the home: send a request, accept or deny
// requests received, remove a friend. Each shows the connecting overlay,
// takes the friend and request lists of the answer into the home's friend
// data, saves, tells the outcome in a box and calls onDone when the box
// closes. A failed request takes the shared default reaction and calls
// nothing. Ids go into the request path, so only decimal ids are sent.
#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "pets/ZDPetSets.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDServerDefaultRequest.h"

namespace {

std::string text(const char* id) { return QMStrings::getString(id); }

// The message of an answer's result code for each request.
std::string sendOutcome(const std::string& code) {
  if (code == "countover")
    return qm_strReplace(text("s184"), "__n__", qm_itos(ZDGameCommon::MAX_NUM_FRIEND_REQUESTS));
  if (code == "is_friend") return text("s189");
  return text(code == "0" ? "s181" : "s175");
}

std::string acceptOutcome(const std::string& code) {
  if (code == "friend_countover") return text("s186");
  return text(code == "0" ? "s177" : "s185");
}

std::string resultCode(const picojson::object& root) {
  auto found = root.find("res_code");
  return found == root.end() ? "null" : found->second.to_str();
}

}  // namespace

void ZDSceneHome::friendshipRequest(const std::string& path, const std::string& key, const std::string& value,
                                    FriendListsRead lists, std::function<std::string(const std::string&)> outcome,
                                    Callback onDone) {
  zdsh_showConnecting(widgetNameMap);
  zdsh_defaultHttpRequestArgs args;
  args.path = path;
  args.params[key] = value;
  args.scene = liveness.token();
  zdsh_defaultHttpRequest(widgetNameMap, args, [this, lists, outcome, onDone](const picojson::object& root) {
    zdsh_hideConnecting(widgetNameMap);
    auto friends = root.find("friends");
    if (lists != FriendListsRead::Requests && friends != root.end() && friends->second.is<picojson::array>()) {
      std::unordered_map<std::string, TextMap> records;
      for (const picojson::value& element : friends->second.get<picojson::array>()) {
        TextMap record = qm_getStringUnorderedMapFromJSONValue(element);
        records[record["user_id"]] = record;
      }
      updateFriendData(records);
    }
    auto requests = root.find("requests");
    if (lists != FriendListsRead::Friends && requests != root.end() && requests->second.is<picojson::array>()) {
      std::vector<TextMap> records;
      for (const picojson::value& element : requests->second.get<picojson::array>())
        records.push_back(qm_getStringUnorderedMapFromJSONValue(element));
      updateFriendRequestData(records);
    }
    ZDUserData::getInstance()->saveInBackground([] {});
    zdsh_showMessageBox(widgetNameMap, outcome(resultCode(root)), zdsh_MessageBoxCloseCallback([onDone](bool) {
                          if (onDone) onDone();
                        }));
  });
}

// An id that is not decimal is never sent: the request fails as a
// communication error would, and onDone is not called.
static bool refuseUnlessDecimal(const WidgetNameMap& widgets, const std::string& id) {
  if (ZDPetSets::isDecimalId(id)) return false;
  zdsh_showMessageBox(widgets, QMStrings::getString("s013"), zdsh_MessageBoxCloseCallback());
  return true;
}

void ZDSceneHome::sendFriendRequest(const std::string& toUserId, Callback onDone) {
  if (refuseUnlessDecimal(widgetNameMap, toUserId)) return;
  friendshipRequest("/fri/request/do", "to_user_id", toUserId, FriendListsRead::Both, sendOutcome, onDone);
}

void ZDSceneHome::acceptFriendRequest(const std::string& requestId, Callback onDone) {
  if (refuseUnlessDecimal(widgetNameMap, requestId)) return;
  friendshipRequest("/fri/accept/do", "id", requestId, FriendListsRead::Both, acceptOutcome, onDone);
}

void ZDSceneHome::denyFriendRequest(const std::vector<std::string>& requestIds, Callback onDone) {
  std::string joined;
  for (const std::string& id : requestIds) {
    if (!ZDPetSets::isDecimalId(id)) continue;
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  friendshipRequest("/fri/deny/do", "id", joined, FriendListsRead::Requests,
                    [](const std::string&) { return text("s182"); }, onDone);
}

void ZDSceneHome::removeFriend(const std::string& friendUserId, Callback onDone) {
  if (refuseUnlessDecimal(widgetNameMap, friendUserId)) return;
  friendshipRequest("/fri/remove/do", "friend_user_id", friendUserId, FriendListsRead::Friends,
                    [](const std::string&) { return text("s178"); }, onDone);
}
