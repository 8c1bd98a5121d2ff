/*
 * Turns stored pet data and master tables into the numbers and texts that describe a pet.
 * Experience is the base value: the level is derived from it through PET_EXP_TABLE, and stamina,
 * NPC helper levels and the helper record build on that level. Awakening records are parsed into a
 * map from effect id to count, which the name and explanation lookups then consult. The functions
 * change no user data; they only return results.
 */
#include "data/ZDDataHelperPet.h"

#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDMstKouka.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"

namespace {

int tuningInt(const std::string& key) {
  const QMGameParameter* parameters = QMGameParameter::getInstance();
  return parameters ? parameters->getInt(key, 0) : 0;
}

// Without tuning this gives 0, and as a feeding multiplier that makes the experience 0, not
// unscaled.
float tuningFloat(const std::string& key) {
  const QMGameParameter* parameters = QMGameParameter::getInstance();
  return parameters ? parameters->getFloat(key, 0) : 0.0f;
}

int awakeningCount(const ZDPetKakuseiData& kakusei, const std::string& koukaId) {
  const auto found = kakusei.find(koukaId);
  return found == kakusei.end() ? 0 : found->second;
}

}  // namespace

// --- experience and level ---------------------------------------------------------------

int zddh_getPetLv(int exp) {
  int level = 1;
  for (int step : ZDGameCommon::PET_EXP_TABLE) {
    // Stopping at the first entry above the experience relies on the table ascending. An entry
    // that is exactly met counts as reached, so experience equal to the first entry is already
    // level 2.
    if (step > exp) break;
    ++level;
  }
  return level;
}

int zddh_getPetNextLvExp(int level) {
  const auto& table = ZDGameCommon::PET_EXP_TABLE;
  // Entry level - 1 is the one that lifts zddh_getPetLv from this level to the next. The clamp
  // lets level 0 read the first entry and too high a level the last.
  return table[std::clamp(level - 1, 0, static_cast<int>(table.size()) - 1)];
}

int zddh_getPetMaxExp() {
  // Index MAX_PET_LEVEL - 2 holds the step into the top level: a maximum of 30 reads index 28, and
  // a higher maximum still stops there.
  return ZDGameCommon::PET_EXP_TABLE[std::min(28, ZDGameCommon::MAX_PET_LEVEL - 2)];
}

float zddh_getPerPetExp(int exp) {
  const int level = zddh_getPetLv(exp);
  // Beyond the last table entry next and prev would be the same number and the division below
  // would be by zero, so the top level leaves here.
  if (level >= ZDGameCommon::MAX_PET_LEVEL) return 0.0f;
  const int next = zddh_getPetNextLvExp(level);
  // Level 1 has no entry before it and starts from 0. With entries 100 and 300, experience 150 is
  // level 2 and gives (150 - 100) / (300 - 100) * 100 = 25.
  const int prev = level == 1 ? 0 : zddh_getPetNextLvExp(level - 1);
  return static_cast<float>(exp - prev) / static_cast<float>(next - prev) * 100.0f;
}

// --- stamina ----------------------------------------------------------------------------

int zddh_getPetStaminaByLevel(int level, int base, int growRank) {
  const auto letter = ZDGameCommon::RANK_ID_STR_MAP.find(growRank);
  const int growth =
      tuningInt("スタミナ成長率_" + (letter == ZDGameCommon::RANK_ID_STR_MAP.end() ? "E" : letter->second));
  const auto& table = ZDGameCommon::PET_STAMINA_TABLE;
  // Growth is added as percentage points for each level above 1. With base 200, a table value of
  // 150 at level 11 and a growth of 2, the sum is 150 + 10 * 2 = 170 percent, so 340 stamina.
  const double percent = table[std::clamp(level - 1, 0, static_cast<int>(table.size()) - 1)] +
                         static_cast<double>(std::max(0, level - 1)) * growth;
  // Narrowing to float before rounding up drops tiny double errors; otherwise a result a hair
  // above 340 would become 341.
  return static_cast<int>(std::ceil(static_cast<float>(base * percent / 100.0)));
}

int zddh_getPetStamina(int exp, int base, int growRank) {
  return zddh_getPetStaminaByLevel(zddh_getPetLv(exp), base, growRank);
}

// --- feeding, fusion and selling --------------------------------------------------------

float zddh_getPetExpByPlayerItemId(const QMCSVData* mineralTable, const std::string& itemId) {
  if (!mineralTable) return 0.0f;
  const auto [mineralId, quality] = zddh_getMineralDataFromPlayerItemId(itemId);
  if (mineralId.empty()) return 0.0f;
  const QMCSVData::Row& row = mineralTable->getDataById(mineralId);
  if (row.empty()) return 0.0f;
  float exp = static_cast<float>(qm_stoir(qm_mvss(row, "ペット経験値", ""), 0));
  // Qualities other than 1 and 2 keep the row's value unscaled.
  if (quality == 2) {
    exp *= tuningFloat("PQのえさやり経験値倍率");
  } else if (quality == 1) {
    exp *= tuningFloat("HQのえさやり経験値倍率");
  }
  return exp;
}

std::vector<std::string> zddh_getPetGouseiAvailableUserPetIds(const std::string& userPetId) {
  std::vector<std::string> ids;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return ids;
  const std::string species = user->getPetIdFromUserPetId(userPetId);
  for (const std::string& other : user->getUserPetIdsAll()) {
    // The pet has its own species and would otherwise be offered as material for itself.
    if (other == userPetId) continue;
    const std::string otherSpecies = user->getPetIdFromUserPetId(other);
    if (ZDGameCommon::PET_ID_SETS_GOUSEI_WITH_ALL_PET.count(otherSpecies) > 0 || otherSpecies == species) {
      ids.push_back(other);
    }
  }
  return ids;
}

