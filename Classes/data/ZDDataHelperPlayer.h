#pragma once
// Player rules: the player level reached by an amount of experience, the
// score computed from everything achieved and the title of honour a score
// earns. Tables are passed in; a null table gives a neutral result.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/Geometry.h"

class QMCSVData;
class ZDMstQuest;

// --- player level ("MstPlayerLevel.csv", row id = level) --------------------------------

// The first level 1 to MAX_PLAYER_LEVEL whose "経験値合計" is above the
// experience; 1 without a table, MAX_PLAYER_LEVEL when no level is.
int zddh_getPlayerLevel(const QMCSVData* levelTable, int64_t exp);
// The last experience still at the level; -1 without a table or row.
int64_t zddh_getMaxExp(const QMCSVData* levelTable, int level);

// --- score ------------------------------------------------------------------------------

// The score of count units of a mineral ("価値" of "MstBlock.csv", doubled for
// high quality, ten times for premium quality), in thousandths cut to whole.
int64_t zddh_calcMineralScore(const QMCSVData* mineralTable, const std::string& mineralId, int quality,
                              int count);
// The player's score: every ore and jewel ever dug, the statues built, the
// score rewards of the main quests cleared and the fame of the bosses
// defeated. 0 without the mineral or the statue table; the quest master and
// the boss table may be null.
int64_t zddh_calcScore(const QMCSVData* mineralTable, const QMCSVData* symbolTable, const ZDMstQuest* questMaster,
                       const QMCSVData* bossTable);

// --- titles ("MstTitle.csv") ------------------------------------------------------------

// The "名前" of the last title whose "スコア" the score reaches; "".
std::string zddh_getTitleOfHonor(const QMCSVData* titleTable, int64_t score);
// In table order, the titles the score reaches that "titles" does not hold.
std::vector<std::string> zddh_getNewTitleIds(const QMCSVData* titleTable, int64_t score);
// Gold from 150,000,000, silver from 1,170,000, bronze below.
kit::Color4B zddh_getTitleOfHonorColor(int64_t score);
