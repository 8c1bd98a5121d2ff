// The pet errand: from the global menu's party sets the player changes the
// second pet of the current set, opens the pet list and sorts it by level,
// opens the first pet and feeds it jewels until it levels up (or the food or
// its hunger runs out), fuses two pets of one species, sells a pet that is in
// no set, chooses the pet lent to friends and opens the collection book.
// Each step prints what the screen shows: names and levels, counts, the
// order, the pet count before and after a fusion or a sale and the minerals
// the sale pays. A step that does not come about within its time says so and
// ends the errand.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUIWindow.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Widget.h"

namespace qmapp {
namespace {

// Counted from since_, which restarts when a step completes and on turns spent on a tutorial, so
// the limit covers one step's own waiting and not the errand as a whole.
constexpr float kStepLimit = 20.0f;  // seconds a step may take
// Upper bound on the drags of one feeding, so that the step ends even when the food lasts and the
// level does not rise.
constexpr int kMaxFeeds = 12;

// An empty result serves as the test for "no such pet": gridCells uses it to skip children that
// are not pets, and the fusion and the sale wait for it as the sign that a pet has left the data.
std::string species(const std::string& userPetId) {
  return ZDUserData::getInstance()->getPetIdFromUserPetId(userPetId);
}
// The level is worked out from the pet's exp on each call, so it reflects a feeding or fusion as
// soon as the data holds the new exp.
int level(const std::string& userPetId) { return zddh_getPetLv(ZDUserData::getInstance()->getPetExp(userPetId)); }
std::string petName(ZDSceneHome* /*home*/, const std::string& userPetId) {
  if (userPetId.empty()) return "(none)";
  return petSpeciesName(species(userPetId)) + " Lv" + std::to_string(level(userPetId));
}
// Looks through the sets' ids as one flat list, so a pet in a set other than the current one
// counts too. The fusion's material and the pet for sale are kept out of the sets with this test.
bool inASet(const std::string& userPetId) {
  for (const std::string& id : ZDUserData::getInstance()->getData()->getArray("petSets"))
    if (id == userPetId) return true;
  return false;
}
int coins() { return ZDUserData::getInstance()->getCoin(); }
std::string jewels(int n) { return std::to_string(n) + (n == 1 ? " jewel" : " jewels"); }
int numPets() { return static_cast<int>(ZDUserData::getInstance()->getUserPetIdsAll().size()); }

// The touch cells of a pet grid page, in the order the grid shows them.
std::vector<kit::Node*> gridCells(kit::Node* page) {
  std::vector<kit::Node*> cells;
  kit::Node* frame = findByName(page, "texFrame");
  // A page that is missing its frame gives an empty list, the same as a grid without pets, so
  // callers have to handle empty anyway.
  if (!frame) return cells;
  for (kit::Node* child : frame->getChildren())
    if (dynamic_cast<kit::ui::Widget*>(child) && !species(child->getName()).empty()) cells.push_back(child);
  return cells;
}
// The first `count` pets of the grid, and how many more follow.
std::string gridLine(ZDSceneHome* home, kit::Node* page, size_t count) {
  std::string line;
  // With seven cells and a count of 5 the line holds five names and then " and 2 more"; with five
  // cells or fewer the tail is left out.
  const std::vector<kit::Node*> cells = gridCells(page);
  for (size_t i = 0; i < cells.size() && i < count; ++i) line += (i ? ", " : "") + petName(home, cells[i]->getName());
  if (cells.size() > count) line += " and " + std::to_string(cells.size() - count) + " more";
  return line;
}
// Whether the page (or the window of that name) is up, faded in and at rest.
bool settled(ZDSceneHome* home, const std::string& name) {
  // A window is judged by its inner "window" panel and needs no full opacity, while a plain page
  // below must also have faded in to 255. Tapping while actions still run could hit a widget that
  // is on its way elsewhere.
  if (std::shared_ptr<QMUIWindow> window = home->getUi(name)) {
    kit::Node* panel = findByName(window->getVirtualRender(), "window");
    return shown(panel) && panel->getNumberOfRunningActions() == 0;
  }
  kit::Node* node = homePage(home, name);
  return shown(node) && node->getOpacity() == 255 && node->getNumberOfRunningActions() == 0;
}
// The menu name alone is not enough: the switch must be over and the page at rest before the next
// tap is sent.
bool onMenu(ZDSceneHome* home, const std::string& name) {
  return home->currentMenuName == name && !home->isMenuSwitching && settled(home, name);
}
// A tap at a point of the node (in its own space), through the touch dispatch.
void tapAt(kit::Node* node, const kit::Vec2& point) {
  if (!node) return;
  // The dispatcher is given world coordinates, so the point is converted first. Begin and end fall
  // on the same spot, which makes it a tap and not a drag.
  const kit::Vec2 p = node->convertToWorldSpace(point);
  kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
  touches->touchBegan(p, 0);
  touches->touchEnded(p, 0);
}
// A drag from one node's centre to another's, through the touch dispatch.
void drag(kit::Node* from, kit::Node* to) {
  if (!from || !to) return;
  auto centre = [](kit::Node* node) {
    const kit::Size& size = node->getContentSize();
    return node->convertToWorldSpace(kit::Vec2(size.width / 2, size.height / 2));
  };
  kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
  // Both centres are taken before the first touch, so a node that moves with the drag does not
  // shift the path.
  const kit::Vec2 a = centre(from), b = centre(to);
  touches->touchBegan(a, 0);
  // A drag from (0, 0) to (100, 200) passes (50, 100) and then reaches its end, so the receiver
  // sees movement before the release. The same touch id 0 ties the four events together.
  touches->touchMoved(a + (b - a) * 0.5f, 0);
  touches->touchMoved(b, 0);
  touches->touchEnded(b, 0);
}

// Runs a table of steps, one turn at a time. A step is called again on later turns until it
// returns true and keeps its place in phase_; values that a later turn or step needs, such as the
// chosen pet, live in the fields below.
class PetErrand : public HeadlessErrand {
 public:
  PetErrand() {
    // The order matters. The feeding needs the detail page and the pet_ that openFirstPet leaves,
    // the fusion starts from that same detail, and the sale starts from the list the fusion
    // returns to. The text beside a step is what look prints when that step runs out of time.
    steps_ = {
        {"the party sets did not open", [this](ZDSceneHome* h, HeadlessTurn& t) { return openPartySets(h, t); }},
        {"the second place of the set did not open", [this](ZDSceneHome* h, HeadlessTurn& t) { return tapPlace(h, t); }},
        {"no pet could be put in the second place", [this](ZDSceneHome* h, HeadlessTurn& t) { return choosePet(h, t); }},
        {"the pet list did not open", [this](ZDSceneHome* h, HeadlessTurn& t) { return openList(h, t); }},
        {"the list could not be sorted", [this](ZDSceneHome* h, HeadlessTurn& t) { return sortList(h, t); }},
        {"the pet's detail did not open", [this](ZDSceneHome* h, HeadlessTurn& t) { return openFirstPet(h, t); }},
        {"the feeding did not end", [this](ZDSceneHome* h, HeadlessTurn& t) { return feed(h, t); }},
        {"the fusion did not end", [this](ZDSceneHome* h, HeadlessTurn& t) { return fuse(h, t); }},
        {"the sale did not end", [this](ZDSceneHome* h, HeadlessTurn& t) { return sell(h, t); }},
        {"the friend pet was not chosen", [this](ZDSceneHome* h, HeadlessTurn& t) { return friendPet(h, t); }},
        {"the collection book did not open", [this](ZDSceneHome* h, HeadlessTurn& t) { return book(h, t); }},
    };
  }

