#pragma once
// The gacha's rules apart from its screens: the term test, the tier shares
// of the pet list, the rare rate of the rare-up counters, the seeds of one
// draw, the drawing through the gacha master and the book-keeping of a paid
// draw in the user data.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstGacha;
class ZDUserData;

using ZDGachaTerm = std::unordered_map<std::string, std::string>;

// In term when "start_time" is at or before now and "end_time" is not;
// never with either text empty.
bool zdgacha_isInTerm(const ZDGachaTerm& term);

// The pet list's three tiers ("3", "2", "1"): their percentages, which
// always add up to 100 (the ordinary tier takes what the cut of the other
// two leaves; with no weight at all the two are 0), and the names of each
// tier's pets in text order.
struct ZDGachaTierShares {
  int superRare = 0;
  int rare = 0;
  int normal = 0;
  std::vector<std::string> names[3];  // super-rare, rare, ordinary
};
ZDGachaTierShares zdgacha_tierShares(const std::vector<QMCSVData::Row>& items, const QMCSVData* pets);

// The rare rate in percent: 100, 150 with a normal ticket's counter above 0,
// times 3 with a great ticket's.
int zdgacha_rareRate(int normalCount, int greatCount);
// The seed of pet `index` of a draw: 1000 apart, in unsigned 32-bit
// arithmetic (wrapping).
uint32_t zdgacha_petSeed(uint32_t seed, int index);
// The number of pets a currency and price buy: 1 for ("medal", 5) and
// ("dia", 3), 11 for ("medal", 50) and ("dia", 30), else 0.
int zdgacha_drawCount(const std::string& currency, int price);

// One drawn pet and the kind it is added with ("ForSuperRare" for a pet
// whose master row's "レア" is "3", else "normal").
struct ZDGachaPet {
  std::string petId;
  std::string kind;
};
// Draws `count` pets with the player's seed and the rate; the first of an
// 11-draw comes from the rare tier. Empty as a whole when the pet master
// lacks any drawn id.
std::vector<ZDGachaPet> zdgacha_drawPets(const ZDMstGacha& gacha, const QMCSVData& pets, const std::string& gachaId,
                                         int rate, int count, uint32_t seed);

// The developer's test of a gacha: 10000 draws at the rate 100 with the
// seeds now + 100 × k, each item id with its count, the rarest first.
std::vector<std::pair<std::string, int>> zdgacha_testDrawCounts(const ZDMstGacha& gacha, const std::string& gachaId,
                                                                uint32_t now);

// What a paid draw left in the user data.
struct ZDGachaKept {
  std::vector<std::string> userPetIds;  // in draw order
  std::set<std::string> newPetIds;      // pets the player never had before the draw
};
// The book-keeping of a paid draw: the new pets (taken before any is added),
// the pets added, both rare-up counters one lower, a new seed and one save.
ZDGachaKept zdgacha_keepDrawnPets(ZDUserData& user, const std::string& gachaId, const std::string& ticketCode,
                                  const std::vector<ZDGachaPet>& drawn);
