/*
 * Tops up stocks that grow with time: hearts, pits and each pet's feeds. Every stock pairs a count
 * with the time of its last refill, and refillSince works out the gain and the new time for both.
 * refill() applies this to single store keys, petNumFeedRecovery() to two maps keyed by pet.
 */
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "data/ZDUserDataHelpers.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAlertDialog.h"
#include "foundation/services/QMStrings.h"

namespace {

// A stored refill time this far ahead of now means the clock was set back.
const int64_t kClockSetBackSeconds = 259200;

void tellClockSetBack() { QMAlertDialog::createMessageBox(QMStrings::getString("s045")); }

struct Refill {
  bool setBack = false;
  int added = 0;
  int64_t time = 0;  // the new refill time
};

// The units gained by a stock of `count` out of `limit` refilling every
// `interval` seconds since `last`.
Refill refillSince(int count, int limit, int64_t last, int64_t interval) {
  Refill result;
  const int64_t now = zdud::now();
  const int64_t elapsed = now - last;
  // A time up to three days ahead is tolerated: it gains nothing and stays as it is.
  if (elapsed < -kClockSetBackSeconds) {
    result.setBack = true;
    // Pulled in to exactly three days ahead, which no longer passes the test above, so the next
    // call does not report again.
    result.time = now + kClockSetBackSeconds;
    return result;
  }
  const int64_t units = elapsed > 0 ? elapsed / interval : 0;
  result.added = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(limit) - count, units));
  const int64_t refilled = std::min<int64_t>(limit, static_cast<int64_t>(count) + result.added);
  // Below the limit, the unfinished part of an interval is kept. With count 3, interval 600 and
  // 1500 seconds elapsed, 2 units are added; at limit 10 the time moves by 1200, leaving 300
  // seconds, while at limit 5 it becomes now.
  result.time = refilled == limit ? now : last + result.added * interval;
  return result;
}

}  // namespace

int ZDUserData::refill(const std::string& countKey, int limit, const std::string& timeKey, int intervalMinutes) {
  const int count = store->getInt(countKey);
  if (count >= limit) return 0;
  // A missing time reads as 0, the epoch, so the elapsed time is huge and the stock normally fills
  // at once.
  const int64_t last = qm_stoi64r(store->getString(timeKey), 0);
  const Refill result = refillSince(count, limit, last, static_cast<int64_t>(intervalMinutes) * 60);
  store->setString(timeKey, qm_i64tos(result.time));
  if (result.setBack) {
    tellClockSetBack();
    return 0;
  }
  store->setInt(countKey, count + result.added);
  return result.added;
}

int ZDUserData::heartRecovery() {
  return refill("heart", getMaxHeart(), "last_heart_recovered_ts", ZDGameCommon::HEART_RECOVERY_INTERVAL_MIN);
}

int ZDUserData::pitAvlRecovery() {
  return refill("num_pit_avl", ZDGameCommon::MAX_NUM_PIT_AVL, "last_pit_recovered_ts",
                ZDGameCommon::PIT_RECOVERY_INTERVAL_MIN);
}

void ZDUserData::petNumFeedRecovery() {
  const int max = ZDGameCommon::MAX_NUM_FEED;
  const int64_t interval = static_cast<int64_t>(ZDGameCommon::NUM_FEED_RECOVERY_INTERVAL_MIN) * 60;
  StringMap feeds = store->getDictionary("petNumFeed");
  StringMap times = store->getDictionary("petLastFeed");
  bool setBack = false;
  for (auto& [userPetId, count] : feeds) {
    // An unreadable count is taken as full and left alone.
    const int feedsLeft = qm_stoir(count, max);
    if (feedsLeft >= max || userPetId.empty()) continue;
    auto time = times.find(userPetId);
    const int64_t last = time == times.end() ? 0 : qm_stoi64r(time->second, 0);
    const Refill result = refillSince(feedsLeft, max, last, interval);
    times[userPetId] = qm_i64tos(result.time);
    if (result.setBack) {
      // Only noted here, so several affected pets lead to one message, after both maps are stored.
      setBack = true;
      continue;
    }
    count = qm_itos(feedsLeft + result.added);
  }
  store->setDictionary("petNumFeed", feeds);
  store->setDictionary("petLastFeed", times);
  if (setBack) tellClockSetBack();
}
