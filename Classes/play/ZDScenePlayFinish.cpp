// The end of a dig: medals and coins of a timed or battle clear, the
// treasure of an ordinary clear, the minerals dug (a failed dig keeps a
// share), experience with the level-up's heart refill, the daily-quest
// counters and the clear records, all written to the user data and saved
// once; the save's completion starts the result presentation.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDMstKouka.h"
#include "data/ZDPlayData.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneNodes.h"

namespace {

// A column missing from the row is read as an empty string, and def goes to the parse as its
// fallback.
int intColumn(const QMCSVData::Row& row, const std::string& column, int def) {
  return qm_stoir(qm_mvss(row, column, ""), def);
}

// The experience bonus of a treasure id 3000..3999, by its last digits.
int expUpPercentOf(int id) {
  // For 3000..3999 the remainder is 0..999: 3003 leaves 3 and gives 50, while 3000 itself and 3005
  // upward fall to the default of 5.
  switch (id % 3000) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 50;
    case 4: return 100;
    default: return 5;
  }
}

// The jewel of a four-character treasure code ("2053": jewel 205, three units).
bool isJewelStack(const std::string& id) {
  // The exact length matters to doFinish too, which takes the first three characters as the jewel
  // and the fourth as the number of units.
  return id.size() == 4 && ZDFieldObject::isJewel(qm_stoir(id.substr(0, 3), 0));
}

}  // namespace

bool ZDScenePlay::skillIsEscape() const { return activeSkill.isType("エスケープ"); }

// Gives one entry per gained item, in order and with duplicates kept. Quality 2 sets "perfect", 1
// sets "high", and at any other value both stay "0".
std::vector<std::map<std::string, std::string>> ZDScenePlay::getGainedList() {
  std::vector<std::map<std::string, std::string>> list;
  list.reserve(gainedItemIds.size());
  for (const std::string& itemId : gainedItemIds) {
    const std::pair<std::string, int> mineral = zddh_getMineralDataFromPlayerItemId(itemId);
    list.push_back({{"id", mineral.first},
                    {"perfect", mineral.second == 2 ? "1" : "0"},
                    {"high", mineral.second == 1 ? "1" : "0"}});
  }
  return list;
}

// Credits what was dug and advances the daily counters in memory only; doFinish calls it before
// its save, so that the save includes both.
void ZDScenePlay::addMineralToPlayerItem(bool success) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  // Units are grouped per item id before the kept share is taken, because rounding up each unit
  // alone would give too much: at 30 percent, three equal ores keep ceil(0.9) = 1, not three times
  // 1.
  std::map<std::string, int> counts;
  int ores = 0;
  int jewels = 0;
  for (const auto& entry : getGainedList()) {
    const std::string& id = entry.at("id");
    // Turns the two flags back into the 2, 1 or 0 that the item id is built from, so each quality
    // is counted as its own item.
    const int quality = entry.at("perfect") == "1" ? 2 : entry.at("high") == "1" ? 1 : 0;
    ++counts[zddh_makePlayerItemIdFromMineralId(id, quality)];
    const int mineral = qm_stoir(id, 0);
    if (ZDFieldObject::isKouseki(mineral)) ++ores;
    if (ZDFieldObject::isJewel(mineral)) ++jewels;
  }
  // The escape skill keeps everything; any other failed dig keeps the percentage from
  // getPerReduceKousekiAtFailed.
  const int keep = skillIsEscape() ? 100 : getPerReduceKousekiAtFailed();
  for (const auto& [itemId, n] : counts) {
    if (success) {
      user->increasePlayerItem(itemId, n);
    } else if (!isBattleField) {
      // Rounded up, so 10 percent of 15 units is 2. A failed battle field reaches neither branch
      // and credits no minerals.
      user->increasePlayerItem(itemId, int(std::ceil(float(double(keep) * n / 100.0))));
    }
  }

  // The daily counters take the units dug, whatever the dig kept.
  ZDUserData::StringMap daily = user->getData()->getDictionary("dailyquest");
  const std::string today = qm_getYYYYMMDDFromTimestamp(time_t(qm_getTimestamp()));
  // Ores count towards both 110 and 210, jewels towards 120, and a quest absent from dailyQuestIds
  // is left untouched.
  for (const auto& [quest, amount] : {std::pair<const char*, int>{"110", ores}, {"210", ores}, {"120", jewels}}) {
    if (!dailyQuestIds.count(quest)) continue;
    const std::string date = std::string(quest) + "_date";
    const std::string val = std::string(quest) + "_val";
    // A count stored under another date restarts from zero: with 7 stored and 3 dug the result is
    // 10 on the same day, but 3 on a new one.
    const int previous = qm_mvss(daily, date, "") == today ? qm_stoir(qm_mvss(daily, val, ""), 0) : 0;
    daily[date] = today;
    daily[val] = std::to_string(previous + amount);
  }
  user->getData()->setDictionary("dailyquest", daily);
}

