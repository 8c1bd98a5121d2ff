// The headless game for the run command (see kHelp below).
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/HeadlessGame.h"
#include "kit/ParentDeath.h"

namespace {

// Turns the command line into HeadlessOptions, checks it and plays the game, with a
// HeadlessOutcome as the exit status. run() goes from the cheap checks to the costly ones: the
// arguments' form, the tie to the parent process, checkHeadlessOptions(), then runHeadlessGame().
// Each failed check returns at once, so the game starts only when all have passed. Exceptions
// leave run() and are turned into a message and a status in main(). The hints variable is shared
// because wrongArguments() and main() word their advice by it without seeing the options.
const char kHelp[] =
    "usage: qm_game --run FOLDER --package FOLDER --server URL --keys FILE [--name NAME] [--seconds N]\n"
    "               [--hints qm_game|scripts/run]\n"
    "\n"
    "Plays the game headless from the app-init entry against the game server at URL, as a new player\n"
    "would, and prints one line per thing a person would see (scenes, message boxes, taps, server\n"
    "requests); the game's own texts are Japanese. A second run in the same folder finds the player.\n"
    "\n"
    "  --run FOLDER      the game's writable folder (user data \"ODUD\" and its backup \"ODUDB\", settings,\n"
    "                    the copied data archive in arc/); created when missing\n"
    "  --package FOLDER  the app package: arc01.zip, Strings.plist and the splash layout\n"
    "                    (the build's sample-package folder)\n"
    "  --server URL      the game server, http://127.0.0.1:PORT (loopback only)\n"
    "  --keys FILE       the key file the server signs with\n"
    "  --name NAME       the name a new player registers with (default ほりお; the title takes 2 to 8\n"
    "                    characters, one line)\n"
    "  --seconds N       real seconds before the run gives up (default 60)\n"
    "  --hints WHOSE     whom the lines that say what to do speak to: qm_game (the default) names\n"
    "                    qm_game's options; scripts/run (which that command gives) names what its user\n"
    "                    can do: RUN_FOLDER (--run is its game/ folder), a folder to delete\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status:\n"
    "  0  the run reached its end in the home and every save of the user data was kept\n"
    "  1  the game stopped on an error message or an empty visitor list (a server without its sample\n"
    "     players), stalled (nothing happened for 600 s of game time) or did not reach its end within\n"
    "     the time (the line says whether it was playing or waiting, and on what)\n"
    "  2  wrong arguments\n"
    "  3  the package folder is missing or lacks a file\n"
    "  4  the key file cannot be read or is not key material\n"
    "  5  the server does not answer\n"
    "  6  the run folder cannot be created or written\n"
    "  7  the title refused the name\n"
    "  8  the user data could not be saved, so the run is not kept (this wins over 0 and 1)\n"
    "The game ends (as by SIGTERM) when the program that started it ends.\n"
    "On a failure the last line printed (standard output, or standard error for a check made before\n"
    "the game starts) says what failed and what to do.\n";

// Whose hints the lines of a failure give (--hints).
qmapp::HeadlessHints hints = qmapp::HeadlessHints::GAME;

// Hands back the exit status, so a caller can report and leave in one return. It speaks by the
// hints read so far: arguments are taken from left to right, so --hints affects only errors found
// after it.
int wrongArguments(const std::string& what) {
  std::cerr << "qm_game: " << what << " (see "
            << (hints == qmapp::HeadlessHints::RUN_COMMAND ? "scripts/run" : "qm_game") << " --help)\n";
  return static_cast<int>(qmapp::HeadlessOutcome::BAD_ARGUMENTS);
}

int run(int argc, char** argv) {
  // A pass of its own before the parsing, so help is given even when other arguments are wrong or
  // incomplete. It looks at values too: "--name -h" prints the help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kHelp;
      return 0;
    }
  }
  qmapp::HeadlessOptions options;
  // Arguments come in pairs of option and value, hence the step of 2. An option given twice keeps
  // its last value.
  for (int i = 1; i < argc; i += 2) {
    const std::string key = argv[i];
    // Points to the field a plain text option fills. It is null for --seconds and --hints, which
    // are checked and converted further down, and for unknown options.
    std::string* text = key == "--run"       ? &options.runFolder
                        : key == "--package" ? &options.packageFolder
                        : key == "--server"  ? &options.serverUrl
                        : key == "--keys"    ? &options.keyFile
                        : key == "--name"    ? &options.playerName
                                             : nullptr;
    // Comes before the check for a value, so a mistyped option at the end of the line is called
    // unknown and not short of a value.
    if (!text && key != "--seconds" && key != "--hints") return wrongArguments("unknown argument '" + key + "'");
    if (i + 1 >= argc) return wrongArguments(key + " needs a value");
    const std::string value = argv[i + 1];
    if (text) {
      *text = value;
      continue;
    }
    if (key == "--hints") {
      if (value != "qm_game" && value != "scripts/run")
        return wrongArguments("--hints takes qm_game or scripts/run, not '" + value + "'");
      options.hints = value == "scripts/run" ? qmapp::HeadlessHints::RUN_COMMAND : qmapp::HeadlessHints::GAME;
      // Copied out of the options, which are local to run() and gone by the time main() handles an
      // exception.
      hints = options.hints;
      continue;
    }
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    // The end pointer catches trailing text: "10s" stops at the "s" and is refused. A number too
    // large for long comes back from strtol as the largest long, which the upper bound refuses.
    if (value.empty() || *end != '\0' || seconds <= 0 || seconds > 86400)
      return wrongArguments("--seconds takes a whole number from 1 to 86400, not '" + value + "'");
    options.timeLimit = std::chrono::seconds(seconds);
  }
  for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"--run", &options.runFolder},
                                    {"--package", &options.packageFolder},
                                    {"--server", &options.serverUrl},
                                    {"--keys", &options.keyFile}}) {
    // An option given with an empty value is refused here as well. --name is not in the list, so
    // it may be left out.
    if (value->empty()) return wrongArguments(std::string(name) + " is required");
  }
  // The name box takes one line: a person cannot type a control character.
  if (std::any_of(options.playerName.begin(), options.playerName.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return wrongArguments(std::string(options.hints == qmapp::HeadlessHints::RUN_COMMAND ? "NAME" : "--name") +
                          " cannot hold a control character (a newline or a tab): the name box takes one line");
  const std::string loopback = "http://127.0.0.1:";
  // An address that does not begin with the loopback prefix leaves the port empty, and so fails
  // the next check with the same message.
  const std::string port = options.serverUrl.rfind(loopback, 0) == 0 ? options.serverUrl.substr(loopback.size()) : "";
  // The order matters: stol throws on text without a number, so the empty and non-digit cases are
  // sorted out first. A slash after the port is refused as a non-digit. Cutting to six digits
  // keeps stol from overflowing on a long run of digits: 1234567890123 is read as 123456, which is
  // already above 65535.
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || std::stol(port.substr(0, 6)) > 65535)
    return wrongArguments("the server must be a loopback address http://127.0.0.1:<port>, not '" + options.serverUrl + "'");

  // The run ends with the program that started it (a SIGTERM, which ends
  // the game), however that program ended: no game plays on for nobody.
  switch (kit::endWithParent(SIGTERM)) {
    case kit::ParentWatch::WATCHING:
      break;
    case kit::ParentWatch::PARENT_GONE:
      // With the parent already gone its end can no longer be noticed later, so the run has to
      // stop here.
      std::cerr << "qm_game: the program that started it has already ended, so the run stops\n";
      return static_cast<int>(qmapp::HeadlessOutcome::FAILED);
    case kit::ParentWatch::REFUSED:
      std::cerr << "qm_game: the system would not end the game with the program that started it ("
                << std::strerror(errno) << "), so the run stops\n";
      return static_cast<int>(qmapp::HeadlessOutcome::FAILED);
  }
  std::string message;
  const qmapp::HeadlessOutcome checked = qmapp::checkHeadlessOptions(options, message);
  // REACHED_HOME only means that the check found nothing wrong, as the game has not started yet;
  // any other outcome is the exit status itself.
  if (checked != qmapp::HeadlessOutcome::REACHED_HOME) {
    std::cerr << "qm_game: " << message << "\n";
    return static_cast<int>(checked);
  }
  const qmapp::HeadlessOutcome outcome = qmapp::runHeadlessGame(options, std::cout);
  std::cout.flush();
  return static_cast<int>(outcome);
}

}  // namespace

