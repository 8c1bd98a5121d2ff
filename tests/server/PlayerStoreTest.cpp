// The players' database on a file: what it keeps across openings.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "server/PlayerStore.h"
#include "tests/support/KitTestFixture.h"

namespace {

// A daily backup kept in the players' row by an older database moves to
// its own table when the database is opened, and requests that save the
// player's record afterwards leave it as it was.
TEST(PlayerStoreTest, AnOlderDatabasesDailyBackupMovesToItsOwnTable) {
  const std::filesystem::path dir = qmtest::makeTempDir("qmstore");
  const std::string db = (dir / "players.sqlite").string();
  int64_t number = 0;
  {
    qmserver::PlayerStore store;
    ASSERT_TRUE(store.open(db));
    number = store.addPlayer("old", 0).number;
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE daily_backups; UPDATE players SET daily_backup = 'kept+text='",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  qmserver::PlayerStore store;
  ASSERT_TRUE(store.open(db));
  EXPECT_EQ(store.dailyBackup(number), "kept+text=");
  qmserver::Player player = *store.playerByNumber(number);
  player.score = "12";
  store.savePlayer(player);
  EXPECT_EQ(store.dailyBackup(number), "kept+text=");
  store.setDailyBackup(number, "new");
  EXPECT_EQ(store.dailyBackup(number), "new");
  EXPECT_EQ(store.playerByNumber(number)->score, "12");
  ASSERT_TRUE(store.open(db));
  EXPECT_EQ(store.dailyBackup(number), "new");
  std::filesystem::remove_all(dir);
}

}  // namespace
