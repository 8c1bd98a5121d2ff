// The app-version check, registration and the profile uploads.
#include "server/Endpoints.h"

namespace qmserver {

namespace {

// Sends a version that parses as an integer as a JSON number and any other as text.
picojson::value versionValue(const std::string& v) {
  auto n = parseInteger(v);
  return n ? number(*n) : text(v);
}

Answer appVersion(Call& call) {
  picojson::object o;
  o["res_code"] = number(0);
  const std::string min = call.switches.minAppVersion();
  // With no minimum configured the field is still sent, as the number 0.
  o["android_min_app_ver"] = versionValue(min.empty() ? "0" : min);
  return jsonAnswer(o);
}

// [result, user number, user identifier]; the new player starts at the
// sequence the client sent (one the client can hold: 0 to kMaxSequence), so
// both sides count from the same value.
Answer registration(Call& call) {
  if (!call.path.has("name")) return listAnswer({"1", "", ""}, call.shortenData);
  if (!withinLimits(call, {{"name", kMaxNameBytes}})) return badRequest();
  // A missing or unreadable sequence counts as 0 and is accepted; -1 is readable and refused.
  const int64_t seq = parseInteger(call.path.piece("seq")).value_or(0);
  if (seq < 0 || seq > kMaxSequence) return badRequest();
  Player p = call.store.addPlayer(call.path.piece("name"), seq);
  // p is a local copy, so the time and the starting dia reach the store only through savePlayer().
  // That comes before the presents and the friend request, which refer to the player by number.
  p.updated = dateTimeText(call.now);
  p.dia = call.switches.startingDia();
  call.store.savePlayer(p);
  giveWelcomePresents(call.store, p.number);
  const int64_t requester = call.switches.sampleRequester();
  // 0 turns the sample request off. The other tests keep a player from requesting themselves and
  // skip a requester with no profile.
  if (requester != 0 && requester != p.number && call.store.profile(requester))
    call.store.addFriendRequest(requester, p.number, p.updated);
  return listAnswer({"0", std::to_string(p.number), p.uuid}, call.shortenData);
}

Answer update(Call& call) {
  // All fields are checked before any is applied, so a refused upload leaves the player unchanged.
  if (!profileFieldsFit(call)) return badRequest();
  applyProfileFields(call, *call.player);
  call.store.savePlayer(*call.player);
  picojson::object o;
  o["res_code"] = number(0);
  return jsonAnswer(o);
}

Answer dailyBackup(Call& call) {
  picojson::object o;
  // An empty upload is answered with res_code 1 and does not overwrite the backup already stored.
  if (call.value("data").empty()) {
    o["res_code"] = number(1);
    return jsonAnswer(o);
  }
  call.store.setDailyBackup(call.player->number, call.value("data"));
  o["res_code"] = number(0);
  return jsonAnswer(o);
}

}  // namespace

void addAccountEndpoints(EndpointTable& table) {
  // The handlers that rely on call.player being set are the two whose entries carry true after the
  // method.
  table["/usr/appver/do"] = {"GET", false, &appVersion, false, StoreUse::None};
  table["/usr/add/do"] = {"GET", false, &registration};
  table["/usr/update/do"] = {"POST", true, &update};
  table["/usr/udbk/do"] = {"POST", true, &dailyBackup};
}

}  // namespace qmserver
