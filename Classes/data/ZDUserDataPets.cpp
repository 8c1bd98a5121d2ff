/*
 * Manages the owned pets, whose values lie in parallel store dictionaries keyed by user pet id; an
 * entry in "petIds" is what makes a pet exist. addPet picks a new id, fills the dictionaries,
 * draws missing ranks and may place the pet in the first set. Removal clears the same
 * dictionaries, the set slots and the friend pet, and then brings the awakening cache in line with
 * the store. That cache holds parsed awakening records, so callers can keep a reference to a pet's
 * map while the stored text changes.
 */
#include <algorithm>
#include <random>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "data/ZDUserDataHelpers.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"

namespace {

// A named object and not a temporary, so that a lookup result bound by reference stays valid when
// the fallback is used.
const std::string kEmpty;
// The sets lie end to end in one flat array: slot k of set s is at s * MAX_NUM_PET_EACH_PET_SET +
// k.
const int kNumPetSetEntries = ZDGameCommon::MAX_NUM_PET_SET * ZDGameCommon::MAX_NUM_PET_EACH_PET_SET;
// The dictionaries cleaned when a pet goes. "petIds" must stay first, since removePets takes entry
// 0 as the list of owned pets. A new dictionary keyed by user pet id belongs here too: addPet can
// hand out a removed id again, and a leftover entry would then pass to the new pet. "petNumTotal"
// is keyed by species and is left out.
const char* const kPetDictionaries[] = {"petIds",      "petExp",         "petMaxLv",       "petNumFeed",
                                        "petLastFeed", "petGrowRank",    "petKakuseiRank", "petNumKakusei"};

// The awakening record text: effect id and count joined by ":", the pairs by
// ","; the first pair of an effect id wins.
ZDPetKakuseiData parseKakuseiRecord(const std::string& record) {
  ZDPetKakuseiData data;
  if (record.empty()) return data;
  for (const std::string& piece : qm_split(record, ',')) {
    std::vector<std::string> parts = qm_split(piece, ':');
    // A piece that is not exactly "id:count" is skipped and the rest is still read. From
    // "11:2,x,12:3" come 11 with 2 and 12 with 3.
    if (parts.size() != 2) continue;
    data.emplace(parts[0], qm_stoir(parts[1], 0));
  }
  return data;
}

std::string kakuseiRecordText(const ZDPetKakuseiData& data) {
  std::string text;
  for (const auto& [effectId, count] : data) {
    // Counts of 0 or less are not written, so such an effect is gone when the record is read back.
    if (count <= 0) continue;
    if (!text.empty()) text += ",";
    text += effectId + ":" + qm_itos(count);
  }
  return text;
}

// A given rank from 1 to 6 is kept. Otherwise each letter's weight is looked up under the prefix
// plus the letter, and one rank is drawn by weight.
int rankOrDraw(int given, bool superRare, const std::string& keyPrefix, std::mt19937& generator) {
  if (given >= 1 && given <= 6) return given;
  std::unordered_map<int, int> weights;
  QMGameParameter* tuning = QMGameParameter::getInstance();
  const char* letters = superRare ? "SAB" : "SABCDE";
  for (int i = 0; letters[i]; ++i) {
    // S is 6, A is 5, B is 4 and so on down to E, which is 1. The super rare letters stop at B, so
    // that draw has only the ranks 4 to 6. A missing weight counts as 0.
    weights[6 - i] = tuning ? tuning->getInt(keyPrefix + letters[i], 0) : 0;
  }
  return qm_getTargetByRatioData(weights, generator);
}

// "petSets" padded with "" or cut to its fixed length, entries kept.
std::vector<std::string> fixedPetSets(std::vector<std::string> sets) {
  sets.resize(kNumPetSetEntries);
  return sets;
}

}  // namespace

ZDUserData::StringList ZDUserData::getUserPetIdsAll() {
  StringList ids;
  // The ids come in the dictionary's own order, which is not sorted.
  for (const auto& entry : store->getDictionary("petIds")) ids.push_back(entry.first);
  return ids;
}

std::string ZDUserData::getPetIdFromUserPetId(const std::string& userPetId) {
  return qm_mvss(store->getDictionary("petIds"), userPetId, kEmpty);
}

int ZDUserData::getPetExp(const std::string& userPetId) {
  return qm_stoir(qm_mvss(store->getDictionary("petExp"), userPetId, kEmpty), 0);
}

