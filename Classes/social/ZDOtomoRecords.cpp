/*
 * Keeps, per day, whom the player took along and which thanks are paid, and works out the open
 * ones. recordTakenFriend adds to the taken dictionary; rebuild subtracts the received
 * dictionaries from it and from the server's list; markReceived writes the resulting lists into
 * the received dictionaries, so the next rebuild leaves them out. These three change the shared
 * user data in memory, and saving is left to the caller.
 */
#include "social/ZDOtomoRecords.h"

#include <algorithm>
#include <map>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"

namespace {

const char* const kToTake = "to_take_friend_user_ids";
const char* const kToReceived = "to_arigataito_received_friend_user_ids";
const char* const kByReceived = "by_arigataito_received_friend_user_ids";
const int64_t kDay = 86400;

IQMUserData* store() { return ZDUserData::getInstance()->getData(); }

}  // namespace

std::string ZDOtomoRecords::dayKey(int64_t unixSeconds) {
  // Year first and fixed width make text order the order of time within a century: "240309" is
  // less than "240310".
  return qm_getDateStrByFormat(static_cast<time_t>(unixSeconds), "%y%m%d");
}

std::vector<std::string> ZDOtomoRecords::splitIds(const std::string& joined) {
  std::vector<std::string> ids;
  if (joined.empty()) return ids;
  for (const std::string& id : qm_split(joined, ','))
    if (!id.empty()) ids.push_back(id);
  return ids;
}

std::string ZDOtomoRecords::joinUnion(const std::string& joined, const std::vector<std::string>& more) {
  std::vector<std::string> ids = splitIds(joined);
  ids.insert(ids.end(), more.begin(), more.end());
  std::sort(ids.begin(), ids.end());
  // unique drops only neighbouring duplicates, so the sort has to come first. "9,10" with "10" and
  // "2" becomes "10,2,9".
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

void ZDOtomoRecords::recordTakenFriend(const std::string& friendUserId, int64_t serverTimestamp) {
  if (friendUserId.empty()) return;
  IQMUserData* data = store();
  TextMap taken = data->getDictionary(kToTake);
  const std::string today = dayKey(serverTimestamp);
  taken[today] = joinUnion(qm_mvss(taken, today, ""), {friendUserId});
  data->setDictionary(kToTake, taken);
  TextMap total = data->getDictionary("total_num_help");
  // Unlike the day entry, which holds a friend once, this counts each departure.
  total[friendUserId] = qm_itos(qm_stoir(qm_mvss(total, friendUserId, ""), 0) + 1);
  data->setDictionary("total_num_help", total);
  TextMap last = data->getDictionary("last_help");
  last[friendUserId] = qm_i64tos(serverTimestamp);
  data->setDictionary("last_help", last);
}

void ZDOtomoRecords::rebuild(const std::vector<TextMap>& otomo, int64_t serverTimestamp, UserIdsByDay& to,
                             UserIdsByDay& by) {
  IQMUserData* data = store();
  // For the server day 240310 the cutoff is 240307 and, since keys must be greater, the 8th, 9th
  // and 10th remain.
  const std::string cutoff = dayKey(serverTimestamp - 3 * kDay);
  // Without the server's time every key would look old: keep them all.
  if (serverTimestamp != 0) {
    for (const char* key : {kByReceived, kToTake, kToReceived}) {
      TextMap entries = data->getDictionary(key);
      for (auto it = entries.begin(); it != entries.end();) it = it->first > cutoff ? std::next(it) : entries.erase(it);
      data->setDictionary(key, entries);
    }
  }
  to.clear();
  by.clear();
  const TextMap taken = data->getDictionary(kToTake);
  const TextMap toReceived = data->getDictionary(kToReceived);
  // With a server time of 0 these days lie around 1970, so a key such as "240310" is not found and
  // the list stays empty.
  for (const std::string& day : {dayKey(serverTimestamp), dayKey(serverTimestamp - kDay)}) {
    auto entry = taken.find(day);
    if (entry == taken.end()) continue;
    const std::vector<std::string> paid = splitIds(qm_mvss(toReceived, day, ""));
    std::vector<std::string> ids;
    for (const std::string& id : splitIds(entry->second))
      if (!qm_vector_contains(paid, id)) ids.push_back(id);
    // A day whose ids are all paid gets no entry.
    if (!ids.empty()) to.emplace_back(day, ids);
  }
  const TextMap byReceived = data->getDictionary(kByReceived);
  // An ordered map, so the days come out ascending, while the "to" list starts with today.
  std::map<std::string, std::vector<std::string>> groups;
  for (const TextMap& entry : otomo) {
    const std::string day = qm_mvss(entry, "datestr", "");
    const std::string user = qm_mvss(entry, "to_user_id", "");
    if (!(day > cutoff)) continue;
    auto paid = byReceived.find(day);
    if (paid != byReceived.end() && qm_vector_contains(splitIds(paid->second), user)) continue;
    groups[day].push_back(user);
  }
  for (auto& group : groups) by.emplace_back(group.first, std::move(group.second));
}

int ZDOtomoRecords::markReceived(const UserIdsByDay& to, const UserIdsByDay& by) {
  IQMUserData* data = store();
  int sum = 0;
  for (const auto& [list, key] : {std::make_pair(&by, kByReceived), std::make_pair(&to, kToReceived)}) {
    TextMap received = data->getDictionary(key);
    for (const auto& entry : *list) {
      // The sum counts what the lists hold, whatever is already stored, so passing the same lists
      // again counts them again; the union still keeps each id once.
      sum += static_cast<int>(entry.second.size());
      received[entry.first] = joinUnion(qm_mvss(received, entry.first, ""), entry.second);
    }
    data->setDictionary(key, received);
  }
  return sum;
}
