/*
 * Works out what a tool's next level costs, which tools can rise, and carries out the rise. Levels
 * and item counts live in the shared user data, while costs come from the level table passed in.
 * Listing and enhancing both use the same cost lookup, which reads the tool's current level on
 * each call.
 */
#include "mines/ZDToolEnhance.h"

#include <algorithm>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"

int ZDToolEnhance::maxLevel() {
  QMGameParameter* parameters = QMGameParameter::getInstance();
  return parameters ? parameters->getInt("採掘具最大強化レベル", 0) : 0;
}

std::string ZDToolEnhance::levelRowId(const std::string& toolId, int level) {
  return toolId + qm_zerofill(2, level);
}

ZDToolEnhance::Items ZDToolEnhance::requiredItems(const std::string& toolId, const QMCSVData* levelTable) {
  Items items;
  const int level = ZDUserData::getInstance()->getToolLv(toolId);
  // A tool at level 4 of 5 goes on to the row for level 5; at level 5 the list stays empty, which
  // ownsAll then accepts as owned.
  if (maxLevel() < level + 1 || !levelTable) return items;
  const std::string row = levelRowId(toolId, level + 1);
  for (int k = 1; k <= 4; ++k) {
    const std::string itemId = levelTable->getVal(row, "必要ID_" + qm_itos(k));
    const int count = qm_stoir(levelTable->getVal(row, "必要数_" + qm_itos(k)), 0);
    if (!itemId.empty() && count > 0) items.emplace_back(itemId, count);
  }
  return items;
}

bool ZDToolEnhance::ownsAll(const Items& items) {
  ZDUserData* user = ZDUserData::getInstance();
  return std::all_of(items.begin(), items.end(),
                     [user](const auto& item) { return user->getNumPlayerItem(item.first) >= item.second; });
}

std::vector<std::string> ZDToolEnhance::listedTools(bool availableOnly, const QMCSVData* levelTable) {
  std::vector<std::string> kept;
  ZDUserData* user = ZDUserData::getInstance();
  const int max = maxLevel();
  for (const std::string& id : user->getToolIds()) {
    // This test must stand apart from the cost test, because a tool at the maximum has an empty
    // cost and would pass as affordable.
    if (user->getToolLv(id) >= max) continue;
    if (availableOnly && !ownsAll(requiredItems(id, levelTable))) continue;
    kept.push_back(id);
  }
  return kept;
}

int ZDToolEnhance::enhance(const std::string& toolId, const QMCSVData* levelTable) {
  ZDUserData* user = ZDUserData::getInstance();
  // The cost must be read before the new level is stored; afterwards the lookup would return the
  // row of the level after it.
  const Items required = requiredItems(toolId, levelTable);
  // With a maximum of 5, level 3 becomes 4 and level 5 stays 5, where the empty cost list spends
  // nothing.
  const int level = std::max(1, std::min(user->getToolLv(toolId) + 1, maxLevel()));
  // The dictionary is written back whole, so the other tools' levels have to be carried along with
  // the changed one.
  std::unordered_map<std::string, std::string> levels = user->getData()->getDictionary("toolLv");
  levels[toolId] = qm_itos(level);
  user->getData()->setDictionary("toolLv", levels);
  for (const auto& item : required) user->increasePlayerItem(item.first, -item.second);
  user->saveInBackground([] {});
  return level;
}
