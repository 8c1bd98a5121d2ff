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
#include <chrono>
#include <ostream>
#include <string>

namespace qmapp {

struct HeadlessOptions {
  std::string runFolder;      // the writable path; holds the player's files
  std::string packageFolder;  // the app package (archive, texts, splash layout)
  std::string serverUrl;      // "http://127.0.0.1:<port>"
  std::string keyFile;        // the key material the server signs with too
  std::string playerName = "ほりお";
  std::chrono::seconds timeLimit{60};  // real time before the run gives up
};

enum class HeadlessOutcome {
  REACHED_HOME,  // the home answered every global-menu button
  FAILED,        // an error message, or the time limit
};

// Runs the game once; the lines go to out. Call once per process.
HeadlessOutcome runHeadlessGame(const HeadlessOptions& options, std::ostream& out);

}  // namespace qmapp
