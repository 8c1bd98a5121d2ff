#pragma once
// Statue rules: the statues the minerals dug so far allow, the statues newly
// reached, the player's best statue of a mineral and the dig speed statues
// give to tools. The counts are the cumulative counts ever dug ("total_num").
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QMCSVData;

// The three qualities' cumulative counts of a mineral added up.
int zddh_getTotalNum(const std::string& mineralId);
// The highest statue reached by each ore of the mineral table
// ("MstBlock.csv"). The set is one process-wide set, refilled on every call:
// the reference stays valid until the next call.
const std::set<std::string>& zddh_getSymbolIdSets(const QMCSVData* mineralTable);
// In table order ("MstSymbol.csv"), the statues not built yet whose
// cumulative count "累計" the mineral's counts reach.
std::vector<std::string> zddh_getNewSymbolIds(const QMCSVData* symbolTable);
// (statue id, level) of the highest statue of the mineral in the statues;
// (mineral id + "00", 0) when there is none.
std::pair<std::string, int> zddh_getMaxLvOfUserSymbol(const std::unordered_map<std::string, std::string>& symbols,
                                                      const std::string& mineralId);
// The dig-speed bonus in percent that the statues built give the tool.
int zddh_getToolSpdPerupBySymbol(const std::string& toolId);
// The bonus of a statue level for each tool kind ("tsuruhashi", "fork",
// "spoon").
std::unordered_map<std::string, int> zddh_getToolSpdPerupByKousekiIdAndLv(int level);
// The three-digit ids of the items held ("" for an item that is no mineral).
std::set<std::string> zddh_getMineralIdSetsHaveGot();
