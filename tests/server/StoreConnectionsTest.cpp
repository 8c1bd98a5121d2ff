// The server's store connections: a disk that fails is answered as a
// failure, never as an unknown player; a database that another process
// holds locked keeps only the writers waiting, and those a few seconds at
// most; the version check and the reads do not queue behind the writes.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "FailingDisk.h"
#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/StoreConnections.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A writer handed back inside its transaction (a request that threw before
// it ended it) drops its changes: the next request begins its own.
TEST(StoreConnectionsTest, AWriterLeftInsideItsTransactionIsRolledBackBeforeItIsHandedOn) {
  const std::filesystem::path dir = makeTempDir("qmwriter");
  {
    qmserver::StoreConnections store;
    ASSERT_TRUE(store.open((dir / "players.sqlite").string(), nullptr));
    {
      qmserver::StoreConnections::Lease first = store.writer();
      ASSERT_TRUE(first);
      ASSERT_TRUE(first->begin());
      EXPECT_NE(first->addPlayer("lost", 0).number, 0);
    }
    qmserver::StoreConnections::Lease next = store.writer();
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->begin()) << next->lastError();
    EXPECT_FALSE(next->hasPlayers()) << "the first request's player was kept";
    next->rollback();
  }
  std::filesystem::remove_all(dir);
}

// The in-process server on a database file under a disk that fails on
// request, telling its problems to `told`.
class FailingDiskTest : public GameServerTest {
 protected:
  void SetUp() override {
    GameServerTest::SetUp();
    server.reset();
    dir = makeTempDir("qmdisk");
    disk = std::make_unique<FailingDisk>(dir.string());
    ASSERT_TRUE(disk->installed());
    qmserver::ServerOptions options;
    options.keyFile = testKeyFile();
    options.testMode = true;
    options.database = (dir / "players.sqlite").string();
    options.onProblem = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      told.push_back(line);
    };
    server = std::make_unique<qmserver::GameServer>(options);
    ASSERT_TRUE(server->start());
  }
  void TearDown() override {
    if (server) server->stop();
    server.reset();  // its connections close before the layer goes
    disk.reset();
    std::filesystem::remove_all(dir);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return told;
  }
  std::filesystem::path dir;
  std::unique_ptr<FailingDisk> disk;
  std::mutex mutex;
  std::vector<std::string> told;
};

// The disk fails under a running server: every request for a known player,
// reader or writer, is answered 500 and said as the database's failure,
// the first write and those after it alike (a client told its player is
// unknown may drop its account); once the disk works again so does the
// server, and an unknown player is still told apart.
TEST_F(FailingDiskTest, AFailingDiskIsAnswered500AndNeverAsAnUnknownPlayer) {
  const Registered me = registerPlayer("me", 10);
  const Registered pal = registerPlayer("pal");
  auto sync = [&] { return post("/usr/sync/do", {{"data", "{}"}}, me.uuid, 0); };
  auto lookUp = [&] { return get("/fri/getinfo/do", {{"user_id", std::to_string(pal.number)}}, me.uuid, 0); };
  auto spend = [&] { return get("/dia/dec/do", {}, me.uuid, 0, {{"type", "modefy"}, {"num", "1"}, {"ts", "9"}}); };

  disk->fail(true, true);
  struct Step {
    const char* name;
    std::function<ServerReply()> send;
  } steps[] = {{"a look-up", lookUp}, {"the first write", sync}, {"the next write", sync},
               {"a spending", spend}, {"another look-up", lookUp}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const ServerReply r = step.send();
    EXPECT_EQ(r.status, 500);
  }
  const std::vector<std::string> said = lines();
  ASSERT_EQ(said.size(), std::size(steps));
  for (const std::string& line : said) {
    EXPECT_THAT(line, ::testing::HasSubstr(" answered 500: the database failed: "));
    EXPECT_THAT(line, ::testing::HasSubstr("disk I/O error"));
  }
  // The write after the failed one reads the player anew, and that read
  // fails too: said as such.
  EXPECT_THAT(said[2], ::testing::HasSubstr("the player's record could not be read"));

  disk->heal();
  EXPECT_EQ(sync().status, 200);
  EXPECT_EQ(lookUp().status, 200);
  EXPECT_EQ(spend().list().at(0), "0");
  EXPECT_EQ(player(me.uuid).dia, 9) << "only the spending after the healing was taken";
  EXPECT_EQ(post("/usr/sync/do", {{"data", "{}"}}, "no-such-player", 0).status, 400);
}

