#pragma once
// The game server's records in SQLite: players with their crystals,
// sequence and public profile, carried-out crystal spendings, pending
// presents, news and event terms, friendships and friend requests,
// companion records, user-data backups and credited store receipts.
// A file for the executable, ":memory:" for tests. One object is one
// connection and is not thread-safe: the server gives each request a
// connection of its own (the writer under its lock, or a reader).
//
// A file database runs in write-ahead-log mode with synchronous FULL: a
// transaction that committed is in the log on disk before the commit
// returns, so it survives the process being killed (and the machine losing
// power); one that did not commit leaves no trace.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmserver {

struct Player {
  int64_t number = 0;
  std::string uuid;
  std::string name;
  int64_t conSeq = 0;  // the last connection sequence an answer carried
  int64_t dia = 0;      // every crystal the player holds
  int64_t diaPaid = 0;  // the bought part of dia
  int64_t medals = 0;
  std::string score = "0";
  std::string questLevel = "0";
  std::string leaderPetId, leaderPetData, leaderToolId, leaderToolData;
  std::string playData;  // {"titles":..,"symbols":..,"created_ts":..}
  std::string follows;   // user numbers joined by ","
  int64_t loginCount = 0;
  int64_t lastLoginDay = -1;
  bool invite = false;
  std::string inviteData;  // JSON object text, "" for none
  std::string updated;     // "YYYY-MM-DD HH:MM:SS" of the last sync or update
  // The daily backup of the user document (up to a body's size) is not part
  // of the record: every request reads and saves the record, and only the
  // backup itself touches the backup (setDailyBackup, dailyBackup).
};

// What other players see of a player (friend lists, look-ups, follows,
// visitor lists), read without the rest of the row: never saved back.
struct Profile {
  int64_t number = 0;
  std::string name;
  std::string score = "0";
  std::string questLevel = "0";
  std::string leaderPetId, leaderPetData, leaderToolId, leaderToolData;
  std::string updated;
  std::string playData;  // read only when asked for (the follows show it)
};

struct Spending {
  int64_t num = 0;
  int64_t conSeq = 0;  // the sequence the first answer carried
};

// The term of a gacha, planet or quest: server date-times "%Y-%m-%d %H:%M:%S".
struct Term {
  std::string type;  // "gacha", "planet", "quest"
  std::string mstId;
  std::string startTime;
  std::string endTime;
  std::string explain;  // a gacha's one-line description
};

struct Present {
  int64_t id = 0;
  std::string type, targetId, title;
  int64_t num = 0;
};

struct FriendRequest {
  int64_t id = 0;
  int64_t from = 0, to = 0;
  std::string created;
};

struct Companion {
  int64_t taker = 0;  // who took the owner's pet along
  std::string day;    // "%y%m%d"
};

struct Backup {
  int64_t player = 0;
  std::string data;
  bool consumed = false;
};

class PlayerStore {
 public:
  PlayerStore() = default;
  ~PlayerStore();
  PlayerStore(const PlayerStore&) = delete;
  PlayerStore& operator=(const PlayerStore&) = delete;

  // Opens (creating when needed) the database; false with a reason.
  bool open(const std::string& path, std::string* error = nullptr);
  // Opens a database file that open() made for reading only: a reader of
  // a write-ahead-log database reads the last commit beside a writer (of
  // this process or another) and never waits on it. Its statements wait
  // up to busyMillis for a lock on the file (another connection recovering
  // the log).
  bool openReader(const std::string& path, int busyMillis, std::string* error = nullptr);

