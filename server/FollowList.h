#pragma once
// The follow list a player stores ("f" of the sync, "follow" of the profile
// uploads): player numbers joined by ",". The game follows at most
// MAX_NUM_FOLLOW players, each once; the server keeps the first that many
// distinct numbers of a list and drops repeats and items that are no
// player number, so a list of any length costs at most that many look-ups.
#include <cstdint>
#include <string>
#include <vector>

namespace qmserver {

// The first MAX_NUM_FOLLOW distinct player numbers (whole numbers above 0)
// of a list, in its order.
std::vector<int64_t> followedNumbers(const std::string& list);
// Those numbers as the list to store, "12,7,31".
std::string followList(const std::string& list);

}  // namespace qmserver
