#pragma once
// Player-item ids: everything the player can own, receive or deliver is named
// by one decimal text whose numeric range tells its kind. Kind tests, mineral
// and statue ids, display names, icon file names and tool battle values.
#include <string>
#include <utility>

class QMCSVData;

namespace kit {
class Label;
}

// Kind tests. Ranges are tested on qm_stoir(id, 0), so a text that is not a
// number reads as 0 and is in no range; the single ids compare texts.
bool zddh_isPlayerItemMineral(const std::string& id);      // 1000 to 3999
bool zddh_isPlayerItemTsuruhashi(const std::string& id);   // 7000 to 7999 (pickaxe)
bool zddh_isPlayerItemFork(const std::string& id);         // 8000 to 8999
bool zddh_isPlayerItemSpoon(const std::string& id);        // 9000 to 9999
bool zddh_isPlayerItemTool(const std::string& id);         // any of the three tools
bool zddh_isPlayerItemPet(const std::string& id);          // 10000 to 19999
bool zddh_isPlayerItemField(const std::string& id);        // 100000 to 199999
bool zddh_isPlayerItemScore(const std::string& id);        // "30"
bool zddh_isPlayerItemGachaMedal(const std::string& id);   // "5000"
bool zddh_isPlayerItemGachaRareUp(const std::string& id);  // "6000" or "6010"
bool zddh_isPlayerItemArigataito(const std::string& id);   // "6990"
bool zddh_isPlayerItemPetMedicine(const std::string& id);  // "5010"

// A mineral item id is the three-digit mineral id and one quality digit
// (0 normal, 1 high, 2 premium): ("105", 1) for "1051"; ("", 0) for an id that
// is not a mineral.
std::pair<std::string, int> zddh_getMineralDataFromPlayerItemId(const std::string& id);
// Mineral id + "1" or "2" for the qualities 1 and 2, + "0" for any other.
std::string zddh_makePlayerItemIdFromMineralId(const std::string& mineralId, int quality);
// A statue id is the mineral id and the level as two digits: ("105", 2) for
// "10502"; ("", 0) for an id that is not five characters long.
std::pair<std::string, int> zddh_getKousekiIdAndLvFromSymbolId(const std::string& symbolId);

// The name decorated by quality: 0 as is, 1 with "[H]", 2 with "[P]", any other
// quality "".
std::string zddh_getMineralNameByQuality(const std::string& name, int quality);
// The mineral's "名前" of "MstBlock.csv" decorated by the id's quality; "" for
// a null table, an id that is not a mineral or a missing row or name.
std::string zddh_getMineralNameByPlayerItemId(const QMCSVData* blockTable, const std::string& id);
// Crystals and coins from the text table, tickets, medicine and the thank-you
// item from "MstPlayerItem.csv", anything else as a mineral (so "" for medals,
// tools, pets and fields).
std::string zddh_getPlayerItemName(const std::string& id, const QMCSVData* playerItemTable,
                                   const QMCSVData* blockTable);
// The tool's "名前" of "MstTool.csv", with "[+level]" for a level above 0; ""
// for a null table.
std::string zddh_getToolName(const std::string& toolId, int level, const QMCSVData* toolTable);

// The icon file of an item; "" for an id of no known kind.
std::string zddh_getPlayerItemIconImageName(const std::string& id);
// Rank images: "" for a rank without a letter; the small picture for the size
// "small", the large one for any other size text.
std::string zddh_getGrowRankImageName(int rank, const std::string& size);
std::string zddh_getKakuseiRankImageName(int rank, const std::string& size);

// "小さな", "普通の", "大きな" for statue levels 1 to 3, "" otherwise.
std::string zddh_getSymbolNamePrefixByLevel(int level);
// "symbol" + id + ".png" for a five-character id, else "symbol10000.png".
std::string zddh_getSymbolImageName(const std::string& symbolId);

// A new label of the awakening count n in the bitmap font
// BM_NUMBER_FONT_NAME_10, left aligned, without a line width limit.
kit::Label* zddh_getNumKakuseiLabel(int n);

// Tool battle values from "MstTool.csv" ("POW" for level 0 and below, "Lv" +
// level above); the avoid and critical bonuses come from the tuning table for
// spoons and forks only. 0 for a null table or a missing cell.
int zddh_getToolBattleAttackVal(const std::string& toolId, int level, const QMCSVData* toolTable);
int zddh_getToolBattleAvoidVal(const std::string& toolId, int level, const QMCSVData* toolTable);
int zddh_getToolBattleCriticalVal(const std::string& toolId, int level, const QMCSVData* toolTable);
