// The programs of the run command on the roads off the happy path: each
// case is a row (arguments, files made for it, exit status, the line that
// must say what failed), run against the real programs, each bounded in
// time. The game's rows that reach the title use one loopback server.
#include <gmock/gmock.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "HeadlessRun.h"
#include "LoopbackProxy.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

struct Row {
  const char* what;
  std::string exe;
  std::vector<std::string> args;  // "{tmp}" is the row's folder, "{port}" the server's port
  std::function<void(const fs::path& tmp)> prepare;
  int status;
  std::vector<std::string> lines;  // each somewhere in the output
  int seconds = 10;                // the time the program may take
  std::vector<std::string> absent = {};  // each nowhere in the output
};

const std::string kGame = QM_GAME_EXE;
const std::string kServer = QM_SERVER_EXE;
const std::string kRun = std::string(QM_SOURCE_DIR_PATH) + "/scripts/run";
const std::string kPackage = QM_SAMPLE_PACKAGE_DIR;

// The game's arguments with these replaced or added.
std::vector<std::string> gameArgs(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::pair<std::string, std::string>> options = {
      {"--run", "{tmp}/run"}, {"--package", kPackage}, {"--server", "http://127.0.0.1:{port}"},
      {"--keys", sampleKeys()}, {"--seconds", "60"}};
  for (const auto& change : changes) {
    auto it = std::find_if(options.begin(), options.end(), [&change](const auto& o) { return o.first == change.first; });
    if (it == options.end()) {
      options.push_back(change);
    } else {
      it->second = change.second;
    }
  }
  std::vector<std::string> args;
  for (const auto& [key, value] : options) {
    args.push_back(key);
    args.push_back(value);
  }
  return args;
}

std::string expand(std::string text, const fs::path& tmp, int port) {
  for (const auto& [token, value] : {std::pair<std::string, std::string>{"{tmp}", tmp.string()},
                                     {"{port}", std::to_string(port)}}) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
      text.replace(at, token.size(), value);
  }
  return text;
}

void copyPackageWithout(const fs::path& to, const std::string& missing) {
  fs::copy(kPackage, to, fs::copy_options::recursive);
  fs::remove(to / missing);
}

class ProgramFailuresTest : public KitTest {
 protected:
  // The server of the rows that reach the title; 0 when it did not start.
  int serverPort() {
    if (!server_) {
      server_ = std::make_unique<Program>(
          kServer, std::vector<std::string>{"0", (tempDir() / "players.sqlite").string(), sampleKeys(), "--assets",
                                            std::string(QM_SOURCE_DIR_PATH) + "/sample/remote"},
          tempDir() / "server.out");
      port_ = server_->started() ? announcedPort(tempDir() / "server.out") : 0;
    }
    return port_;
  }

