// The headless player's errands at home, in the order it runs them.
#include "app/HeadlessErrand.h"

namespace qmapp {

// Builds the list of errands that the headless player works through by index, each made by a
// factory defined in its own source file and owned by the list.
std::unique_ptr<HeadlessErrand> makeMineErrand();    // app/HeadlessMineErrand.cpp
std::unique_ptr<HeadlessErrand> makePitErrand();     // app/HeadlessPitErrand.cpp
std::unique_ptr<HeadlessErrand> makeSymbolErrand();  // app/HeadlessSymbolErrand.cpp
std::unique_ptr<HeadlessErrand> makeUFOErrand();     // app/HeadlessUFOErrand.cpp
std::unique_ptr<HeadlessErrand> makeFriendsErrand();  // app/HeadlessFriendsErrand.cpp
std::unique_ptr<HeadlessErrand> makeQuestErrand();   // app/HeadlessQuestErrand.cpp
std::unique_ptr<HeadlessErrand> makeBattleErrand();  // app/HeadlessBattleErrand.cpp
std::unique_ptr<HeadlessErrand> makePetErrand();     // app/HeadlessPetErrand.cpp

// Called while the Player is constructed, before the application runs, so an errand's constructor
// cannot count on loaded user data; doneBefore and look come later.
std::vector<std::unique_ptr<HeadlessErrand>> makeHomeErrands() {
  std::vector<std::unique_ptr<HeadlessErrand>> errands;
  errands.push_back(makeMineErrand());
  // The order of these calls is the order of play, not that of the declarations above. An errand
  // whose startsOn accepts the page left open depends on the one before it.
  errands.push_back(makeQuestErrand());
  errands.push_back(makePitErrand());
  errands.push_back(makeSymbolErrand());
  errands.push_back(makeUFOErrand());
  errands.push_back(makeFriendsErrand());
  errands.push_back(makeBattleErrand());
  errands.push_back(makePetErrand());
  return errands;
}

}  // namespace qmapp
