/*
 * Reads values out of a request, tracks the player's sequence and profile fields, and builds the
 * answers the endpoints return. Numbers in a request go through parseInteger, which gives nothing
 * rather than a wrong value. applyProfileFields changes only the Player in memory, so its caller
 * must save it, while checkSequence saves the player itself. The friend and companion lists read
 * the store when called, so an endpoint builds them after making its changes.
 */
#include <ctime>
#include <limits>

#include "server/Endpoints.h"

namespace qmserver {

// A form field wins over a path piece of the same name, even when the field is empty.
std::string Call::value(const std::string& key) const {
  auto it = form.find(key);
  if (it != form.end()) return it->second;
  return path.piece(key);
}

bool Call::has(const std::string& key) const { return form.count(key) > 0 || path.has(key); }

// Needs call.player to be set. With 40 as the last one seen, 40 to 1000040 are accepted, and 39 is
// refused and answered with 40.
Sequence checkSequence(Call& call) {
  Player& p = *call.player;
  const auto sent = parseInteger(call.path.piece("seq"));
  // Compared as a step from the last one seen, in unsigned arithmetic: the
  // sent one lies at or above it, and a record kept from before the bound
  // may hold any 64-bit sequence.
  if (!sent || *sent < p.conSeq || *sent > kMaxSequence ||
      static_cast<uint64_t>(*sent) - static_cast<uint64_t>(p.conSeq) > static_cast<uint64_t>(kMaxSequenceStep))
    return {p.conSeq, false};
  // The same sequence sent again is accepted without a write.
  if (*sent != p.conSeq) {
    p.conSeq = *sent;
    call.store.savePlayer(p);
  }
  return {*sent, true};
}

Answer listAnswer(std::vector<std::string> elements, bool shorten) {
  if (shorten && !elements.empty()) elements.pop_back();
  std::string body = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) body += ",";
    body += elements[i];
  }
  body += "]";
  Answer a;
  a.body = body;
  a.contentType = "text/plain";
  return a;
}

Answer jsonAnswer(const picojson::object& object) {
  Answer a;
  a.body = picojson::value(object).serialize();
  return a;
}

Answer badRequest() {
  Answer a;
  a.status = 400;
  a.body = "{\"res_code\":\"bad_request\"}";
  return a;
}

std::string maintenanceBody(const std::string& start, const std::string& end) {
  picojson::object data;
  data["maintenanceStart"] = picojson::value(start);
  data["maintenanceEnd"] = picojson::value(end);
  // Joined by hand because picojson's object is a sorted map, which would put "data" before
  // "res_code".
  return "{\"res_code\":510,\"data\":" + picojson::value(data).serialize() + "}";
}

