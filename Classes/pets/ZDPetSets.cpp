/*
 * Reads and edits the party sets, which the user data holds as one flat list of slots: slot /
 * kPerSet is the set and slot % kPerSet the place in it. Nothing is kept between calls; each call
 * about the user's own pets asks ZDUserData again and yields zero, false or an empty result when
 * there is none. The slot write ends by asking for a save, while the other methods just read.
 * Stamina and leader skill turn a user pet id into its species id and look that up in the table
 * the caller passes.
 */
#include "pets/ZDPetSets.h"

#include <algorithm>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

namespace {

constexpr int kPerSet = ZDGameCommon::MAX_NUM_PET_EACH_PET_SET;
constexpr int kSlots = ZDGameCommon::MAX_NUM_PET_SET * kPerSet;

}  // namespace

void ZDPetSets::exchangePetSetPosition(const std::string& userPetId, int slot) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || slot < 0 || slot >= kSlots) return;
  // With three pets to a set, slot 7 is set 2, position 1.
  const int set = slot / kPerSet;
  const int position = slot % kPerSet;
  if (userPetId.empty()) {
    user->setUserPetIdToPetSet("", set, position);
  } else {
    const ZDUserData::StringList ids = user->getPetSetIds(set);
    int found = -1;
    for (int p = 0; p < static_cast<int>(ids.size()); ++p) {
      if (ids[p] == userPetId) found = p;
    }
    // The former pet is noted before the write. In a set A, B, C, putting C at position 0 finds it
    // at 2, writes C to 0 and then A to 2, giving C, B, A. A pet put where it already stands is
    // written back to the same place.
    const std::string previous = ids[position];
    user->setUserPetIdToPetSet(userPetId, set, position);
    if (found >= 0) user->setUserPetIdToPetSet(previous, set, found);
  }
  user->saveInBackground([] {});
}

std::vector<std::string> ZDPetSets::changeCandidates(int slot) {
  std::vector<std::string> candidates;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return candidates;
  const ZDUserData::StringList& sets = user->getData()->getArray("petSets");
  if (slot < 0 || slot >= static_cast<int>(sets.size())) return candidates;
  const std::string current = sets[slot];
  std::set<std::string> excluded;
  // The exclusion goes by species, so a second pet of a teammate's species is not offered either.
  // The slot's own pet is left out of the exclusion, so another pet of its species can still
  // replace it.
  for (const std::string& member : user->getCurrentPetSetIds()) {
    if (!member.empty() && member != current) excluded.insert(user->getPetIdFromUserPetId(member));
  }
  for (const std::string& id : user->getUserPetIdsAll()) {
    if (id == current || excluded.count(user->getPetIdFromUserPetId(id))) continue;
    candidates.push_back(id);
  }
  return candidates;
}

int ZDPetSets::petStamina(const std::string& userPetId, const QMCSVData* petTable) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || userPetId.empty()) return 0;
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  const int base = petTable ? qm_stoir(petTable->getVal(petId, "スタミナ"), 0) : 0;
  return zddh_getPetStamina(user->getPetExp(userPetId), base, user->getPetGrowRank(userPetId));
}

int ZDPetSets::setStamina(int set, const QMCSVData* petTable) {
  ZDUserData* user = ZDUserData::getInstance();
  int total = 0;
  if (!user) return total;
  for (const std::string& id : user->getPetSetIds(set)) total += petStamina(id, petTable);
  return total;
}

int ZDPetSets::helperStamina(const PetData& helper, const QMCSVData* petTable) {
  if (helper.leaderPetId.empty()) return 0;
  const int base = petTable ? qm_stoir(petTable->getVal(helper.leaderPetId, "スタミナ"), 0) : 0;
  return zddh_getPetStaminaByLevel(helper.leaderPetLv, base, helper.leaderPetGrowRank);
}

std::string ZDPetSets::leaderSkillId(int set, bool battle, const QMCSVData* petTable) {
  ZDUserData* user = ZDUserData::getInstance();
  // Without the table there is nothing to look the skill up in, so the result is the same as for a
  // set without a leader.
  if (!user || !petTable) return "";
  const std::string leader = user->getPetSetIds(set)[0];
  if (leader.empty()) return "";
  return petTable->getVal(user->getPetIdFromUserPetId(leader), battle ? "スキル_討伐" : "スキル");
}

bool ZDPetSets::hasPet(int set) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return false;
  const auto ids = user->getPetSetIds(set);
  return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return !id.empty(); });
}

bool ZDPetSets::isDecimalId(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PetData ZDPetSets::checkedHelper(const PetData& helper) {
  PetData checked = helper;
  if (!isDecimalId(checked.leaderPetId)) checked.leaderPetId.clear();
  return checked;
}