int ZDUserData::increasePetExp(const std::string& userPetId, int delta) {
  StringMap exps = store->getDictionary("petExp");
  auto found = exps.find(userPetId);
  if (found == exps.end()) return 0;
  const auto& table = ZDGameCommon::PET_EXP_TABLE;
  // The table entry for level L is at L - 2: a cap of 10 stops the experience at table[8]. The
  // clamp keeps the index from 0 to 28, so caps below 2 use the first entry and caps above 30 use
  // table[28].
  const int capIndex = zdud::clamp(static_cast<int64_t>(getPetMaxLv(userPetId)) - 2, 0, 28);
  const int exp = zdud::clamp(static_cast<int64_t>(qm_stoir(found->second, 0)) + delta, 0, table[capIndex]);
  found->second = qm_itos(exp);
  store->setDictionary("petExp", exps);
  return exp;
}

int ZDUserData::getPetMaxLv(const std::string& userPetId) {
  return qm_stoir(qm_mvss(store->getDictionary("petMaxLv"), userPetId, kEmpty), ZDGameCommon::DEFAULT_MAX_PET_LV);
}

void ZDUserData::setPetMaxLv(const std::string& userPetId, int level) {
  overrideDictonaryValue("petMaxLv", userPetId, qm_itos(level));
}

int ZDUserData::getPetGrowRank(const std::string& userPetId) {
  const std::string& rank = qm_mvss(store->getDictionary("petGrowRank"), userPetId, kEmpty);
  // The default applies only to a missing or empty entry; a text that is not a number gives rank
  // 0.
  return rank.empty() ? ZDGameCommon::DEFAULT_PET_GROW_RANK : qm_stoir(rank, 0);
}

int ZDUserData::getPetKakuseiRank(const std::string& userPetId) {
  const std::string& rank = qm_mvss(store->getDictionary("petKakuseiRank"), userPetId, kEmpty);
  return rank.empty() ? ZDGameCommon::DEFAULT_PET_KAKUSEI_RANK : qm_stoir(rank, 0);
}

int ZDUserData::getPetNumFeed(const std::string& userPetId) {
  const std::string count = qm_mvss(store->getDictionary("petNumFeed"), userPetId, kEmpty);
  if (count.empty()) {
    // This read also writes: the full count is stored so that decreaseNumFeed, which ignores pets
    // without an entry, has something to count down.
    overrideDictonaryValue("petNumFeed", userPetId, qm_itos(ZDGameCommon::MAX_NUM_FEED));
    return ZDGameCommon::MAX_NUM_FEED;
  }
  return qm_stoir(count, 0);
}

void ZDUserData::decreaseNumFeed(const std::string& userPetId) {
  StringMap feeds = store->getDictionary("petNumFeed");
  auto found = feeds.find(userPetId);
  if (found == feeds.end()) return;
  const int max = ZDGameCommon::MAX_NUM_FEED;
  // A count that cannot be read is taken as full, and the result never goes below 0.
  const int n = zdud::clamp(static_cast<int64_t>(qm_stoir(found->second, max)) - 1, 0, max);
  found->second = qm_itos(n);
  store->setDictionary("petNumFeed", feeds);
  // The refill time starts with the first feed taken from a full stock. With a maximum of 10,
  // going from 10 to 9 sets the stamp and going from 9 to 8 keeps it.
  if (n == max - 1) overrideDictonaryValue("petLastFeed", userPetId, qm_i64tos(zdud::now()));
}

const ZDPetKakuseiData& ZDUserData::getPetKakuseiData(const std::string& userPetId) {
  const std::string& record = qm_mvss(store->getDictionary("petNumKakusei"), userPetId, kEmpty);
  // unordered_map keeps references to its elements valid when it grows, and entries are updated in
  // place, so references returned earlier still hold. Erasing an entry would break them.
  auto [entry, added] = kakuseiCache.try_emplace(userPetId);
  if (added || entry->second.record != record) {
    entry->second.data = parseKakuseiRecord(record);
    entry->second.record = record;
  }
  return entry->second.data;
}

void ZDUserData::setPetKakuseiData(const std::string& userPetId, const ZDPetKakuseiData& data) {
  // The text is built before the cache is touched, because data may be the very map that
  // getPetKakuseiData returned.
  const std::string record = kakuseiRecordText(data);
  overrideDictonaryValue("petNumKakusei", userPetId, record);
  auto found = kakuseiCache.find(userPetId);
  if (found != kakuseiCache.end()) {
    // Parsed from the new text and not copied from data, so the cache matches what a fresh read
    // would give, without counts of 0 or less. A pet not yet cached is left for the next
    // getPetKakuseiData.
    found->second.data = parseKakuseiRecord(record);
    found->second.record = record;
  }
}

