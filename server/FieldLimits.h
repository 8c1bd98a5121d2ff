#pragma once
// The longest value a player may store in each field, in bytes: what the
// game writes, with room to spare (docs/loopback-server.md lists them with
// what the game writes). A request that carries a longer value is refused
// whole (400) before the endpoint stores anything. The backups are bounded
// by the body limit alone (kMaxBodyBytes), the follow list by its count
// (see FollowList.h).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ZDGameCommon.h"

namespace qmserver {

struct Call;

constexpr size_t kMaxNameBytes = 64;          // 2 to 8 characters
constexpr size_t kMaxNumberTextBytes = 32;    // score, quest level, pet and tool ids
constexpr size_t kMaxPetDataBytes = 4 * 1024;
constexpr size_t kMaxToolDataBytes = 1024;
constexpr size_t kMaxPlayDataBytes = 32 * 1024;  // titles and statues reached
constexpr size_t kMaxSpendingKeyBytes = 64;      // a crystal spending's "ts"
constexpr size_t kMaxReceiptBytes = 16 * 1024;   // a store receipt
constexpr size_t kMaxPresentTextBytes = 256;     // a granted present's type, id and title
// The largest count a granted present carries: the game's largest holding.
constexpr int64_t kMaxPresentNum = ZDGameCommon::MAX_COIN;

struct FieldLimit {
  const char* name;
  size_t maxBytes;
};

// Whether each field named in the list that the request carries, as a
// path piece or a form field, is at most its limit long.
bool withinLimits(const Call& call, std::initializer_list<FieldLimit> limits);

}  // namespace qmserver
