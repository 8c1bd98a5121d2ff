// The rules behind a pet's level-up panel (see ZDPetLevelUp.h).
#include "pets/ZDPetLevelUp.h"

#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"

// Supplies the shared random engine and builds the lines that tell which effects a level-up opened
// or changed. The lines come from comparing the four slots at the two levels; on the way,
// awakening counts move to the effects that replace the old ones, so asking for the lines can also
// write user data.
std::mt19937& zdpl_kakuseiEngine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

std::vector<std::string> zdpl_levelUpKoukaLines(const ZDMstPet* pets, const QMCSVData* koukaTable,
                                                const std::string& userPetId, int before, int after) {
  std::vector<std::string> opened, changed;
  if (!pets) return opened;
  ZDUserData* user = ZDUserData::getInstance();
  const std::string petId = user->getPetIdFromUserPetId(userPetId);
  ZDPetKakuseiData kakusei = user->getPetKakuseiData(userPetId);
  bool copied = false;
  for (int slot = 1; slot <= 4; ++slot) {
    const std::string old = pets->getPetKoukaIdByKoukaIdx(petId, slot, before);
    const std::string now = pets->getPetKoukaIdByKoukaIdx(petId, slot, after);
    if (old == now) continue;
    if (old == "0") {
      opened.push_back(QMStrings::getString("s094") + "\u3000" + (koukaTable ? koukaTable->getVal(now, "名称") : ""));
      // An opened slot had no effect before, so there is no count to carry over.
      continue;
    }
    const std::string from = zddh_getPetKoukaNameWithKakusei(old, kakusei, koukaTable);
    const auto count = kakusei.find(old);
    if (count != kakusei.end() && count->second > 0) {
      kakusei[now] = count->second;
      copied = true;
    }
    // The new name is built after the count was copied, so that the lookup finds the inherited
    // count under the new id.
    changed.push_back(from + " → " + zddh_getPetKoukaNameWithKakusei(now, kakusei, koukaTable));
  }
  // One write covers all the slots, and nothing is saved when no count was carried over.
  if (copied) {
    user->setPetKakuseiData(userPetId, kakusei);
    user->saveInBackground([] {});
  }
  opened.insert(opened.end(), changed.begin(), changed.end());
  return opened;
}
