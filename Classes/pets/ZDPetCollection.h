#pragma once
// The rules of the pet collection book, apart from its screens: which
// species are released at a server time, which the player ever obtained,
// the shares per rarity and overall, and the geometry of a rarity's grid.
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

class QMCSVData;

namespace ZDPetCollection {

constexpr int COLUMNS = 5;
constexpr int PER_PAGE = 30;
constexpr float CELL = 90;
constexpr float STEP = 100;
constexpr float PAGE = 600;
constexpr float PAGE_WIDTH = 500;
constexpr float WINDOW_WIDTH = 490;

// The server time as the release column's text: "%y%m%d%H%M" of local time.
std::string releaseClock(int serverTimestamp);
// The species of the master, in file order, whose "有効日" is empty or not
// later than `clock` (compared as texts); only those of the rarity unless
// it is "".
std::vector<std::string> releasedIds(const QMCSVData* pets, const std::string& clock, const std::string& rarity);
// The keys of the obtained-count dictionary whose master "レア" is the rarity
// (released or not).
int numObtained(const QMCSVData* pets, const std::unordered_map<std::string, std::string>& obtained,
                const std::string& rarity);
// The share of a rarity on the rarity list: obtained / released x 100,
// at most 100, whole part. A rarity with nothing released shows 100.
int rarityShare(int obtained, int released);
// A share that is not clamped (the overall share, a rarity page's share),
// whole part; 0 when nothing is released.
int share(int obtained, int released);
// Grid pages for n species: n / 30 rounded up.
int pageCount(int numSpecies);
// The centre of species i's cell inside its page picture (origin bottom
// left of a 500 x 600 page).
kit::Vec2 cellPosition(int i);
// The centre of species i's touch widget inside the frame of all pages.
kit::Vec2 touchPosition(int i, int pages);
// The centre of page g's picture inside that frame.
kit::Vec2 pagePosition(int g, int pages);

}  // namespace ZDPetCollection
