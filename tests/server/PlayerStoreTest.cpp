// The players' database on a file: what it keeps across openings, and its
// look-ups on a disk that fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "FailingDisk.h"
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

// A look-up that finds no row and one whose read failed both answer
// nothing; failed() tells them apart, for the writer and for a reader.
TEST(PlayerStoreTest, ALookUpTellsNoSuchRowFromAFailedRead) {
  const std::filesystem::path dir = qmtest::makeTempDir("qmstore");
  const std::string db = (dir / "players.sqlite").string();
  qmtest::FailingDisk disk(dir.string());
  ASSERT_TRUE(disk.installed());
  std::string uuid;
  {
    qmserver::PlayerStore store;
    ASSERT_TRUE(store.open(db));
    uuid = store.addPlayer("p", 0).uuid;
  }
  qmserver::PlayerStore writer, reader;
  ASSERT_TRUE(writer.open(db));
  ASSERT_TRUE(reader.openReader(db, 100));
  struct Case {
    const char* name;
    qmserver::PlayerStore& store;
    bool diskFails;
    std::string uuid;
    bool found, failed;
  } cases[] = {
      {"writer, no such row", writer, false, "none", false, false},
      {"writer, found", writer, false, uuid, true, false},
      {"reader, no such row", reader, false, "none", false, false},
      {"reader, read failed", reader, true, uuid, false, true},
      {"reader, found again", reader, false, uuid, true, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.fail(c.diskFails, false);
    ASSERT_TRUE(c.store.beginRead());
    EXPECT_EQ(c.store.playerByUuid(c.uuid).has_value(), c.found);
    EXPECT_EQ(c.store.failed(), c.failed) << c.store.lastError();
    EXPECT_EQ(c.store.commit(), !c.failed);
  }
  disk.heal();
  std::filesystem::remove_all(dir);
}

}  // namespace
