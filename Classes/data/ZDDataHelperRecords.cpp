/*
 * Collects the player's public state from the ZDUserData singleton into a flat map of text
 * parameters. The pet and tool groups first choose a leader through a chain of fallbacks, then
 * build its record and store that as serialized JSON, because the map holds only strings. The user
 * data is only read, and without a user the builders return empty results.
 */
#include "data/ZDDataHelperRecords.h"

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"

namespace {

// Values stay JSON strings even when they look like numbers.
picojson::object textObject(const IQMUserData::StringMap& entries) {
  picojson::object object;
  for (const auto& [key, value] : entries) object.emplace(key, picojson::value(value));
  return object;
}

// An id text of the document; a missing entry reads as "undefined", which
// is no id.
std::string storedId(ZDUserData& user, const std::string& key) {
  std::string id = user.getData()->getString(key);
  return id == "undefined" ? "" : id;
}

// The pet other players see: the pet shown to friends, else the first slot
// of the current set, else of the last set whose first slot is filled, else
// the first pet held.
std::string leaderUserPetId(ZDUserData& user) {
  std::string id = storedId(user, "friend_userPetId");
  if (!id.empty()) return id;
  id = user.getCurrentPetSetIds().at(0);
  if (!id.empty()) return id;
  // The loop runs through all sets without stopping, so a later filled set wins: with first slots
  // filled in sets 0 and 3, the pet of set 3 is taken.
  for (int set = 0; set < ZDGameCommon::MAX_NUM_PET_SET; ++set) {
    const std::string first = user.getPetSetIds(set).at(0);
    if (!first.empty()) id = first;
  }
  if (!id.empty()) return id;
  const std::vector<std::string> all = user.getUserPetIdsAll();
  return all.empty() ? "" : all.front();
}

// The tool other players see: the tool shown to friends, else the first filled slot of tool set 0,
// where "0" marks an empty slot just as "" does. The result is "" when neither gives a tool.
std::string leaderToolId(ZDUserData& user) {
  std::string id = storedId(user, "friend_toolId");
  if (!id.empty()) return id;
  for (const std::string& slot : user.getToolSetIds(0)) {
    if (!slot.empty() && slot != "0") return slot;
  }
  return "";
}

// The comma depends on the text built so far, so "12" and "34" give "12,34", and empty pieces at
// the start leave no leading comma.
std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& piece : texts) {
    if (!text.empty()) text += ",";
    text += piece;
  }
  return text;
}

}  // namespace

picojson::object zddh_createPetData(const std::string& userPetId, const QMCSVData* /*petTable*/) {
  picojson::object record;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return record;
  record.emplace("e", picojson::value(qm_itos(user->getPetExp(userPetId))));
  record.emplace("gr", picojson::value(qm_itos(user->getPetGrowRank(userPetId))));
  record.emplace("kr", picojson::value(qm_itos(user->getPetKakuseiRank(userPetId))));
  // This is the stored text itself, or "" when the pet has no entry, whereas the other members are
  // numbers turned into text.
  record.emplace("k", picojson::value(qm_mvss(user->getData()->getDictionary("petNumKakusei"), userPetId, "")));
  return record;
}

picojson::object zddh_createToolData(const std::string& toolId, const QMCSVData* /*toolTable*/) {
  picojson::object record;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return record;
  const std::string level = qm_mvss(user->getData()->getDictionary("toolLv"), toolId, "");
  // The member is left out for a missing level or "0", so a tool that was never enhanced gives an
  // empty object.
  if (!level.empty() && level != "0") record.emplace("lv", picojson::value(level));
  return record;
}

std::unordered_map<std::string, std::string> zddh_createUserUpdateDataForRemote(
    const QMCSVData* petTable, const QMCSVData* toolTable, const std::set<std::string>& excludedGroups) {
  std::unordered_map<std::string, std::string> parameters;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return parameters;
  // An excluded group leaves its keys out of the map altogether. That differs from a wanted group
  // with nothing to report, which sends its keys with empty text.
  const auto wanted = [&](const char* group) { return excludedGroups.count(group) == 0; };

  if (wanted("score")) parameters["score"] = qm_i64tos(user->getScore());
  if (wanted("qlv")) parameters["qlv"] = qm_itos(user->getUserQuestLevel());
  if (wanted("follow")) parameters["follow"] = joined(user->getFollow());
  if (wanted("pet")) {
    const std::string userPetId = leaderUserPetId(*user);
    // The leader is found by its user pet id, which also keys the experience and ranks, but the
    // parameter carries the pet id that belongs to it.
    parameters["leader_pet_id"] = userPetId.empty() ? "" : user->getPetIdFromUserPetId(userPetId);
    parameters["leader_pet_data"] =
        userPetId.empty() ? "" : picojson::value(zddh_createPetData(userPetId, petTable)).serialize();
  }
  if (wanted("tool")) {
    const std::string toolId = leaderToolId(*user);
    parameters["leader_tool_id"] = toolId;
    parameters["leader_tool_data"] =
        toolId.empty() ? "" : picojson::value(zddh_createToolData(toolId, toolTable)).serialize();
  }
  if (wanted("data")) {
    picojson::object data;
    data.emplace("titles", picojson::value(textObject(user->getData()->getDictionary("titles"))));
    data.emplace("symbols", picojson::value(textObject(user->getData()->getDictionary("symbols"))));
    parameters["data"] = picojson::value(data).serialize();
  }
  return parameters;
}
