/*
 * Keeps the fixed table of the field medals and turns a reward item's id and count into display
 * text, looking the name up in the master tables that the home scene carries. A table that is not
 * loaded gives an empty name.
 */
#include "mines/ZDFieldRewards.h"

#include "ZDGameCommon.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"

const std::vector<ZDFieldMedal>& zdmine_fieldMedals() {
  // The digit in a column name is not the bit: medal 2 reads the columns ending in 2, medal 4
  // those ending in 1.
  static const std::vector<ZDFieldMedal> medals = {
      {1, "制限時間報酬ID", "制限時間報酬数", "", "img_ic_medal3.png"},
      {2, "経過時間報酬ID2", "経過時間報酬数2", "経過時間2", "img_ic_medal2.png"},
      {4, "経過時間報酬ID1", "経過時間報酬数1", "経過時間1", "img_ic_medal1.png"},
  };
  return medals;
}

ZDRewardName zdmine_rewardName(const ZDSceneHome& home, const std::string& itemId, const std::string& count,
                               bool petCountKept) {
  auto nameIn = [&itemId](const QMCSVData* table) { return table ? table->getVal(itemId, "名前") : std::string(); };
  if (itemId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN))
    return {count + QMStrings::getString("s060"), ""};
  if (zddh_isPlayerItemTool(itemId)) return {nameIn(home.mstTool.get()), ""};
  if (zddh_isPlayerItemPet(itemId))
    return {nameIn(home.mstPet ? home.mstPet->getData() : nullptr), petCountKept ? count : std::string()};
  // An id found in neither table leaves the name empty but keeps its count.
  std::string name = nameIn(home.mstPlayerItem.get());
  if (name.empty()) name = nameIn(home.mstBlock.get());
  return {name, count};
}
