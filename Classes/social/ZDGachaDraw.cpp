/*
 * Turns a price, the rare-up counters and a seed into pets and books them. zdgacha_drawCount and
 * zdgacha_rareRate give the count and rate for zdgacha_drawPets, which asks the gacha master with
 * one derived seed per pet; zdgacha_keepDrawnPets then stores the outcome. Rate and seed must be
 * read before that last step, because it changes both the counters and the seed.
 */
#include "social/ZDGachaDraw.h"

#include <algorithm>
#include <map>

#include "ZDGameCommon.h"
#include "data/ZDMstGacha.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "shell/ZDSceneHelperWidgets.h"

bool zdgacha_isInTerm(const ZDGachaTerm& term) {
  const std::string start = qm_mapAt(term, "start_time");
  const std::string end = qm_mapAt(term, "end_time");
  if (start.empty() || end.empty()) return false;
  return qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(start)) &&
         !qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(end));
}

ZDGachaTierShares zdgacha_tierShares(const std::vector<QMCSVData::Row>& items, const QMCSVData* pets) {
  ZDGachaTierShares shares;
  int64_t sums[3] = {0, 0, 0};
  for (const auto& row : items) {
    const std::string rare = qm_mapAt(row, "rare");
    const int tier = rare == "3" ? 0 : rare == "2" ? 1 : rare == "1" ? 2 : -1;
    // Rows of another rarity enter neither the names nor the total, so the percentages refer to
    // the three tiers alone.
    if (tier < 0) continue;
    sums[tier] += qm_stoir(qm_mapAt(row, "ratio"), 0);
    const std::string id = qm_mapAt(row, "item_id");
    // Without a pet master an empty name still goes in, so the list length remains the number of
    // pets.
    shares.names[tier].push_back(pets ? qm_mapAt(pets->getDataById(id), "名前") : std::string());
  }
  for (auto& names : shares.names) std::sort(names.begin(), names.end());
  const int64_t total = sums[0] + sums[1] + sums[2];
  // Without any weight there is nothing to share: both cut tiers show 0.
  if (total != 0) {
    // The cuts drop fractions: weights 1, 2 and 5 give 12 (from 12.5) and 25, and the ordinary
    // tier gets 63.
    shares.superRare = int(float(sums[0]) / float(total) * 100.0f);
    shares.rare = int(float(sums[1]) / float(total) * 100.0f);
  }
  shares.normal = 100 - shares.superRare - shares.rare;
  return shares;
}

int zdgacha_rareRate(int normalCount, int greatCount) {
  int rate = 100;
  if (normalCount > 0) rate = 150;
  // The counters act as switches and their size is irrelevant: a great one alone gives 300, both
  // together 450.
  if (greatCount > 0) rate *= 3;
  return rate;
}

uint32_t zdgacha_petSeed(uint32_t seed, int index) { return seed + 1000u * uint32_t(index); }

int zdgacha_drawCount(const std::string& currency, int price) {
  if ((currency == "medal" && price == ZDGameCommon::NUM_MEDAL_FOR_ONE_GACHA) ||
      (currency == "dia" && price == ZDGameCommon::NUM_DIA_FOR_ONE_GACHA))
    return 1;
  if ((currency == "medal" && price == ZDGameCommon::NUM_MEDAL_FOR_11REN_GACHA) ||
      (currency == "dia" && price == ZDGameCommon::NUM_DIA_FOR_11REN_GACHA))
    return 11;
  return 0;
}

std::vector<ZDGachaPet> zdgacha_drawPets(const ZDMstGacha& gacha, const QMCSVData& pets, const std::string& gachaId,
                                         int rate, int count, uint32_t seed) {
  std::vector<ZDGachaPet> drawn;
  for (int i = 0; i < count; ++i) {
    const bool forceRare = count > 1 && i == 0;
    const std::string petId = gacha.makeResult(gachaId, rate, forceRare, zdgacha_petSeed(seed, i));
    const QMCSVData::Row& row = pets.getDataById(petId);
    // One unknown id discards the pets already drawn, so no partial draw is returned. A count of 0
    // gives the same empty result.
    if (petId.empty() || row.empty()) return {};
    drawn.push_back({petId, qm_mapAt(row, "レア") == "3" ? "ForSuperRare" : "normal"});
  }
  return drawn;
}

std::vector<std::pair<std::string, int>> zdgacha_testDrawCounts(const ZDMstGacha& gacha, const std::string& gachaId,
                                                                uint32_t now) {
  std::map<std::string, int> counts;
  for (uint32_t k = 0; k < 10000; ++k) ++counts[gacha.makeResult(gachaId, 100, false, now + 100u * k)];
  // The map hands over the ids in text order and the stable sort keeps it among equal counts; an
  // item that was not drawn has no entry.
  std::vector<std::pair<std::string, int>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return sorted;
}

ZDGachaKept zdgacha_keepDrawnPets(ZDUserData& user, const std::string& gachaId, const std::string& ticketCode,
                                  const std::vector<ZDGachaPet>& drawn) {
  ZDGachaKept kept;
  const auto& everOwned = user.getData()->getDictionary("petNumTotal");
  // The set holds a new pet drawn twice only once, while userPetIds gets an entry for each copy.
  for (const ZDGachaPet& pet : drawn)
    if (everOwned.find(pet.petId) == everOwned.end()) kept.newPetIds.insert(pet.petId);
  for (const ZDGachaPet& pet : drawn) kept.userPetIds.push_back(user.addPet(pet.petId, pet.kind));
  user.increaseQuantityGachaRareUpNormal(gachaId, ticketCode, -1);
  user.increaseQuantityGachaRareUpGreat(gachaId, ticketCode, -1);
  user.updateGachaSeed();
  user.updateConnectionSequence();
  user.saveInBackground([] {});
  return kept;
}
