#pragma once
// Whole numbers from numbers read out of files: a double outside the range
// of the target type gives its nearest end, NaN gives 0, and anything else
// is truncated toward zero like a plain cast.
#include <cmath>
#include <cstdint>
#include <limits>

namespace kit {

template <class Int>
Int saturatingCast(double v) {
  if (std::isnan(v)) return 0;
  // The ends as doubles; the upper one is rounded up to a power of two, so
  // anything at or above it is out of range.
  constexpr double lo = double(std::numeric_limits<Int>::min());
  constexpr double hi = -lo;
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

inline int saturatingInt(double v) { return saturatingCast<int>(v); }

}  // namespace kit
