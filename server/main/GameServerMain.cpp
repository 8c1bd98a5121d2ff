// The loopback game server as a program for the run command:
//
//   qm_server PORT DATABASE KEY_FILE [--assets FOLDER] [--players FILE]
//
// PORT 0 picks a free port; --players seeds an empty database with the
// players of a seed file (see GameServer.h). Once serving it prints one line
// "listening 127.0.0.1:<port>" on standard output. It stops on SIGINT or
// SIGTERM, or when a line "stop" arrives on standard input.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "server/GameServer.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qm_server PORT DATABASE KEY_FILE [--assets FOLDER] [--players FILE] [--test-mode]\n");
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

}  // namespace

int main(int argc, char** argv) {
  qmserver::ServerOptions options;
  if (argc > 4 && std::strcmp(argv[argc - 1], "--test-mode") == 0) {
    options.testMode = true;
    --argc;
  }
  if (argc < 4 || argc % 2 != 0) return usage();
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || port < 0 || port > 65535) return usage();
  options.port = static_cast<int>(port);
  options.database = argv[2];
  options.keyFile = argv[3];
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--assets") == 0) {
      options.assetFolder = argv[i + 1];
    } else if (std::strcmp(argv[i], "--players") == 0) {
      options.playersFile = argv[i + 1];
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