  // Returns true when the errand is over, be it by finishing the last step or by running out of
  // time; false asks for another turn.
  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    if (step_ >= steps_.size()) return true;
    // The clock starts at the first look, because the turn's time may already be well past zero
    // when the errand begins.
    if (!started_) {
      started_ = true;
      since_ = turn.time;
    }
    if (turn.time - since_ > kStepLimit) {
      turn.out << "failed: " << steps_[step_].failure << " (on " << home->currentMenuName << ")\n";

      return true;
    }
    // A tutorial the pets start (the first feed, the first fusion) is read
    // and tapped away before the next tap.
    if (!home->runningTutorialKeys.empty() || shown(homeWidget(home, "g_msg_frame"))) {
      // The step keeps its phase_ and goes on where it stood once the message is gone. Restarting
      // since_ keeps the reading time from counting against the step.
      tapAwayHomeTutorial(home, turn, "pets: ");
      since_ = turn.time;
      return false;
    }
    // A finished step hands over a phase_ of 0 and a fresh time limit; the next step relies on
    // that 0 to make its first tap. It starts on the following turn.
    if (steps_[step_].run(home, turn)) {
      ++step_;
      phase_ = 0;
      since_ = turn.time;
    }
    return step_ >= steps_.size();
  }

 private:
  // run returns true once the step's goal is on screen or in the data, and false while it still
  // waits.
  struct Step {
    const char* failure;
    std::function<bool(ZDSceneHome*, HeadlessTurn&)> run;
  };