// Entries of removed pets are kept and become empty maps, as callers may still hold references to
// them.
void ZDUserData::refreshKakuseiCache() {
  const StringMap& records = store->getDictionary("petNumKakusei");
  for (auto& [userPetId, entry] : kakuseiCache) {
    const std::string& record = qm_mvss(records, userPetId, kEmpty);
    if (entry.record == record) continue;
    entry.data = parseKakuseiRecord(record);
    entry.record = record;
  }
}

int ZDUserData::getNumTotalKakusei(const std::string& userPetId) {
  const std::string record = qm_mvss(store->getDictionary("petNumKakusei"), userPetId, kEmpty);
  std::set<int> groups;
  int total = 0;
  if (record.empty()) return 0;
  for (const std::string& piece : qm_split(record, ',')) {
    std::vector<std::string> parts = qm_split(piece, ':');
    if (parts.size() != 2) continue;
    const int count = qm_stoir(parts[1], 0);
    if (count <= 0) continue;
    // Effect ids with the same value after division by 10 form one group, and its first positive
    // count stands for all of it. "11:2,12:2,21:3" has the groups 1 and 2 and gives 2 + 3 = 5.
    if (groups.insert(qm_stoir(parts[0], 0) / 10).second) total += count;
  }
  return total;
}

int ZDUserData::getNumTotalKakusei(const ZDPetKakuseiData& data) {
  std::set<int> groups;
  int total = 0;
  for (const auto& [effectId, count] : data) {
    // The same grouping on a parsed map; here the first entry of a group in the map's order gives
    // the count.
    if (groups.insert(qm_stoir(effectId, 0) / 10).second) total += count;
  }
  return total;
}

std::string ZDUserData::addPet(const std::string& petId, const std::string& type, int growRank, int kakuseiRank) {
  if (qm_stoir(petId, 0) == 0) return "";
  int largest = 0;
  // The new id is one above the largest in use: with 1, 2 and 5 owned it is 6, and the first pet
  // gets 1. Gaps are not filled.
  for (const auto& entry : store->getDictionary("petIds")) largest = std::max(largest, qm_stoir(entry.first, 0));
  const std::string userPetId = qm_itos(largest + 1);

  overrideDictonaryValue("petIds", userPetId, petId);
  // The entry is needed even at 0, since increasePetExp ignores a pet without one. The level cap
  // and awakening record are not written, because their readers have defaults.
  overrideDictonaryValue("petExp", userPetId, "0");
  overrideDictonaryValue("petNumFeed", userPetId, qm_itos(ZDGameCommon::MAX_NUM_FEED));
  overrideDictonaryValue("petLastFeed", userPetId, qm_i64tos(zdud::now()));
  const int64_t obtained = qm_stoir(qm_mvss(store->getDictionary("petNumTotal"), petId, kEmpty), 0);
  // Counts how often the species was obtained, under the species id and not the user pet id, so
  // removing pets does not lower it.
  overrideDictonaryValue("petNumTotal", petId, qm_itos(zdud::clamp(obtained + 1, 0, 9999999)));

  std::random_device device;
  std::mt19937 generator(device());
  const bool superRare = type == "ForSuperRare";
  overrideDictonaryValue("petGrowRank", userPetId,
                         qm_itos(rankOrDraw(growRank, superRare, "成長率出現確率_", generator)));
  overrideDictonaryValue("petKakuseiRank", userPetId,
                         qm_itos(rankOrDraw(kakuseiRank, superRare, "覚醒率出現確率_", generator)));

  StringList partySet = getPetSetIds(0);
  std::set<std::string> partySpecies;
  for (const std::string& member : partySet) {
    if (!member.empty()) partySpecies.insert(getPetIdFromUserPetId(member));
  }
  const size_t owned = store->getDictionary("petIds").size();
  // The pet joins the first set only if its species is not there yet and the player owns no more
  // pets than one set holds. The new pet is already in "petIds" and so is part of that count.
  if (!partySpecies.count(petId) && owned <= static_cast<size_t>(ZDGameCommon::MAX_NUM_PET_EACH_PET_SET)) {
    for (size_t slot = 0; slot < partySet.size(); ++slot) {
      if (partySet[slot].empty()) {
        setUserPetIdToPetSet(userPetId, 0, static_cast<int>(slot));
        break;
      }
    }
  }
  return userPetId;
}

std::string ZDUserData::addPet(const std::string& petId, const std::string& type) {
  // -1 lies outside 1 to 6, so both ranks are drawn.
  return addPet(petId, type, -1, -1);
}

