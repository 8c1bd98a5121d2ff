// The rules of feeding a pet (see ZDPetFeeding.h).
#include "pets/ZDPetFeeding.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"

// Turns a food into experience and derives from feed counts and experience what the feeding
// display needs: levels crossed, icon, gauge image and percentages. These functions only read; the
// medicine refill is the one that writes, changing the feed dictionary and the item count together
// before one save. Feed counts are measured against MAX_NUM_FEED throughout, and levels come from
// the experience total.
float zdpf_getFoodExp(const QMCSVData* mineralTable, const ZDMstPet* pets, const std::string& userPetId,
                      const std::string& playerItemId) {
  float exp = zddh_getPetExpByPlayerItemId(mineralTable, playerItemId);
  const std::string species = ZDUserData::getInstance()->getPetIdFromUserPetId(userPetId);
  if (pets && zddh_getMineralDataFromPlayerItemId(playerItemId).first == pets->getFavJewelId(species)) {
    const QMGameParameter* tuning = QMGameParameter::getInstance();
    exp *= tuning ? tuning->getFloat("好物のえさやり経験値倍率", 0) : 0.0f;
  }
  return exp;
}

int zdpf_countLevelsCrossed(int oldExp, int newExp) {
  const auto& table = ZDGameCommon::PET_EXP_TABLE;
  // Level 3 starts the count at entry 2, so that steps already passed are not counted again. The
  // clamp keeps the start inside the table, or at its end, where the count is 0.
  const int from = std::clamp(zddh_getPetLv(oldExp) - 1, 0, static_cast<int>(table.size()));
  return static_cast<int>(std::count_if(table.begin() + from, table.end(), [newExp](int step) { return step <= newExp; }));
}

std::string zdpf_hungerIconSuffix(int numFeed) {
  if (numFeed >= ZDGameCommon::MAX_NUM_FEED) return "01";
  return numFeed == 0 ? "03" : "02";
}

int zdpf_hungerPercent(int numFeed) {
  const double full = ZDGameCommon::MAX_NUM_FEED;
  return static_cast<int>((full - numFeed) / full * 100.0);
}

std::string zdpf_satietyGaugeImage(int percent) {
  if (percent <= 49) return "img_gauge_red.png";
  return percent <= 99 ? "img_gauge_yellow.png" : "img_gauge_green.png";
}

float zdpf_previewPercent(int numFeed, int level, int exp, int foodExp, float hoverTime) {
  if (numFeed < 1) return 0.0f;
  const float grown = std::min(1.0f, 2.0f * hoverTime);
  // Level 1 has no level below it to supply a lower bound, so its span starts at 0.
  const int lo = level < 2 ? 0 : zddh_getPetNextLvExp(level - 1);
  const int hi = zddh_getPetNextLvExp(level);
  if (hi <= lo) return 0.0f;
  const float span = static_cast<float>(hi - lo);
  const float now = std::min(1.0f, static_cast<float>(exp - lo) / span);
  const float after = std::min(1.0f, static_cast<float>(exp + foodExp - lo) / span);
  // Both shares are capped at 1, so a food that passes the level's end fills the gauge to 100.
  // With bounds 100 and 300, experience 150 and food 100, the shares are 0.25 and 0.75; after 0.25
  // s half the growth is shown, giving 50.
  return 100.0f * now + (100.0f * after - 100.0f * now) * grown;
}

bool zdpf_usePetMedicine(const std::string& userPetId) {
  ZDUserData* user = ZDUserData::getInstance();
  IQMUserData* store = user->getData();
  IQMUserData::StringMap feeds = store->getDictionary("petNumFeed");
  auto found = feeds.find(userPetId);
  if (found == feeds.end()) return false;
  const int refilled = std::min(ZDGameCommon::MAX_NUM_FEED,
                                qm_stoir(found->second, 0) + ZDGameCommon::MAX_NUM_FEED / 2);
  found->second = qm_itos(refilled);
  // The map edited here is a local copy, so it has to be set back for the refill to reach the user
  // data.
  store->setDictionary("petNumFeed", feeds);
  user->increasePlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_PET_MEDICINE), -1);
  user->saveInBackground([] {});
  return true;
}

int zdpf_feedReminderDelay(int numFeed) {
  // Seven feeds of ten give 3 x 900 = 2700 seconds; a full pet still gets 900.
  return std::max(1, ZDGameCommon::MAX_NUM_FEED - numFeed) * 15 * 60;
}