  // One move of a step: the tap printed, the home's widget tapped and the
  // phase moved on; false, as the step goes on.
  bool tapThen(ZDSceneHome* home, HeadlessTurn& turn, const char* label, const char* widget, int nextPhase) {
    turn.out << "tap: " << label << "\n";
    tap(homeWidget(home, widget));
    // The new phase takes effect on the next turn, which gives the tap time to work. Callers
    // return the false directly to end their turn.
    phase_ = nextPhase;
    return false;
  }

  std::string setLine(ZDSceneHome* home) const {
    ZDUserData* user = ZDUserData::getInstance();
    // The index counts from 0 and the printed set from 1, so index 0 reads "party set 1".
    const int set = user->getPetCurrentSetIndex();
    std::string line = "party set " + std::to_string(set + 1) + ":";
    for (const std::string& id : user->getPetSetIds(set)) line += " [" + petName(home, id) + "]";
    (void)home;
    return line;
  }

  bool openPartySets(ZDSceneHome* home, HeadlessTurn& turn) {
    if (home->currentMenuName != "パーティ編成") {
      // phase_ rises on each waiting turn, so the button is tapped on the first one only. When the
      // party menu is already up no tap is made at all.
      if (phase_++ == 0) {
        turn.out << "tap: party\n";
        tap(homeWidget(home, "g_home_globalmenu_btn_1"));
      }
      return false;
    }
    // The menu name can change before the page has come to rest, so the page is checked as well.
    if (!settled(home, "パーティ編成")) return false;
    turn.out << "pets: " << numPets() << " pets, coins " << coins() << "\n";
    turn.out << "pets: " << setLine(home) << "\n";
    return true;
  }

  kit::Node* place(ZDSceneHome* home, int index) {
    // Both numbers count from 0: place 2 of the first set is "panel1" inside the widget whose name
    // ends in "set0".
    const int set = ZDUserData::getInstance()->getPetCurrentSetIndex();
    return findByName(homeWidget(home, "g_home_partyset_set" + std::to_string(set)), "panel" + std::to_string(index));
  }

  bool tapPlace(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      // The old pet is kept so that choosePet can look for another species and print the change.
      // Index 1 is the second place, so the set's id list must have at least two entries.
      before_ = ZDUserData::getInstance()->getPetSetIds(ZDUserData::getInstance()->getPetCurrentSetIndex())[1];
      turn.out << "tap: place 2 of the set (" << petName(home, before_) << ")\n";
      tap(place(home, 1));
      phase_ = 1;
      return false;
    }
    // The change list ends the step whether it came straight from the place or by way of the
    // detail's change button, so it is tested before that button.
    if (settled(home, "ペット入れ替え")) return true;
    kit::Node* change = homeWidget(home, "g_stso_selectdetail_btn_change");
    if (phase_ == 1 && shown(change)) {
      turn.out << "tap: change\n";
      tap(change);
      // Phase 2 keeps the change button from being tapped a second time while the list is still
      // opening.
      phase_ = 2;
    }
    return false;
  }

