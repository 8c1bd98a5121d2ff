#pragma once
// The headless host of the game: it plays the Android glue's part (the
// app-init entry, the application's launch) and then plays the game as a
// new player would, printing one line per thing a person would see: scene
// changes, message boxes by their text, server requests with their HTTP
// status and the download's progress. It taps what a player taps: the title's
// start button, the name window (name, terms box, confirm), the OK of the
// confirmation, the prologue's pages, and in the home each button of the
// global menu.
//
// The dig and the home are the game's own. In the dig the host prints its
// floors as generated and its start display, traces a route down the first
// open column of each floor, digs it, and after the result screen leaves for
// the home through the bridge. At home it takes in the news refresh's
// windows, the present list and the settings, runs its errands (one per
// feature, app/HeadlessErrand.h), then taps each global-menu button: on the
// tool screen it edits the equip set and enhances a tool, at the gacha it
// uses a rare-up ticket and draws 11 pets with medals and 11 with crystals,
// tapping through the presentations. The run ends once every global-menu
// button has answered.
//
// A run that cannot go on ends at once with a line "failed: ..." that says
// what failed and what to do: the server's address when a request had no
// answer, what a refused request means, the game's own message when the
// title refused the name, the user file at the first save of the user data
// that failed (such a run is not a success, whatever else it reached), and
// where the game was when the time limit came. The hints name qm_game's
// options or, for scripts/run, its RUN_FOLDER (HeadlessOptions::hints).
#include <chrono>
#include <ostream>
#include <string>

namespace qmapp {

// Whose user reads the lines that say what to do about a failure: the one
// who typed qm_game (its options), or the one who typed scripts/run, which
// runs qm_game in RUN_FOLDER/game (a RUN_FOLDER, a folder to delete).
enum class HeadlessHints { GAME, RUN_COMMAND };

struct HeadlessOptions {
  std::string runFolder;      // the writable path; holds the player's files
  std::string packageFolder;  // the app package (archive, texts, splash layout)
  std::string serverUrl;      // "http://127.0.0.1:<port>"
  std::string keyFile;        // the key material the server signs with too
  std::string playerName = "ほりお";
  std::chrono::seconds timeLimit{60};  // real time before the run gives up
  HeadlessHints hints = HeadlessHints::GAME;
};

// How a run ended; the value is the host program's exit status.
enum class HeadlessOutcome {
  REACHED_HOME = 0,     // the home answered every global-menu button, every save kept
  FAILED = 1,           // the game stopped on an error message, or did not reach its end in time
  BAD_ARGUMENTS = 2,    // the program's arguments (decided by the program, not by a run)
  BAD_PACKAGE = 3,      // the package folder is missing, or lacks or cannot read a file
  BAD_KEY_FILE = 4,     // the key file cannot be read or is not key material
  NO_SERVER = 5,        // the server did not answer
  BAD_RUN_FOLDER = 6,   // the run folder cannot be created or written
  NAME_REFUSED = 7,     // the title refused the player's name
  NOT_SAVED = 8,        // the run went on, but the user data could not be saved
};

// Checks what a run needs before the game starts: the package folder's
// start files, the key file, and a run folder that can be created and
// written. On a fault its outcome, with one line saying what failed and
// what to do in `message`; REACHED_HOME when everything is in place.
HeadlessOutcome checkHeadlessOptions(const HeadlessOptions& options, std::string& message);

// What the user does about a run folder that cannot be used, after "make it
// writable or ": another --run, or scripts/run's another RUN_FOLDER.
std::string anotherRunFolder(HeadlessHints hints);
// " (only N KB are free there)" when the file system that holds path has
// less than a megabyte free; "" otherwise or when it cannot tell.
std::string lowFreeSpace(const std::string& path);

// Runs the game once; the lines go to out (the last one, on a failure,
// says what failed). Call once per process, after checkHeadlessOptions.
HeadlessOutcome runHeadlessGame(const HeadlessOptions& options, std::ostream& out);

}  // namespace qmapp
