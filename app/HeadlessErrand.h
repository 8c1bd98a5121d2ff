#pragma once
// The headless player's errands at home. After the first look around the
// home (the news refresh's windows, the present list, the settings) the
// player runs its errands one after another, each a feature of the game
// played as a person plays it, and then taps through the global menu.
//
// An errand looks at the home once per look: only while the home is the
// running scene, no message box is up (the player answers every box with its
// OK, the red OK of a question box, half a second after it shows, and prints
// it), no page switch of the global menu runs, and half a second after the
// errand's previous look. It taps what a person taps and prints one line per
// thing worth seeing. A dig begun by an errand is played by the host to its
// end (routes down open columns, the result screen) unless the errand takes
// the dig's looks itself; the home then comes back and the errand goes on.
// Each errand begins on the home page (the player goes back to it between
// errands) unless it says it begins on the page the one before left open.
// An errand that a player plays once (the mine, the friends, the battle)
// tells from the saved player's data whether it was done on an earlier run;
// the run then says so and goes on with the next.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/HeadlessGame.h"

class ZDSceneHome;
class ZDScenePlay;
namespace kit {
class Node;
}

namespace qmapp {

// The first layer of the running scene, which names the scene; null when
// no scene runs or it is empty.
kit::Node* runningLayer();
// The first node of that name under node, depth first; null when none.
kit::Node* findByName(kit::Node* node, const std::string& name);
// Visible itself and through every parent.
bool shown(kit::Node* node);
// The string of a text or bitmap-font label; "" for other nodes.
std::string textOf(kit::Node* node);
// The text with its line breaks made spaces, for a line of the run's output.
std::string oneLine(std::string text);
// A tap at the node's centre, through the touch dispatch.
void tap(kit::Node* node);
// A tutorial's message on the dig, printed and tapped away once each time it
// shows, after its fade-in; tapped keeps that state between frames. True
// while a message shows.
bool tapAwayDigMessage(ZDScenePlay* play, std::ostream& out, bool& tapped);
// A widget of the home by name: the home's widget map, then its windows'
// nodes, then a search of the scene; null when none.
kit::Node* homeWidget(ZDSceneHome* home, const std::string& name);
// A page of the home by name (its page map); null when none.
kit::Node* homePage(ZDSceneHome* home, const std::string& name);

// The names the lines give the game's things, as the running home or dig
// names them (app/HeadlessNames.cpp); the id itself when its table has no
// name for it.
std::string itemName(const std::string& playerItemId);       // minerals, coins, medals, tickets
std::string toolName(const std::string& toolId, int level);  // "(empty)" for an empty slot
std::string petSpeciesName(const std::string& petId);        // "(none)" for an empty place
std::string fieldName(const std::string& fieldId);           // "(none)" for no field
std::string questTitle(const std::string& questId);
std::string titleName(const std::string& titleId);            // a title of honour
std::string statueName(const std::string& statueId);
std::string gachaName(const std::string& gachaId);
// The names joined by ", "; "none" for none.
std::string joinedNames(const std::vector<std::string>& names);
// What a reward window's panel gives, its name and count as the window
// shows them ("100コイン", "ガチャメダル x1").
std::string rewardText(kit::Node* panel);
// Whether the home's reward window is at rest: neither its show nor its
// hide animation plays. Only then does a tap close it, and a window still
// shown while it hides is the one already read.
bool rewardWindowAtRest();
// The line of a confirmation the player answers with that button:
// "confirm: <question> -> <the button's label>" ("OK" for a button without
// a label; "(no button to answer with)" without a button).
std::string confirmLine(const std::string& question, kit::Node* answer);

struct HeadlessTurn;

// The steps of the road from the mine page to a departure, which every
// errand that departs takes the same way.
// A tutorial's message on the home is printed after prefix and tapped away;
// true while a tutorial runs.
bool tapAwayHomeTutorial(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix);
// The planet of that category on the planet screen tapped through its
// scroll director, then the screen's OK; false while the planet is not
// listed.
bool choosePlanetOf(ZDSceneHome* home, const std::string& categoryId);
// The row of that field on the field list tapped; false while not listed.
bool chooseFieldOf(ZDSceneHome* home, const std::string& fieldId);
// On the helper choice (its tutorial's messages tapped away first), the
// visitor tab, then its first row tapped and printed after prefix; false
// until a row has been tapped. A visitor tab that stays empty with no
// answer awaited has nobody to offer (the server holds no other players):
// a "failed: " line says so and turn.failed ends the run. emptySince is the
// errand's: the game time the tab was first seen empty, below 0 while not.
bool chooseFirstVisitor(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix, float& emptySince);
// The party-and-tools confirmation's OK; false while it is not up.
bool confirmPartyAndDepart(ZDSceneHome* home);

// What the field list shows after a dig, one at a time: the profile of the
// player who lent the helper (printed and closed) or a reward window
// (printed and tapped away once at rest). Which was tapped, WAITING for a
// reward window that is still moving, or NONE.
enum class FieldListWindow { NONE, PROFILE, REWARD, WAITING };
FieldListWindow tapAwayFieldListWindow(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix);

struct HeadlessTurn {
  std::ostream& out;
  float time;           // seconds of play since the run began (frames of 1/60 s)
  HeadlessHints hints;  // whom the lines that say what to do speak to
  // Set by an errand that printed a "failed: " line about a step no player
  // could get past: the run ends there with FAILED.
  bool failed = false;
};

class HeadlessErrand {
 public:
  virtual ~HeadlessErrand() = default;
  // One look at the home; true once the errand is done.
  virtual bool look(ZDSceneHome* home, HeadlessTurn& turn) = 0;
  // Whether the errand begins on that page of the home (the menu name) as
  // the errand before left it; otherwise the player first goes back to the
  // home page.
  virtual bool startsOn(const std::string& /*menu*/) const { return false; }
  // Each frame of a dig begun by this errand, before the host plays it:
  // true when the errand played this frame itself.
  virtual bool lookAtDig(ZDScenePlay* /*play*/, HeadlessTurn& /*turn*/) { return false; }
  // Asked before the errand's first look: the line that says what in the
  // saved player's data shows the errand done on an earlier run, which
  // skips it; "" when the errand is to be played.
  virtual std::string doneBefore() const { return ""; }
};

// The errands in the order the player runs them.
std::vector<std::unique_ptr<HeadlessErrand>> makeHomeErrands();

}  // namespace qmapp