bool ZDUserData::removePet(const std::string& userPetId) {
  // An id that is not owned returns false before anything is written.
  if (userPetId.empty() || !store->getDictionary("petIds").count(userPetId)) return false;
  for (const char* key : kPetDictionaries) {
    StringMap dictionary = store->getDictionary(key);
    dictionary.erase(userPetId);
    store->setDictionary(key, dictionary);
  }
  if (store->getString("friend_userPetId") == userPetId) store->setString("friend_userPetId", "");
  StringList sets = store->getArray("petSets");
  // The slot is blanked and not erased: a position in the flat array tells set and slot, so
  // erasing would shift the pets behind it.
  std::replace(sets.begin(), sets.end(), userPetId, std::string());
  store->setArray("petSets", sets);
  refreshKakuseiCache();
  return true;
}

// Loads each dictionary once, edits the copies for the whole list and writes each back once, where
// repeated removePet calls would rewrite them all for each pet. Ids that are not owned do not stop
// the rest.
void ZDUserData::removePets(const StringList& userPetIds) {
  std::vector<StringMap> dictionaries;
  for (const char* key : kPetDictionaries) dictionaries.push_back(store->getDictionary(key));
  StringMap& species = dictionaries[0];
  const std::string friendPet = store->getString("friend_userPetId");
  bool friendPetRemoved = false;
  StringList sets = store->getArray("petSets");
  for (const std::string& userPetId : userPetIds) {
    species.erase(userPetId);
    if (friendPet == userPetId) friendPetRemoved = true;
    std::replace(sets.begin(), sets.end(), userPetId, std::string());
  }
  for (size_t i = 1; i < dictionaries.size(); ++i) {
    StringMap& dictionary = dictionaries[i];
    for (auto entry = dictionary.begin(); entry != dictionary.end();) {
      // Keeps only entries whose id is still in "petIds", so leftovers of pets removed earlier go
      // too. erase returns the next entry, which keeps the loop valid.
      entry = species.count(entry->first) ? std::next(entry) : dictionary.erase(entry);
    }
  }
  for (size_t i = 0; i < dictionaries.size(); ++i) store->setDictionary(kPetDictionaries[i], dictionaries[i]);
  // Written only when cleared: a missing entry reads as "undefined", which
  // must not be stored as if it were a pet id.
  if (friendPetRemoved) store->setString("friend_userPetId", "");
  store->setArray("petSets", sets);
  // Must follow the writes above, as it compares the cache with the stored records.
  refreshKakuseiCache();
}

int ZDUserData::getPetCurrentSetIndex() { return store->getInt("petSetIdx"); }
void ZDUserData::setCurrentPetSetIndex(int index) { store->setInt("petSetIdx", index); }

ZDUserData::StringList ZDUserData::getPetSetIds(int setIndex) {
  const StringList& sets = store->getArray("petSets");
  StringList ids;
  for (int k = 0; k < ZDGameCommon::MAX_NUM_PET_EACH_PET_SET; ++k) {
    // The product is formed in 64 bits, so an extreme set index cannot overflow. Positions outside
    // the array, such as those of a negative index, read as "", and the result has the full set
    // size in any case.
    const int64_t index = static_cast<int64_t>(setIndex) * ZDGameCommon::MAX_NUM_PET_EACH_PET_SET + k;
    ids.push_back(index >= 0 && index < static_cast<int64_t>(sets.size()) ? sets[index] : "");
  }
  return ids;
}

ZDUserData::StringList ZDUserData::getCurrentPetSetIds() { return getPetSetIds(getPetCurrentSetIndex()); }

// The position in the flat array, or -1. Dividing it by MAX_NUM_PET_EACH_PET_SET gives the set,
// and the remainder gives the slot.
int ZDUserData::getPetIdx(const std::string& userPetId) {
  const StringList& sets = store->getArray("petSets");
  auto found = std::find(sets.begin(), sets.end(), userPetId);
  return found == sets.end() ? -1 : static_cast<int>(found - sets.begin());
}

// A set or slot out of range is ignored. Other slots that hold the same pet are not cleared, so
// moving a pet means blanking its old slot with "" as well.
void ZDUserData::setUserPetIdToPetSet(const std::string& userPetId, int setIndex, int slot) {
  if (setIndex < 0 || setIndex >= ZDGameCommon::MAX_NUM_PET_SET) return;
  if (slot < 0 || slot >= ZDGameCommon::MAX_NUM_PET_EACH_PET_SET) return;
  // Brought to full length first, so the index below is inside the array even when the stored one
  // is short or empty.
  StringList sets = fixedPetSets(store->getArray("petSets"));
  sets[setIndex * ZDGameCommon::MAX_NUM_PET_EACH_PET_SET + slot] = userPetId;
  store->setArray("petSets", sets);
}
