/*
 * Classifies player item ids and derives names, icons and battle values from the class. An id is a
 * string whose kind follows from a numeric range or from one exact id, and the predicates for this
 * are the base of the other functions. Mineral ids also carry a quality digit, which is split off
 * before the mineral is looked up. The master tables are passed in by the caller, and a null table
 * gives an empty name or 0.
 */
#include "data/ZDPlayerItem.h"

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/Label.h"

namespace {

// Text that does not read as a number becomes 0, which lies outside the ranges used here, as they
// all start at 1000 or higher.
bool inRange(const std::string& id, int first, int last) {
  int n = qm_stoir(id, 0);
  return first <= n && n <= last;
}

// Compares text, not numbers, so an id with leading zeros does not match.
bool isId(const std::string& id, int itemId) { return id == qm_itos(itemId); }

bool isDia(const std::string& id) { return isId(id, ZDGameCommon::ID_PLAYER_ITEM_FOR_DIA); }
bool isCoin(const std::string& id) { return isId(id, ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN); }

// The tuning integer, 0 while the tuning table does not exist (getInstance
// logs the assertion line then).
int tuningInt(const std::string& key) {
  QMGameParameter* parameter = QMGameParameter::getInstance();
  return parameter ? parameter->getInt(key, 0) : 0;
}

// Size "small" adds "_s" before the rank's text; other sizes give the plain name. A rank without
// an entry in the map gives "", so callers must expect an empty file name.
std::string rankImageName(int rank, const std::string& size, const std::string& kind) {
  auto it = ZDGameCommon::RANK_ID_STR_MAP.find(rank);
  if (it == ZDGameCommon::RANK_ID_STR_MAP.end()) return "";
  if (size == "small") return "img_ic_" + kind + "_s_" + it->second + ".png";
  return "img_ic_" + kind + "_" + it->second + ".png";
}

}  // namespace

bool zddh_isPlayerItemMineral(const std::string& id) { return inRange(id, 1000, 3999); }
bool zddh_isPlayerItemTsuruhashi(const std::string& id) { return inRange(id, 7000, 7999); }
bool zddh_isPlayerItemFork(const std::string& id) { return inRange(id, 8000, 8999); }
bool zddh_isPlayerItemSpoon(const std::string& id) { return inRange(id, 9000, 9999); }

bool zddh_isPlayerItemTool(const std::string& id) {
  return zddh_isPlayerItemTsuruhashi(id) || zddh_isPlayerItemFork(id) || zddh_isPlayerItemSpoon(id);
}

bool zddh_isPlayerItemPet(const std::string& id) { return inRange(id, 10000, 19999); }
bool zddh_isPlayerItemField(const std::string& id) { return inRange(id, 100000, 199999); }
bool zddh_isPlayerItemScore(const std::string& id) { return id == "30"; }

bool zddh_isPlayerItemGachaMedal(const std::string& id) {
  return isId(id, ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL);
}

bool zddh_isPlayerItemGachaRareUp(const std::string& id) {
  return isId(id, ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_N) ||
         isId(id, ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_G);
}

bool zddh_isPlayerItemArigataito(const std::string& id) {
  return isId(id, ZDGameCommon::ID_PLAYER_ITEM_FOR_ARIGATAITO);
}

bool zddh_isPlayerItemPetMedicine(const std::string& id) {
  return isId(id, ZDGameCommon::ID_PLAYER_ITEM_PET_MEDICINE);
}

std::pair<std::string, int> zddh_getMineralDataFromPlayerItemId(const std::string& id) {
  // Reading as 1000 to 3999 takes at least four characters.
  if (!zddh_isPlayerItemMineral(id) || id.size() < 4) return {"", 0};
  // The first three characters are the mineral and the fourth the quality: "1232" gives "123" and
  // 2.
  return {id.substr(0, 3), qm_stoir(id.substr(3, 1), 0)};
}

// Appends the quality digit that zddh_getMineralDataFromPlayerItemId reads back. A quality other
// than 1 or 2 is written as 0, so mineral "123" with quality 5 becomes "1230".
std::string zddh_makePlayerItemIdFromMineralId(const std::string& mineralId, int quality) {
  if (quality == 1) return mineralId + "1";
  if (quality == 2) return mineralId + "2";
  return mineralId + "0";
}

// Three characters of mineral id are followed by a two-digit level: "12302" gives "123" and 2.
// Other lengths give an empty id and level 0.
std::pair<std::string, int> zddh_getKousekiIdAndLvFromSymbolId(const std::string& symbolId) {
  if (symbolId.size() != 5) return {"", 0};
  return {symbolId.substr(0, 3), qm_stoir(symbolId.substr(3, 2), 0)};
}

// Only qualities 0 to 2 have a name. A mineral item id ending in 3 to 9 therefore gets "" even
// when its mineral is in the table.
std::string zddh_getMineralNameByQuality(const std::string& name, int quality) {
  switch (quality) {
    case 0: return name;
    case 1: return name + "[H]";
    case 2: return name + "[P]";
    default: return "";
  }
}

std::string zddh_getMineralNameByPlayerItemId(const QMCSVData* blockTable, const std::string& id) {
  if (!blockTable || !zddh_isPlayerItemMineral(id)) return "";
  auto mineral = zddh_getMineralDataFromPlayerItemId(id);
  std::string name = blockTable->getVal(mineral.first, "名前");
  // Stops here so that a mineral without a name does not end up as a bare quality mark such as
  // "[H]".
  if (name.empty()) return "";
  return zddh_getMineralNameByQuality(name, mineral.second);
}