// The server program on a database file, and a client that signs for it.
class StoreProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("qmstorelock");
    db = (dir / "players.sqlite").string();
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"0", db, testKeyFile()});
    const int port = portOf(server->firstLine());
    ASSERT_GT(port, 0);
    client = std::make_unique<SigningClient>(port);
  }
  void TearDown() override {
    server.reset();
    std::filesystem::remove_all(dir);
  }
  // A new player's uuid and number.
  std::pair<std::string, std::string> registerPlayer(const std::string& name) {
    const std::vector<std::string> items = client->get("/usr/add/do", {{"name", name}}, "", 0).list();
    EXPECT_EQ(items.size(), 3u);
    return items.size() == 3 ? std::pair{items[2], items[1]} : std::pair{std::string(), std::string()};
  }
  ServerReply versionCheck() const { return client->get("/usr/appver/do", {}, "", -1); }
  std::filesystem::path dir;
  std::string db;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<SigningClient> client;
};

// Another process holds a write transaction on the server's database:
// writers sent at once are each answered 503 naming the lock within a few
// seconds (not one after another), while the version check and the reads
// sent meanwhile are answered at once; released, the writes go through.
TEST_F(StoreProgramTest, ALockedDatabaseHoldsOnlyTheWritersAndThoseBriefly) {
  const std::string me = registerPlayer("me").first;
  const auto [pal, palNumber] = registerPlayer("pal");
  ASSERT_EQ(client->post("/usr/update/do", {{"leader_pet_id", "10001"}, {"leader_pet_data", "{}"}}, pal, 0).status, 200);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  constexpr int kWriters = 4;
  std::vector<ServerReply> written(kWriters);
  std::vector<double> writeSeconds(kWriters, -1);
  std::atomic<int> writersLeft{kWriters};
  std::vector<std::thread> writers;
  const auto writersSent = Clock::now();
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      const auto sent = Clock::now();
      written[i] = i % 2 ? client->post("/usr/sync/do", {{"data", "{}"}}, me, 0)
                         : client->get("/dia/dec/do", {}, me, 0,
                                       {{"type", "modefy"}, {"num", "1"}, {"ts", std::to_string(100 + i)}});
      writeSeconds[i] = secondsSince(sent);
      --writersLeft;
    });
  }
  // Reads go on for as long as the writers wait, each timed: every round
  // begun while a writer waited counts, a read held behind the writers too.
  double slowestRead = 0, versionSeconds = 0, lookUpSeconds = 0, lastRoundBegan = 0;
  int readsBeside = 0;
  const auto readsEnd = Clock::now() + std::chrono::seconds(10);
  while (writersLeft > 0 && Clock::now() < readsEnd) {
    lastRoundBegan = secondsSince(writersSent);
    auto sent = Clock::now();
    const ServerReply version = versionCheck();
    const double v = secondsSince(sent);
    sent = Clock::now();
    const ServerReply lookUp = client->get("/fri/getinfo/do", {{"user_id", palNumber}}, me, 0);
    const double l = secondsSince(sent);
    sent = Clock::now();
    const ServerReply visitors = client->get("/fri/vstlist/do", {{"listid", "0"}}, me, 0);
    const double w = secondsSince(sent);
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(lookUp.status, 200);
    EXPECT_EQ(lookUp.json()["res_code"].to_str(), "0");
    EXPECT_EQ(visitors.status, 200);
    EXPECT_EQ(visitors.json()["list"].get<picojson::array>().size(), 1u);
    slowestRead = std::max({slowestRead, v, l, w});
    versionSeconds = std::max(versionSeconds, v);
    lookUpSeconds = std::max(lookUpSeconds, l);
    ++readsBeside;
  }
  for (auto& t : writers) t.join();
  double slowestWrite = 0;
  for (int i = 0; i < kWriters; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written[i].status, 503);
    EXPECT_THAT(written[i].json()["reason"].to_str(), ::testing::AnyOf(::testing::HasSubstr("database is locked"),
                                                                        ::testing::HasSubstr("the store's writer")));
    slowestWrite = std::max(slowestWrite, writeSeconds[i]);
  }
  std::cout << "with the database locked by another process: " << readsBeside
            << " rounds of reads beside the waiting writers, the slowest version check " << versionSeconds
            << " s, look-up " << lookUpSeconds << " s; the writers answered 503 within " << slowestWrite << " s\n";
  EXPECT_GT(readsBeside, 0);
  EXPECT_GT(lastRoundBegan, 0.5) << "reads were made while the writers were surely waiting";
  EXPECT_LT(slowestRead, 0.5);
  const double waitSeconds = std::chrono::duration<double>(qmserver::kStoreWait).count();
  EXPECT_GE(slowestWrite, waitSeconds * 0.9) << "a writer waits its time for the lock";
  EXPECT_LT(slowestWrite, waitSeconds + 1.5) << "the writers did not wait one after another";

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto sent = Clock::now();
  EXPECT_THAT(client->get("/dia/dec/do", {}, me, 0, {{"type", "checkonly"}, {"num", "1"}, {"ts", "1"}}).list().at(0),
              "1")
      << "no crystals yet";
  EXPECT_EQ(client->post("/usr/sync/do", {{"data", "{\"a\":1}"}}, me, 0).status, 200);
  EXPECT_LT(secondsSince(sent), 1.0);
  char* data = nullptr;
  ASSERT_EQ(sqlite3_exec(
                other, ("SELECT play_data FROM players WHERE uuid = '" + me + "'").c_str(),
                [](void* out, int, char** values, char**) {
                  *static_cast<char**>(out) = sqlite3_mprintf("%s", values[0]);
                  return 0;
                },
                &data, nullptr),
            SQLITE_OK);
  EXPECT_STREQ(data, "{\"a\":1}");
  sqlite3_free(data);
  sqlite3_close(other);
}

