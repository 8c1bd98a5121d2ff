/*
 * Sends the player's state to the server and turns the answer into one record. The request carries
 * quest level, score, follows and the offered helpers, signed as a POST. The reader goes through
 * the answer in a fixed order: transfer, JSON, minimum versions, maintenance, signature, crystal
 * counts, then the lists. The record's code stays a failure until the last step, so callers must
 * look at it before using the rest. Unlike the common JSON check, this reading does not compare or
 * advance the connection sequence.
 */
#include "shell/ZDServerSync.h"

#include "data/ZDUserData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/bridges/QMPlatformUtils.h"

namespace {

using TextMap = zdsh_NewsRemoteData::TextMap;

// Holds the one reader the setter replaces and the answer check calls. It is created on first use
// and empty until set, so test it before calling.
zdsh_GameDataVersionReader& gameDataVersionReader() {
  static zdsh_GameDataVersionReader reader;
  return reader;
}

// Without a debug configuration each switch counts as off, and the instance is not asked for.
bool debugSwitch(const char* name) {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool(name);
}

std::string debugText(const char* name) {
  return QMDebugConfig::isCreated() ? QMDebugConfig::getInstance()->getString(name) : "";
}

// The JSON value's own text form: as qm_getStringFromJSONValue, null as "null".
std::string ownText(const picojson::value& value) {
  // The "null" text matters for versions: zdsh_isVersionBelow takes it as no minimum.
  return value.is<picojson::null>() ? "null" : qm_getStringFromJSONValue(value);
}

TextMap ownTextMap(const picojson::object& object) {
  TextMap map;
  for (const auto& [key, value] : object) map[key] = ownText(value);
  return map;
}

// The pointer leads into root and is good only while root lives unchanged. A member that is there
// with a JSON null gives a pointer, not nullptr.
const picojson::value* member(const picojson::object& root, const char* key) {
  const auto it = root.find(key);
  return it == root.end() ? nullptr : &it->second;
}

// Dot-separated non-negative integers, or false.
bool versionParts(const std::string& text, std::vector<int64_t>& parts) {
  if (text.empty()) return false;
  for (const std::string& piece : qm_split(text, '.')) {
    // Eighteen digits always fit in an int64_t, whose largest value has nineteen, so the
    // conversion cannot overflow.
    if (piece.empty() || piece.size() > 18) return false;
    for (char c : piece)
      if (c < '0' || c > '9') return false;
    parts.push_back(qm_stoi64r(piece, 0));
  }
  return true;
}

// A missing list, or a value that is no array, adds nothing and is no error.
void appendTextMaps(const picojson::value* list, std::vector<TextMap>& out) {
  if (!list || !list->is<picojson::array>()) return;
  for (const auto& element : list->get<picojson::array>())
    out.push_back(qm_getStringUnorderedMapFromJSONValue(element));
}

}  // namespace

void zdsh_setGameDataVersionReader(zdsh_GameDataVersionReader reader) {
  gameDataVersionReader() = std::move(reader);
}

bool zdsh_isVersionBelow(const std::string& installed, const std::string& minimum) {
  if (minimum.empty() || minimum == "null") return false;
  std::vector<int64_t> have;
  std::vector<int64_t> need;
  // One unreadable side is enough to compare both as plain texts, where "1.10" sorts below "1.9".
  if (!versionParts(installed, have) || !versionParts(minimum, need)) return installed < minimum;
  const size_t n = std::max(have.size(), need.size());
  have.resize(n, 0);
  need.resize(n, 0);
  // The vectors compare from the first component on: "1.10" against "1.9" is 10 against 9, so not
  // below. "1.2" is filled up to 1.2.0 and equals "1.2.0".
  return have < need;
}