std::string zddh_getPlayerItemName(const std::string& id, const QMCSVData* playerItemTable,
                                   const QMCSVData* blockTable) {
  // Dia and coin take their names from the string table, so they work without any master table.
  // The next group needs the player item table, and whatever remains is tried as a mineral, which
  // gives "" for ids outside 1000 to 3999.
  if (isDia(id)) return QMStrings::getString("s065");
  if (isCoin(id)) return QMStrings::getString("s060");
  if (zddh_isPlayerItemGachaRareUp(id) || zddh_isPlayerItemPetMedicine(id) ||
      zddh_isPlayerItemArigataito(id)) {
    return playerItemTable ? playerItemTable->getVal(id, "名前") : "";
  }
  return zddh_getMineralNameByPlayerItemId(blockTable, id);
}

std::string zddh_getToolName(const std::string& toolId, int level, const QMCSVData* toolTable) {
  if (!toolTable) return "";
  std::string name = toolTable->getVal(toolId, "名前");
  // Level 3 appends "[+3]"; level 0 or below leaves the name bare.
  if (level > 0) name += "[+" + qm_itos(level) + "]";
  return name;
}

// The first matching test wins, so the exact ids checked at the top take precedence over the
// ranges below them. An id without an icon gives "".
std::string zddh_getPlayerItemIconImageName(const std::string& id) {
  if (isCoin(id)) return "img_ic_coin.png";
  if (isDia(id)) return "img_ic_dia.png";
  if (zddh_isPlayerItemPetMedicine(id)) return "img_ic_medicine.png";
  if (zddh_isPlayerItemGachaMedal(id)) return "img_ic_gachamedal.png";
  if (zddh_isPlayerItemGachaRareUp(id)) return "img_ic_rareupticket.png";
  if (zddh_isPlayerItemTsuruhashi(id)) return "img_ic_pickel2.png";
  if (zddh_isPlayerItemFork(id)) return "img_ic_folk.png";
  if (zddh_isPlayerItemSpoon(id)) return "img_ic_spoon.png";
  if (zddh_isPlayerItemField(id)) return "img_ic_def_field_2.png";
  if (zddh_isPlayerItemPet(id)) return "img_ic_pet.png";
  if (zddh_isPlayerItemScore(id)) return "img_ic_score.png";
  if (zddh_isPlayerItemArigataito(id)) return "img_ic_arigataito.png";
  if (zddh_isPlayerItemMineral(id)) {
    // The file name uses the mineral id without its quality digit, so "1230" and "1232" share
    // "fobj123.png". Minerals outside the three object kinds tested here have no icon.
    const std::string mineral = zddh_getMineralDataFromPlayerItemId(id).first;
    int m = qm_stoir(mineral, 0);
    if (ZDFieldObjectIds::isKouseki(m) || ZDFieldObjectIds::isKyoukaSeki(m) || ZDFieldObjectIds::isJewel(m)) {
      return "fobj" + mineral + ".png";
    }
  }
  return "";
}

std::string zddh_getGrowRankImageName(int rank, const std::string& size) {
  return rankImageName(rank, size, "gr");
}

std::string zddh_getKakuseiRankImageName(int rank, const std::string& size) {
  return rankImageName(rank, size, "aw");
}

std::string zddh_getSymbolNamePrefixByLevel(int level) {
  switch (level) {
    case 1: return "小さな";
    case 2: return "普通の";
    case 3: return "大きな";
    default: return "";
  }
}

// Only the length is checked: "12302" gives "symbol12302.png", and an id of another length gets
// the fixed fallback image.
std::string zddh_getSymbolImageName(const std::string& symbolId) {
  if (symbolId.size() == 5) return "symbol" + symbolId + ".png";
  return "symbol10000.png";
}

kit::Label* zddh_getNumKakuseiLabel(int n) {
  return kit::Label::createWithBMFont(ZDGameCommon::BM_NUMBER_FONT_NAME_10, qm_itos(n), kit::TextHAlignment::LEFT, 0);
}

int zddh_getToolBattleAttackVal(const std::string& toolId, int level, const QMCSVData* toolTable) {
  if (!toolTable) return 0;
  // The base attack stands in "POW" and each upgrade level in a column of its own, so level 3
  // reads "Lv3". That cell is the whole attack value, not an addition to the base. An unreadable
  // cell gives 0.
  const std::string column = level <= 0 ? std::string("POW") : "Lv" + qm_itos(level);
  return qm_stoir(toolTable->getVal(toolId, column), 0);
}

// The bonus depends only on the tool being a spoon. The level is ignored, and the table is only
// tested for null, so without it the result is 0 even for a spoon.
int zddh_getToolBattleAvoidVal(const std::string& toolId, int /*level*/, const QMCSVData* toolTable) {
  if (!toolTable || !zddh_isPlayerItemSpoon(toolId)) return 0;
  return tuningInt("スプーン時の回避率アップ値");
}

// The counterpart for forks: the same flat tuning value applies to each fork at each level.
int zddh_getToolBattleCriticalVal(const std::string& toolId, int /*level*/, const QMCSVData* toolTable) {
  if (!toolTable || !zddh_isPlayerItemFork(toolId)) return 0;
  return tuningInt("フォーク時のクリティカルアップ値");
}
