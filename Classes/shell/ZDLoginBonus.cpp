/*
 * Works out the due rewards by comparing the tuning rows with the user's record of earlier grants.
 * Each granted bonus is entered in a local copy of that record, which is written back once at the
 * end. Without user data the result is empty.
 */
#include "shell/ZDLoginBonus.h"

#include "data/ZDUserData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/QMUtils.h"

namespace {

constexpr int kBasicBonuses = 5;
constexpr int kExtraBonuses = 51;

std::string tuningText(const QMGameParameter* tuning, const std::string& key, unsigned column) {
  return tuning ? tuning->getString(key, column) : "undefined";
}

// The one or two rewards of a bonus row.
void appendRewards(const QMGameParameter* tuning, const std::string& key, zdsh_LoginBonusData reward,
                   std::vector<zdsh_LoginBonusData>& out) {
  // Item ids sit in columns 1 and 3, each with its amount in the next column. An empty id skips
  // that pair; the flags and days of the passed reward carry over to both.
  for (unsigned column : {1u, 3u}) {
    const std::string item = tuningText(tuning, key, column);
    if (item.empty()) continue;
    reward.itemId = item;
    reward.amount = qm_stoir(tuningText(tuning, key, column + 1), 0);
    out.push_back(reward);
  }
}

}  // namespace

std::vector<zdsh_LoginBonusData> zdsh_checkLoginBonus(int loginDays) {
  std::vector<zdsh_LoginBonusData> result;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return result;
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  ZDUserData::StringMap received = user->getData()->getDictionary("login_bonus_received");

  for (int i = 0; i < kBasicBonuses; ++i) {
    const std::string key = "ログボ基本ボーナス_" + qm_itos(i);
    const std::string v = tuningText(tuning, key, 0);
    // Without a tuning table tuningText yields "undefined", so no bonus is due.
    if (v == "undefined" || v.empty()) continue;
    const int interval = qm_stoir(v, 0);
    const std::string slot = qm_itos(100 + i);
    int last = qm_stoir(received[slot], 0);
    // A count below the recorded one means the login count has restarted, so the interval is
    // measured from 0 again.
    if (loginDays < last) last = 0;
    // With interval 3 and last 10, day 12 gives 2 and nothing is due; day 13 gives 3 and is. The
    // wider type keeps the subtraction from overflowing.
    if (static_cast<int64_t>(loginDays) - last >= interval) {
      zdsh_LoginBonusData reward;
      reward.isBasic = true;
      reward.days = interval;
      appendRewards(tuning, key, reward, result);
      received[slot] = qm_itos(loginDays);
    }
  }
  for (int i = 0; i < kExtraBonuses; ++i) {
    const std::string key = "ログボ追加_" + qm_itos(i);
    const std::string v = tuningText(tuning, key, 0);
    if (v == "undefined" || v.empty()) continue;
    const std::string slot = qm_itos(1000 + i);
    const int day = qm_stoir(v, 0);
    // The mere presence of the slot marks the bonus as given, so a restarted count does not bring
    // it back. A day missed is caught up: a bonus for day 7 is still due at 9.
    if (received.count(slot) == 0 && loginDays >= day) {
      zdsh_LoginBonusData reward;
      reward.isExtra = true;
      reward.days = day;
      appendRewards(tuning, key, reward, result);
      received[slot] = qm_itos(loginDays);
    }
  }
  user->getData()->setDictionary("login_bonus_received", received);
  return result;
}