// The buffering is set before run() prints anything, since setvbuf has to come before the stream's
// first output; std::cout goes through stdout as long as the two stay synchronised.
int main(int argc, char** argv) {
  // One line at a time, so a pipe or a log follows the run as it happens
  // and an interrupted run loses nothing it printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A filesystem_error is also a std::exception, so its handler has to stand first; the general
  // one would otherwise take it and report FAILED in place of BAD_RUN_FOLDER.
  try {
    return run(argc, argv);
  } catch (const std::filesystem::filesystem_error& error) {
    // The game's lines go out before the error is written, so the failure stays the last line when
    // both streams end in the same terminal or log.
    std::cout.flush();
    // The error names a file, while the free space is asked for its folder: "game/ODUD" gives
    // "game". An error without a path gives an empty folder.
    const std::string folder = error.path1().empty() ? "" : error.path1().parent_path().string();
    std::cerr << "qm_game: a file of the run could not be used: " << error.what() << qmapp::lowFreeSpace(folder)
              << ": make its folder writable or " << qmapp::anotherRunFolder(hints) << "\n";
    return static_cast<int>(qmapp::HeadlessOutcome::BAD_RUN_FOLDER);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "qm_game: the run stopped on an unexpected error: " << error.what()
              << " (a fault of the program: the lines above show where it was)\n";
    return static_cast<int>(qmapp::HeadlessOutcome::FAILED);
  }
}
