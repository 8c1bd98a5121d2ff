// The headless player's errands at home, in the order it runs them.
#include "app/HeadlessErrand.h"

namespace qmapp {

std::unique_ptr<HeadlessErrand> makeMineErrand();

std::vector<std::unique_ptr<HeadlessErrand>> makeHomeErrands() {
  std::vector<std::unique_ptr<HeadlessErrand>> errands;
  errands.push_back(makeMineErrand());
  return errands;
}

}  // namespace qmapp
