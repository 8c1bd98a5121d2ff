/*
 * Cuts a comma-separated text into distinct positive numbers and joins them again for storage, so
 * a stored list reads back as the same numbers.
 */
#include "server/FollowList.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "server/Endpoints.h"

namespace qmserver {

std::vector<int64_t> followedNumbers(const std::string& list) {
  constexpr size_t kMaxFollows = ZDGameCommon::MAX_NUM_FOLLOW;
  std::vector<int64_t> out;
  size_t begin = 0;
  // The last item leaves begin one past the size, which ends the loop; "5,,x,5,7" gives 5 and 7.
  while (begin <= list.size() && out.size() < kMaxFollows) {
    size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    const auto n = parseInteger(list.substr(begin, end - begin));
    if (n && *n > 0 && std::find(out.begin(), out.end(), *n) == out.end()) out.push_back(*n);
    begin = end + 1;
  }
  return out;
}

std::string followList(const std::string& list) {
  std::string out;
  for (int64_t n : followedNumbers(list)) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

}  // namespace qmserver
