// The loopback game server as a program for the run command (see kHelp
// below). The signals are taken by polling, not by handlers.
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kit/ParentDeath.h"
#include "server/GameServer.h"

namespace {

const char kHelp[] =
    "usage: qm_server PORT DATABASE KEY_FILE [--assets FOLDER] [--seed FILE] [--players FILE]\n"
    "                 [--starting-dia N] [--min-gamedata-version VERSION] [--test-mode] [--sample-friends]\n"
    "\n"
    "Serves the game's HTTP protocol on 127.0.0.1 only. Once serving it prints one line\n"
    "\"listening 127.0.0.1:<port>\" on standard output. It stops on SIGINT or SIGTERM, or when a line\n"
    "\"stop\" arrives on standard input (end of input is ignored), and when the program that started\n"
    "it ends, however it ended (the system sends a SIGTERM). A signed request it cannot serve (the\n"
    "database failed: 500; its lock was held past the wait: 503; no player has the path's uid: 400)\n"
    "gets a line \"qm_server: ...\" on standard error. See docs/loopback-server.md.\n"
    "\n"
    "  PORT               the port to listen on; 0 picks a free one\n"
    "  DATABASE           the players' SQLite database, created when missing; one without terms gets\n"
    "                     the sample gacha terms\n"
    "  KEY_FILE           the key file the server signs with (the game uses the same one)\n"
    "  --assets FOLDER    serves the folder's files under /assets/ (the remote asset update)\n"
    "  --seed FILE        reads the news and presents of a seed file\n"
    "  --players FILE     seeds an empty database with the players of a seed file\n"
    "  --starting-dia N   gives each newly registered player N free crystals (0 to 99999)\n"
    "  --min-gamedata-version VERSION\n"
    "                     the sync answers ask for game data of at least VERSION\n"
    "  --test-mode        serves the developer's present grants and lets a request's /debug_ts/ set\n"
    "                     the clock of its answer (for the tests)\n"
    "  --sample-friends   the database's first player sends each newly registered player a friend\n"
    "                     request\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status:\n"
    "  0  stopped on request (\"stop\", SIGINT or SIGTERM)\n"
    "  1  could not start (key file, database, seed file, asset folder, port taken, open-file limit) or\n"
    "     stopped on its own; the line \"qm_server: ...\" on standard error says why\n"
    "  2  wrong arguments\n";

int wrongArguments(const std::string& what) {
  std::fprintf(stderr, "qm_server: %s (see qm_server --help)\n", what.c_str());
  return 2;
}

// A whole number from low to high, or false.
bool wholeNumber(const char* text, long long low, long long high, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return *text != '\0' && *end == '\0' && out >= low && out <= high;
}

// True when standard input holds a line "stop"; end of input is ignored,
// so the server also runs with its input closed.
bool stopRequested(std::string& pending, bool& inputOpen) {
  if (!inputOpen) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char buf[256];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) {
    inputOpen = false;
    return false;
  }
  pending.append(buf, static_cast<size_t>(n));
  size_t eol;
  while ((eol = pending.find('\n')) != std::string::npos) {
    std::string line = pending.substr(0, eol);
    pending.erase(0, eol + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "stop") return true;
  }
  return false;
}

// The sample terms of the sample game data (sample/game/MstGacha.csv,
// MstFieldCategory.csv): gachas "1" and "2" and the event planet "502" open
// for years.
void seedSampleTerms(qmserver::GameServer& server) {
  server.withStore([](qmserver::PlayerStore& store) {
    if (!store.terms().empty()) return;
    store.setTerm({"gacha", "1", "2026-01-01 00:00:00", "2036-12-31 23:59:59", "いつものペットが出るガチャ"});
    store.setTerm({"gacha", "2", "2026-01-01 00:00:00", "2036-12-31 23:59:59", "星のペットが出やすいガチャ"});
    // Gacha "3", whose item list is empty, had its term and is over.
    store.setTerm({"gacha", "3", "2026-01-01 00:00:00", "2026-06-30 23:59:59", "準備中のガチャ"});
    // The sample event planet "502" open by its term.
    store.setTerm({"planet", "502", "2026-01-01 00:00:00", "2036-12-31 23:59:59", "記念の星"});
  });
}

// The player who sends the friend requests of sample mode: the database's
// first player (the first of the seeded players); 0 when there is none.
int64_t sampleRequester(qmserver::GameServer& server) {
  int64_t requester = 0;
  server.withStore([&](qmserver::PlayerStore& store) {
    const std::vector<qmserver::Player> players = store.players();
    if (!players.empty()) requester = players.front().number;
  });
  return requester;
}

// Why 127.0.0.1:port cannot be bound, as the system's error number (the
// server's own error does not tell a taken port from a forbidden one); 0
// when a socket binds there now.
int bindFailure(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return errno;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int failure = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(fd);
  return failure;
}

// The open-file limit, raised toward the hard limit as far as the server
// uses it; "" when it is enough to start, else the line that says so (the
// database would be the first to fail, for want of a file).
std::string openFileShortage() {
  const std::optional<unsigned long> limit = qmserver::raiseOpenFileLimit(qmserver::kMaxConnections + 64);
  if (!limit || *limit >= qmserver::kMinOpenFiles) return "";
  const std::string least = std::to_string(qmserver::kMinOpenFiles);
  return "the open-file limit is " + std::to_string(*limit) + " (ulimit -n) and the server needs at least " +
         least + " (its own files and room for connections): raise it with ulimit -n " + least + " or more";
}

