#pragma once
// Small shared pieces of the ZDUserData sources.
#include <cstdint>
#include <string>

#include "kit/Clock.h"

namespace zdud {

// Unix seconds, kept in 64 bits.
inline int64_t now() { return kit::clock::nowSeconds(); }

// The value brought into [low, high]; low wins when high < low.
inline int clamp(int64_t value, int64_t low, int64_t high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return static_cast<int>(value);
}

inline constexpr int64_t kIntMin = -2147483647LL - 1;
inline constexpr int64_t kIntMax = 2147483647LL;

}  // namespace zdud
