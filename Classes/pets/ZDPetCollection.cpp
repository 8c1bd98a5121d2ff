/*
 * Works out release filters, shares and grid positions for the collection book from its arguments
 * alone, keeping no state. A caller turns the server time into a clock text, filters the master
 * rows with it and feeds the resulting counts to the share functions. In the geometry y grows
 * upwards, so rows are counted down from the top edge.
 */
#include "pets/ZDPetCollection.h"

#include <algorithm>
#include <cmath>

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

namespace ZDPetCollection {

std::string releaseClock(int serverTimestamp) {
  return qm_getDateStrByFormat(static_cast<time_t>(serverTimestamp), "%y%m%d%H%M");
}

std::vector<std::string> releasedIds(const QMCSVData* pets, const std::string& clock, const std::string& rarity) {
  std::vector<std::string> ids;
  if (!pets) return ids;
  for (const QMCSVData::Row& row : pets->getDataAll()) {
    const std::string from = qm_mvss(row, "有効日", "");
    // Comparing texts orders them by time because the clock has two digits per field with the year
    // first: "2401312359" sorts before "2402010000". A release text must have the same form.
    if (!from.empty() && from > clock) continue;
    if (!rarity.empty() && qm_mvss(row, "レア", "") != rarity) continue;
    ids.push_back(qm_mvss(row, "id", ""));
  }
  return ids;
}

int numObtained(const QMCSVData* pets, const std::unordered_map<std::string, std::string>& obtained,
                const std::string& rarity) {
  if (!pets) return 0;
  return static_cast<int>(std::count_if(obtained.begin(), obtained.end(), [pets, &rarity](const auto& entry) {
    return pets->getVal(entry.first, "レア") == rarity;
  }));
}

int rarityShare(int obtained, int released) {
  if (released <= 0) return 100;
  // The obtained count may include unreleased species, so 12 of 10 is cut to 100; 2 of 3 gives 66.
  return static_cast<int>(std::min(100.0, static_cast<double>(obtained) / released * 100.0));
}

int share(int obtained, int released) {
  if (released <= 0) return 0;
  return static_cast<int>(static_cast<double>(obtained) / released * 100.0);
}

int pageCount(int numSpecies) {
  return static_cast<int>(std::ceil(static_cast<float>(numSpecies) / PER_PAGE));
}

kit::Vec2 cellPosition(int i) {
  const int j = i % PER_PAGE;
  // The column can use i itself because a page holds whole rows. Species 37 has j = 7, column 2
  // and row 1, so its centre is (245, 455).
  return {(i % COLUMNS) * STEP + CELL / 2, PAGE - ((j / COLUMNS) * STEP + CELL / 2)};
}

kit::Vec2 touchPosition(int i, int pages) {
  return {(i % COLUMNS) * STEP + CELL / 2, pages * PAGE - (CELL / 2 + (i / COLUMNS) * STEP)};
}

kit::Vec2 pagePosition(int g, int pages) { return {PAGE_WIDTH / 2, pages * PAGE - (g * PAGE + PAGE / 2)}; }

}  // namespace ZDPetCollection
