// The headless player's road to a dig from the mine page and back: the mine
// button, the planet "201", its field "100101", a helper pet from the
// visitor tab, the party confirmed and the departure (a heart spent, the
// companion count-up sent); the host digs; back on the field list the run
// prints the hand-over record and the rewards the list granted.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

const char* const kPlanet = "201";
const char* const kField = "100101";

std::string joined(const std::vector<int>& values) {
  std::ostringstream out;
  for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
  return out.str();
}

int at(const std::vector<int>& values, size_t i) { return i < values.size() ? values[i] : 0; }

// The tools of the hand-over record with their levels, empty slots left out.
std::string toolsOf(const ZDPlayData& play) {
  std::vector<std::string> tools;
  for (size_t i = 0; i < play.toolIds.size(); ++i)
    if (play.toolIds[i] != 0) tools.push_back(toolName(std::to_string(play.toolIds[i]), at(play.toolLevels, i)));
  return joinedNames(tools);
}

// The pets of the record with their levels and grow ranks, empty places left out.
std::string petsOf(const ZDPlayData& play) {
  std::vector<std::string> pets;
  for (size_t i = 0; i < play.petIds.size(); ++i)
    if (play.petIds[i] != 0)
      pets.push_back(petSpeciesName(std::to_string(play.petIds[i])) + " Lv" + std::to_string(at(play.petLevels, i)) +
                     " grow rank " + std::to_string(at(play.petGrowRanks, i)));
  return joinedNames(pets);
}

class MineErrand : public HeadlessErrand {
 public:
  // Each departure enters its field in the player's collection record.
  std::string doneBefore() const override {
    if (!ZDUserData::getInstance()->getData()->getDictionary("collectionItems").count(kField)) return "";
    return "mine: played on an earlier run (the saved player has been to " + fieldName(kField) +
           " before), so it is skipped";
  }

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    switch (step_) {
      case Step::MINE_BUTTON:
        tap(homeWidget(home, "g_home_globalmenu_btn_4"));
        step_ = Step::PLANET;
        return false;
      case Step::PLANET:
        return choosePlanet(home, turn);
      case Step::FIELD:
        return chooseField(home, turn);
      case Step::HELPER:
        return chooseHelper(home, turn);
      case Step::PARTY:
        return confirmParty(home, turn);
      case Step::DIG:
        return false;  // the home it departed from, until the dig begins
      case Step::BACK:
        return lookBack(home, turn);
      case Step::HOME:
        return home->currentMenuName == "ホーム";
    }
    return true;
  }

  // The dig's first frame: every home from now on is the one the dig hands
  // back to (a new home may well take the old one's address).
  bool lookAtDig(ZDScenePlay* /*play*/, HeadlessTurn& /*turn*/) override {
    if (step_ == Step::DIG) step_ = Step::BACK;
    return false;  // the host plays the dig
  }

 private:
  enum class Step { MINE_BUTTON, PLANET, FIELD, HELPER, PARTY, DIG, BACK, HOME };

  bool choosePlanet(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!choosePlanetOf(home, kPlanet)) return false;
    turn.out << "mine: planet " << textOf(homeWidget(home, "g_stso_planet_planetname")) << "\n";
    step_ = Step::FIELD;
    return false;
  }

  bool chooseField(ZDSceneHome* home, HeadlessTurn& turn) {
    auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_home_list_mine"));
    if (!list || !chooseFieldOf(home, kField)) return false;
    std::string rows;
    for (kit::ui::Widget* row : list->getItems())
      rows += (rows.empty() ? "" : ", ") + textOf(row->getChildByName("stso_name"));
    turn.out << "mine: fields " << rows << "; field " << textOf(homeWidget(home, "g_mine_mine_name")) << " ("
             << textOf(homeWidget(home, "g_stso_mine_timelimit")) << ")\n";
    heartsBefore_ = ZDUserData::getInstance()->getNumHeart();
    tap(homeWidget(home, "g_stso_home_btn_go_field"));
    step_ = Step::HELPER;
    return false;
  }

  bool chooseHelper(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!chooseFirstVisitor(home, turn, "mine: ", visitorsEmptySince_)) return false;
    step_ = Step::PARTY;
    return false;
  }

  bool confirmParty(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!confirmPartyAndDepart(home)) return false;
    turn.out << "mine: party confirmed, departing with hearts " << heartsBefore_ << " -> "
             << ZDUserData::getInstance()->getNumHeart() << "\n";
    step_ = Step::DIG;
    return false;
  }

  // Back from the dig on the field list: the record, then each reward
  // window the list shows, tapped away, until none has come for a while.
  bool lookBack(ZDSceneHome* home, HeadlessTurn& turn) {
    ZDPlayData* play = ZDPlayData::getInstance();
    // The delivery prompt after the dig, answered yes, opened the quest page.
    if (recordPrinted_ && home->currentMenuName == "クエスト" && !home->isMenuSwitching) {
      if (rewards_ == 0) turn.out << "mine: no new rewards\n";
      turn.out << "mine: the delivery prompt opened the quest page\n";
      return true;
    }
    if (!shown(homeWidget(home, "g_mineselect_frame"))) return false;
    if (home->getChildByName("field_reward_blocker") || tapAwayHomeTutorial(home, turn, "mine: ")) return false;
    if (!recordPrinted_) {
      recordPrinted_ = true;
      turn.out << "mine: back on the field list of " << textOf(homeWidget(home, "g_stso_mine_planet_name"))
               << "; the dig handed back field " << fieldName(play->fieldId) << ", tools " << toolsOf(*play)
               << ", pets " << petsOf(*play) << ", "
               << (play->newCollectionItems.empty() ? "no new collection items"
                                                    : "new collection items " + joined(play->newCollectionItems))
               << ", deliverable quests " << play->deliverableQuestCount << " -> " << home->numQuestBadge << "\n";
      quietSince_ = turn.time;
      return false;
    }
    if (const FieldListWindow window = tapAwayFieldListWindow(home, turn, "mine: ");
        window != FieldListWindow::NONE) {
      if (window == FieldListWindow::REWARD) ++rewards_;
      quietSince_ = turn.time;
      return false;
    }
    if (turn.time - quietSince_ < 3) return false;
    if (rewards_ == 0) turn.out << "mine: no new rewards\n";
    // Back to the home page, where the player's round of the menu begins.
    tap(homeWidget(home, "g_home_globalmenu_btn_0"));
    step_ = Step::HOME;
    return false;
  }

  Step step_ = Step::MINE_BUTTON;
  int heartsBefore_ = 0;
  bool recordPrinted_ = false;
  int rewards_ = 0;
  float quietSince_ = 0;
  float visitorsEmptySince_ = -1;  // the helper choice's visitor tab, seen empty
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeMineErrand() { return std::make_unique<MineErrand>(); }

}  // namespace qmapp
