// The headless player's errands at home, in the order it runs them.
#include "app/HeadlessErrand.h"

namespace qmapp {

std::unique_ptr<HeadlessErrand> makeFriendsErrand();

std::vector<std::unique_ptr<HeadlessErrand>> makeHomeErrands() {
  std::vector<std::unique_ptr<HeadlessErrand>> errands;
  errands.push_back(makeFriendsErrand());
  return errands;
}

}  // namespace qmapp
