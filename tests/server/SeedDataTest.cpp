// The seed file: news and terms for everyone, presents for each new player.
#include <filesystem>
#include <fstream>

#include "ServerTestFixture.h"

using namespace qmtest;

namespace {

class SeedDataTest : public GameServerTest {
 protected:
  void SetUp() override {
    GameServerTest::SetUp();
    folder = std::filesystem::path(::testing::TempDir()) /
             ("seed-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    GameServerTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // Restarts the server on a database file with the seed text.
  bool restart(const std::string& seed, std::string* error) {
    server->stop();
    std::ofstream(folder / "seed.json") << seed;
    qmserver::ServerOptions options;
    options.keyFile = testKeyFile();
    options.database = (folder / "players.sqlite").string();
    options.seedFile = (folder / "seed.json").string();
    server = std::make_unique<qmserver::GameServer>(options);
    return server->start(error);
  }
  std::filesystem::path folder;
};

const char* const kSeed =
    R"({"news":[{"id":"1","title":"welcome","present_id":"0"},{"id":"2","title":"HOMEPR_a","present_id":"0"}],)"
    R"("term":[{"type":"gacha","mst_id":"1","start_time":"2026-01-01 00:00:00","end_time":"2037-01-01 00:00:00"}],)"
    R"("presents":[{"type":"coin","t_id":"20","num":300,"title":"coins"},{"type":"item","num":0}]})";

TEST_F(SeedDataTest, NewsAndTermsAreServedAndEachNewPlayerFindsThePresents) {
  std::string error;
  ASSERT_TRUE(restart(kSeed, &error)) << error;
  auto first = registerPlayer("a");
  auto second = registerPlayer("b");
  server->withStore([&](qmserver::PlayerStore& store) {
    EXPECT_EQ(store.notices("news").size(), 2u);
    EXPECT_EQ(store.notices("term").size(), 1u);
    for (int64_t number : {first.number, second.number}) {
      auto presents = store.presents(number);
      ASSERT_EQ(presents.size(), 1u);  // the one without a count is left out
      EXPECT_EQ(presents[0].type, "coin");
      EXPECT_EQ(presents[0].num, 300);
    }
  });

  // A later start on the same database keeps what it holds.
  ASSERT_TRUE(restart(kSeed, &error)) << error;
  server->withStore([](qmserver::PlayerStore& store) { EXPECT_EQ(store.notices("news").size(), 2u); });
}

TEST_F(SeedDataTest, AnUnusableSeedFileStopsTheStart) {
  std::string error;
  EXPECT_FALSE(restart("not json", &error));
  EXPECT_NE(error.find("seed file"), std::string::npos);
  EXPECT_FALSE(restart(R"({"news":{}})", &error));
  EXPECT_NE(error.find("news"), std::string::npos);
  // Its texts go into answers, which must stay JSON.
  EXPECT_FALSE(restart("{\"news\":[{\"id\":\"1\",\"title\":\"\xC3\"}]}", &error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos);
}

}  // namespace