// "f", "p", "t" and "data" are sent even when empty. Without user data "q" and "s" are left out,
// and "data" is the text of an empty object.
zdsh_ParamMap zdsh_makeNewsRemoteParams(const zdsh_getNewsRemoteOption& option) {
  zdsh_ParamMap params;
  ZDUserData* user = ZDUserData::getInstance();
  std::string follows;
  picojson::object data;
  if (user) {
    params["q"] = qm_itos(user->getUserQuestLevel());
    params["s"] = qm_i64tos(user->getScore());
    // The comma goes before each id but the first, so 5 and 8 give "5,8".
    for (const std::string& id : user->getFollow()) follows += (follows.empty() ? "" : ",") + id;
    for (const char* name : {"titles", "symbols"}) {
      picojson::object entries;
      for (const auto& [key, value] : user->getData()->getDictionary(name)) entries[key] = picojson::value(value);
      data[name] = picojson::value(entries);
    }
    data["created_ts"] = picojson::value(user->getData()->getString("created_ts"));
  }
  params["f"] = follows;
  params["p"] = option.p;
  if (!option.pd.empty()) params["pd"] = option.pd;
  params["t"] = option.t;
  if (!option.td.empty()) params["td"] = option.td;
  params["data"] = picojson::value(data).serialize();
  return params;
}

