#pragma once
// The run command's road for the app tests: the server program on a free
// loopback port and the headless game program, run twice in one run folder
// (the first run registers a player, the second finds it), once per test
// process. Every wait is bounded.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qmtest {

// A program started with its standard output (and with `withErrors` its
// standard error too) in a file.
class Program {
 public:
  Program(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& output,
          bool withErrors = false);
  ~Program();
  bool started() const { return pid_ > 0; }
  // The exit status; -1 when it has not ended within the time.
  int wait(std::chrono::seconds limit);
  void stop();
  // SIGINT, as Ctrl-C sends it.
  void interrupt();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The sample key material the server and the game share.
std::string sampleKeys();
// The port the server announces in its output, 0 when it did not within 10
// s, or (given the server) as soon as the server ended without serving.
int announcedPort(const std::filesystem::path& serverOutput, Program* server = nullptr);
// Runs the game once in runFolder; its exit status, its output in `out`.
int playGame(const std::filesystem::path& runFolder, int port, const std::string& name, std::string& out);
// Runs the game in runFolder against the server until it asks for a path
// that holds `path`, then stops it as Ctrl-C would while it waits for that
// answer, which never comes: the game stops at that request whatever its
// speed. Its exit status (-1 when the request did not come within the
// time), its output in `out`.
int playGameUntilRequest(const std::filesystem::path& runFolder, int port, const std::string& name,
                         const std::string& path, std::string& out);
// The server as the run command starts it: the sample seed, 33 starting
// crystals, a sample player's friend request to each new player, and the
// players of `players` (the sample players when empty) in a new database
// in `folder`; its output in `output`.
std::unique_ptr<Program> startRunServer(const std::filesystem::path& folder, int port,
                                        const std::filesystem::path& output, const std::string& players = "");

struct HeadlessRuns {
  std::string failure;       // why the runs could not be made; "" when they were
  int firstStatus = -1;
  std::string first;         // the first run's output: registration, tutorial, home
  int secondStatus = -1;
  std::string second;        // the second run's, under another name: title, home
  std::string server;        // the server's output of both runs
  std::filesystem::path runFolder;
};

// The two runs, made on the first call.
const HeadlessRuns& headlessRuns();

// Expects the lines in the text in order, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& lines);

}  // namespace qmtest
