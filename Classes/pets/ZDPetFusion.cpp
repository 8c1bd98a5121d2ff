// The figures and the commit of a fusion (see ZDPetFusion.h).
#include "pets/ZDPetFusion.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDUserData.h"

// Computes a fusion's whole outcome without writing anything, then applies it in a separate step.
// The commit takes its cap and gain from the figures and does not work them out again, so they
// must belong to the same two pets and to their present state. The gain is added to the stored
// experience, so committing the same figures twice would add it twice.
ZDPetFusionFigures zdpg_getFusionFigures(const std::string& baseUserPetId, const std::string& materialUserPetId) {
  ZDUserData* user = ZDUserData::getInstance();
  ZDPetFusionFigures f;
  f.baseExp = user->getPetExp(baseUserPetId);
  f.baseLv = zddh_getPetLv(f.baseExp);
  f.baseMaxLv = user->getPetMaxLv(baseUserPetId);
  f.baseNextExp = zddh_getPetNextLvExp(f.baseLv);
  f.materialExp = user->getPetExp(materialUserPetId);
  f.materialLv = zddh_getPetLv(f.materialExp);
  f.materialMaxLv = user->getPetMaxLv(materialUserPetId);
  f.newMaxLv = std::min(ZDGameCommon::MAX_PET_LEVEL, f.baseMaxLv + ZDGameCommon::PET_LV_INCREMENT_VALUE);
  f.transfer = f.materialExp / 2;
  // The lowest of three limits wins: the overall top, the bound of the raised cap's level, and the
  // plain sum. Base 1000 and material 501 give a transfer of 250 and 1250 in all, unless a limit
  // is lower.
  f.newExp = std::min({zddh_getPetMaxExp(), zddh_getPetNextLvExp(f.newMaxLv), f.baseExp + f.transfer});
  f.gain = f.newExp - f.baseExp;
  f.newLv = std::min(f.newMaxLv, zddh_getPetLv(f.newExp));
  f.frontPercent = zddh_getPerPetExp(f.baseExp);
  // A gained level fills the back gauge completely; otherwise it shows the new progress within the
  // same level.
  f.backPercent = f.newLv > f.baseLv ? 100.0f : zddh_getPerPetExp(f.newExp);
  return f;
}

bool zdpg_isFusionFull(const ZDPetFusionFigures& figures) {
  return figures.baseLv == ZDGameCommon::MAX_PET_LEVEL && figures.baseExp >= zddh_getPetMaxExp();
}

void zdpg_commitFusion(const std::string& baseUserPetId, const std::string& materialUserPetId,
                       const ZDPetFusionFigures& figures) {
  ZDUserData* user = ZDUserData::getInstance();
  user->setPetMaxLv(baseUserPetId, figures.newMaxLv);
  user->increasePetExp(baseUserPetId, figures.gain);
  user->removePets({materialUserPetId});
  user->saveInBackground([] {});
}