  // One request's writes as a whole: begin() takes the write lock (BEGIN
  // IMMEDIATE), waiting up to busyMillis for another connection that holds
  // it; commit() makes every change since then lasting, or none of them
  // when any statement since begin() failed (it then rolls back and
  // answers false, as it does when the commit itself fails); rollback()
  // drops them. False from begin() when no transaction started (busy()
  // tells whether the lock was held past the wait).
  bool begin(int busyMillis = kBusyMillis);
  // One request's reads as a whole: they see one state of the database,
  // whatever commits meanwhile; end it with commit() (false when a read
  // failed).
  bool beginRead();
  bool commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }
  // Whether a statement failed since the last begin() (or the opening).
  bool failed() const { return failed_; }
  // Whether what failed last was another connection holding the database's
  // lock past the wait (SQLite's "database is locked").
  bool busy() const { return busy_; }
  // What failed last since begin(): SQLite's own words, without bound values.
  const std::string& lastError() const { return lastError_; }
  // The longest a statement waits for another connection's lock unless
  // begin() is told otherwise.
  static constexpr int kBusyMillis = 5000;

  // A new player with a fresh random identifier; number 0 when it could not
  // be stored.
  Player addPlayer(const std::string& name, int64_t conSeq);
  // Each look-up answers nothing both when no row has the key and when the
  // read failed: failed() tells the two apart.
  std::optional<Player> playerByUuid(const std::string& uuid);
  std::optional<Player> playerByNumber(int64_t number);
  std::vector<Player> players();
  bool hasPlayers();
  void savePlayer(const Player& player);
  // The player's daily backup of the user document; "" when none was kept.
  void setDailyBackup(int64_t number, const std::string& data);
  std::string dailyBackup(int64_t number);
  // The columns others see of a player; nothing when no player has the number.
  std::optional<Profile> profile(int64_t number, bool withPlayData = false);
  // The players other than `except` who lend a pet (leader pet data set),
  // in number order: at most `limit` of them from the `offset`-th one on
  // (0 the first). Both read an index of the lenders alone besides the rows
  // listed, so neither costs more than the lenders it steps over.
  std::vector<Profile> lendingPlayers(int64_t except, int64_t offset, int64_t limit);
  int64_t lendingPlayerCount(int64_t except);

  std::optional<Spending> spending(const std::string& uuid, const std::string& ts);
  void addSpending(const std::string& uuid, const std::string& ts, const Spending& spending);

  int64_t addPresent(int64_t player, const Present& present);
  std::vector<Present> presents(int64_t player);
  std::optional<Present> present(int64_t player, int64_t id);
  void removePresent(int64_t player, int64_t id);

  // News and event terms: JSON object texts in the order they were added.
  void addNotice(const std::string& kind, const std::string& json);
  std::vector<std::string> notices(const std::string& kind);
  // The terms table: one term per type and id (a new one replaces it).
  void setTerm(const Term& term);
  std::vector<Term> terms();

  bool areFriends(int64_t a, int64_t b);
  // The player's friends with the time each friendship began.
  std::vector<std::pair<int64_t, std::string>> friendsOf(int64_t player);
  void addFriends(int64_t a, int64_t b, const std::string& created);
  void removeFriends(int64_t a, int64_t b);
  int64_t addFriendRequest(int64_t from, int64_t to, const std::string& created);
  std::optional<FriendRequest> friendRequest(int64_t id);
  std::vector<FriendRequest> friendRequestsTo(int64_t player);
  bool hasFriendRequest(int64_t from, int64_t to);
  void removeFriendRequest(int64_t id);

  void addCompanion(int64_t owner, const Companion& companion);
  std::vector<Companion> companionsOf(int64_t owner);

  void addBackup(const std::string& password, const Backup& backup);
  std::optional<Backup> backup(const std::string& password);
  void consumeBackup(const std::string& password);

  bool receiptCredited(const std::string& key);
  void addCreditedReceipt(const std::string& key, int64_t player, int64_t dia);

 private:
  class Statement;
  bool exec(const char* sql);
  // A statement, or the transaction itself, failed: logged and kept.
  void fail(const std::string& what);
  sqlite3* db_ = nullptr;
  bool failed_ = false;
  bool busy_ = false;
  std::string lastError_;
  bool inTransaction_ = false;
};

// Random lower-case hexadecimal text of `bytes` random bytes (OpenSSL).
std::string randomHex(size_t bytes);

}  // namespace qmserver