// Works in a fixed order: reward, minerals, experience, then one save. Everything to be kept must
// be written to the user data before saveInBackground, and the summary must be complete by then
// because the callback takes a copy.
void ZDScenePlay::doFinish(const std::string& kind) {
  // A dig ends once: a second call would credit the rewards again.
  if (isFinished) return;
  isFinished = true;
  ZDUserData* user = ZDUserData::getInstance();
  ZDPlayData* record = ZDPlayData::getInstance();
  const std::string& fieldId = record->fieldId;
  const std::string rowId = qm_mvss(fieldRow, "id", "");

  treasureItemId = "";
  const bool success = kind == "クリア" || kind == "討伐成功";
  FinishSummary summary;
  summary.success = success;
  summary.kind = kind;

  if (success && (isTimeAttack || isBattleField)) {
    // Elapsed time is cut to whole seconds. With a limit column of 180, timeLimit 180 and 65.8
    // seconds elapsed, 115 remain and 65 count as used. Where timeLimit exceeds the column, the
    // surplus comes off the used time, which stops at 0.
    const float remaining = timeLimit - float(int(elapsedTime));
    const int usedTime = int(std::max(0.0f, float(intColumn(fieldRow, "制限時間", 0)) - remaining));
    const int rank = isBattleField ? getBossDefeatRank() : 1;
    // Time attack compares seconds strictly, so equalling the limit is not enough, and a missing
    // column becomes 0, which no used time can beat. Otherwise the battle rank decides: 4 for
    // three medals, 2 for two.
    const bool fast = isTimeAttack ? usedTime < intColumn(fieldRow, "経過時間1", 0) : rank == 4;
    const bool good = isTimeAttack ? usedTime < intColumn(fieldRow, "経過時間2", 0) : rank == 2;
    std::vector<int> medals{ZDGameCommon::ID_TIMEATTACK_MEDAL_1};
    // Using the recover chance leaves only the first medal, however fast the clear was.
    if (!usedRecoverChance && fast) {
      medals = {ZDGameCommon::ID_TIMEATTACK_MEDAL_1, ZDGameCommon::ID_TIMEATTACK_MEDAL_2,
                ZDGameCommon::ID_TIMEATTACK_MEDAL_3};
      wonMedal4 = true;
    } else if (!usedRecoverChance && good) {
      medals = {ZDGameCommon::ID_TIMEATTACK_MEDAL_1, ZDGameCommon::ID_TIMEATTACK_MEDAL_2};
      wonMedal2 = true;
    }
    if (user) {
      // Medals are added once per field, while the coins below are paid on every clear.
      for (int medal : medals)
        if (!user->hasTimeAttackMedal(fieldId, medal)) user->addTimeAttackMedal(fieldId, medal);
      user->increaseCoin(intColumn(fieldRow, "コイン", 1));
    }
    summary.isCoinReward = true;
  } else if (success) {
    treasureItemId = decideTreasureItemId(rowId);
    const int treasure = qm_stoir(treasureItemId, -1);
    std::vector<int> unknown;
    if (treasureItemId == "40" && user) unknown = user->getUnknownCollectionIds(rowId);
    if (treasureItemId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN)) {
      if (user) user->increaseCoin(intColumn(fieldRow, "コイン", 1));
      summary.isCoinReward = true;
    } else if (treasureItemId == "40" && !unknown.empty()) {
      // The list is filled only when user exists, so a non-empty list also guarantees the pointer
      // used below.
      const int item = unknown[rng() % unknown.size()];
      record->newCollectionItems.clear();
      const bool known = item == ZDGameCommon::ID_COLLECTION_ITEM_1 || item == ZDGameCommon::ID_COLLECTION_ITEM_2 ||
                         item == ZDGameCommon::ID_COLLECTION_ITEM_3;
      // Ownership must be tested before addCollectionItem, or the item would already count as
      // owned and never be listed as new.
      if (known && !user->hasCollectionItem(fieldId, item)) record->newCollectionItems.push_back(item);
      user->addCollectionItem(fieldId, item);
      summary.collectionItemId = item;
    } else if (treasureItemId != "40" && treasure >= 3000 && treasure <= 3999 &&
               treasureItemId == std::to_string(treasure)) {
      // The text had to match its own number printed back, so "03002" is not taken for 3002 and
      // ends in the last branch.
      summary.isExpUp = true;
      summary.expUpPercent = expUpPercentOf(treasure);
    } else if (treasureItemId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL) ||
               treasureItemId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_N) ||
               treasureItemId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_G)) {
      if (user) user->increasePlayerItem(treasureItemId, 1);
    } else if (isJewelStack(treasureItemId)) {
      const std::string jewel = treasureItemId.substr(0, 3);
      // "2053" credits three units of jewel 205 at quality 0.
      if (user) user->increasePlayerItem(zddh_makePlayerItemIdFromMineralId(jewel, 0), qm_stoir(treasureItemId.substr(3), 1));
      summary.isJewelReward = true;
      summary.jewelMineralId = jewel;
    } else {
      // An unknown treasure, or a collection item when none is left to find.
      treasureItemId = "3000";
      summary.isExpUp = true;
      // The same percentage that expUpPercentOf returns for 3000.
      summary.expUpPercent = 5;
    }
  }

  addMineralToPlayerItem(success);

  const QMCSVData* levels = playerLevelTable.get();
  // Taken from the experience at the start, so the level-up test below compares against the level
  // before this dig.
  const int oldLevel = zddh_getPlayerLevel(levels, startExp);
  int baseExp = 0;
  if (isBattleField) {
    // A battle pays all of its experience or none.
    baseExp = success ? intColumn(fieldRow, "経験値", 0) : 0;
  } else {
    // Pays by depth, counting floors from one: 200 points at floor index 2 with last index 4 give
    // 200 * 3 / 5 = 120. The 64-bit product keeps the multiplication from overflowing.
    baseExp = int(int64_t(intColumn(fieldRow, "経験値", 0)) * (currentFloor() + 1) / (lastFloorIndex() + 1));
  }
  const int treasureExp = int(std::ceil(float(summary.expUpPercent * baseExp) / 100.0f));
  const float petValue = fieldMasters->koukaMaster->getMaxKoukaVal(petKoukaIds, 1, 3, nullptr);
  // The pet value is cut to a whole percentage and a negative one counts as 0, so pets never
  // reduce the gain.
  const int petExp = int(std::ceil(float(baseExp) * std::max(0.0f, float(int(petValue))) / 100.0f));
  // Joins enemies dug out of the current field with those recorded in skillDefeatedEnemyIds; an id
  // occurring twice pays twice.
  std::vector<int> enemies;
  for (ZDFieldObject* object : field->fieldObjects)
    if (object && object->isDugOut && ZDFieldObject::isEnemy(object->objectId)) enemies.push_back(object->objectId);
  enemies.insert(enemies.end(), skillDefeatedEnemyIds.begin(), skillDefeatedEnemyIds.end());
  int64_t sum = 0;
  for (int enemy : enemies) {
    const float r = qm_stofr(fieldMasters->enemyTable->getVal(std::to_string(enemy), "経験値"), 0.0f);
    // Percentages are summed in whole thousandths, so fractions add up without float drift. Values
    // 2.5 and 1.25 make 3750; with a base of 120 that is 450, then 4.5, rounded up to 5.
    sum += std::lround(double(r) * 1000.0);
  }
  const int enemyExp = int(std::ceil(float(int64_t(sum * baseExp / 1000)) / 100.0f));
  // Escaping zeroes the total only; the summary still carries the separate parts.
  const int64_t gained = skillIsEscape() ? 0 : int64_t(baseExp) + treasureExp + petExp + enemyExp;
  zdsh_setNodeText(zdsh_widget(widgetMap, "g_result_exp_gained"), std::to_string(gained) + "pt");
  summary.baseExp = baseExp;
  summary.petExp = petExp;
  summary.enemyExp = enemyExp;
  summary.treasureExp = treasureExp;

  expAfterPlay = startExp + gained;
  if (user) {
    // Without the level-100 row there is no cap to apply.
    const int64_t cap = zddh_getMaxExp(levels, ZDGameCommon::MAX_PLAYER_LEVEL);
    // Only the stored value is capped; expAfterPlay keeps the full total.
    const int64_t stored = cap >= 0 ? std::min(expAfterPlay, cap) : expAfterPlay;
    user->getData()->setInt64("exp", stored);
    // Adds exactly the missing hearts, so a level-up fills them to the maximum.
    if (zddh_getPlayerLevel(levels, stored) > oldLevel) user->increaseHeart(user->getMaxHeart() - user->getNumHeart());
    // A failed dig clears the field recorded by an earlier success.
    user->getData()->setString("lastClearedFieldId", success ? rowId : "");
    if (success && isBattleField) {
      ZDUserData::StringMap bosses = user->getData()->getDictionary("numClearBossId");
      const std::string boss = qm_mvss(fieldRow, "ボスID", "");
      bosses[boss] = std::to_string(qm_stoir(qm_mvss(bosses, boss, ""), 0) + 1);
      user->getData()->setDictionary("numClearBossId", bosses);
    }
    // The scene may be gone when the save completes, so the token is checked before this is used.
    user->saveInBackground([this, summary, token = liveness.token()] {
      if (token.alive()) showClearDisplay(summary);
    });
  }
  std::string payload = kind;
  // Sent outside the save callback, so it goes out even without user data.
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_PLAY_FINISHED", payload.data());
}
