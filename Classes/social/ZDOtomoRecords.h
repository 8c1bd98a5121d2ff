#pragma once
// The companion records on the device: whom the player took along
// ("to_take_friend_user_ids" by day key), who took the player's pet along
// (the server's otomo list), the thanks already paid (the two received
// dictionaries) and the reward lists rebuilt from them. Day keys are the
// local date "%y%m%d", compared as text.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ZDOtomoRecords {
 public:
  using TextMap = std::unordered_map<std::string, std::string>;
  using UserIdsByDay = std::vector<std::pair<std::string, std::vector<std::string>>>;

  static std::string dayKey(int64_t unixSeconds);
  // The ids of a "," joined entry; an empty entry has none.
  static std::vector<std::string> splitIds(const std::string& joined);
  // The union of both, without duplicates, sorted as text, joined by ",".
  static std::string joinUnion(const std::string& joined, const std::vector<std::string>& more);

  // After a departure with a friend's pet at the server time: today's entry
  // of "to_take_friend_user_ids" holds the friend, "total_num_help" counts
  // one more and "last_help" is the time. Not saved here.
  static void recordTakenFriend(const std::string& friendUserId, int64_t serverTimestamp);

  // Prunes the three dictionaries to the last three days (nothing while the
  // server time is unknown, 0) and rebuilds the "to" list (today and
  // yesterday) and the "by" list (the otomo entries of the last three days)
  // of the thanks not yet paid.
  static void rebuild(const std::vector<TextMap>& otomo, int64_t serverTimestamp, UserIdsByDay& to,
                      UserIdsByDay& by);

  // Marks every (day, user) of both lists as paid; the number of users.
  // Not saved here.
  static int markReceived(const UserIdsByDay& to, const UserIdsByDay& by);
};