  bool choosePet(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      const std::vector<kit::Node*> cells = gridCells(homePage(home, "ペット入れ替え"));
      turn.out << "pet change: " << cells.size() << " pets to choose from\n";
      if (cells.empty()) {
        // Phase 3 marks a retreat without a choice; further down it ends the step without printing
        // a change of pet.
        return tapThen(home, turn, "back", "g_stso_petchange_btn_back", 3);
      }
      // The first cell is the fallback. The loop prefers the first pet of a species other than the
      // old one, so that the change shows in the printed names.
      kit::Node* cell = cells.front();
      for (kit::Node* other : cells)
        if (species(other->getName()) != species(before_)) {
          cell = other;
          break;
        }
      turn.out << "tap: " << petName(home, cell->getName()) << "\n";
      tap(cell);
      phase_ = 1;
      return false;
    }
    kit::Node* confirm = homeWidget(home, "g_stso_selectdetail_btn_confirm");
    if (phase_ == 1 && shown(confirm)) {
      turn.out << "tap: set\n";
      tap(confirm);
      phase_ = 2;
      return false;
    }
    // The set counts as changed once the party page is at rest and both the change list and the
    // detail have gone; until then one of them could still lie over it.
    if (phase_ >= 2 && settled(home, "パーティ編成") && !shown(homePage(home, "ペット入れ替え")) &&
        !shown(homePage(home, "ペット選択詳細"))) {
      if (phase_ == 3) return true;
      const std::string now =
          ZDUserData::getInstance()->getPetSetIds(ZDUserData::getInstance()->getPetCurrentSetIndex())[1];
      // Two pets of the same species and level print the same text. When the ids differ but the
      // texts agree, "another" is added, so the line does not read as if nothing had changed.
      const bool lookAlike = now != before_ && petName(home, now) == petName(home, before_);
      turn.out << "pets: place 2 " << petName(home, before_) << " -> " << (lookAlike ? "another " : "")
               << petName(home, now) << "\n";
      turn.out << "pets: " << setLine(home) << "\n";
      return true;
    }
    return false;
  }

  bool openList(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      return tapThen(home, turn, "pet list", "g_stso_partyset_btn_to_list", 1);
    }
    // Both the menu name and the page are awaited, since the line below reads the labels and the
    // grid as they stand.
    if (home->currentMenuName != "ペット画面" || !settled(home, "ペット画面")) return false;
    turn.out << "pet list: " << textOf(homeWidget(home, "g_stso_petlist_num_pet")) << ", order "
             << textOf(homeWidget(home, "g_stso_petlist_label_order")) << ": "
             << gridLine(home, homePage(home, "ペット画面"), 5) << "\n";
    return true;
  }

  bool sortList(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      return tapThen(home, turn, "order", "g_petlist_btn_order", 1);
    }
    if (phase_ == 1) {
      if (!shown(homePage(home, "ペット表示順"))) return false;
      // Picks the order that is not in force, so the tap makes a change: a stored "lv_desc" leads
      // to the rarity order, whatever else is stored to the level order.
      const bool byLevel = QMUserConfig::getInstance()->getString("petlist_list_order") == "lv_desc";
      turn.out << (byLevel ? "tap: rarity, high first\n" : "tap: level, high first\n");
      tap(findByName(homeWidget(home, "g_pet_order_frame"), byLevel ? "stso_rare_desc" : "stso_lv_desc"));
      phase_ = 2;
      return false;
    }
    // The order window must be gone as well, or the list could be read before the new order is
    // applied.
    if (shown(homePage(home, "ペット表示順")) || !settled(home, "ペット画面")) return false;
    turn.out << "pet list: order " << textOf(homeWidget(home, "g_stso_petlist_label_order")) << ": "
             << gridLine(home, homePage(home, "ペット画面"), 5) << "\n";
    return true;
  }

  // The flag and the page are checked together: the flag says the detail is up, settled that it
  // has stopped moving.
  bool detailShown(ZDSceneHome* home) { return home->isPetDetailShown && settled(home, "ペット詳細"); }

  bool openFirstPet(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      const std::vector<kit::Node*> cells = gridCells(homePage(home, "ペット画面"));
      // With no cell to tap the step waits here, and the time limit ends it if none turns up.
      if (cells.empty()) return false;
      // A cell's node name is the owned pet's id. It is kept for the feeding and is the fusion's
      // first candidate.
      pet_ = cells.front()->getName();
      turn.out << "tap: " << petName(home, pet_) << "\n";
      tap(cells.front());
      phase_ = 1;
      return false;
    }
    if (!detailShown(home)) return false;
    turn.out << "pet detail: " << textOf(homeWidget(home, "g_stso_petdetail_petname")) << " Lv "
             << textOf(homeWidget(home, "g_stso_petdetail_lv")) << ", stamina "
             << textOf(homeWidget(home, "g_petdetail_stamina")) << "\n";
    return true;
  }

  // Jewels dragged onto the pet, one at a time, until its level rises; the
  // level-up window is read and tapped away.
  bool feed(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      turn.out << "tap: feed\n";
      tap(homeWidget(home, "g_stso_petdetail_btn_feed"));
      // The level at the start is the mark to beat: the feeding goes on until level(pet_) is above
      // it or the feeds run out.
      levelBefore_ = level(pet_);
      feeds_ = 0;
      phase_ = 1;
      return false;
    }
    kit::Node* levelUp = homePage(home, "ペットLvUP");
    // Tested before the rest, because the window covers the page and has to go before another
    // jewel can be dragged.
    if (shown(levelUp)) {
      // Until the window has fully faded in and stopped moving, its numbers are not read and it is
      // not tapped.
      if (levelUp->getNumberOfRunningActions() > 0 || levelUp->getOpacity() < 255) return false;
      turn.out << "level up: Lv " << textOf(findByName(homeWidget(home, "g_petlevelup_frame_level"), "b_lv"))
               << " -> " << textOf(findByName(homeWidget(home, "g_petlevelup_frame_level"), "a_lv")) << "\n";
      // Its background takes the tap, away from the buttons under it.
      tapAt(findByName(levelUp, "bg"), kit::Vec2(500, 850));
      phase_ = 3;
      return false;
    }
    // While a jewel is being dragged neither the list nor the result is looked at.
    if (home->isFeedDragging) return false;
    auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_feed_list"));
    // Two signs end the feeding: the level-up window was tapped away, or the data already shows a
    // higher level. In both cases the detail page must be back on view first.
    if (phase_ == 3 || level(pet_) > levelBefore_) {
      if (!shown(homePage(home, "ペット詳細")) || home->isFeedDragging) return false;
      turn.out << "feed: " << petName(home, pet_) << " after " << jewels(feeds_) << " (Lv" << levelBefore_ << " -> Lv"
               << level(pet_) << ")\n";
      return true;
    }
    if (!list || !shown(list)) return false;
    // Phase 2 follows a drop. Its outcome is printed once the dragged food node is gone, and then
    // phase 1 allows the next jewel.
    if (phase_ == 2) {
      // The drop is drawn again on the next frame; the exp is in the data.
      if (findByName(home, "feedFood")) return false;
      turn.out << "feed: " << foodName_ << ", exp " << expBefore_ << " -> "
               << ZDUserData::getInstance()->getPetExp(pet_) << "\n";
      phase_ = 1;
      return false;
    }
    // The feed list is a list of rows that are lists themselves, and the food taken is the first
    // item of the first row. Each level may be empty, which leaves food null.
    auto* row = list->getItems().empty() ? nullptr : dynamic_cast<kit::ui::ListView*>(list->getItems().front());
    kit::ui::Widget* food = row && !row->getItems().empty() ? row->getItems().front() : nullptr;
    // A cell can stay in the list with a count of "x0"; that is treated as having no food.
    if (food && textOf(findByName(food, "stso_num")) == "x0") food = nullptr;
    // Three things stop the feeding short of a level: no food, twelve jewels given, or a pet that
    // takes no more. This still counts as a finished step and not as a failure.
    if (!food || feeds_ >= kMaxFeeds || ZDUserData::getInstance()->getPetNumFeed(pet_) <= 0) {
      turn.out << "feed: " << petName(home, pet_) << " after " << jewels(feeds_) << ", "
               << (!food ? "no jewels to feed" : "no more feeds now") << "\n";
      return true;
    }
    // Name, count and exp are read before the drag, since the drop changes the count and the exp.
    // The next turns print the exp before and after from them.
    foodName_ = textOf(findByName(food, "stso_name")) + " " + textOf(findByName(food, "stso_num"));
    expBefore_ = ZDUserData::getInstance()->getPetExp(pet_);
    drag(food, homeWidget(home, "g_petdetail_petimg"));
    ++feeds_;
    phase_ = 2;
    return false;
  }

  // A pet with another of its species: the detail of the one, the other as
  // material.
  bool fuse(ZDSceneHome* home, HeadlessTurn& turn) {
    ZDUserData* user = ZDUserData::getInstance();
    if (phase_ == 0) {
      base_.clear();
      std::vector<std::string> bases = user->getUserPetIdsAll();
      // The pet whose detail is open goes first in the list, so that it is preferred as the base
      // and the detail need not be left. It appears again further on, which does no harm.
      bases.insert(bases.begin(), pet_);
      for (const std::string& a : bases) {
        // The material must be another pet of the same species, outside the party sets, and among
        // the partners the data helper allows for that base. The first pair found is kept, and the
        // search stops after that base.
        for (const std::string& b : user->getUserPetIdsAll())
          if (a != b && species(a) == species(b) && !inASet(b))
            for (const std::string& m : zddh_getPetGouseiAvailableUserPetIds(a))
              if (m == b && base_.empty()) {
                base_ = a;
                material_ = b;
              }
        if (!base_.empty()) break;
      }
      if (base_.empty()) {
        turn.out << "fusion: no two pets of one species\n";
        // Phase 9 is the way out without a fusion: back to the list, where the sale expects to
        // begin.
        phase_ = 9;
        tap(homeWidget(home, "g_stso_petdetail_btn_back"));
        return false;
      }
      // A base other than the open pet needs its own detail page, so the errand goes back to the
      // list and opens it from there in phase 1.
      if (base_ != pet_) {
        tap(homeWidget(home, "g_stso_petdetail_btn_back"));
        phase_ = 1;
        return false;
      }
      phase_ = 2;
      return false;
    }
    if (phase_ == 9) return settled(home, "ペット画面");
    if (phase_ == 1) {
      // The detail has to be closed before a cell is tapped, or the tap would land on the page
      // above the list.
      if (!settled(home, "ペット画面") || home->isPetDetailShown) return false;
      for (kit::Node* cell : gridCells(homePage(home, "ペット画面")))
        if (cell->getName() == base_) {
          pet_ = base_;
          turn.out << "tap: " << petName(home, base_) << "\n";
          tap(cell);
          phase_ = 2;
        }
      return false;
    }
    if (phase_ == 2) {
      if (!detailShown(home)) return false;
      // Count and level are taken before the fusion, as the result line needs both and the data
      // changes under them.
      petsBefore_ = numPets();
      levelBefore_ = level(base_);
      return tapThen(home, turn, "fusion", "g_stso_petdetail_btn_gousei", 3);
    }
    if (phase_ == 3) {
      if (!settled(home, "ペット合成相手一覧")) return false;
      // The material is looked up by its id, so a look-alike of the same species and level is not
      // taken in its place.
      for (kit::Node* cell : gridCells(homePage(home, "ペット合成相手一覧")))
        if (cell->getName() == material_) {
          turn.out << "tap: " << petName(home, material_) << "\n";
          tap(cell);
          phase_ = 4;
        }
      return false;
    }
    if (phase_ == 4) {
      if (!settled(home, "ペット合成確認")) return false;
      turn.out << "fusion: " << textOf(findByName(homeWidget(home, "g_gouseiconf_frame_left"), "lv"))
               << ", max Lv " << textOf(findByName(homeWidget(home, "g_gouseiconf_frame_bottom"), "maxlv"))
               << ", exp +" << textOf(findByName(homeWidget(home, "g_gouseiconf_frame_bottom"), "exp")) << "\n";
      return tapThen(home, turn, "fuse", "g_stso_gousei_btn_confirm", 5);
    }
    if (phase_ == 5) {
      // The fusion is done when the material's id no longer leads to a species. With ten pets
      // before and nine after, the line ends in "pets 10 -> 9".
      if (!user->getPetIdFromUserPetId(material_).empty()) return false;
      turn.out << "fusion: " << petName(home, base_) << " (was Lv" << levelBefore_ << "), pets " << petsBefore_
               << " -> " << numPets() << "\n";
      phase_ = 6;
      return false;
    }
    // Back to the list: the confirmation and the partner list go, then the detail.
    if (shown(homePage(home, "ペット合成確認"))) return false;
    if (home->currentMenuName == "ペット合成相手一覧") {
      // The partner list's back button is tapped once, in phase 6; phase 7 then waits for the menu
      // to change.
      if (phase_ == 6) {
        tap(homeWidget(home, "g_stso_petgousei_btn_back"));
        phase_ = 7;
      }
      return false;
    }
    // phase_ below 8 lets the detail's back button be tapped once, whether or not the partner list
    // had to be closed first.
    if (detailShown(home) && phase_ < 8) {
      tap(homeWidget(home, "g_stso_petdetail_btn_back"));
      phase_ = 8;
      return false;
    }
    return phase_ == 8 && !home->isPetDetailShown && settled(home, "ペット画面");
  }

  bool sell(ZDSceneHome* home, HeadlessTurn& turn) {
    ZDUserData* user = ZDUserData::getInstance();
    if (phase_ == 0) {
      return tapThen(home, turn, "sell", "g_stso_home_btn_to_sell", 1);
    }
    if (phase_ == 1) {
      if (!settled(home, "ペット一括売却")) return false;
      std::vector<kit::Node*> cells;
      // The pet lent to friends is left out along with those in the sets, so the sale does not
      // touch a pet that is in use.
      for (kit::Node* cell : gridCells(homePage(home, "ペット一括売却")))
        if (!inASet(cell->getName()) && cell->getName() != user->getData()->getString("friend_userPetId"))
          cells.push_back(cell);
      turn.out << "pet sale: " << textOf(homeWidget(home, "g_stso_petsell_num_pet")) << " pets, "
               << (cells.empty() ? std::string("none") : std::to_string(cells.size())) << " outside the party sets\n";
      // With nothing to sell the page is closed and phase 4 waits for the list, so the step ends
      // without a sale.
      if (cells.empty()) {
        tap(homeWidget(home, "g_stso_petsell_btn_back"));
        phase_ = 4;
        return false;
      }
      sold_ = cells.back()->getName();
      // The name is made now, because after the sale the id no longer leads to a species.
      soldName_ = petName(home, sold_);
      const QMCSVData* petTable = home->mstPet ? home->mstPet->getData() : nullptr;
      // For each kind of reward the helper names for this species and level, the amount held now
      // is noted, so the sale's line can show before and after. Without the pet table the list
      // stays empty and the line gives just the pet count.
      rewardsBefore_.clear();
      if (petTable)
        for (const auto& reward : zddh_getSellRewards(petTable, {{species(sold_), level(sold_)}}))
          rewardsBefore_.emplace_back(reward.first, user->getNumPlayerItem(reward.first));
      petsBefore_ = numPets();
      turn.out << "tap: " << petName(home, sold_) << "\n";
      tap(cells.back());
      phase_ = 2;
      return false;
    }
    if (phase_ == 2) {
      return tapThen(home, turn, "sell them", "g_stso_petsell_btn_confirm", 3);
    }
    if (phase_ == 3) {
      // The sale is taken as done when the sold id has left the data; the counts printed below are
      // then the new ones.
      if (!user->getPetIdFromUserPetId(sold_).empty()) return false;
      turn.out << "pet sale: sold " << soldName_ << ", pets " << petsBefore_ << " -> " << numPets();
      for (const auto& reward : rewardsBefore_)
        turn.out << ", " << itemName(reward.first) << " " << reward.second << " -> "
                 << user->getNumPlayerItem(reward.first);
      turn.out << "\n";
      tap(homeWidget(home, "g_stso_petsell_btn_back"));
      phase_ = 4;
      return false;
    }
    // Phase 4, reached after a sale and after finding nothing to sell alike: the step ends on the
    // list at rest.
    return home->currentMenuName == "ペット画面" && settled(home, "ペット画面");
  }

  // The pet lent to friends: the friends menu's window of the lent pet and
  // tool, its pet tapped, the change list's first pet chosen.
  bool friendPet(ZDSceneHome* home, HeadlessTurn& turn) {
    ZDUserData* user = ZDUserData::getInstance();
    // Each case waits for the page that the tap before it should open, acts once and moves the
    // phase on, so a turn makes one tap at most.
    switch (phase_) {
      case 0:
        // Kept from before the first tap, as case 6 knows the choice has taken effect when the
        // stored id differs from it.
        friendBefore_ = user->getData()->getString("friend_userPetId");
        return tapThen(home, turn, "home", "g_home_globalmenu_btn_0", 1);
      case 1:
        if (!onMenu(home, "ホーム")) return false;
        return tapThen(home, turn, "friend menu", "g_home_btn_friends", 2);
      case 2:
        if (!onMenu(home, "Ui_FriendMenu")) return false;
        return tapThen(home, turn, "lent pet and tool", "g_friendmenu_btn_pettool", 3);
      case 3:
        if (!onMenu(home, "Ui_FriendPetTool")) return false;
        turn.out << "friend pet: " << petName(home, friendBefore_) << "\n";
        tap(homeWidget(home, "g_friendPetTool_petframe"));
        phase_ = 4;
        return false;
      case 4: {
        if (!settled(home, "ペット入れ替え")) return false;
        const std::vector<kit::Node*> cells = gridCells(homePage(home, "ペット入れ替え"));
        if (cells.empty()) return false;
        turn.out << "tap: " << petName(home, cells.front()->getName()) << "\n";
        tap(cells.front());
        phase_ = 5;
        return false;
      }
      case 5: {
        kit::Node* confirm = homeWidget(home, "g_stso_selectdetail_btn_confirm");
        if (!shown(confirm)) return false;
        turn.out << "tap: set\n";
        tap(confirm);
        phase_ = 6;
        return false;
      }
      case 6: {
        const std::string now = user->getData()->getString("friend_userPetId");
        // Both the data and the menu are awaited: the id shows that the choice was stored, the
        // menu that its back button can be tapped.
        if (now == friendBefore_ || !onMenu(home, "Ui_FriendPetTool")) return false;
        turn.out << "friend pet: " << petName(home, friendBefore_) << " -> " << petName(home, now) << "\n";
        tap(homeWidget(home, "g_friendPetTool_btn_back"));
        phase_ = 7;
        return false;
      }
      case 7:
        if (!onMenu(home, "Ui_FriendMenu")) return false;
        tap(homeWidget(home, "g_friendmenu_btn_back"));
        phase_ = 8;
        return false;
      // Phase 8: the step ends on the home page, from which the book step can use the global menu.
      default:
        return onMenu(home, "ホーム");
    }
  }

  bool book(ZDSceneHome* home, HeadlessTurn& turn) {
    if (phase_ == 0) {
      // When the party menu is already open the tap is skipped, and phase 1 is handled in the same
      // turn.
      if (home->currentMenuName != "パーティ編成") {
        return tapThen(home, turn, "party", "g_home_globalmenu_btn_1", 1);
      }
      phase_ = 1;
    }
    if (phase_ == 1) {
      if (home->currentMenuName != "パーティ編成" || !settled(home, "パーティ編成")) return false;
      return tapThen(home, turn, "collection book", "g_stso_partyset_btn_to_clc", 2);
    }
    if (phase_ == 2) {
      if (!settled(home, "ペット図鑑一覧")) return false;
      std::string line = "collection book: " + textOf(homeWidget(home, "g_stso_petclclist_pertotal"));
      // The first row is remembered while the line is put together, to be opened next. If the list
      // is missing or empty it stays null, and the step ends with the total alone.
      kit::ui::Widget* first = nullptr;
      if (auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_petclclist_list"))) {
        for (kit::ui::Widget* row : list->getItems()) {
          if (!first) first = row;
          line += " [" + textOf(findByName(row, "name")) + " " + textOf(findByName(row, "stso_per")) + "]";
        }
      }
      turn.out << line << "\n";
      if (!first) return true;
      turn.out << "tap: " << textOf(findByName(first, "name")) << "\n";
      // The tap goes to the row's "bg" child and not to the row itself.
      tap(findByName(first, "bg"));
      phase_ = 3;
      return false;
    }
    if (phase_ == 3) {
      if (!settled(home, "ペット図鑑")) return false;
      turn.out << "collection book: " << textOf(homeWidget(home, "g_stso_petclc_title")) << " "
               << textOf(homeWidget(home, "g_stso_petclc_per")) << "\n";
      tap(homeWidget(home, "g_stso_petclc_btn_back"));
      phase_ = 4;
      return false;
    }
    // Any menu other than the book's page will do, as long as its page is at rest.
    return home->currentMenuName != "ペット図鑑" && settled(home, home->currentMenuName);
  }

  std::vector<Step> steps_;
  // Index of the running step; once it equals the number of steps the errand is over.
  size_t step_ = 0;
  // Place within the running step. Its numbers mean something different in each step.
  int phase_ = 0;
  bool started_ = false;
  float since_ = 0;
  // These hold owned pets' ids, except soldName_, which is finished text. pet_ outlives its step:
  // the feeding and the fusion use it, and the fusion may change it to its base.
  std::string before_, pet_, base_, material_, sold_, soldName_, friendBefore_;
  std::string foodName_;
  // levelBefore_ and petsBefore_ are shared: the feeding and the fusion set the first, the fusion
  // and the sale the second, each before it reads the value.
  int levelBefore_ = 0, feeds_ = 0, expBefore_ = 0, petsBefore_ = 0;
  std::vector<std::pair<std::string, int>> rewardsBefore_;  // the sale's minerals and the count held before
};

}  // namespace

std::unique_ptr<HeadlessErrand> makePetErrand() { return std::make_unique<PetErrand>(); }

}  // namespace qmapp
