#pragma once
// Pet rules shared by the pet screens, the party confirmation, the dig and
// the boss battle: levels and experience, stamina, feeding, fusion, selling,
// awakened effects, the NPC helpers and the helper record of an own pet.
// Tables are passed in; a null table gives a neutral result.
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/ZDPlayData.h"
#include "data/PetData.h"

class QMCSVData;

// --- experience and level ---------------------------------------------------------------

// 1 + the leading entries of PET_EXP_TABLE that the experience reaches.
int zddh_getPetLv(int exp);
// The total experience at which the level is left (levels clamped to 1-29).
int zddh_getPetNextLvExp(int level);
// The experience that reaches the top level.
int zddh_getPetMaxExp();
// Percent of the way through the current level; 0 at the top level.
float zddh_getPerPetExp(int exp);

// --- stamina ----------------------------------------------------------------------------

// The stamina of a pet of the base stamina at the level, grown by the tuning
// value "スタミナ成長率_" + the grow rank's letter ("E" for an unknown rank)
// for every level above 1.
int zddh_getPetStaminaByLevel(int level, int base, int growRank);
int zddh_getPetStamina(int exp, int base, int growRank);

// --- feeding, fusion and selling --------------------------------------------------------

// The experience one unit of a mineral item gives when fed ("MstBlock.csv"):
// its "ペット経験値", scaled by the tuning multipliers of high and premium
// quality; 0 for an item that is not a mineral or a mineral without a row.
float zddh_getPetExpByPlayerItemId(const QMCSVData* mineralTable, const std::string& itemId);

// The user pet ids that may be fused into the pet, in the order of the
// player's pets: pets of the same species and pets that fuse into any pet.
std::vector<std::string> zddh_getPetGouseiAvailableUserPetIds(const std::string& userPetId);

// What selling the pets (species, level) pays: their favourite mineral
// ("鉱石_0" of "MstPet.csv") in a count and quality by level, counts of equal
// items added up. A species whose favourite is empty or no mineral id pays
// nothing.
std::unordered_map<std::string, int> zddh_getSellRewards(const QMCSVData* petTable,
                                                        const std::vector<std::pair<std::string, int>>& pets);

// --- awakening --------------------------------------------------------------------------

// The awakening map of a record "id:count,id:count"; the first occurrence of
// an effect id wins, pieces that are not one pair are skipped.
ZDPetKakuseiData zddh_createKakuseiDataFromStr(const std::string& record);
// The explanation ("戦闘効果" in battle, else "効果" of "MstKouka.csv") of the
// effect as raised by its awakening count.
std::string zddh_getPetKoukaExplainWithKakusei(const std::string& koukaId, const ZDPetKakuseiData& kakusei,
                                               const QMCSVData* koukaTable, bool battle);
// The effect's name, with its awakening count (text "s275") once awakened.
std::string zddh_getPetKoukaNameWithKakusei(const std::string& koukaId, const ZDPetKakuseiData& kakusei,
                                            const QMCSVData* koukaTable);
// Text "s260" with the name and count filled in.
std::string zddh_getKakuseiKoukaName(const std::string& name, int count);

// --- helpers ----------------------------------------------------------------------------

// count (species, level) pairs of NPC helpers: species drawn from the rows of
// the pet table marked "NPC" = "1", one generator output per pair; the level
// is the average level of the current party set (empty slots count 1).
std::vector<std::pair<std::string, int>> zddh_pickupNpcHelperPetData(const QMCSVData* petTable, int count,
                                                                     std::mt19937& generator);
// The helper record of one of the player's own pets, without owner and tool.
PetData zddh_getPetDataByUserId(const std::string& userPetId);