  // A loopback port that takes connections and never answers; 0 when none.
  int silentPort() {
    if (silent_ < 0) {
      silent_ = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      if (silent_ < 0 || ::bind(silent_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(silent_, 4) != 0 ||
          ::getsockname(silent_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
      silentPortNumber_ = ntohs(address.sin_port);
    }
    return silentPortNumber_;
  }

  void TearDown() override {
    if (silent_ >= 0) ::close(silent_);
    if (server_) {
      server_->stop();
      server_->wait(std::chrono::seconds(10));
    }
    KitTest::TearDown();
  }

  void check(const Row& row) {
    SCOPED_TRACE(row.what);
    const fs::path tmp = tempDir() / ("row" + std::to_string(++rows_));
    fs::create_directories(tmp);
    if (row.prepare) row.prepare(tmp);
    std::vector<std::string> args;
    for (const std::string& arg : row.args) args.push_back(expand(arg, tmp, port_));
    const auto started = std::chrono::steady_clock::now();
    Program program(row.exe, args, tmp / "output", true);
    ASSERT_TRUE(program.started());
    const int status = program.wait(std::chrono::seconds(row.seconds));
    const std::string output = readFile(tmp / "output");
    ASSERT_NE(status, -1) << "still running after " << row.seconds << " s:\n" << output;
    EXPECT_EQ(status, row.status) << output;
    for (const std::string& line : row.lines) EXPECT_THAT(output, HasSubstr(expand(line, tmp, port_)));
    for (const std::string& text : row.absent)
      EXPECT_THAT(output, ::testing::Not(HasSubstr(expand(text, tmp, port_))));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(row.seconds));
  }

 private:
  std::unique_ptr<Program> server_;
  int port_ = 0;
  int rows_ = 0;
  int silent_ = -1;
  int silentPortNumber_ = 0;
};

TEST_F(ProgramFailuresTest, HelpExplainsTheOptionsAndExitCodesAndRunsNothing) {
  for (const std::string& exe : {kGame, kServer, kRun, std::string(QM_ARCHIVE_PASSWORD_EXE)}) {
    for (const char* option : {"--help", "-h"}) {
      check({option, exe, {option}, nullptr, 0, {"usage: ", "Exit status", "  2  "}});
    }
  }
}

// The project's other commands answer --help with what they do and run
// nothing (a build, an apt-get or a fuzz run would take minutes); the text
// ends where the help ends, before the script's own lines.
TEST_F(ProgramFailuresTest, TheOtherCommandsAnswerHelpAndRunNothing) {
  const std::string source = QM_SOURCE_DIR_PATH;
  for (const char* command : {"scripts/install-deps", "scripts/test", "scripts/fuzz", "bench/first-run-cpu", ".ci/run"}) {
    check({command, source + "/" + command, {"--help"}, nullptr, 0, {command}, 5, {"set -e", "pipefail"}});
  }
  check({"an unknown argument", source + "/scripts/install-deps", {"--all"}, nullptr, 2, {"unknown argument '--all'"}, 5});
}

TEST_F(ProgramFailuresTest, EachFailureEndsAtOnceWithItsExitStatusAndALineSayingWhatFailed) {
  ASSERT_NE(serverPort(), 0);
  // "At once": each row ends within this, under the sanitizers too (a row
  // takes a fraction of a second; a hang of any length fails its row).
  constexpr int kAtOnce = 5;
  auto writeAt = [](const char* name, std::string content) {
    return [name, content](const fs::path& tmp) { writeFile(tmp / name, content); };
  };
  const std::string newPlayer = "player: no saved player found in {tmp}/run: registering a new one";
  const std::string tooLong = "名前は2文字以上8文字以内で入力してください";
  const std::string badCharacter = "名前に使えない文字が含まれています";
  const Row rows[] = {
      // Wrong arguments, named.
      {"an unknown option", kGame, gameArgs({{"--colour", "red"}}), nullptr, 2, {"unknown argument '--colour'"}},
      {"an option without its value", kGame, {"--run"}, nullptr, 2, {"--run needs a value"}},
      {"a required option left out", kGame, {"--run", "{tmp}/run", "--package", kPackage}, nullptr, 2,
       {"--server is required"}},
      {"seconds that are no number", kGame, gameArgs({{"--seconds", "soon"}}), nullptr, 2,
       {"--seconds takes a whole number from 1 to 86400, not 'soon'"}},
      {"a server off the loopback", kGame, gameArgs({{"--server", "http://10.0.0.1:80"}}), nullptr, 2,
       {"loopback address", "'http://10.0.0.1:80'"}},
      {"a name of two lines", kGame, gameArgs({{"--name", "ほり\nお"}}), nullptr, 2,
       {"--name cannot hold a control character"}},
      {"no server arguments", kServer, {}, nullptr, 2, {"PORT is missing"}},
      {"a port out of range", kServer, {"70000", "{tmp}/db", sampleKeys()}, nullptr, 2,
       {"PORT takes a number from 0 to 65535, not '70000'"}},
      {"an unknown server option", kServer, {"0", "{tmp}/db", sampleKeys(), "--colour"}, nullptr, 2,
       {"unknown option '--colour'"}},
      {"crystals that are no number", kServer, {"0", "{tmp}/db", sampleKeys(), "--starting-dia", "many"}, nullptr, 2,
       {"--starting-dia takes a whole number"}},
      {"an unknown run option", kRun, {"--fast"}, nullptr, 2, {"unknown option '--fast'"}},
      {"three run arguments", kRun, {"a", "b", "c"}, nullptr, 2, {"at most two arguments"}},
      // What the run needs, checked before the game starts.
      {"a missing package folder", kGame, gameArgs({{"--package", "{tmp}/nowhere"}}), nullptr, 3,
       {"the package folder {tmp}/nowhere is not a folder"}},
      {"an empty package folder", kGame, gameArgs({{"--package", "{tmp}/package"}}),
       [](const fs::path& tmp) { fs::create_directories(tmp / "package"); }, 3,
       {"lacks a usable arc01.zip (it is missing)"}},
      {"a package without its texts", kGame, gameArgs({{"--package", "{tmp}/package"}}),
       [](const fs::path& tmp) { copyPackageWithout(tmp / "package", "Strings.plist"); }, 3,
       {"lacks a usable Strings.plist"}},
      {"a package whose archive is a folder", kGame, gameArgs({{"--package", "{tmp}/package"}}),
       [](const fs::path& tmp) {
         copyPackageWithout(tmp / "package", "arc01.zip");
         fs::create_directories(tmp / "package" / "arc01.zip");
       },
       3, {"lacks a usable arc01.zip (it is not a file)"}},
      {"a missing key file", kGame, gameArgs({{"--keys", "{tmp}/keys.json"}}), nullptr, 4,
       {"the key file {tmp}/keys.json cannot be used (the key file cannot be opened)"}},
      {"a key file that is no JSON", kGame, gameArgs({{"--keys", "{tmp}/keys.json"}}), writeAt("keys.json", "keys"),
       4, {"cannot be used (the key file is not a JSON object)"}},
      {"a key file of wrong sizes", kGame, gameArgs({{"--keys", "{tmp}/keys.json"}}),
       writeAt("keys.json", R"({"key_array_2":[],"xor_key":"","store_key_table":""})"), 4,
       {"key_array_2 must hold 60 entries"}},
      {"a run folder that is a file", kGame, gameArgs({{"--run", "{tmp}/file"}}), writeAt("file", "x"), 6,
       {"the run folder {tmp}/file is a file, not a folder: move that file away or choose another with --run"}},
      {"a run folder under a file", kGame, gameArgs({{"--run", "{tmp}/file/run"}}), writeAt("file", "x"), 6,
       {"the run folder {tmp}/file/run cannot be created: {tmp}/file is a file, not a folder"}},
      {"a run folder the run command cannot create", kRun, {"ほりお", "{tmp}/file/run"}, writeAt("file", "x"), 6,
       {"the run folder {tmp}/file/run cannot be created ({tmp}/file is a file, not a folder): give another "
        "RUN_FOLDER"}},
      {"a database that is not SQLite", kServer, {"0", "{tmp}/db", sampleKeys()}, writeAt("db", std::string(200, 'x')),
       1, {"qm_server: could not start: the database {tmp}/db is not an SQLite database", "delete or move it"}},
      {"an archive password from a key file that is no JSON", QM_ARCHIVE_PASSWORD_EXE, {"{tmp}/keys.json"},
       writeAt("keys.json", "keys"), 1, {"qm_archive_password: the key file {tmp}/keys.json cannot be used"}},
      {"an archive password without its key file", QM_ARCHIVE_PASSWORD_EXE, {}, nullptr, 2,
       {"usage: qm_archive_password KEY_FILE"}},
      {"a server key file that is no JSON", kServer, {"0", "{tmp}/db", "{tmp}/keys.json"}, writeAt("keys.json", "keys"),
       1, {"qm_server: could not start: the key file {tmp}/keys.json cannot be used"}},
      // The fixture's server holds its port.
      {"a server port another program has", kServer, {"{port}", "{tmp}/db", sampleKeys()}, nullptr, 1,
       {"qm_server: could not start: cannot listen on 127.0.0.1:{port}: another program has the port"},
       kAtOnce, {"database"}},
      // Found by the game.
      {"a server that does not answer", kGame, gameArgs({{"--server", "http://127.0.0.1:1"}}), nullptr, 5,
       {"request: GET /usr/appver/do -> -1", "failed: the server at http://127.0.0.1:1 does not answer"}, kAtOnce},
      {"a name of 200 characters", kGame, gameArgs({{"--name", std::string(200, 'a')}}), nullptr, 7,
       {newPlayer, tooLong, "failed: the title refused the name"}, kAtOnce},
      {"an empty name", kGame, gameArgs({{"--name", ""}}), nullptr, 7,
       {newPlayer, tooLong, "failed: the title refused the name \"\""}, kAtOnce},
      {"a name with a quote", kGame, gameArgs({{"--name", "ほり\"お"}}), nullptr, 7,
       {newPlayer, badCharacter, "failed: the title refused the name"}, kAtOnce},
      // A damaged user file without a backup is set aside and said so; the
      // game then registers a new player (a name it refuses ends the row).
      {"a damaged user file", kGame, gameArgs({{"--name", ""}}), writeAt("run/ODUD", "damaged bytes"), 7,
       {"user data: {tmp}/run/ODUD could not be read; it was set aside as ODUD.unreadable", newPlayer}, kAtOnce},
      // The store writes beside its file first: a folder in that place
      // makes every save fail while the run folder itself stays writable.
      // The first failed save ends the run, its file named once.
      {"user data that cannot be saved", kGame, gameArgs({{"--seconds", "15"}, {"--name", "テスト"}}),
       [](const fs::path& tmp) {
         fs::create_directories(tmp / "run" / "ODUD.new");
         writeFile(tmp / "run" / "ODUD.new" / "in-the-way", "x");
       },
       8,
       {"failed: the user data could not be saved to {tmp}/run/ODUD, so the run stops here: make {tmp}/run writable "
        "and run again"},
       kAtOnce, {"save failed"}},
  };
  for (Row row : rows) {
    row.seconds = kAtOnce;
    check(row);
  }
}

// Under scripts/run (--hints scripts/run) the lines say what that command's
// user can do: a RUN_FOLDER, a folder to delete, never an option of qm_game.
TEST_F(ProgramFailuresTest, UnderTheRunCommandTheHintsNameWhatItsUserCanDo) {
  auto runCommand = [](std::vector<std::pair<std::string, std::string>> changes) {
    changes.push_back({"--hints", "scripts/run"});
    return gameArgs(changes);
  };
  const Row rows[] = {
      {"a game folder that is a file", kGame, runCommand({{"--run", "{tmp}/file"}}),
       [](const fs::path& tmp) { writeFile(tmp / "file", "x"); }, 6,
       {"the game folder {tmp}/file is a file, not a folder: move that file away or give scripts/run another "
        "RUN_FOLDER"},
       10, {"--run"}},
      {"a package folder without its archive", kGame, runCommand({{"--package", "{tmp}/package"}}),
       [](const fs::path& tmp) { fs::create_directories(tmp / "package"); }, 3,
       {"lacks a usable arc01.zip (it is missing): run scripts/run again, which builds it"}, 10, {"--package", "cmake"}},
      {"a name of two lines", kGame, runCommand({{"--name", "ほり\nお"}}), nullptr, 2,
       {"NAME cannot hold a control character", "(see scripts/run --help)"}, 10, {"--name", "qm_game --help"}},
      {"a server that does not answer", kGame, runCommand({{"--server", "http://127.0.0.1:1"}}), nullptr, 5,
       {"failed: the server at http://127.0.0.1:1 does not answer (scripts/run says below what became of it)"}, 30,
       {"--server", "qm_server"}},
      {"hints for nobody", kGame, gameArgs({{"--hints", "everyone"}}), nullptr, 2,
       {"--hints takes qm_game or scripts/run, not 'everyone'"}},
  };
  for (const Row& row : rows) check(row);
}

// A request the server refused: the line says what the status means for
// this server and what to do, and claims nothing of the server's log that
// the log does not hold (it leaves refused signatures out).
TEST_F(ProgramFailuresTest, ARefusedRequestSaysWhatItMeansAndWhatToDo) {
  ASSERT_NE(serverPort(), 0);
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  // The shared runs' player, which the fixture's server (its own database)
  // does not know.
  const fs::path saved = runs.runFolder;
  auto savedPlayer = [saved](const fs::path& tmp) { fs::copy(saved, tmp / "run", fs::copy_options::recursive); };
  const std::string otherKeys = std::string(QM_SOURCE_DIR_PATH) + "/tests/fixtures/keys/TEST-ONLY-keys.json";
  const Row rows[] = {
      {"a key file the server does not sign with", kGame, gameArgs({{"--keys", otherKeys}}), nullptr, 1,
       {"failed: the game stopped on a message after the server answered GET /usr/appver/do with 403: the request's "
        "signature did not match, so the game's key file " + otherKeys + " and the server's differ: give qm_game the "
        "key file the server was started with (--keys)"},
       30, {"log"}},
      {"a saved player the server's database does not hold", kGame, gameArgs({}), savedPlayer, 1,
       {"with 400: if qm_server's standard error says no player has the uid, the server's database does not hold the "
        "player saved in {tmp}/run: delete {tmp}/run to register a new player"},
       30},
      {"the same under the run command", kGame, gameArgs({{"--hints", "scripts/run"}}), savedPlayer, 1,
       {"with 400: if the server's log below says no player has the uid, {tmp}/players.sqlite does not hold the "
        "player saved in {tmp}/run: delete {tmp}/run to register a new player"},
       30},
  };
  for (const Row& row : rows) check(row);
}

// A run that reaches its time limit says where the game was, and whether it
// was still playing or waited on something that never came: playing against
// a server that answers each request late, waiting (naming the request and
// for how long) against one that takes the request and never answers.
TEST_F(ProgramFailuresTest, TheTimeLimitSaysWhereTheGameWasAndWhetherItWasPlaying) {
  ASSERT_NE(serverPort(), 0);
  const int silent = silentPort();
  ASSERT_NE(silent, 0);
  // The slowed server holds the sample players, so that the run has more
  // than the limit's worth of requests before it, however fast the build:
  // without them it would end at the empty visitor list.
  const fs::path playedOut = tempDir() / "played.out";
  Program played(kServer,
                 {"0", (tempDir() / "played.sqlite").string(), sampleKeys(), "--assets",
                  std::string(QM_SOURCE_DIR_PATH) + "/sample/remote", "--players",
                  std::string(QM_SOURCE_DIR_PATH) + "/sample/server/SamplePlayers.json"},
                 playedOut);
  const int playedPort = played.started() ? announcedPort(playedOut) : 0;
  ASSERT_NE(playedPort, 0) << readFile(playedOut);
  LoopbackProxy slow(playedPort, "", std::chrono::milliseconds(500));
  ASSERT_NE(slow.port(), 0);
  const Row rows[] = {
      // Requests and lines keep coming; none is awaited for long.
      {"a limit shorter than the run", kGame,
       gameArgs({{"--seconds", "8"}, {"--server", "http://127.0.0.1:" + std::to_string(slow.port())}}), nullptr, 1,
       {"request: GET /usr/appver/do -> 200", "failed: the time limit of 8 s was reached in scene ",
        "; the last line, ", ": the game was still playing: give it more time with --seconds"},
       20, {"waiting on"}},
      // The version check waits for an answer that never comes.
      {"a server that takes the request and never answers", kGame,
       gameArgs({{"--seconds", "8"}, {"--server", "http://127.0.0.1:" + std::to_string(silent)}}), nullptr, 1,
       {"failed: the time limit of 8 s was reached in scene ZDSceneSplashScreen; the last line, ",
        "\"scene: ZDSceneSplashScreen\": the game was waiting on GET /usr/appver/do, which had not ended after "},
       20, {"still playing"}},
  };
  for (const Row& row : rows) check(row);
  // How long it waited: from the request's start (within the first few
  // seconds) to the limit.
  const std::string waited = readFile(tempDir() / "row2" / "output");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(waited, m, std::regex("which had not ended after ([0-9]+\\.[0-9]) s"))) << waited;
  EXPECT_GE(std::stod(m[1]), 4.0);
  EXPECT_LE(std::stod(m[1]), 8.0);
  played.stop();
  EXPECT_EQ(played.wait(std::chrono::seconds(10)), 0);
}

// A server without other players gives the mine's helper choice an empty
// visitor list, which no player gets past: the run ends there with what to
// do (the sample players come with qm_server's --players), not at a stall.
// Each row has a server of its own, since a row's player would be the next
// row's visitor.
TEST_F(ProgramFailuresTest, AnEmptyVisitorListEndsTheRunWithWhatToDo) {
  ASSERT_NE(serverPort(), 0);
  const fs::path lonelyOut = tempDir() / "lonely.out";
  Program lonely(kServer,
                 {"0", (tempDir() / "lonely.sqlite").string(), sampleKeys(), "--assets",
                  std::string(QM_SOURCE_DIR_PATH) + "/sample/remote"},
                 lonelyOut);
  const int lonelyPort = lonely.started() ? announcedPort(lonelyOut) : 0;
  ASSERT_NE(lonelyPort, 0) << readFile(lonelyOut);
  const std::string empty = "failed: the helper choice's visitor list is empty (\"連れていけるペットがいません\"): the "
                            "server has no other players to offer";
  const Row rows[] = {
      {"by hand", kGame, gameArgs({{"--seconds", "120"}}), nullptr, 1,
       {"request: GET /fri/vstlist/do -> 200", empty,
        ": start qm_server with --players FILE on a new database (the sample players: "
        "sample/server/SamplePlayers.json"},
       60, {"nothing happened", "time limit"}},
      {"under the run command", kGame,
       gameArgs({{"--seconds", "120"},
                 {"--hints", "scripts/run"},
                 {"--server", "http://127.0.0.1:" + std::to_string(lonelyPort)}}),
       nullptr, 1, {empty, "RUN_FOLDER's was made without them: delete RUN_FOLDER to start over"}, 60,
       {"nothing happened", "time limit", "qm_server"}},
  };
  for (const Row& row : rows) check(row);
  lonely.stop();
  EXPECT_EQ(lonely.wait(std::chrono::seconds(10)), 0);
}

// Two runs in one folder would each overwrite the other's saves: while one
// holds the folder, another is refused before it builds or starts anything.
TEST_F(ProgramFailuresTest, ARunFolderInUseIsRefused) {
  const fs::path run = tempDir() / "busy";
  fs::create_directories(run);
  const int held = ::open((run / ".lock").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // The line names the holder, this test, and how to end it.
  const std::string pid = std::to_string(getpid());
  check({"a run folder in use", kRun, {"ほりお", run.string()}, nullptr, 13,
         {"another run is using the run folder " + run.string() + " (held by process " + pid + " (app_tests))",
          "end it with kill " + pid + ","},
         10});
  EXPECT_FALSE(fs::exists(run / "server.in")) << "nothing was started";
  ::close(held);
}

TEST_F(ProgramFailuresTest, TheGameSendsEachLineAsItHappens) {
  // A server that never answers: the game prints its first line and then
  // waits on the version check until its limit, so it is still running
  // when the line is read.
  const int silent = silentPort();
  ASSERT_NE(silent, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::vector<std::string> args = gameArgs({{"--name", "テスト"}, {"--server", "http://127.0.0.1:{port}"}});
  for (std::string& arg : args) arg = expand(arg, tempDir() / "live", silent);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    std::vector<char*> argv{const_cast<char*>(kGame.c_str())};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(kGame.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  // The first line comes through the pipe while the game still runs: a
  // block-buffered output would hold it until 4 KB or the end.
  std::string received;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{pipeEnds[0], POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  int raw = 0;
  const bool stillRunning = waitpid(pid, &raw, WNOHANG) == 0;
  kill(pid, SIGKILL);
  waitpid(pid, &raw, 0);
  close(pipeEnds[0]);
  EXPECT_TRUE(stillRunning);
  EXPECT_THAT(received, ::testing::StartsWith("scene: ZDSceneSplashScreen\n"));
}

// While it stands, the test process takes in the orphans of the programs it
// starts, so that it can see how they ended.
struct Subreaper {
  Subreaper() { taken = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  bool taken = false;
};

// A program the test took in, by the pid its starter wrote to `dir/pidFile`;
// `raw` its wait status once it ended.
struct Orphan {
  const char* name;
  fs::path out;  // its output
  pid_t pid;
  int raw = -1;
};

Orphan orphanOf(const char* name, const fs::path& dir, const char* pidFile, const char* outFile) {
  return {name, dir / outFile, static_cast<pid_t>(std::stoi(readFile(dir / pidFile)))};
}

// Waits up to `seconds` for each orphan to end; one still running then is a
// failure, and is killed.
void reapWithin(std::vector<Orphan>& orphans, int seconds) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (Orphan& orphan : orphans) {
    while (waitpid(orphan.pid, &orphan.raw, WNOHANG) != orphan.pid && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (Orphan& orphan : orphans) {
    if (orphan.raw != -1) continue;
    ADD_FAILURE() << orphan.name << " still running " << seconds << " s after its starter had ended:\n"
                  << readFile(orphan.out);
    kill(orphan.pid, SIGKILL);
    waitpid(orphan.pid, nullptr, 0);
  }
}

// The programs of a run end with the program that started them, however it
// ended: a parent of both killed with SIGKILL, as a killed scripts/run is,
// leaves neither a server holding the run folder's port and lock nor a game
// behind. The parent is bash, whose background children both programs are,
// as scripts/run starts them; the test takes the orphans in to see how
// they ended.
TEST_F(ProgramFailuresTest, TheProgramsEndWithTheParentThatStartedThem) {
  const int silent = silentPort();
  ASSERT_NE(silent, 0);
  const fs::path dir = tempDir() / "parent";
  fs::create_directories(dir);
  const std::string script =
      "echo $$ >\"$3/parent.pid\"\n"
      "\"$1\" 0 \"$3/players.sqlite\" \"$4\" >\"$3/server.out\" 2>&1 &\n"
      "echo $! >\"$3/server.pid\"\n"
      "\"$2\" --run \"$3/run\" --package \"$5\" --server \"$6\" --keys \"$4\" --seconds 60 >\"$3/game.out\" 2>&1 &\n"
      "echo $! >\"$3/game.pid\"\n"
      "wait\n";
  const Subreaper subreaper;
  ASSERT_TRUE(subreaper.taken);
  Program parent("/bin/bash",
                 {"-c", script, "parent", kServer, kGame, dir.string(), sampleKeys(), kPackage,
                  "http://127.0.0.1:" + std::to_string(silent)},
                 dir / "parent.out", true);
  ASSERT_TRUE(parent.started());
  // Both serve or play: the server listens, the game waits on the silent one.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto has = [&dir](const char* file, const char* text) { return readFile(dir / file).find(text) != std::string::npos; };
  while (!(has("server.out", "listening") && has("game.out", "scene: ZDSceneSplashScreen")) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(has("server.out", "listening")) << readFile(dir / "server.out");
  ASSERT_TRUE(has("game.out", "scene: ZDSceneSplashScreen")) << readFile(dir / "game.out");
  const pid_t parentPid = std::stoi(readFile(dir / "parent.pid"));
  std::vector<Orphan> children{orphanOf("qm_server", dir, "server.pid", "server.out"),
                               orphanOf("qm_game", dir, "game.pid", "game.out")};
  ASSERT_EQ(kill(parentPid, SIGKILL), 0);
  EXPECT_EQ(parent.wait(std::chrono::seconds(5)), 128 + SIGKILL);
  // Each ends within seconds of its parent, by the SIGTERM the system sends:
  // the server stops as on request, the game is ended by it.
  reapWithin(children, 10);
  EXPECT_TRUE(WIFEXITED(children[0].raw) && WEXITSTATUS(children[0].raw) == 0) << readFile(children[0].out);
  EXPECT_TRUE(WIFSIGNALED(children[1].raw) && WTERMSIG(children[1].raw) == SIGTERM) << readFile(children[1].out);
}

// A program whose starter ended before the program could ask to end with it
// (the starter names itself in QM_PARENT_PID, as scripts/run does) says so
// and ends at once, rather than serve or play on for nobody. The starter,
// bash, has gone (and been reaped) before its programs start.
TEST_F(ProgramFailuresTest, AProgramWhoseStarterHasAlreadyEndedSaysSoAndEnds) {
  const int silent = silentPort();
  ASSERT_NE(silent, 0);
  const fs::path dir = tempDir() / "orphans";
  fs::create_directories(dir);
  const std::string script =
      "starter=$$\n"
      "( for i in $(seq 400); do kill -0 $starter 2>/dev/null || break; sleep 0.05; done\n"
      "  exec env QM_PARENT_PID=$starter \"$1\" 0 \"$3/players.sqlite\" \"$4\" >\"$3/server.out\" 2>&1 ) &\n"
      "echo $! >\"$3/server.pid\"\n"
      "( for i in $(seq 400); do kill -0 $starter 2>/dev/null || break; sleep 0.05; done\n"
      "  exec env QM_PARENT_PID=$starter \"$2\" --run \"$3/run\" --package \"$5\" --server \"$6\" --keys \"$4\" "
      "--seconds 60 >\"$3/game.out\" 2>&1 ) &\n"
      "echo $! >\"$3/game.pid\"\n";
  const Subreaper subreaper;
  ASSERT_TRUE(subreaper.taken);
  Program starter("/bin/bash",
                  {"-c", script, "starter", kServer, kGame, dir.string(), sampleKeys(), kPackage,
                   "http://127.0.0.1:" + std::to_string(silent)},
                  dir / "starter.out", true);
  ASSERT_TRUE(starter.started());
  ASSERT_EQ(starter.wait(std::chrono::seconds(10)), 0) << readFile(dir / "starter.out");
  std::vector<Orphan> orphans{orphanOf("qm_server", dir, "server.pid", "server.out"),
                              orphanOf("qm_game", dir, "game.pid", "game.out")};
  reapWithin(orphans, 10);
  for (const Orphan& orphan : orphans) {
    SCOPED_TRACE(orphan.name);
    if (orphan.raw == -1) continue;
    EXPECT_TRUE(WIFEXITED(orphan.raw) && WEXITSTATUS(orphan.raw) == 1) << readFile(orphan.out);
    EXPECT_THAT(readFile(orphan.out), HasSubstr("the program that started it has already ended"));
  }
}

// What the game found of the user data and what it does with it, said in
// one line: the user file, its backup, or neither, and a new player.
TEST_F(ProgramFailuresTest, TheUserDataLineSaysWhatWasFoundAndWhatTheGameDoes) {
  ASSERT_NE(serverPort(), 0);
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  // The shared runs' player, its backup saved at a time of the test's.
  const fs::path saved = runs.runFolder;
  auto savedPlayer = [saved](std::function<void(const fs::path& run)> change) {
    return [saved, change](const fs::path& tmp) {
      fs::copy(saved, tmp / "run", fs::copy_options::recursive);
      std::tm local{};
      local.tm_year = 2026 - 1900;
      local.tm_mon = 0;
      local.tm_mday = 2;
      local.tm_hour = 3;
      local.tm_min = 4;
      local.tm_sec = 5;
      local.tm_isdst = -1;
      const timespec at{std::mktime(&local), 0};
      const timespec times[2] = {at, at};
      ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "run" / "ODUDB").c_str(), times, 0), 0);
      change(tmp / "run");
    };
  };
  const std::string newPlayer = "no saved player found in {tmp}/run: registering a new one";
  const std::string found = "saved player found in {tmp}/run: テスト";
  // The fixture's server does not hold the shared runs' player: a run that
  // goes on as that player ends at its first request (1); a new player's
  // empty name ends at the title (7).
  const Row rows[] = {
      {"the user file missing", kGame, gameArgs({}),
       savedPlayer([](const fs::path& run) { fs::remove(run / "ODUD"); }), 1,
       {"user data: {tmp}/run/ODUD is missing, so the game goes on from its backup ODUDB, saved 2026-01-02 "
        "03:04:05, which takes its place",
        found},
       30, {"could not be read", "registering"}},
      {"the user file unreadable", kGame, gameArgs({}),
       savedPlayer([](const fs::path& run) { writeFile(run / "ODUD", "damaged bytes"); }), 1,
       {"user data: {tmp}/run/ODUD could not be read; it was set aside as ODUD.unreadable, so the game goes on "
        "from its backup ODUDB, saved 2026-01-02 03:04:05\n",
        found},
       30, {"registering"}},
      {"both files unreadable", kGame, gameArgs({{"--name", ""}}),
       [](const fs::path& tmp) {
         writeFile(tmp / "run" / "ODUD", "damaged bytes");
         writeFile(tmp / "run" / "ODUDB", "damaged backup");
       },
       7,
       {"user data: neither {tmp}/run/ODUD nor its backup ODUDB could be read; both are kept, as ODUD.unreadable "
        "and ODUDB.unreadable, so a new player is registered\n",
        newPlayer},
       30, {"goes on from its backup", "ODUDB could not be read;"}},
      {"the user file missing and its backup unreadable", kGame, gameArgs({{"--name", ""}}),
       [](const fs::path& tmp) { writeFile(tmp / "run" / "ODUDB", "damaged backup"); }, 7,
       {"user data: {tmp}/run/ODUD is missing and its backup ODUDB could not be read either; the backup was set "
        "aside as ODUD.unreadable, so a new player is registered\n",
        newPlayer},
       30, {"goes on from its backup"}},
  };
  for (const Row& row : rows) check(row);
  EXPECT_EQ(readFile(tempDir() / "row3" / "run" / "ODUDB.unreadable"), "damaged backup");
  EXPECT_EQ(readFile(tempDir() / "row3" / "run" / "ODUD.unreadable"), "damaged bytes");
}

}  // namespace