std::optional<int64_t> parseInteger(const std::string& t) {
  if (t.empty()) return std::nullopt;
  const bool negative = t[0] == '-';
  size_t i = (negative || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  // Gathered as a negative number, whose range reaches one further than the
  // positive one's, and checked before every step so it never overflows.
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    const int digit = t[i] - '0';
    // The division rounds toward zero, which keeps the test exact at the limit: after
    // 922337203685477580 a digit 8 is still taken and a 9 is refused.
    if (v < (kLowest + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (negative) return v;
  // The lowest value has no positive counterpart in 64 bits, so 9223372036854775808 passes only
  // with a minus sign.
  if (v == kLowest) return std::nullopt;
  return -v;
}

bool isOutOfRangeInteger(const std::string& t) {
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  // Nothing but digits is left by now, so parseInteger can fail here only because the number does
  // not fit.
  return !parseInteger(t);
}

namespace {
std::string formatLocal(int64_t unixSeconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // localtime_r fills the tm given to it instead of a shared one, so calls on other threads cannot
  // overwrite this result.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}
}  // namespace

std::string dateTimeText(int64_t unixSeconds) { return formatLocal(unixSeconds, "%Y-%m-%d %H:%M:%S"); }
std::string dayKey(int64_t unixSeconds) { return formatLocal(unixSeconds, "%y%m%d"); }

picojson::value text(const std::string& s) { return picojson::value(s); }
picojson::value number(int64_t n) { return picojson::value(n); }

std::optional<picojson::object> parseObject(const std::string& json) {
  picojson::value v;
  const std::string error = picojson::parse(v, json);
  if (!error.empty() || !v.is<picojson::object>()) return std::nullopt;
  return v.get<picojson::object>();
}

picojson::object publicRecord(const Profile& p) {
  picojson::object o;
  o["user_id"] = text(std::to_string(p.number));
  o["name"] = text(p.name);
  o["leader_pet_id"] = text(p.leaderPetId);
  o["leader_pet_data"] = text(p.leaderPetData);
  o["leader_tool_id"] = text(p.leaderToolId);
  o["leader_tool_data"] = text(p.leaderToolData);
  o["score"] = text(p.score);
  o["qlv"] = text(p.questLevel);
  o["updated"] = text(p.updated);
  return o;
}

namespace {

// The member pointer lets one table drive both the size check and the copying, so a row added to
// the table gets both.
struct ProfileField {
  const char* name;
  std::string Player::*member;
  size_t maxBytes;  // 0: the follow list, cut to its count instead
};

const ProfileField kProfileFields[] = {
    {"score", &Player::score, kMaxNumberTextBytes},
    {"qlv", &Player::questLevel, kMaxNumberTextBytes},
    {"follow", &Player::follows, 0},
    {"data", &Player::playData, kMaxPlayDataBytes},
    {"leader_pet_id", &Player::leaderPetId, kMaxNumberTextBytes},
    {"leader_pet_data", &Player::leaderPetData, kMaxPetDataBytes},
    {"leader_tool_id", &Player::leaderToolId, kMaxNumberTextBytes},
    {"leader_tool_data", &Player::leaderToolData, kMaxToolDataBytes},
};

}  // namespace

// Looks at form fields only, and must pass before applyProfileFields, which checks no sizes.
bool profileFieldsFit(const Call& call) {
  for (const ProfileField& f : kProfileFields) {
    auto it = call.form.find(f.name);
    if (f.maxBytes > 0 && it != call.form.end() && it->second.size() > f.maxBytes) return false;
  }
  return true;
}

void applyProfileFields(const Call& call, Player& p) {
  for (const ProfileField& f : kProfileFields) {
    auto it = call.form.find(f.name);
    // A field not sent keeps its present value, while one sent empty overwrites it.
    if (it == call.form.end()) continue;
    p.*(f.member) = f.member == &Player::follows ? followList(it->second) : it->second;
  }
  p.updated = dateTimeText(call.now);
}

picojson::array friendList(PlayerStore& store, const Player& player) {
  picojson::array out;
  for (const auto& [number, created] : store.friendsOf(player.number)) {
    auto other = store.profile(number);
    // A number without a profile is left out instead of failing the whole list.
    if (!other) continue;
    picojson::object o = publicRecord(*other);
    o["uf_created"] = text(created);
    out.emplace_back(o);
  }
  return out;
}

picojson::array friendRequestList(PlayerStore& store, const Player& player) {
  picojson::array out;
  for (const FriendRequest& r : store.friendRequestsTo(player.number)) {
    auto from = store.profile(r.from);
    if (!from) continue;
    picojson::object o = publicRecord(*from);
    o["id"] = text(std::to_string(r.id));
    o["created"] = text(r.created);
    out.emplace_back(o);
  }
  return out;
}

picojson::array companionList(PlayerStore& store, const Player& player, int64_t now) {
  picojson::array out;
  // Day keys have a fixed width with the year first, so within a century comparing them as text
  // orders them by date: on 240301 the oldest day shown is 240228.
  const std::string oldest = dayKey(now - 2 * 86400);
  for (const Companion& c : store.companionsOf(player.number)) {
    if (c.day < oldest) continue;
    picojson::object e;
    e["to_user_id"] = text(std::to_string(c.taker));
    e["datestr"] = text(c.day);
    out.emplace_back(e);
  }
  return out;
}

}  // namespace qmserver
