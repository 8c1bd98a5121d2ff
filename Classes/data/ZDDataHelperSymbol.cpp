/*
 * Relates the cumulative mineral counts to statues, and the statues built to tool speed. A statue
 * id is the three-digit mineral id followed by a two-digit level from 1 to 3, so most functions
 * here build or cut such ids and look them up in the player's dictionaries. Levels are tried from
 * the highest down, which makes the first hit the best one.
 */
#include "data/ZDDataHelperSymbol.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

namespace {

// The static empty map gives the returned reference something lasting to refer to when there is no
// user.
const IQMUserData::StringMap& userDictionary(const std::string& key) {
  static const IQMUserData::StringMap empty;
  ZDUserData* user = ZDUserData::getInstance();
  return user ? user->getData()->getDictionary(key) : empty;
}

// The keys are the mineral id plus a quality digit: for "101" the counts under "1010", "1011" and
// "1012" are added, a missing one as 0.
int totalNum(const IQMUserData::StringMap& totals, const std::string& mineralId) {
  int sum = 0;
  for (int quality = 0; quality <= 2; ++quality) {
    sum += qm_stoir(qm_mvss(totals, mineralId + qm_itos(quality), ""), 0);
  }
  return sum;
}

}  // namespace

int zddh_getTotalNum(const std::string& mineralId) { return totalNum(userDictionary("total_num"), mineralId); }

const std::set<std::string>& zddh_getSymbolIdSets(const QMCSVData* mineralTable) {
  static std::set<std::string> symbolIds;
  symbolIds.clear();
  const auto& allSteps = ZDGameCommon::SYMBOLS_REQUIRED_STEPS;
  const auto base = allSteps.find("base");
  // The "base" steps are required even if each ore has steps of its own; without them the set
  // stays empty.
  if (!mineralTable || base == allSteps.end()) return symbolIds;
  const auto& totals = userDictionary("total_num");
  for (const QMCSVData::Row& row : mineralTable->getDataAll()) {
    const std::string id = qm_mvss(row, "id", "");
    if (!ZDFieldObjectIds::isKouseki(qm_stoir(id, 0))) continue;
    const auto own = allSteps.find(id);
    const std::vector<int>& steps = own == allSteps.end() ? base->second : own->second;
    const int total = totalNum(totals, id);
    // Level n needs the count in steps[n - 1]. With steps 10, 50 and 200, a total of 60 fails
    // level 3 and reaches level 2, so ore "101" adds "10102". The minimum keeps the index inside a
    // list shorter than three.
    for (int level = std::min<int>(3, steps.size()); level >= 1; --level) {
      if (total >= steps[level - 1]) {
        symbolIds.insert(id + qm_zerofill(2, level));
        break;
      }
    }
  }
  return symbolIds;
}

std::vector<std::string> zddh_getNewSymbolIds(const QMCSVData* symbolTable) {
  std::vector<std::string> ids;
  ZDUserData* user = ZDUserData::getInstance();
  if (!symbolTable || !user) return ids;
  const IQMUserData::StringMap symbols = user->getSymbolData();
  const auto& totals = userDictionary("total_num");
  for (const QMCSVData::Row& row : symbolTable->getDataAll()) {
    const std::string id = qm_mvss(row, "id", "");
    if (id.size() != 5 || symbols.count(id) > 0) continue;
    const int needed = qm_stoir(qm_mvss(row, "累計", ""), 0);
    // The first three characters are the mineral: "10102" is checked against the counts of "101".
    // A missing or zero requirement never makes a statue new.
    if (needed != 0 && needed <= totalNum(totals, id.substr(0, 3))) ids.push_back(id);
  }
  return ids;
}

std::pair<std::string, int> zddh_getMaxLvOfUserSymbol(const std::unordered_map<std::string, std::string>& symbols,
                                                      const std::string& mineralId) {
  for (int level = 3; level >= 1; --level) {
    const std::string id = mineralId + qm_zerofill(2, level);
    if (symbols.count(id) > 0) return {id, level};
  }
  return {mineralId + "00", 0};
}

int zddh_getToolSpdPerupBySymbol(const std::string& toolId) {
  if (toolId.size() != 4) return 0;
  // Integer division reduces the tool id to its kind, so "7031" looks up "7000".
  const auto kind = ZDGameCommon::SYMBOLS_TOOLS_SPEED_UP_PER.find(qm_itos(qm_stoir(toolId, 0) / 1000 * 1000));
  if (kind == ZDGameCommon::SYMBOLS_TOOLS_SPEED_UP_PER.end()) return 0;
  const int index = qm_stoir(toolId.substr(1, 2), 0);
  // The middle two digits less one name the ore: "7031" gives index 3 and ore "102". Indexes 0 and
  // 1 both give "100".
  const std::string mineral = "1" + qm_zerofill(2, std::max(0, index - 1));
  if (!ZDFieldObjectIds::isKouseki(qm_stoir(mineral, 0))) return 0;
  const auto& symbols = userDictionary("symbols");
  for (int level = std::min<int>(3, kind->second.size()); level >= 1; --level) {
    if (symbols.count(mineral + qm_zerofill(2, level)) > 0) return kind->second[level - 1];
  }
  return 0;
}

std::unordered_map<std::string, int> zddh_getToolSpdPerupByKousekiIdAndLv(int level) {
  const auto& perKind = ZDGameCommon::SYMBOLS_TOOLS_SPEED_UP_PER;
  // Levels outside 1 to 3 use the nearest one, so 0 reads the first bonus and 5 the third.
  const size_t index = static_cast<size_t>(std::clamp(level - 1, 0, 2));
  const auto at = [&](const char* kind) {
    const auto found = perKind.find(kind);
    return found != perKind.end() && index < found->second.size() ? found->second[index] : 0;
  };
  return {{"tsuruhashi", at("7000")}, {"fork", at("8000")}, {"spoon", at("9000")}};
}

std::set<std::string> zddh_getMineralIdSetsHaveGot() {
  std::set<std::string> ids;
  for (const auto& entry : userDictionary("items")) {
    // Several items can map to one mineral; the set keeps its id once.
    ids.insert(zddh_getMineralDataFromPlayerItemId(entry.first).first);
  }
  return ids;
}