// The line for a server that could not start, naming what was at fault
// (the server's error begins with the part it could not use) and what to
// do about it.
std::string startFailure(const qmserver::ServerOptions& options, const std::string& error) {
  auto starts = [&error](const char* prefix) { return error.rfind(prefix, 0) == 0; };
  if (starts("cannot bind")) {
    const int failure = bindFailure(options.port);
    const std::string line = "cannot listen on 127.0.0.1:" + std::to_string(options.port);
    const char* const another = "give another PORT (0 picks a free one)";
    if (failure == EADDRINUSE) return line + ": another program has the port: stop it, or " + another;
    return line + (failure ? std::string(" (") + std::strerror(failure) + ")" : "") + ": " + another;
  }
  if (starts("key file")) {
    return "the key file " + options.keyFile + " cannot be used (" + error.substr(std::strlen("key file: ")) +
           "): give the key file the game signs with too";
  }
  if (starts("seed file") || starts("players file") || starts("asset folder") || starts("the open-file limit"))
    return error;
  // The rest is the database's, in SQLite's words.
  const std::string database = "the database " + options.database;
  if (error.find("not a database") != std::string::npos) {
    return database + " is not an SQLite database (" + error +
           "): delete or move it, and the server makes a new, empty one in its place";
  }
  return database + " cannot be used (" + error +
         "): check that its folder exists and can be written, and that the disk has room";
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  qmserver::ServerOptions options;
  long long startingDia = 0;
  bool sampleFriends = false;
  std::string minGamedataVersion;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    const bool takesValue = key == "--assets" || key == "--starting-dia" || key == "--seed" || key == "--players" ||
                            key == "--min-gamedata-version";
    if (takesValue && i + 1 >= argc) return wrongArguments(key + " needs a value");
    if (key == "--test-mode") {
      options.testMode = true;
    } else if (key == "--sample-friends") {
      sampleFriends = true;
    } else if (key == "--assets") {
      options.assetFolder = argv[++i];
    } else if (key == "--starting-dia") {
      if (!wholeNumber(argv[++i], 0, 99999, startingDia))
        return wrongArguments(std::string("--starting-dia takes a whole number from 0 to 99999, not '") + argv[i] + "'");
    } else if (key == "--min-gamedata-version") {
      minGamedataVersion = argv[++i];
      if (minGamedataVersion.empty()) return wrongArguments("--min-gamedata-version needs a version");
    } else if (key == "--seed") {
      options.seedFile = argv[++i];
    } else if (key == "--players") {
      options.playersFile = argv[++i];
    } else if (key.rfind("--", 0) == 0) {
      return wrongArguments("unknown option '" + key + "'");
    } else if (positional.size() < 3) {
      positional.push_back(argv[i]);
    } else {
      return wrongArguments("unexpected argument '" + key + "'");
    }
  }
  static const char* const kNames[] = {"PORT", "DATABASE", "KEY_FILE"};
  if (positional.size() < 3) return wrongArguments(std::string(kNames[positional.size()]) + " is missing");
  long long port = 0;
  if (!wholeNumber(positional[0], 0, 65535, port))
    return wrongArguments(std::string("PORT takes a number from 0 to 65535, not '") + positional[0] + "'");
  options.port = static_cast<int>(port);
  options.database = positional[1];
  options.keyFile = positional[2];

  // The signals are taken by sigwait-style polling below, not by handlers.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Ends with the program that started it, by a SIGTERM taken below: a
  // starter killed outright leaves no server holding its port and files.
  switch (kit::endWithParent(SIGTERM)) {
    case kit::ParentWatch::WATCHING:
      break;
    case kit::ParentWatch::PARENT_GONE:
      std::fprintf(stderr, "qm_server: the program that started it has already ended: nothing to serve\n");
      return 1;
    case kit::ParentWatch::REFUSED:
      std::fprintf(stderr,
                   "qm_server: could not start: the system would not end it with the program that started it "
                   "(%s)\n",
                   std::strerror(errno));
      return 1;
  }

  // Large blocks (request bodies and their copies) go back to the system
  // once freed; with the allocator's sliding threshold the arenas of the
  // polling and answering threads would each keep the largest bodies they
  // ever held.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // A signed request the server could not serve is said here.
  options.onProblem = [](const std::string& line) { std::fprintf(stderr, "qm_server: %s\n", line.c_str()); };
  qmserver::GameServer server(options);
  std::string error = openFileShortage();
  if (!error.empty()) {
    std::fprintf(stderr, "qm_server: could not start: %s\n", error.c_str());
    return 1;
  }
  if (!server.start(&error)) {
    std::fprintf(stderr, "qm_server: could not start: %s\n", startFailure(options, error).c_str());
    return 1;
  }
  server.switches().setStartingDia(startingDia);
  if (!minGamedataVersion.empty()) server.switches().setMinimumVersions("", minGamedataVersion);
  seedSampleTerms(server);
  if (sampleFriends) server.switches().setSampleRequester(sampleRequester(server));
  std::cout << "listening " << server.host() << std::endl;

  std::string pending;
  bool inputOpen = true;
  const timespec tick{0, 100 * 1000 * 1000};
  for (;;) {
    const int sig = sigtimedwait(&signals, nullptr, &tick);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (stopRequested(pending, inputOpen)) break;
    if (!server.isRunning()) {
      std::fprintf(stderr, "qm_server: the server stopped serving on its own: start it again\n");
      return 1;
    }
  }
  server.stop();
  return 0;
}
