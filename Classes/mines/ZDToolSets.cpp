/*
 * Reads and writes tool set 0 of the user data, where an empty string marks a free slot. Readers
 * get the set as display ids, in which a free slot i becomes "none" + i, so that each free slot
 * has a key of its own; put accepts such a key and stores it as the empty string again. Both
 * writers read the set first, change single slots and then save in the background. confRows only
 * reads: it lays a helper's tool over one row and leaves the stored set alone.
 */
#include "mines/ZDToolSets.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "pets/ZDPetSets.h"

const char* const ZDToolSets::STANDARD_TOOL_ID = "7010";

namespace {

const char* const kNone = "none";
const char* const kDummy = "dummy";

}  // namespace

std::vector<std::string> ZDToolSets::displayIds() {
  ZDUserData* user = ZDUserData::getInstance();
  return user ? displayIds(user->getToolSetIds(0)) : std::vector<std::string>();
}

std::vector<std::string> ZDToolSets::displayIds(const std::vector<std::string>& set) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < set.size(); ++i) ids.push_back(set[i].empty() ? kNone + qm_itos(int(i)) : set[i]);
  return ids;
}

bool ZDToolSets::isEmptyDisplayId(const std::string& displayId) { return qm_startsWith(kNone, displayId); }

bool ZDToolSets::isDummyDisplayId(const std::string& displayId) { return qm_startsWith(kDummy, displayId); }

int ZDToolSets::numTools(const std::vector<std::string>& set) {
  return static_cast<int>(std::count_if(set.begin(), set.end(), [](const std::string& id) { return !id.empty(); }));
}

void ZDToolSets::put(const std::string& displayId, int slot) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const std::vector<std::string> ids = displayIds();
  if (slot < 0 || slot >= static_cast<int>(ids.size())) return;
  // The former content must be read before the first write, because the second write moves it to
  // the other slot. With 7010, free, 7020, free, putting 7020 into slot 0 gives 7020, free, 7010,
  // free; putting "none1" there moves 7010 to slot 1 and frees slot 0.
  const std::string old = ids[slot];
  int other = -1;
  for (int j = 0; j < static_cast<int>(ids.size()); ++j)
    if (ids[j] == displayId) other = j;
  user->setToolIdToToolSet(isEmptyDisplayId(displayId) ? "" : displayId, 0, slot);
  if (other >= 0) user->setToolIdToToolSet(isEmptyDisplayId(old) ? "" : old, 0, other);
  user->saveInBackground([] {});
}

bool ZDToolSets::remove(const std::string& toolId) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || toolId.empty()) return false;
  const std::vector<std::string> set = user->getToolSetIds(0);
  // Checked before the search, so the last remaining tool stays in the set.
  if (numTools(set) <= 1) return false;
  for (size_t i = 0; i < set.size(); ++i) {
    if (set[i] != toolId) continue;
    user->setToolIdToToolSet("", 0, static_cast<int>(i));
    user->saveInBackground([] {});
    return true;
  }
  return false;
}

std::vector<ZDToolSets::ConfRow> ZDToolSets::confRows(bool battle, const PetData& helper) {
  std::vector<ConfRow> rows;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return rows;
  const std::vector<std::string> set = user->getToolSetIds(0);
  const bool helperTool = ZDPetSets::isDecimalId(helper.leaderToolId);
  for (size_t i = 0; i < set.size(); ++i) {
    ConfRow row;
    // The helper's row replaces the player's own tool of that slot in the result, and it appears
    // only if the set is long enough to have that index.
    if (static_cast<int>(i) == ZDGameCommon::MAX_NUM_FIELD_TOOL - 1 && helperTool) {
      const bool standard = helper.leaderToolId == "0";
      row.displayId = standard ? STANDARD_TOOL_ID : helper.leaderToolId;
      row.level = standard ? 0 : helper.leaderToolLv;
    } else if (!set[i].empty()) {
      row.displayId = set[i];
      row.level = user->getToolLv(set[i]);
    } else {
      row.displayId = (battle ? kDummy : kNone) + qm_itos(static_cast<int>(i));
    }
    rows.push_back(row);
  }
  return rows;
}
