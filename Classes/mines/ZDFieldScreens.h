#pragma once
// The steps of the field screen that its source files hand to one another:
// the way back to the planets, the go button's checks, and the reward step
// that ends every drawing of the field list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/PetData.h"
#include "foundation/services/QMCSVData.h"

class ZDSceneHome;
namespace kit {
class Node;
namespace ui {
class Widget;
}
}  // namespace kit

// Moves the player figure under the new parent, keeping it alive across the move.
void zdmine_moveFigureInto(kit::Node* figure, kit::Node* parent);
// Back from the field list to the planet screen.
void zdmine_backToPlanets(ZDSceneHome& home);
// The go button: the checks in order, then the helper step.
void zdmine_goToField(ZDSceneHome& home, const std::string& fieldId, bool isTimeAttack, bool isBattle);
// The party-and-tools confirmation with the helper; its confirm button
// departs, its close button runs onClose.
void zdmine_showPartyConf(ZDSceneHome& home, bool isBattle, const PetData& helper, std::function<void()> onClose);

// The rewards of one drawing of the field list: each row grants what its
// medals or collection earned and not yet received and starts its "get"
// animations; finish then celebrates, lists the rewards and runs the
// follow-up (capture challenge, visitor helper, delivery prompt).
class ZDFieldRewardStep {
 public:
  ZDFieldRewardStep(ZDSceneHome& home, std::string playedFieldId, std::vector<int> foundItems);
  void drawRow(kit::ui::Widget* row, const QMCSVData::Row& field);
  void finish(bool bossCleared, bool questBadgeGrew);

  // The delay before the celebration: 0.5 s a medal, else 0.5 + 0.3 s a
  // found item, else 0.
  float delay() const;
  int medalAnimationCount = 0;
  std::vector<std::pair<std::string, int>> rewards;
  std::vector<std::string> completedFieldIds;

 private:
  void sparkleLater(kit::ui::Widget* widget, float seconds);
  ZDSceneHome& home;
  std::string playedFieldId;
  std::vector<int> foundItems;
};

// The follow-up after the rewards: the capture challenge after a boss
// field, the visitor helper's profile, the delivery prompt.
void zdmine_fieldFollowUp(ZDSceneHome& home, bool bossCleared, bool questBadgeGrew);
