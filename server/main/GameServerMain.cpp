// The loopback game server as a program for the run command:
//
//   qm_server PORT DATABASE KEY_FILE [--assets FOLDER] [--seed FILE] [--players FILE] [--starting-dia N]
//             [--min-gamedata-version VERSION] [--test-mode] [--sample-friends]
//
// PORT 0 picks a free port. A database without terms gets the sample gacha
// terms; --seed reads the news and presents of a seed file (see
// docs/loopback-server.md); --players seeds an empty database with the
// players of a seed file (see GameServer.h); --starting-dia gives each newly
// registered player N free crystals; --min-gamedata-version makes the sync
// answers ask for game data of at least VERSION; with --sample-friends the database's
// first player sends a friend request to each newly registered player.
// Once serving it prints one line
// "listening 127.0.0.1:<port>" on standard output. It stops on SIGINT or
// SIGTERM, or when a line "stop" arrives on standard input.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "server/GameServer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: qm_server PORT DATABASE KEY_FILE [--assets FOLDER] [--seed FILE] [--players FILE] "
               "[--starting-dia N] [--min-gamedata-version VERSION] [--test-mode] [--sample-friends]\n");
  return 2;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  qmserver::ServerOptions options;
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || port < 0 || port > 65535) return usage();
  options.port = static_cast<int>(port);
  options.database = argv[2];
  options.keyFile = argv[3];
  long long startingDia = 0;
  bool sampleFriends = false;
  std::string minGamedataVersion;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--test-mode") == 0) {
      options.testMode = true;
    } else if (std::strcmp(argv[i], "--sample-friends") == 0) {
      sampleFriends = true;
    } else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
      options.assetFolder = argv[++i];
    } else if (std::strcmp(argv[i], "--starting-dia") == 0 && i + 1 < argc) {
      startingDia = std::strtoll(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || startingDia < 0 || startingDia > 99999) return usage();
    } else if (std::strcmp(argv[i], "--min-gamedata-version") == 0 && i + 1 < argc) {
      minGamedataVersion = argv[++i];
      if (minGamedataVersion.empty()) return usage();
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      options.seedFile = argv[++i];
    } else if (std::strcmp(argv[i], "--players") == 0 && i + 1 < argc) {
      options.playersFile = argv[++i];
    } else {
      return usage();
    }
  }

  // The signals are taken by sigwait-style polling below, not by handlers.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  qmserver::GameServer server(options);
  std::string error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "qm_server: %s\n", error.c_str());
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
      std::fprintf(stderr, "qm_server: the server stopped\n");
      return 1;
    }
  }
  server.stop();
  return 0;
}
