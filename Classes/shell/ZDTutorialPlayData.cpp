#include "shell/ZDTutorialPlayData.h"

#include "ZDGameCommon.h"
#include "data/ZDPlayData.h"

void zdsh_createPlayDataForTutorial(const std::string& fieldId) {
  ZDPlayData* play = ZDPlayData::getInstance();
  play->clear();
  play->categoryId = "101";
  play->fieldId = fieldId;
  play->toolIds = {7010};
  play->toolLevels = {0};
  // Every pet list is assigned whole: clear() keeps the grow ranks and
  // awakening maps of an earlier dig.
  if (fieldId == "100002") {
    play->petIds = {10000};
    play->petLevels = {1};
    play->petGrowRanks = {ZDGameCommon::PET_GROW_RANK_E};
    play->petKakuseiData = {ZDPetKakuseiData()};
  } else {
    play->petIds.clear();
    play->petLevels.clear();
    play->petGrowRanks.clear();
    play->petKakuseiData.clear();
  }
}
