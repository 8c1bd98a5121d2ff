#pragma once
// The rules of the helper choice: the remote user record as another player
// sends it (checked, then completed with its leader pet's and tool's
// figures), the record of a row, the states of friend rows, the visitors
// offered and the seed of the NPC pick and of the visitor list id.
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/PetData.h"

class QMCSVData;

class ZDHelperRules {
 public:
  using TextMap = std::unordered_map<std::string, std::string>;

  // Number of NPC helpers offered; a friend taken within this many seconds
  // waits; a friend whose data is older than a day is stale.
  static const int NUM_NPC_HELPERS = 8;
  static const int64_t OTOMO_INTERVAL_SECONDS;
  static const int64_t STALE_SECONDS = 86400;

  // Decimal digits only, not empty.
  static bool isDecimal(const std::string& text);
  // False for a record lacking "user_id", "name", "leader_pet_id" or
  // "leader_pet_data", or whose "user_id" or "leader_pet_id" is not decimal
  // (the ids become file names and master lookups). Otherwise it gains
  // "leaderPetLv", "leaderPetGrowRank", "leaderPetKakuseiRank",
  // "leaderPetKakuseiDataStr" and "leaderToolLv", and a "leader_tool_id"
  // that is not decimal is emptied (no tool).
  static bool completeRemoteRecord(TextMap& record);

  // The helper of a completed record.
  static PetData petDataOf(const TextMap& record);

  // "" (may be taken), "interval" (taken within the hour; a time in the
  // future counts too) or "timeover" (its "updated" is more than a day old,
  // missing or unreadable; wins over "interval").
  static std::string friendState(const std::string& userId, const TextMap& record, const TextMap& lastHelp,
                                 int64_t now);
  // The minutes until the friend may be taken again, rounded up, at least 0.
  static int minutesLeft(const std::string& userId, const TextMap& lastHelp, int64_t now);

  // The visitor records except the player's own and the friends'.
  static std::vector<TextMap> visitorsOffered(const std::vector<TextMap>& visitors, const std::string& ownUserId,
                                              const std::unordered_map<std::string, TextMap>& friends);

  // The user data's "helper_seed", set to the clock's time when empty (not
  // saved here).
  static std::string seedText(int64_t now);
  // A generator seeded with the seed's low 32 bits.
  static std::mt19937 generatorOf(const std::string& seed);
  // The visitor list id of the seed: the first output modulo 10.
  static int visitorListId(const std::string& seed);
  // The NPC helpers of the seed, each named by the text "s261".
  static std::vector<PetData> npcHelpers(const QMCSVData* petTable, const std::string& seed);
};
