// The visitor list of the server program with thousands of players who
// lend a pet, each with a daily backup: its time against one player's
// record in the same run, and the time of other requests while a client
// asks for lists without pause. QM_VISITOR_PLAYERS sets how many players
// (3,000 unless set). Every wait is bounded.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "ServerProcess.h"
#include "server/PlayerStore.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using Clock = std::chrono::steady_clock;

namespace {

int playerCount() {
  const char* set = std::getenv("QM_VISITOR_PLAYERS");
  return set ? std::max(1, std::atoi(set)) : 3000;
}

double millisecondsOf(const std::function<void()>& request) {
  const auto began = Clock::now();
  request();
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class VisitorListScaleTest : public ::testing::Test {
 protected:
  // The players are stored in the database file once, in one transaction,
  // before the first program starts; each test starts its own program on it.
  static void SetUpTestSuite() {
    dir = new std::filesystem::path(makeTempDir("qmvisitors"));
    qmserver::PlayerStore store;
    std::string error;
    ASSERT_TRUE(store.open((*dir / "players.sqlite").string(), &error)) << error;
    ASSERT_TRUE(store.begin());
    const std::string backup(8 * 1024, 'B');
    const int count = playerCount();
    for (int i = 0; i < count; ++i) {
      qmserver::Player p = store.addPlayer("p" + std::to_string(i), 0);
      p.score = std::to_string(100 * i);
      p.questLevel = "3";
      p.leaderPetId = "10001";
      p.leaderPetData = R"({"e":"500","gr":"4","k":"301:1","kr":"4"})";
      p.leaderToolId = "8010";
      p.leaderToolData = R"({"lv":"2"})";
      p.playData = R"({"created_ts":"1767000000","symbols":{"100":"1767000000"},"titles":{"1":"1767000000"}})";
      p.updated = "2026-01-01 00:00:00";
      store.savePlayer(p);
      store.setDailyBackup(p.number, backup);
      if (i == 0) caller = new std::string(p.uuid);
    }
    ASSERT_TRUE(store.commit()) << store.lastError();
  }
  static void TearDownTestSuite() {
    if (dir) std::filesystem::remove_all(*dir);
    delete dir;
    delete caller;
    dir = nullptr;
    caller = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(caller);
    server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"0", (*dir / "players.sqlite").string(), testKeyFile()});
    port = portOf(server->firstLine());
    ASSERT_GT(port, 0);
    client = std::make_unique<SigningClient>(port);
  }

  ServerReply visitors(int listId) const {
    return client->get("/fri/vstlist/do", {{"listid", std::to_string(listId)}}, *caller, 0);
  }
  // One player's record: the look-up of another player.
  ServerReply record(int number) const {
    return client->get("/fri/getinfo/do", {{"user_id", std::to_string(number)}}, *caller, 0);
  }

  static std::filesystem::path* dir;
  static std::string* caller;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<SigningClient> client;
  int port = 0;
};

std::filesystem::path* VisitorListScaleTest::dir = nullptr;
std::string* VisitorListScaleTest::caller = nullptr;

// Medians of many requests of each kind, taken in turn, so a loaded
// machine slows both alike.
TEST_F(VisitorListScaleTest, AVisitorListCostsAFewRecordsWhateverThePlayers) {
  const int count = playerCount();
  const size_t listed = static_cast<size_t>(std::min(count - 1, 10));
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(visitors(i).status, 200);
    ASSERT_EQ(record(1 + i % count).status, 200);
  }
  std::vector<double> lists, records;
  for (int i = 0; i < 120; ++i) {
    ServerReply list;
    lists.push_back(millisecondsOf([&] { list = visitors(i % 10); }));
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json()["list"].get<picojson::array>().size(), listed);
    ServerReply one;
    records.push_back(millisecondsOf([&] { one = record(1 + (i * 7919) % count); }));
    ASSERT_EQ(one.status, 200);
  }
  const double ratio = median(lists) / median(records);
  std::cout << count << " players: visitor list " << median(lists) << " ms, one record " << median(records)
            << " ms (medians of " << lists.size() << "), ratio " << ratio << "\n";
  EXPECT_LT(ratio, 3.0);
}

// A client that asks for visitor lists without pause leaves the others'
// requests nearly as quick as on a quiet server.
TEST_F(VisitorListScaleTest, AClientLoopingOnVisitorListsKeepsNoOneWaiting) {
  const int count = playerCount();
  auto records = [&] {
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
      ServerReply one;
      times.push_back(millisecondsOf([&] { one = record(1 + (i * 7919) % count); }));
      EXPECT_EQ(one.status, 200);
    }
    return median(times);
  };
  const double quiet = records();
  std::atomic<bool> stop{false};
  std::atomic<int> lists{0};
  std::thread looping([&] {
    for (int i = 0; !stop && i < 100000; ++i) {
      if (visitors(i % 10).status == 200) ++lists;
    }
  });
  for (int waited = 0; lists == 0 && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool listing = lists > 0;
  const double loaded = listing ? records() : 0;
  stop = true;
  looping.join();
  ASSERT_TRUE(listing) << "the looping client got no list";
  std::cout << count << " players: one record " << quiet << " ms alone, " << loaded
            << " ms while a client asks for visitor lists (" << lists << " lists meanwhile)\n";
  EXPECT_LT(loaded, 10 * quiet);
}

}  // namespace
