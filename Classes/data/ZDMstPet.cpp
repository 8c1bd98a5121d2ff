/*
 * Builds column names from a slot, level step or mineral index and reads those cells of a species'
 * row.
 */
#include "data/ZDMstPet.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"

ZDMstPet::ZDMstPet() : data(std::make_unique<QMCSVData>("MstPet.csv")) {}

ZDMstPet::~ZDMstPet() = default;

std::string ZDMstPet::getFavJewelId(const std::string& id) const { return data->getVal(id, "鉱石_0"); }

std::vector<std::string> ZDMstPet::getFeedJewelIds(const std::string& id) const {
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(data->getVal(id, "鉱石_" + qm_itos(i)));
  return ids;
}

// Level 25 with slot 2 reads "効果2-20". Levels below 10, even 0, use step 1, and slot 0 reads as
// slot 1. The "0" for an empty cell keeps the list from getPetKoukaIds at one entry per slot.
std::string ZDMstPet::getPetKoukaIdByKoukaIdx(const std::string& id, int slot, int level) const {
  const char* step = level >= 30 ? "30" : level >= 20 ? "20" : level >= 10 ? "10" : "1";
  const int column = std::clamp(slot, 1, ZDGameCommon::MAX_NUM_PET_KOUKA);
  std::string kouka = data->getVal(id, "効果" + qm_itos(column) + "-" + step);
  return kouka.empty() ? "0" : kouka;
}

std::vector<std::string> ZDMstPet::getPetKoukaIds(const std::string& id, int level) const {
  std::vector<std::string> ids;
  for (int slot = 1; slot <= ZDGameCommon::MAX_NUM_PET_KOUKA; ++slot) {
    ids.push_back(getPetKoukaIdByKoukaIdx(id, slot, level));
  }
  return ids;
}
