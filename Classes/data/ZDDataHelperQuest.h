#pragma once
// UFO and quest rules: the UFO's look and level by quest level, the daily
// quests of a day with their progress and rewards, and which quests the
// player can deliver now. Tables are passed in; a null table or master gives
// a neutral result. Daily progress ("dailyquest") is keyed by the quest id
// followed by "_date", "_val" and "_gained"; today is the local date.
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstQuest;

using ZDDailyQuestData = std::unordered_map<std::string, std::string>;

// --- UFO --------------------------------------------------------------------------------

// The "id" of the last row of "MstUFO.csv" whose "QLv" the quest level
// reaches; "101" when none does.
std::string zddh_getUFOId(const QMCSVData* ufoTable, int questLevel);
// 1 + the leading main quests whose "ClearQLv" the quest level reaches.
int zddh_getUFOLevel(const ZDMstQuest* questMaster, int questLevel);

// --- daily quests ("MstQuestDaily.csv") -------------------------------------------------

// The daily quests of the day of the time: for each slot "出現枠" 1 to 6 the
// last row listing the day of the month in "日付", else the first row listing
// the weekday in "曜日"; slots without such a row are left out.
std::vector<QMCSVData::Row> zddh_getAvailableQuestDailyList(const QMCSVData* dailyTable, time_t time);
// Whether today's progress reaches the quest's target "値1".
bool zddh_isClearedQuestDaily(const QMCSVData* dailyTable, const std::string& questId,
                              const ZDDailyQuestData& daily);
// (today's progress, target); (0, 0) for a quest without a row or target.
std::pair<int, int> zddh_getQuestDailyProgress(const QMCSVData* dailyTable, const std::string& questId,
                                               const ZDDailyQuestData& daily);
// Whether the quest's reward counts as collected: the progress date lies in
// the future, or the reward was collected today or later.
bool zddh_isGainedQuestDailyRewards(const std::string& questId, const ZDDailyQuestData& daily);
// The daily quests of the time's day that are cleared and not collected;
// positions above NUM_FREE_DAILY_IDX count only when opened.
int zddh_getNumUnacquiredQuestDailyRewards(const QMCSVData* dailyTable, const ZDDailyQuestData& daily, time_t time);

// --- deliveries -------------------------------------------------------------------------

// Whether the player holds every delivery of the quest.
bool zddh_isDeliveryCondition(const std::string& questId, const ZDMstQuest* questMaster);
// Whether the next main quest can be delivered.
bool zddh_isDeliverableMainQuest(const ZDMstQuest* questMaster);
// The number of open, uncleared normal quests that can be delivered.
int zddh_getNumNormalQuestDeliverable(const ZDMstQuest* questMaster);
// The normal quests that close at the quest level ("QLv終了"), as text
// ascending.
std::vector<std::string> zddh_getExcludedQuestNormal(const ZDMstQuest* questMaster, int questLevel);