// The version check's latency alone and beside clients that write all the
// time, in one run: beside them its 99th percentile stays within ten times
// its own and under 100 ms. The writers are more than the HTTP layer's
// answering threads for writes (16): a check that took the writer's lock, or
// that waited for one of those threads, would queue behind dozens of commits.
// QM_SERVER_FLOOD_FIGURES: 150 writers, ten times the checks.
TEST_F(StoreProgramTest, TheVersionCheckDoesNotQueueBehindWrites) {
  const bool figures = std::getenv("QM_SERVER_FLOOD_FIGURES") != nullptr;
  const int kWriters = figures ? 150 : 40;
  constexpr int kCheckers = 2;
  const int kChecksEach = figures ? 3000 : 300;
  std::vector<std::string> players;
  for (int i = 0; i < kWriters; ++i) players.push_back(registerPlayer("w" + std::to_string(i)).first);

  auto percentiles = [&](std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return std::pair{times[times.size() / 2], times[times.size() * 99 / 100]};
  };
  auto measure = [&] {
    std::mutex mutex;
    std::vector<double> times;
    std::vector<std::thread> checkers;
    for (int c = 0; c < kCheckers; ++c) {
      checkers.emplace_back([&] {
        for (int i = 0; i < kChecksEach; ++i) {
          const auto sent = Clock::now();
          const ServerReply r = versionCheck();
          const double t = secondsSince(sent);
          EXPECT_EQ(r.status, 200);
          std::lock_guard<std::mutex> lock(mutex);
          times.push_back(t);
        }
      });
    }
    for (auto& t : checkers) t.join();
    return percentiles(times);
  };
  const auto alone = measure();

  std::atomic<bool> stop{false};
  std::atomic<int64_t> writes{0};
  std::vector<std::thread> writers;
  for (const std::string& uuid : players) {
    writers.emplace_back([&, uuid] {
      for (int i = 0; !stop && i < 100000; ++i) {
        const ServerReply r = client->post("/usr/sync/do", {{"data", "{\"n\":" + std::to_string(i) + "}"}}, uuid, 0);
        EXPECT_EQ(r.status, 200);
        ++writes;
      }
    });
  }
  // The writers are under way before the checks begin.
  const auto started = Clock::now();
  while (writes < kWriters && secondsSince(started) < 10) std::this_thread::yield();
  const int64_t writesBefore = writes;
  const auto beside = measure();
  const int64_t writesDuring = writes - writesBefore;
  stop = true;
  for (auto& t : writers) t.join();
  std::cout << "the version check alone: p50 " << alone.first * 1000 << " ms, p99 " << alone.second * 1000
            << " ms; beside " << kWriters << " writing clients (" << writesDuring << " writes meanwhile): p50 "
            << beside.first * 1000 << " ms, p99 " << beside.second * 1000 << " ms (" << beside.second / alone.second
            << " times)\n";
  EXPECT_GT(writesDuring, kWriters) << "the writers wrote while the checks ran";
  EXPECT_LE(beside.second, 10 * alone.second);
  EXPECT_LT(beside.second, 0.1);
}

}  // namespace
