// The home's copies of the other players the server describes: friends and
// friend requests completed with their leader pet's figures, the follows,
// the orders of both, the ids seen for the first time, and the fame
// ranking list of friends or follows with the player's own row in place.
#include <algorithm>
#include <ctime>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

// The JSON library's text of a member: a string as it is, a number or a
// flag in its JSON form, "null" when the member is missing.
std::string memberText(const picojson::object& object, const std::string& key) {
  auto found = object.find(key);
  if (found == object.end()) return "null";
  return found->second.is<std::string>() ? found->second.get<std::string>() : found->second.to_str();
}

// Ids ordered by a 64-bit figure of their record, highest first.
std::vector<std::string> idsByScore(std::vector<std::pair<std::string, int64_t>> pairs) {
  // The order among equal figures is not fixed, as std::sort is not stable.
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> ids;
  for (const auto& pair : pairs) ids.push_back(pair.first);
  return ids;
}

// Only the keys matter; the empty values just fit the ids into the dictionary form that the user
// data stores.
QMStringMap knownIds(const std::vector<std::string>& ids) {
  QMStringMap known;
  for (const std::string& id : ids) known[id] = "";
  return known;
}

}  // namespace

// Completes a record in place with its leader's figures. It returns false and leaves the record as
// it was when a required field is missing or empty, and callers then drop that record.
bool ZDSceneHome::addExDataToRemoteUserData(TextMap* record) {
  if (!record) return false;
  for (const char* key : {"user_id", "name", "leader_pet_id", "leader_pet_data"})
    if (field(*record, key).empty()) return false;
  picojson::object pet;
  qm_parseJSON(pet, (*record)["leader_pet_data"]);
  // The level is computed from the member "e"; when that is missing its text is "null", which
  // reads as 0. emplace keeps a value that the record already has under the same key.
  record->emplace("leaderPetLv", qm_itos(zddh_getPetLv(qm_stoir(memberText(pet, "e"), 0))));
  record->emplace("leaderPetGrowRank", memberText(pet, "gr"));
  record->emplace("leaderPetKakuseiRank", memberText(pet, "kr"));
  record->emplace("leaderPetKakuseiDataStr", memberText(pet, "k"));
  picojson::object tool;
  const std::string toolText = field(*record, "leader_tool_data");
  // Tool data is optional: without it the record is still accepted and leaderToolLv becomes
  // "null".
  if (!toolText.empty()) qm_parseJSON(tool, toolText);
  record->emplace("leaderToolLv", memberText(tool, "lv"));
  return true;
}

// Replaces the friend requests with those that can be completed and notes which senders had not
// been seen before.
void ZDSceneHome::updateFriendRequestData(const std::vector<TextMap>& requests) {
  std::vector<TextMap> accepted;
  std::vector<std::string> ids;
  ZDUserData* user = ZDUserData::getInstance();
  // Read before the loop, because the stored dictionary is overwritten further down and would then
  // make every id look known.
  const QMStringMap known = user ? user->getData()->getDictionary("requestUser") : QMStringMap();
  for (const TextMap& request : requests) {
    // Taken before the record is checked, so a refused request also counts as known from now on.
    ids.push_back(field(request, "user_id"));
    TextMap completed = request;
    if (!addExDataToRemoteUserData(&completed)) continue;
    // Ids are only added here, so those from earlier updates stay in the set.
    if (!known.count(completed["user_id"])) newRequestUsers.insert(completed["user_id"]);
    accepted.push_back(std::move(completed));
  }
  // Replaces the whole dictionary: a sender whose request has gone is forgotten, and counts as new
  // if it comes back.
  if (user) user->getData()->setDictionary("requestUser", knownIds(ids));
  friendRequestData = std::move(accepted);
  friendRequestListDirty = true;
  drawBadgeNumFriendMenu();
}

