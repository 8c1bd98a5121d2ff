#pragma once
// A helper pet taken along on a dig: the leader pet and leader tool that a
// friend, a visitor or a generated NPC offers, or one of the player's own
// pets. A plain value, copied freely; an empty leaderPetId means no helper.
#include <string>
#include <unordered_map>

struct PetData {
  std::string name;        // owner's display name
  std::string userId;      // owner's user id, "" for an NPC helper
  std::string leaderPetId; // pet species
  int leaderPetLv = 0;
  int leaderPetGrowRank = 0;     // 1 to 6 for E to S
  int leaderPetKakuseiRank = 0;  // 1 to 6 for E to S
  std::unordered_map<std::string, int> kakusei;  // effect id -> awakening count
  std::string leaderToolId;  // "" for no tool, "0" for the standard tool 7010
  int leaderToolLv = 0;
};
