/*
 * Checks what other players send and derives who can be offered as a helper. A remote record has
 * to pass completeRemoteRecord first, which adds the plain text fields that petDataOf then reads.
 * friendState and minutesLeft work from a map of last help times and the caller's clock. The
 * visitor list id and the NPC pick both follow from the text of seedText, so they repeat until
 * that stored text changes.
 */
#include "social/ZDHelperRules.h"

#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"

const int64_t ZDHelperRules::OTOMO_INTERVAL_SECONDS = ZDGameCommon::FRIEND_OTOMO_INTERVAL_MIN * 60;

namespace {

std::string value(const ZDHelperRules::TextMap& record, const char* key) { return qm_mvss(record, key, ""); }

// A member of a JSON object text as text; "" when missing.
std::string member(const picojson::object& object, const char* key) {
  auto found = object.find(key);
  // A JSON null would turn into the text "null", so it is treated as missing; a number such as 5
  // becomes "5".
  if (found == object.end() || found->second.is<picojson::null>()) return "";
  return found->second.to_str();
}

picojson::object parseObject(const std::string& json) {
  picojson::value parsed;
  // parse returns its error text, so a non-empty result means broken JSON; that and a top level
  // that is no object both end as an object without members.
  if (!picojson::parse(parsed, json).empty() || !parsed.is<picojson::object>()) return {};
  return parsed.get<picojson::object>();
}

}  // namespace

bool ZDHelperRules::isDecimal(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ZDHelperRules::completeRemoteRecord(TextMap& record) {
  for (const char* key : {"user_id", "name", "leader_pet_id", "leader_pet_data"})
    if (value(record, key).empty()) return false;
  if (!isDecimal(value(record, "user_id")) || !isDecimal(value(record, "leader_pet_id"))) return false;
  const picojson::object pet = parseObject(value(record, "leader_pet_data"));
  // Nothing is written before the last check has passed, so a rejected record is unchanged.
  // Unreadable pet data does not reject it: the pet's members come out empty and the level is the
  // one for 0.
  record["leaderPetLv"] = qm_itos(zddh_getPetLv(qm_stoir(member(pet, "e"), 0)));
  record["leaderPetGrowRank"] = member(pet, "gr");
  record["leaderPetKakuseiRank"] = member(pet, "kr");
  record["leaderPetKakuseiDataStr"] = member(pet, "k");
  record["leaderToolLv"] = member(parseObject(value(record, "leader_tool_data")), "lv");
  if (!isDecimal(value(record, "leader_tool_id"))) record["leader_tool_id"] = "";
  return true;
}

PetData ZDHelperRules::petDataOf(const TextMap& record) {
  PetData pet;
  pet.name = value(record, "name");
  pet.userId = value(record, "user_id");
  pet.leaderPetId = value(record, "leader_pet_id");
  pet.leaderPetLv = qm_stoir(value(record, "leaderPetLv"), 0);
  pet.leaderPetGrowRank = qm_stoir(value(record, "leaderPetGrowRank"), 0);
  pet.leaderPetKakuseiRank = qm_stoir(value(record, "leaderPetKakuseiRank"), 0);
  pet.kakusei = zddh_createKakuseiDataFromStr(value(record, "leaderPetKakuseiDataStr"));
  pet.leaderToolId = value(record, "leader_tool_id");
  pet.leaderToolLv = qm_stoir(value(record, "leaderToolLv"), 0);
  return pet;
}

std::string ZDHelperRules::friendState(const std::string& userId, const TextMap& record, const TextMap& lastHelp,
                                       int64_t now) {
  std::string state;
  const std::string last = qm_mvss(lastHelp, userId, "");
  if (!last.empty() && now - qm_stoi64r(last, 0) < OTOMO_INTERVAL_SECONDS) state = "interval";
  const int64_t updated = qm_getTimestampFromStrByFormat(value(record, "updated"), "%Y-%m-%d %H:%M:%S");
  // Tested last so that it overrides "interval". Data exactly 86400 seconds old still counts as
  // fresh, 86401 does not.
  if (now - updated > STALE_SECONDS) state = "timeover";
  return state;
}

int ZDHelperRules::minutesLeft(const std::string& userId, const TextMap& lastHelp, int64_t now) {
  const int64_t left = qm_stoi64r(qm_mvss(lastHelp, userId, ""), 0) + OTOMO_INTERVAL_SECONDS - now;
  // Adding 59 rounds up: 61 seconds left give 2 minutes, 60 give 1. A friend without an entry
  // counts as taken at time 0, which leaves nothing to wait.
  return left <= 0 ? 0 : static_cast<int>((left + 59) / 60);
}

std::vector<ZDHelperRules::TextMap> ZDHelperRules::visitorsOffered(
    const std::vector<TextMap>& visitors, const std::string& ownUserId,
    const std::unordered_map<std::string, TextMap>& friends) {
  std::vector<TextMap> offered;
  for (const TextMap& record : visitors) {
    const std::string id = value(record, "user_id");
    if (id == ownUserId || friends.count(id)) continue;
    offered.push_back(record);
  }
  return offered;
}

std::string ZDHelperRules::seedText(int64_t now) {
  IQMUserData* data = ZDUserData::getInstance()->getData();
  std::string seed = data->getString("helper_seed");
  if (seed.empty()) {
    seed = qm_i64tos(now);
    data->setString("helper_seed", seed);
  }
  return seed;
}

std::mt19937 ZDHelperRules::generatorOf(const std::string& seed) {
  // The casts keep the value modulo 2^32, so "4294967301" seeds with 5, and a negative number is
  // well defined too.
  return std::mt19937(static_cast<uint32_t>(static_cast<uint64_t>(qm_stoi64r(seed, 0))));
}

int ZDHelperRules::visitorListId(const std::string& seed) {
  std::mt19937 generator = generatorOf(seed);
  // std::mt19937 has a fixed output sequence, unlike the standard distributions, so the plain
  // remainder gives the same id from 0 to 9 on every platform.
  return static_cast<int>(generator() % 10);
}

std::vector<PetData> ZDHelperRules::npcHelpers(const QMCSVData* petTable, const std::string& seed) {
  // A fresh generator, so the pick does not depend on whether visitorListId ran before.
  std::mt19937 generator = generatorOf(seed);
  std::vector<PetData> helpers;
  for (const auto& pick : zddh_pickupNpcHelperPetData(petTable, NUM_NPC_HELPERS, generator)) {
    PetData pet;
    pet.name = QMStrings::getString("s261");
    pet.leaderPetId = pick.first;
    pet.leaderPetLv = pick.second;
    pet.leaderPetGrowRank = ZDGameCommon::DEFAULT_PET_GROW_RANK;
    pet.leaderPetKakuseiRank = ZDGameCommon::DEFAULT_PET_KAKUSEI_RANK;
    helpers.push_back(pet);
  }
  return helpers;
}