std::unordered_map<std::string, int> zddh_getSellRewards(const QMCSVData* petTable,
                                                        const std::vector<std::pair<std::string, int>>& pets) {
  std::unordered_map<std::string, int> rewards;
  if (!petTable) return rewards;
  for (const auto& [species, level] : pets) {
    const std::string mineral = petTable->getVal(species, "鉱石_0");
    if (mineral.empty()) continue;
    // The start values stand for level 1. Levels 2 to 5 pay 5 of quality 0, 6 to 10 pay 10 and 11
    // to 15 pay 20 of quality 1, 16 to 20 pay 10 and 21 upwards pay 20 of quality 2. The tests run
    // from the highest level down, so each needs only its lower bound.
    int count = 2;
    int quality = 0;
    if (level > 20) {
      count = 20, quality = 2;
    } else if (level >= 16) {
      count = 10, quality = 2;
    } else if (level >= 11) {
      count = 20, quality = 1;
    } else if (level >= 6) {
      count = 10, quality = 1;
    } else if (level >= 2) {
      count = 5;
    }
    // A favourite that is no mineral id would pay an item nobody can use.
    const std::string item = zddh_makePlayerItemIdFromMineralId(mineral, quality);
    if (zddh_getMineralDataFromPlayerItemId(item).first != mineral) continue;
    // Pets of levels 3 and 5 with the same favourite give 5 + 5 = 10 of one item.
    rewards[item] += count;
  }
  return rewards;
}

// --- awakening --------------------------------------------------------------------------

ZDPetKakuseiData zddh_createKakuseiDataFromStr(const std::string& record) {
  ZDPetKakuseiData kakusei;
  if (record.empty()) return kakusei;
  for (const std::string& piece : qm_split(record, ',')) {
    const std::vector<std::string> pair = qm_split(piece, ':');
    if (pair.size() != 2) continue;
    // emplace does not overwrite: "7:2,8,7:5" gives 7 a count of 2, and the lone 8 is skipped.
    kakusei.emplace(pair[0], qm_stoir(pair[1], 0));
  }
  return kakusei;
}

std::string zddh_getPetKoukaExplainWithKakusei(const std::string& koukaId, const ZDPetKakuseiData& kakusei,
                                               const QMCSVData* koukaTable, bool battle) {
  if (!koukaTable) return "";
  std::string id = koukaId;
  const auto found = kakusei.find(koukaId);
  if (found != kakusei.end()) {
    // The count is looked up under the original id, and only the table row changes. An entry with
    // count 0 passes through here too; an effect with no entry keeps its id.
    id = qm_itos(ZDMstKouka::changeKoukaIdByKakusei(qm_stoir(koukaId, 0), found->second));
  }
  return koukaTable->getVal(id, battle ? "戦闘効果" : "効果");
}

std::string zddh_getPetKoukaNameWithKakusei(const std::string& koukaId, const ZDPetKakuseiData& kakusei,
                                            const QMCSVData* koukaTable) {
  if (!koukaTable) return "";
  // The name comes from the id as given, not from the raised id that the explanation uses; the
  // count is shown in the text instead.
  const std::string name = koukaTable->getVal(koukaId, "名称");
  const int n = awakeningCount(kakusei, koukaId);
  if (n < 1) return name;
  return QMStrings::getString("s275", {{"__name__", name}, {"__num__", qm_itos(n)}});
}

std::string zddh_getKakuseiKoukaName(const std::string& name, int count) {
  return QMStrings::getString("s260", {{"__name__", name}, {"__num__", qm_itos(count)}});
}

// --- helpers ----------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> zddh_pickupNpcHelperPetData(const QMCSVData* petTable, int count,
                                                                     std::mt19937& generator) {
  std::vector<std::pair<std::string, int>> helpers;
  ZDUserData* user = ZDUserData::getInstance();
  if (!petTable || !user) return helpers;

  int levels = 0;
  for (const std::string& userPetId : user->getCurrentPetSetIds()) {
    levels += zddh_getPetLv(user->getPetExp(userPetId));
  }
  // The sum is divided by three whatever the set's size, and the fraction is cut: levels 5, 7 and
  // 1 give 13 / 3, so 4. The lower bound covers an empty set.
  const int level = std::max(1, static_cast<int>(levels / 3.0));

  std::vector<std::string> candidates;
  for (const QMCSVData::Row& row : petTable->getDataAll()) {
    if (qm_mvss(row, "NPC", "") == "1") candidates.push_back(qm_mvss(row, "id", ""));
  }
  // With no candidates the modulo below would divide by zero.
  if (candidates.empty()) return helpers;
  for (int i = 0; i < count; ++i) {
    // Draws are independent, so a species can appear twice. The same generator state and table
    // give the same helpers.
    helpers.emplace_back(candidates[generator() % candidates.size()], level);
  }
  return helpers;
}

PetData zddh_getPetDataByUserId(const std::string& userPetId) {
  PetData pet;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return pet;
  pet.leaderPetId = user->getPetIdFromUserPetId(userPetId);
  pet.leaderPetLv = zddh_getPetLv(user->getPetExp(userPetId));
  pet.leaderPetGrowRank = user->getPetGrowRank(userPetId);
  pet.leaderPetKakuseiRank = user->getPetKakuseiRank(userPetId);
  pet.kakusei = user->getPetKakuseiData(userPetId);
  return pet;
}
