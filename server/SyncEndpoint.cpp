// The sync request: stores what the client reports (quest level, score,
// follows, the offered pet and tool, the play information) and answers the
// player's view of the server.
#include "server/Endpoints.h"

namespace qmserver {

namespace {

picojson::array noticeList(PlayerStore& store, const std::string& kind) {
  picojson::array out;
  for (const std::string& json : store.notices(kind)) {
    picojson::value v;
    if (picojson::parse(v, json).empty()) out.push_back(v);
  }
  return out;
}

// The followed players, each read once: the stored list holds each
// number once and at most the game's count (see FollowList.h), and a list
// stored before is read the same way.
picojson::object followMap(PlayerStore& store, const Player& player) {
  picojson::object out;
  for (int64_t n : followedNumbers(player.follows)) {
    if (n == player.number) continue;
    auto other = store.profile(n, true);
    if (!other) continue;
    picojson::object o;
    o["n"] = text(other->name);
    o["s"] = text(other->score);
    o["u"] = text(other->updated);
    o["p"] = text(other->leaderPetId);
    o["d"] = text(other->playData);
    out[std::to_string(other->number)] = picojson::value(o);
  }
  return out;
}

Answer sync(Call& call) {
  Player& p = *call.player;
  const Fields& f = call.form;
  if (!withinLimits(call, {{"q", kMaxNumberTextBytes},
                           {"s", kMaxNumberTextBytes},
                           {"p", kMaxNumberTextBytes},
                           {"pd", kMaxPetDataBytes},
                           {"t", kMaxNumberTextBytes},
                           {"td", kMaxToolDataBytes},
                           {"data", kMaxPlayDataBytes}}))
    return badRequest();
  auto set = [&](const char* name, std::string& member) {
    auto it = f.find(name);
    if (it != f.end()) member = it->second;
  };
  set("q", p.questLevel);
  set("s", p.score);
  if (auto follows = f.find("f"); follows != f.end()) p.follows = followList(follows->second);
  // The lent pet and tool change with their own upload ("/usr/update/do");
  // a sync that sends none ("" or missing, as the follow sync does) leaves
  // them, and their data, as they are.
  auto setLent = [&](const char* id, std::string& idMember, const char* data, std::string& dataMember) {
    auto it = f.find(id);
    if (it == f.end() || it->second.empty()) return;
    idMember = it->second;
    set(data, dataMember);
  };
  setLent("p", p.leaderPetId, "pd", p.leaderPetData);
  setLent("t", p.leaderToolId, "td", p.leaderToolData);
  set("data", p.playData);
  p.updated = dateTimeText(call.now);
  // One login a local day.
  const int64_t day = parseInteger("20" + dayKey(call.now)).value_or(0);
  if (day != p.lastLoginDay) {
    p.lastLoginDay = day;
    ++p.loginCount;
  }
  call.store.savePlayer(p);

  picojson::object o;
  o["res_code"] = number(0);
  picojson::array data{number(p.number), text(p.questLevel), text(p.score), number(p.dia),
                       number(p.diaPaid)};
  if (call.shortenData) data.pop_back();
  o["data"] = picojson::value(data);
  o["news"] = picojson::value(noticeList(call.store, "news"));
  picojson::array terms = noticeList(call.store, "term");
  const int64_t endIn = call.switches.gachaTermsEndIn();
  for (const Term& t : call.store.terms()) {
    picojson::object e;
    e["type"] = text(t.type);
    e["mst_id"] = text(t.mstId);
    e["start_time"] = text(t.startTime);
    e["end_time"] = text(t.type == "gacha" && endIn >= 0 ? dateTimeText(call.now + endIn) : t.endTime);
    if (t.type == "gacha") e["explain"] = text(t.explain);
    terms.emplace_back(e);
  }
  o["term"] = picojson::value(terms);
  o["follow"] = picojson::value(followMap(call.store, p));
  o["friends"] = picojson::value(friendList(call.store, p));
  o["requests"] = picojson::value(friendRequestList(call.store, p));
  o["otomo"] = picojson::value(companionList(call.store, p, call.now));
  picojson::array applies;
  for (const Present& pr : call.store.presents(p.number)) {
    picojson::object e;
    e["id"] = text(std::to_string(pr.id));
    e["type"] = text(pr.type);
    e["t_id"] = text(pr.targetId);
    e["num"] = text(std::to_string(pr.num));
    e["title"] = text(pr.title);
    applies.emplace_back(e);
  }
  o["applies"] = picojson::value(applies);
  o["login"] = number(p.loginCount);
  o["ei"] = number(p.invite ? 1 : 0);
  if (auto invite = parseObject(p.inviteData)) o["eiData"] = picojson::value(*invite);

  const std::string minApp = call.switches.minAppVersion();
  const std::string minData = call.switches.minGamedataVersion();
  if (!minApp.empty() || !minData.empty()) {
    picojson::object v;
    if (!minApp.empty()) v["android_min_app_ver"] = text(minApp);
    if (!minData.empty()) v["android_min_gamedata_ver"] = text(minData);
    o["appversion"] = picojson::value(v);
  }
  return jsonAnswer(o);
}

}  // namespace

void addSyncEndpoint(EndpointTable& table) { table["/usr/sync/do"] = {"POST", true, &sync}; }

}  // namespace qmserver
