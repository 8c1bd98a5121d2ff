#pragma once
// The figures of fusing one of the player's pets (the material) into
// another (the base), and the fusion itself.
#include <string>

struct ZDPetFusionFigures {
  int baseExp = 0, baseLv = 0, baseMaxLv = 0, baseNextExp = 0;
  int materialExp = 0, materialLv = 0, materialMaxLv = 0;
  int newMaxLv = 0;    // the base's cap raised by 5, at most 30
  int transfer = 0;    // half the material's experience
  int newExp = 0;      // the base's experience after, limited by the new cap
  int gain = 0;        // newExp - baseExp
  int newLv = 0;
  float frontPercent = 0, backPercent = 0;
};

ZDPetFusionFigures zdpg_getFusionFigures(const std::string& baseUserPetId, const std::string& materialUserPetId);

// True when the base is at the top level with the top experience: nothing
// more can be fused into it.
bool zdpg_isFusionFull(const ZDPetFusionFigures& figures);

// Raises the base's cap, adds the gain and removes the material (and so its
// party-set slots and the friend pet naming it); saves.
void zdpg_commitFusion(const std::string& baseUserPetId, const std::string& materialUserPetId,
                       const ZDPetFusionFigures& figures);