// Works as updateFriendRequestData does, and also builds the two orders of friends and stores the
// time of the update.
void ZDSceneHome::updateFriendData(const std::unordered_map<std::string, TextMap>& friends) {
  std::unordered_map<std::string, TextMap> accepted;
  std::vector<std::pair<std::string, int64_t>> byScore;
  std::vector<std::pair<std::string, std::string>> byCreated;
  std::vector<std::string> ids;
  ZDUserData* user = ZDUserData::getInstance();
  const QMStringMap known = user ? user->getData()->getDictionary("friendUser") : QMStringMap();
  for (const auto& [id, record] : friends) {
    // The ids and both orders include friends whose record is refused below, so an id in an order
    // need not have an entry in friendData. Users of the orders must check, as drawRankingList
    // does.
    ids.push_back(id);
    // A missing or unreadable score counts as 0.
    byScore.emplace_back(id, qm_stoi64r(field(record, "score"), 0));
    byCreated.emplace_back(id, field(record, "uf_created"));
    TextMap completed = record;
    if (!addExDataToRemoteUserData(&completed)) continue;
    if (!known.count(id)) newFriendUsers.insert(id);
    accepted[id] = std::move(completed);
  }
  friendUserIdOrderByScore = idsByScore(std::move(byScore));
  // The creation times are compared as text, which puts the newest first only while their format
  // sorts in time order.
  std::sort(byCreated.begin(), byCreated.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  friendUserIdOrderByCreated.clear();
  for (const auto& pair : byCreated) friendUserIdOrderByCreated.push_back(pair.first);
  if (user) {
    user->getData()->setDictionary("friendUser", knownIds(ids));
    user->getData()->setInt64("last_friend_data_updated_ts", qm_getTimestamp());
  }
  friendData = std::move(accepted);
  friendListDirty = true;
  drawBadgeNumFriendMenu();
}

// Takes the server's list as the truth: follows that the player's own data still holds but the
// server does not name are removed, then the copies and the score order are rebuilt.
void ZDSceneHome::updateFollowData(const std::unordered_map<std::string, TextMap>& follows) {
  if (ZDUserData* user = ZDUserData::getInstance()) {
    bool removed = false;
    for (const std::string& id : user->getFollow()) {
      if (follows.count(id)) continue;
      user->removeFollow(id);
      removed = true;
    }
    // Saves only after a real removal; nothing waits for the save to finish.
    if (removed) user->saveInBackground([] {});
  }
  followData = follows;
  // The loop below only sets the ids it meets, so entries of dropped follows have to be cleared
  // first.
  followDataPlayInfoJson.clear();
  std::vector<std::pair<std::string, int64_t>> byScore;
  for (const auto& [id, record] : follows) {
    // Parsed once here, so that later readers need not parse the text again.
    followDataPlayInfoJson[id] = qm_strToJson(field(record, "d"));
    byScore.emplace_back(id, qm_stoi64r(field(record, "s"), 0));
  }
  followUserIdOrderByScore = idsByScore(std::move(byScore));
}

// Draws the ranking in three steps: it picks an order and its rows, puts the player into both,
// then draws with one loop. A kind other than "follow" or "friend" leaves only the player's own
// row, under the friend texts.
void ZDSceneHome::drawRankingList(const std::string& kind) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_ranking_list");
  if (!list) return;
  list->removeAllItems();
  ZDUserData* user = ZDUserData::getInstance();
  const std::string ownId = user->getUserNumber();
  const int64_t ownScore = user->getScore();

  const bool follow = kind == "follow";
  std::vector<std::string> order;
  std::unordered_map<std::string, TextMap> rows;
  // Follow records already use the short keys the drawing loop reads; friend records are converted
  // to them below.
  if (follow) {
    order = followUserIdOrderByScore;
    rows = followData;
  } else if (kind == "friend") {
    order = friendUserIdOrderByScore;
    for (const auto& [id, record] : friendData)
      rows[id] = {{"n", field(record, "name")},
                  {"s", field(record, "score")},
                  {"u", field(record, "updated")},
                  {"p", field(record, "leader_pet_id")}};
  }
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_ranking_title"), QMStrings::getString(follow ? "s309" : "s310"));

  // The own row goes before the first shown row that does not score
  // higher; an id without a row is passed over, so that a refused record
  // (read as 0) does not put the player above higher scores after it.
  auto place = std::find_if(order.begin(), order.end(), [&](const std::string& id) {
    auto row = rows.find(id);
    // An equal score counts too, so the player stands before others with the same score. With 900
    // and 500 listed and 500 of their own, the order becomes 900, own, 500 and the ranks 1, 2, 2.
    return row != rows.end() && qm_stoi64r(field(row->second, "s"), 0) <= ownScore;
  });
  // When every shown row scores higher, or there is none, the place is the end of the order.
  order.insert(place, ownId);
  if (!rows.count(ownId)) {
    const std::vector<std::string> party = user->getCurrentPetSetIds();
    // The first pet of the current party serves as leader; with no party or an empty first slot
    // the row gets the "none" picture.
    const std::string leader = party.empty() || party[0].empty() ? "" : user->getPetIdFromUserPetId(party[0]);
    rows[ownId] = {{"n", user->getName()},
                   {"s", qm_i64tos(ownScore)},
                   {"u", qm_getDateStrByFormat(qm_getTimestamp(), "%Y-%m-%d")},
                   {"p", leader}};
  }

  std::unordered_map<std::string, kit::ui::Widget*> items;
  // No score of 0 or more equals this, so the first row drawn always sets its rank.
  int64_t previous = -1;
  int rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string& id = order[i];
    auto row = rows.find(id);
    if (id.empty() || row == rows.end() || row->second.empty()) continue;
    const TextMap& data = row->second;
    const int64_t score = qm_stoi64r(field(data, "s"), 0);
    // Equal scores share a rank and the next one skips: 900, 500, 500, 300 give 1, 2, 2, 4. The
    // rank comes from the position in the order, not from the number of rows drawn.
    if (score != previous) rank = static_cast<int>(i) + 1;
    previous = score;
    list->pushBackDefaultItem();
    if (list->getItems().empty()) continue;
    kit::ui::Widget* item = list->getItems().back();
    items[id] = item;
    // Every mark is set on each row, shown or hidden: ranks 1 to 3 have their own, all below share
    // "rank4" and a number.
    for (int r = 1; r <= 3; ++r) qm_safeSetVisible(item->getChildByName("rank" + qm_itos(r)), rank == r);
    qm_safeSetVisible(item->getChildByName("rank4"), rank > 3);
    kit::Node* number = item->getChildByName("rank_num");
    qm_safeSetVisible(number, rank > 3);
    zdsh_setNodeText(number, qm_itos(rank));
    qm_safeSetVisible(item->getChildByName("bg_myself"), id == ownId);
    zdsh_setTextForScore(mstTitle.get(), item->getChildByName("title"), score);
    zdsh_setNodeText(item->getChildByName("name"), field(data, "n"));
    zdsh_setNodeText(item->getChildByName("score"), field(data, "s"));
    const std::string updated = field(data, "u");
    // Keeps the first ten characters, which is exactly the length of the date made for the own
    // row; shorter text shows as dashes.
    zdsh_setNodeText(item->getChildByName("updated"), updated.size() > 9 ? updated.substr(0, 10) : "----");
    kit::Node* picture = item->getChildByName("petimg");
    if (field(data, "p").empty()) {
      zdsh_setImage(picture, "pet_s_none.png", kit::ui::ImageView::TextureResType::LOCAL, false);
    } else {
      zdsh_setPetImage(picture, field(data, "p"), "small");
    }
  }

  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 540, 95, "smd");
  if (director) {
    // The items are captured by value, since the map ends with this call.
    director->onTap = [this, items, follow](const kit::Vec2& point) {
      for (const auto& [id, item] : items) {
        if (!qm_hitTestWithScreenPos(item, point)) continue;
        sendEvent("GAME_EVENT_BTN_OK");
        // A follow opens the full detail page, a friend the simple one.
        if (follow) {
          drawUserDetail(id);
          showWidget(page("ユーザ詳細"), "ユーザ詳細出現", [this] { qm_safeSetVisible(page("名声ランキング"), false); });
        } else {
          getUserDataAndShowSimpleDetail(id);
        }
      }
    };
  }

  kit::Node* count = zdsh_widget(widgetNameMap, "g_ranking_num_follow");
  if (follow) {
    // Counts the follows in the player's own data, the same number the add button checks against
    // the limit.
    zdsh_setNodeText(count, QMStrings::getString("s223") + ": " + qm_itos(static_cast<int>(user->getFollow().size())) +
                                "/" + qm_itos(ZDGameCommon::MAX_NUM_FOLLOW));
  } else {
    std::string text = QMStrings::getString("s308");
    // Counts the order, not friendData, so friends whose record was refused are included.
    text = qm_strReplace(text, "__n1__", qm_itos(static_cast<int>(friendUserIdOrderByScore.size())));
    zdsh_setNodeText(count, qm_strReplace(text, "__n2__", qm_itos(ZDGameCommon::MAX_NUM_FRIENDS)));
  }

  if (kit::ui::Widget* close = zdsh_widget(widgetNameMap, "g_stso_ranking_btn_close")) {
    // Only the follow ranking shows the add button, so the close button moves aside for it.
    close->setPositionX(follow ? 140 : 260);
    qm_setTapCallback(close, [this] {
      sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(page("名声ランキング"), "名声ランキング消える");
    });
  }
  kit::ui::Widget* add = zdsh_widget(widgetNameMap, "g_stso_ranking_btn_add");
  qm_safeSetVisible(add, follow);
  qm_setTapCallback(add, [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    ZDUserData* owner = ZDUserData::getInstance();
    // Checked at the tap, because the number of follows can change while the page is open. At the
    // limit a message appears and the page for adding stays closed.
    if (static_cast<int>(owner->getFollow().size()) >= ZDGameCommon::MAX_NUM_FOLLOW) {
      zdsh_MessageBoxParameter box;
      box.title = QMStrings::getString("s001");
      box.message = QMStrings::getString("s140");
      zdsh_showMessageBox(widgetNameMap, box, nullptr);
      return;
    }
    qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_faddselect_btn_close"), [this] {
      sendEvent("GAME_EVENT_BTN_CANCEL");
      hideWidget(page("追加方法"), "追加方法消える");
    });
    // The list choice is hidden, leaving entry by id as the way to add from here.
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_faddselect_btn_list"), false);
    qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_faddselect_btn_id"), [this] {
      sendEvent("GAME_EVENT_BTN_OK");
      // "follow" tells the input page what the entered id is for.
      drawUserIdInput("follow");
      showWidget(page("UserID入力"), "UserID入力出現");
    });
    zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_faddselect_user_id"),
                     qm_strReplace(QMStrings::getString("s254"), "__id__", owner->getUserNumber()));
    // Shown last, when its buttons and the player's own id are in place.
    showWidget(page("追加方法"), "追加方法出現");
  });
}
