// The headless game for the run command:
//
//   qm_game --run FOLDER --package FOLDER --server URL --keys FILE [--name NAME] [--seconds N]
//
// Plays the game from the app-init entry against the server at URL (a
// loopback address), one line per event on standard output. Exits 0 when the
// run reached the dig's hand-over or the way to the home, 1 on a failure, 2
// on wrong arguments.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/HeadlessGame.h"

namespace {

int usage() {
  std::cerr << "usage: qm_game --run FOLDER --package FOLDER --server URL --keys FILE [--name NAME] [--seconds N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qmapp::HeadlessOptions options;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--run") {
      options.runFolder = value;
    } else if (key == "--package") {
      options.packageFolder = value;
    } else if (key == "--server") {
      options.serverUrl = value;
    } else if (key == "--keys") {
      options.keyFile = value;
    } else if (key == "--name") {
      options.playerName = value;
    } else if (key == "--seconds") {
      const int seconds = std::atoi(value.c_str());
      if (seconds <= 0) return usage();
      options.timeLimit = std::chrono::seconds(seconds);
    } else {
      return usage();
    }
  }
  if (options.runFolder.empty() || options.packageFolder.empty() || options.serverUrl.empty() ||
      options.keyFile.empty())
    return usage();
  if (options.serverUrl.rfind("http://127.0.0.1:", 0) != 0) {
    std::cerr << "qm_game: the server must be a loopback address http://127.0.0.1:<port>\n";
    return 2;
  }
  const qmapp::HeadlessOutcome outcome = qmapp::runHeadlessGame(options, std::cout);
  std::cout.flush();
  return outcome == qmapp::HeadlessOutcome::FAILED ? 1 : 0;
}