zdsh_NewsRemoteData zdsh_readNewsRemoteAnswer(const zdsh_HttpAnswer& answer) {
  zdsh_NewsRemoteData record;
  const QMStringMap headers = qm_parseHttpHeaders(answer.rawHeaders);
  // This is read ahead of the transfer test, so an answer with status 500 can still bring the
  // server's time.
  if (headers.count("Timestamp")) record.timestamp = headers.at("Timestamp");

  record.code = zdsh_transferCode(answer);
  if (record.code != ZDGameCommon::ERROR_CODE_SUCCESS) return record;
  // From here a bare return means an invalid response; only the branches with a reason of their
  // own set another code.
  record.code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  picojson::object root;
  if (qm_parseJSON(root, answer.body) != 0) return record;

  const picojson::value* appVersion = member(root, "appversion");
  // The minimums are tested before maintenance and signature, so an outdated app is told so
  // whatever the rest of the answer holds. The debug switch turns off both minimums.
  if (appVersion && appVersion->is<picojson::object>() && !debugSwitch("強制更新をチェックしない")) {
    const picojson::object& minimums = appVersion->get<picojson::object>();
    // A minimum the object lacks is no minimum.
    const picojson::value* minApp = member(minimums, "android_min_app_ver");
    // Only a lower version code is too old: 41 fails against a minimum of 42, and 42 passes.
    if (minApp && !minApp->is<picojson::null>() &&
        qm_stoi64r(QMPlatformUtils::getVersionCode(), 0) < qm_stoi64r(ownText(*minApp), 0)) {
      record.code = ZDGameCommon::ERROR_CODE_APP_TOO_OLD;
      return record;
    }
    const picojson::value* minData = member(minimums, "android_min_gamedata_ver");
    std::string installed;
    // The order matters: the reader must be set before it is called, and it must succeed before
    // installed means anything. If either fails, the minimum is passed over.
    if (minData && !minData->is<picojson::null>() && gameDataVersionReader() &&
        gameDataVersionReader()(installed) && zdsh_isVersionBelow(installed, ownText(*minData))) {
      record.code = ZDGameCommon::ERROR_CODE_GAME_DATA_TOO_OLD;
      return record;
    }
  }

  const picojson::value* resCode = member(root, "res_code");
  if (resCode && ownText(*resCode) == "510") {
    record.code = ZDGameCommon::ERROR_CODE_MAINTENANCE;
    const picojson::value* data = member(root, "data");
    if (data && data->is<picojson::object>()) {
      record.maintenanceStart = qm_mapAt(data->get<picojson::object>(), "maintenanceStart").to_str();
      record.maintenanceEnd = qm_mapAt(data->get<picojson::object>(), "maintenanceEnd").to_str();
    }
    return record;
  }
  if (!zdsh_isAnswerSigned(answer.body, headers)) return record;

  const picojson::value* data = member(root, "data");
  // Positions 3 and 4 hold the two crystal counts, so fewer than five elements cannot be read.
  if (!data || !data->is<picojson::array>() || data->get<picojson::array>().size() < 5) return record;
  record.dia = qm_stoir(ownText(data->get<picojson::array>()[3]), -1);
  record.diaPart = qm_stoir(ownText(data->get<picojson::array>()[4]), -1);
  // -1 marks a count that could not be read, so the whole answer is refused.
  if (record.dia == -1 || record.diaPart == -1) return record;

  if (const picojson::value* news = member(root, "news"); news && news->is<picojson::array>()) {
    for (const auto& element : news->get<picojson::array>()) {
      // One news entry that is no object makes the whole answer invalid, while the terms below
      // just skip such an entry. Empty news objects are dropped.
      if (!element.is<picojson::object>()) return record;
      if (!element.get<picojson::object>().empty())
        record.news.push_back(qm_getStringUnorderedMapFromJSONValue(element));
    }
  }
  if (const picojson::value* term = member(root, "term"); term && term->is<picojson::array>()) {
    for (const auto& element : term->get<picojson::array>()) {
      if (!element.is<picojson::object>()) continue;
      TextMap m = ownTextMap(element.get<picojson::object>());
      // A record lacking either key is filed under "" for it. A later record with the same pair
      // replaces the earlier one.
      record.term[m["type"]][m["mst_id"]] = m;
    }
  }
  if (const picojson::value* follow = member(root, "follow"); follow && follow->is<picojson::object>()) {
    for (const auto& [name, value] : follow->get<picojson::object>())
      if (value.is<picojson::object>()) record.follow[name] = ownTextMap(value.get<picojson::object>());
  }
  if (const picojson::value* friends = member(root, "friends"); friends && friends->is<picojson::array>()) {
    for (const auto& element : friends->get<picojson::array>()) {
      TextMap m = qm_getStringUnorderedMapFromJSONValue(element);
      const std::string id = qm_mapAt(m, "user_id");
      // Here the first record of an id stays and later ones are ignored. The id was copied
      // beforehand because the map is moved away in this call.
      record.friends.emplace(id, std::move(m));
    }
  }
  appendTextMaps(member(root, "requests"), record.requests);
  appendTextMaps(member(root, "otomo"), record.otomo);
  appendTextMaps(member(root, "applies"), record.applies);
  if (const picojson::value* ei = member(root, "ei")) record.ei = ownText(*ei) == "1";
  if (const picojson::value* eiData = member(root, "eiData"); eiData && eiData->is<picojson::object>())
    record.eiData = qm_getStringUnorderedMapFromJSONValue(*eiData);
  // A missing "login" keeps the record's default of 1.
  if (const picojson::value* login = member(root, "login")) record.login = qm_stoir(ownText(*login), 0);
  record.code = ZDGameCommon::ERROR_CODE_SUCCESS;
  return record;
}

void zdsh_getNewsRemote(std::function<void(zdsh_NewsRemoteData)> onDone, const zdsh_getNewsRemoteOption& option) {
  // Building the path saves and reloads the user data, so it comes before the parameters are read
  // from it.
  std::string path = "/usr/sync/do" + zdsh_getCommonURLPath();
  // The debug time is part of the path before the request is made, so the signature covers it.
  if (!debugText("現在時刻を上書き").empty()) path += "/debug_ts/" + qm_i64tos(qm_getTimestamp());
  const zdsh_ParamMap params = zdsh_makeNewsRemoteParams(option);
  // The same map goes in twice, encoded as the body and raw for the signature; the two must not
  // differ.
  zdsh_sendHttpRequest(zdsh_makeRequest("POST", path, zdsh_makeFormBody(params), params, true),
                       [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
                         if (onDone) onDone(zdsh_readNewsRemoteAnswer(answer));
                       });
}
