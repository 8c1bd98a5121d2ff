// Friends: requests, acceptance, denial and removal, look-ups, the visitor
// lists and the companion record of a dig. Answers carry "res_code" as text.
#include <algorithm>
#include <sstream>

#include "server/Endpoints.h"

namespace qmserver {

namespace {

constexpr size_t kMaxFriends = 20;
constexpr size_t kMaxFriendRequests = 20;
constexpr size_t kVisitorListSize = 10;

picojson::object withLists(PlayerStore& store, const Player& me, const std::string& code,
                           bool friends, bool requests) {
  picojson::object o;
  o["res_code"] = text(code);
  if (friends) o["friends"] = picojson::value(friendList(store, me));
  if (requests) o["requests"] = picojson::value(friendRequestList(store, me));
  return o;
}

std::optional<Profile> playerNamed(PlayerStore& store, const std::string& number) {
  auto n = parseInteger(number);
  return n ? store.profile(*n) : std::nullopt;
}

Answer request(Call& call) {
  const Player& me = *call.player;
  auto to = playerNamed(call.store, call.value("to_user_id"));
  std::string code = "0";
  if (!to || to->number == me.number) {
    code = "not_found";
  } else if (call.store.areFriends(me.number, to->number)) {
    code = "is_friend";
  } else if (!call.store.hasFriendRequest(me.number, to->number)) {
    if (call.store.friendRequestsTo(to->number).size() >= kMaxFriendRequests) {
      code = "countover";
    } else {
      call.store.addFriendRequest(me.number, to->number, dateTimeText(call.now));
    }
  }
  return jsonAnswer(withLists(call.store, me, code, true, true));
}

Answer accept(Call& call) {
  const Player& me = *call.player;
  auto id = parseInteger(call.value("id"));
  auto r = id ? call.store.friendRequest(*id) : std::nullopt;
  std::string code = "0";
  if (!r || r->to != me.number) {
    code = "not_found";
  } else if (call.store.friendsOf(me.number).size() >= kMaxFriends ||
             call.store.friendsOf(r->from).size() >= kMaxFriends) {
    code = "friend_countover";
  } else {
    call.store.addFriends(me.number, r->from, dateTimeText(call.now));
    call.store.removeFriendRequest(r->id);
    for (const FriendRequest& back : call.store.friendRequestsTo(r->from))
      if (back.from == me.number) call.store.removeFriendRequest(back.id);
  }
  return jsonAnswer(withLists(call.store, me, code, true, true));
}

Answer deny(Call& call) {
  const Player& me = *call.player;
  std::stringstream ids(call.value("id"));
  std::string item;
  while (std::getline(ids, item, ',')) {
    auto id = parseInteger(item);
    auto r = id ? call.store.friendRequest(*id) : std::nullopt;
    if (r && r->to == me.number) call.store.removeFriendRequest(r->id);
  }
  return jsonAnswer(withLists(call.store, me, "0", false, true));
}

Answer remove(Call& call) {
  const Player& me = *call.player;
  if (auto other = playerNamed(call.store, call.value("friend_user_id")))
    call.store.removeFriends(me.number, other->number);
  return jsonAnswer(withLists(call.store, me, "0", true, false));
}

Answer info(Call& call) {
  picojson::object o;
  auto other = playerNamed(call.store, call.value("user_id"));
  if (!other) {
    o["res_code"] = text("not_found");
    return jsonAnswer(o);
  }
  o["res_code"] = text("0");
  o["data"] = picojson::value(publicRecord(*other));
  return jsonAnswer(o);
}

// Players other than the caller who offer a pet, in number order from the
// one the list id picks (counted round them), wrapping round to the first:
// one list id always names the same list. Only the rows it shows are read
// (and the index of the lenders it steps over).
Answer visitors(Call& call) {
  PlayerStore& store = call.store;
  const int64_t me = call.player->number;
  const int64_t listId = std::max<int64_t>(0, parseInteger(call.value("listid")).value_or(0));
  constexpr int64_t kSize = static_cast<int64_t>(kVisitorListSize);
  std::vector<Profile> shown = store.lendingPlayers(me, listId, kSize);
  if (shown.size() < kVisitorListSize) {
    // Fewer than listid + 10 lenders: the start is counted round them.
    const int64_t lenders = store.lendingPlayerCount(me);
    shown.clear();
    if (lenders > 0) {
      const int64_t size = std::min(lenders, kSize);
      shown = store.lendingPlayers(me, listId % lenders, size);
      for (Profile& p : store.lendingPlayers(me, 0, size - static_cast<int64_t>(shown.size())))
        shown.push_back(std::move(p));
    }
  }
  picojson::array list;
  for (const Profile& p : shown) list.emplace_back(publicRecord(p));
  picojson::object o;
  o["res_code"] = text("0");
  o["list"] = picojson::value(list);
  return jsonAnswer(o);
}

// A dig that took another player's pet along: the profile is updated and
// the pet's owner gets a companion record naming the caller.
Answer companion(Call& call) {
  Player& me = *call.player;
  if (!profileFieldsFit(call)) return badRequest();
  applyProfileFields(call, me);
  call.store.savePlayer(me);
  if (auto owner = playerNamed(call.store, call.value("friend_user_id"))) {
    if (owner->number != me.number)
      call.store.addCompanion(owner->number, Companion{me.number, dayKey(call.now)});
  }
  picojson::object o = withLists(call.store, me, "0", true, true);
  o["otomo"] = picojson::value(companionList(call.store, me, call.now));
  return jsonAnswer(o);
}

}  // namespace

void addFriendEndpoints(EndpointTable& table) {
  table["/fri/request/do"] = {"GET", true, &request};
  table["/fri/accept/do"] = {"GET", true, &accept};
  table["/fri/deny/do"] = {"GET", true, &deny};
  table["/fri/remove/do"] = {"GET", true, &remove};
  table["/fri/getinfo/do"] = {"GET", true, &info, false, StoreUse::Read};
  table["/fri/vstlist/do"] = {"GET", true, &visitors, false, StoreUse::Read};
  table["/fri/otomo/do"] = {"POST", true, &companion};
}

}  // namespace qmserver
