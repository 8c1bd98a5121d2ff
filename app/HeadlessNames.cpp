// The names the headless player's lines give the game's things, read from
// the tables of the running home or dig, as the screens name them.
#include <string>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDMstField.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayerItem.h"
#include "foundation/services/QMCSVData.h"
#include "home/ZDSceneHome.h"
#include "play/ZDFieldMasters.h"
#include "play/ZDScenePlay.h"

namespace qmapp {
namespace {

// Null when the running layer is not a home. The name functions below rely on that: they try the
// home, then in some cases the dig, and give back the bare id when neither supplies a table.
ZDSceneHome* runningHome() { return dynamic_cast<ZDSceneHome*>(runningLayer()); }
ZDScenePlay* runningDig() { return dynamic_cast<ZDScenePlay*>(runningLayer()); }

// The column of the id's row, or the id itself when the table has none.
std::string named(const QMCSVData* table, const std::string& id, const char* column) {
  // A null table and an empty cell end the same way, as the id, so a printed line still identifies
  // the thing.
  const std::string name = table ? table->getVal(id, column) : "";
  return name.empty() ? id : name;
}

}  // namespace

// The home and the dig each hold their own item and block tables, so the running layer decides
// which pair is read.
std::string itemName(const std::string& playerItemId) {
  std::string name;
  if (ZDSceneHome* home = runningHome()) {
    name = zddh_getPlayerItemName(playerItemId, home->mstPlayerItem.get(), home->mstBlock.get());
  } else if (ZDScenePlay* dig = runningDig()) {
    // The dig's block table is reached through fieldMasters; while that is null the lookup gets a
    // null block table instead of a dereference.
    name = zddh_getPlayerItemName(playerItemId, dig->playerItemTable.get(),
                                  dig->fieldMasters ? dig->fieldMasters->blockTable.get() : nullptr);
  }
  return name.empty() ? playerItemId : name;
}

// Id "0" marks an empty slot and is answered before any table is read. The level takes part in the
// name lookup, so callers pass it along.
std::string toolName(const std::string& toolId, int level) {
  if (toolId.empty() || toolId == "0") return "(empty)";
  const QMCSVData* tools = nullptr;
  if (ZDSceneHome* home = runningHome()) tools = home->mstTool.get();
  if (ZDScenePlay* dig = runningDig()) tools = dig->toolTable.get();
  const std::string name = tools ? zddh_getToolName(toolId, level, tools) : "";
  return name.empty() ? toolId : name;
}

// The level is not part of the result; petsOf in the mine errand appends it together with the grow
// rank.
std::string petSpeciesName(const std::string& petId) {
  if (petId.empty() || petId == "0") return "(none)";
  const ZDMstPet* pets = nullptr;
  if (ZDSceneHome* home = runningHome()) pets = home->mstPet.get();
  if (ZDScenePlay* dig = runningDig()) pets = dig->petMaster.get();
  return named(pets ? pets->getData() : nullptr, petId, "名前");
}

// Unlike tools and pets, "0" gets no special word here: it is looked up like any other id.
std::string fieldName(const std::string& fieldId) {
  if (fieldId.empty()) return "(none)";
  const ZDMstField* fields = nullptr;
  if (ZDSceneHome* home = runningHome()) fields = home->mstField.get();
  if (ZDScenePlay* dig = runningDig()) fields = dig->fieldMaster.get();
  return named(fields ? fields->getFieldData() : nullptr, fieldId, "名前");
}

// Read from the home's tables only, as are quests, titles and statues below; during a dig these
// return the id.
std::string gachaName(const std::string& gachaId) {
  ZDSceneHome* home = runningHome();
  return named(home && home->mstGacha ? home->mstGacha->getData() : nullptr, gachaId, "名前");
}

// getMstById first picks the table for this quest, then the same id selects the row in it.
std::string questTitle(const std::string& questId) {
  ZDSceneHome* home = runningHome();
  return named(home && home->mstQuest ? home->mstQuest->getMstById(questId) : nullptr, questId, "クエスト名");
}

std::string titleName(const std::string& titleId) {
  ZDSceneHome* home = runningHome();
  return named(home ? home->mstTitle.get() : nullptr, titleId, "名前");
}

// The id carries both a mineral and a level: the mineral finds the name, the level its prefix.
// Without a name the whole id is returned, with no prefix.
std::string statueName(const std::string& statueId) {
  ZDSceneHome* home = runningHome();
  const auto [mineral, level] = zddh_getKousekiIdAndLvFromSymbolId(statueId);
  const std::string name = home && home->mstSymbol && !mineral.empty() ? home->mstSymbol->getVal(mineral, "名前") : "";
  return name.empty() ? statueId : zddh_getSymbolNamePrefixByLevel(level) + name;
}

// "A" and "B" give "A, B"; an empty list gives "none".
std::string joinedNames(const std::vector<std::string>& names) {
  std::string line;
  for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
  return line.empty() ? "none" : line;
}

// The space goes in only when both texts exist, so a panel without a count yields just the name.
std::string rewardText(kit::Node* panel) {
  const std::string name = textOf(findByName(panel, "name"));
  const std::string count = textOf(findByName(panel, "num"));
  return name.empty() || count.empty() ? name + count : name + " " + count;
}

}  // namespace qmapp
