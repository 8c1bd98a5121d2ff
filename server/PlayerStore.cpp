/*
 * Keeps players and what belongs to them in an SQLite database over one connection per store.
 * Callers open the store, then group calls between begin() or beginRead() and commit() or
 * rollback(). The methods run their SQL through Statement, which binds values in order and reads
 * rows back by column position. Errors do not come back from the single calls: they gather in
 * flags that the transaction methods reset, and commit() turns a failure anywhere in the group
 * into a rollback. An empty result can therefore mean no row or a failed statement, and only the
 * flags tell them apart.
 */
#include "server/PlayerStore.h"

#include <openssl/rand.h>

#include <vector>

#include "kit/Hex.h"
#include "kit/Log.h"

namespace qmserver {

namespace {

// Run by open() at each opening, so every statement must bear repeating. The backup move does:
// copy and clearing share one transaction, so a crash between them undoes both, and once the old
// column is '' the next opening selects nothing and cannot overwrite a newer row in daily_backups.
// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a column added here does not
// reach older databases by itself.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  number INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  con_seq INTEGER NOT NULL DEFAULT 0,
  dia INTEGER NOT NULL DEFAULT 0,
  dia_paid INTEGER NOT NULL DEFAULT 0,
  medals INTEGER NOT NULL DEFAULT 0,
  score TEXT NOT NULL DEFAULT '0',
  quest_level TEXT NOT NULL DEFAULT '0',
  leader_pet_id TEXT NOT NULL DEFAULT '',
  leader_pet_data TEXT NOT NULL DEFAULT '',
  leader_tool_id TEXT NOT NULL DEFAULT '',
  leader_tool_data TEXT NOT NULL DEFAULT '',
  play_data TEXT NOT NULL DEFAULT '',
  follows TEXT NOT NULL DEFAULT '',
  login_count INTEGER NOT NULL DEFAULT 0,
  last_login_day INTEGER NOT NULL DEFAULT -1,
  invite INTEGER NOT NULL DEFAULT 0,
  invite_data TEXT NOT NULL DEFAULT '',
  updated TEXT NOT NULL DEFAULT '',
  daily_backup TEXT NOT NULL DEFAULT ''
);
-- The daily backups have a table of their own: SQLite rewrites a whole row
-- for any column changed, and every request saves its player's row. Older
-- databases kept them in players.daily_backup, moved here at each opening.
CREATE TABLE IF NOT EXISTS daily_backups (player INTEGER PRIMARY KEY, data TEXT NOT NULL);
BEGIN IMMEDIATE;
INSERT OR REPLACE INTO daily_backups (player, data)
  SELECT number, daily_backup FROM players WHERE daily_backup != '';
UPDATE players SET daily_backup = '' WHERE daily_backup != '';
COMMIT;
CREATE INDEX IF NOT EXISTS players_lending ON players (number) WHERE leader_pet_data != '';
CREATE TABLE IF NOT EXISTS spendings (
  uuid TEXT NOT NULL, ts TEXT NOT NULL, num INTEGER NOT NULL, con_seq INTEGER NOT NULL,
  PRIMARY KEY (uuid, ts)
);
CREATE TABLE IF NOT EXISTS presents (
  id INTEGER PRIMARY KEY AUTOINCREMENT, player INTEGER NOT NULL,
  type TEXT NOT NULL, target_id TEXT NOT NULL, num INTEGER NOT NULL, title TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notices (
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, json TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS terms (
  type TEXT NOT NULL, mst_id TEXT NOT NULL, start_time TEXT NOT NULL, end_time TEXT NOT NULL,
  explain TEXT NOT NULL DEFAULT '', PRIMARY KEY (type, mst_id)
);
CREATE TABLE IF NOT EXISTS friends (
  a INTEGER NOT NULL, b INTEGER NOT NULL, created TEXT NOT NULL, PRIMARY KEY (a, b)
);
CREATE TABLE IF NOT EXISTS friend_requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT, from_player INTEGER NOT NULL,
  to_player INTEGER NOT NULL, created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS companions (
  id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL,
  taker INTEGER NOT NULL, day TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS backups (
  password TEXT PRIMARY KEY, player INTEGER NOT NULL, data TEXT NOT NULL,
  consumed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS receipts (
  receipt_key TEXT PRIMARY KEY, player INTEGER NOT NULL, dia INTEGER NOT NULL
);
)sql";

// readPlayer() takes these by position, 0 for number to 19 for updated, so a column added or moved
// here must change there too. daily_backup is left out on purpose: that text is read through
// dailyBackup().
const char* kPlayerColumns =
    "number, uuid, name, con_seq, dia, dia_paid, medals, score, quest_level, leader_pet_id, "
    "leader_pet_data, leader_tool_id, leader_tool_data, play_data, follows, login_count, "
    "last_login_day, invite, invite_data, updated";

}  // namespace

// One prepared statement; a statement that failed to prepare steps to
// nothing (the failure is logged once, without the bound values).
// A failure of either kind marks the store's transaction as failed.
class PlayerStore::Statement {
 public:
  // The connection may hold only one statement text at a time in error, so the message is taken
  // from it at once, before another call replaces it. With stmt_ null, bind() does nothing and
  // step() returns false, so callers need no check of their own.
  Statement(PlayerStore& store, const char* sql) : store_(store) {
    if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      store_.fail(std::string("cannot prepare a statement: ") + sqlite3_errmsg(store.db_));
      stmt_ = nullptr;
    }
  }
  // Finalizing ends the statement's hold on the connection; sqlite3_close refuses to close while
  // statements are left, so a Statement must not outlive the method that made it. A null statement
  // is accepted.
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same sqlite3_stmt twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Values go to the question marks from left to right: index_ starts at 0 and is raised before
  // use, as SQLite counts parameters from 1. The order of a chain of bind() calls must therefore
  // match the SQL text; a swap of two values of one type goes unnoticed.
  Statement& bind(int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, ++index_, v);
    return *this;
  }
  Statement& bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be a temporary. The length is
    // passed explicitly, so a NUL inside the text does not cut it short.
    if (stmt_) sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there.
  bool step() {
    if (!stmt_) return false;
    // A constraint violation or a busy database shows up here, not at preparation. It is recorded
    // through fail() and then looks to the caller like the end of the rows.
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      store_.fail(std::string("a statement failed: ") + sqlite3_errmsg(store_.db_));
    }
    return rc == SQLITE_ROW;
  }
  void run() { step(); }
  // Columns count from 0, unlike parameters, and may be read only after step() returned true.
  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) const {
    // The text is fetched before its byte count, since sqlite3_column_text may convert the value
    // and so change its length. The pointer lasts only until the next step, hence the copy; SQL
    // NULL becomes an empty string.
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
  PlayerStore& store_;
};

// Returns an empty string when the random generator fails, so the buffer's zeros are never passed
// off as random.
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) return "";
  return kit::toHex(buf.data(), buf.size());
}

PlayerStore::~PlayerStore() {
  if (db_) sqlite3_close(db_);
}

// Opens the database for writing and brings its tables up to date. Reopening closes the earlier
// connection first. On failure db_ is null again, and the reason goes to the caller rather than
// through fail().
bool PlayerStore::open(const std::string& path, std::string* error) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails: it carries the message and
    // must still be closed. The message belongs to it, so it is copied first.
    if (error) *error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  failed_ = false;
  busy_ = false;
  inTransaction_ = false;
  // Another process holding the database gets a moment before a statement
  // fails as busy. The journal settings apply to files; an in-memory
  // database keeps its own journal in memory.
  sqlite3_busy_timeout(db_, kBusyMillis);
  char* message = nullptr;
  // SQLite also takes an empty path as a temporary database of its own, so it is treated like
  // ":memory:" here. For a file, write-ahead logging lets readers go on during a write, and FULL
  // syncs the log at each commit. If these settings fail, the || skips the schema.
  const bool inMemory = path == ":memory:" || path.empty();
  if ((!inMemory && sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr,
                                 nullptr, &message) != SQLITE_OK) ||
      sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot create the tables";
    sqlite3_free(message);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

// Opens an existing database read-only, without creating the file or running the schema, so open()
// must have made the tables before. The wait for a lock is the caller's choice, and beginRead()
// leaves it unchanged.
bool PlayerStore::openReader(const std::string& path, int busyMillis, std::string* error) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  failed_ = false;
  busy_ = false;
  inTransaction_ = false;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    if (error) *error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, busyMillis);
  return true;
}

// For statements without values or rows. SQLite allocates the message, so it is freed here on both
// paths; sqlite3_free accepts null.
bool PlayerStore::exec(const char* sql) {
  char* message = nullptr;
  const bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) fail(std::string(sql) + " failed: " + (message ? message : "?"));
  sqlite3_free(message);
  return ok;
}

// failed_ stays set until the next begin, beginRead or opening, so one early failure is still seen
// at commit(). busy_ and lastError_ describe the latest failure only. The code is read from the
// connection, so fail() must be called before anything else uses it.
void PlayerStore::fail(const std::string& what) {
  kit::log("game server: %s", what.c_str());
  failed_ = true;
  const int code = db_ ? sqlite3_errcode(db_) : SQLITE_ERROR;
  busy_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
  lastError_ = what;
}

// BEGIN IMMEDIATE takes the write lock at the start. With a plain BEGIN, a transaction that read
// first could find the database locked at its first write, with its work half done.
bool PlayerStore::begin(int busyMillis) {
  failed_ = false;
  busy_ = false;
  lastError_.clear();
  if (!db_) return inTransaction_ = false;
  // The wait applies to taking the lock; once it is held, no statement of
  // the transaction waits on another connection.
  sqlite3_busy_timeout(db_, busyMillis > 0 ? busyMillis : 1);
  inTransaction_ = exec("BEGIN IMMEDIATE");
  sqlite3_busy_timeout(db_, kBusyMillis);
  return inTransaction_;
}

// A plain BEGIN takes no lock yet; the first SELECT fixes the view of the data. In write-ahead
// mode later reads in the transaction see that same state, even if a writer commits in between.
bool PlayerStore::beginRead() {
  failed_ = false;
  busy_ = false;
  lastError_.clear();
  inTransaction_ = db_ && exec("BEGIN");
  return inTransaction_;
}

// True means that the whole group is stored. If statement 2 of 3 failed, the third still ran, but
// failed_ sends all three to rollback() here.
bool PlayerStore::commit() {
  if (!inTransaction_) return false;
  if (failed_) {
    rollback();
    return false;
  }
  // Cleared before COMMIT, so a rollback() called after either outcome does nothing.
  inTransaction_ = false;
  if (exec("COMMIT")) return true;
  // A commit that failed may leave the transaction open.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  return false;
}

void PlayerStore::rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  // Some errors, such as a full disk, make SQLite roll back by itself. It is then in autocommit
  // mode again, and another ROLLBACK would itself fail.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
}

namespace {

// Works on the current row of a query that selected kPlayerColumns, after a successful step(). The
// template parameter spares it naming the store's nested Statement.
template <class S>
Player readPlayer(const S& s) {
  Player p;
  p.number = s.integer(0);
  p.uuid = s.text(1);
  p.name = s.text(2);
  p.conSeq = s.integer(3);
  p.dia = s.integer(4);
  p.diaPaid = s.integer(5);
  p.medals = s.integer(6);
  p.score = s.text(7);
  p.questLevel = s.text(8);
  p.leaderPetId = s.text(9);
  p.leaderPetData = s.text(10);
  p.leaderToolId = s.text(11);
  p.leaderToolData = s.text(12);
  p.playData = s.text(13);
  p.follows = s.text(14);
  p.loginCount = s.integer(15);
  p.lastLoginDay = s.integer(16);
  p.invite = s.integer(17) != 0;
  p.inviteData = s.text(18);
  p.updated = s.text(19);
  return p;
}

}  // namespace

// Draws identifiers until the lookup finds no owner, inserts the row, then reads it back to obtain
// the number SQLite assigned and the column defaults.
Player PlayerStore::addPlayer(const std::string& name, int64_t conSeq) {
  std::string uuid;
  do {
    uuid = randomHex(16);
  } while (playerByUuid(uuid));
  Statement(*this, "INSERT INTO players (uuid, name, con_seq) VALUES (?, ?, ?)")
      .bind(uuid).bind(name).bind(conSeq).run();
  // A failed insert leaves no player: number 0 (and failed() is set).
  return playerByUuid(uuid).value_or(Player());
}

std::optional<Player> PlayerStore::playerByUuid(const std::string& uuid) {
  // The joined SQL is a temporary, which is enough: preparing compiles it before the full
  // expression ends.
  Statement s(*this, (std::string("SELECT ") + kPlayerColumns + " FROM players WHERE uuid = ?").c_str());
  s.bind(uuid);
  if (!s.step()) return std::nullopt;
  return readPlayer(s);
}

std::optional<Player> PlayerStore::playerByNumber(int64_t number) {
  Statement s(*this, (std::string("SELECT ") + kPlayerColumns + " FROM players WHERE number = ?").c_str());
  s.bind(number);
  if (!s.step()) return std::nullopt;
  return readPlayer(s);
}

std::vector<Player> PlayerStore::players() {
  Statement s(*this, (std::string("SELECT ") + kPlayerColumns + " FROM players ORDER BY number").c_str());
  std::vector<Player> out;
  while (s.step()) out.push_back(readPlayer(s));
  return out;
}

bool PlayerStore::hasPlayers() {
  Statement s(*this, "SELECT 1 FROM players LIMIT 1");
  return s.step();
}

namespace {

// The first nine columns of a profile, positions 0 to 8 in readProfile(). The uuid is not among
// them.
const char* kProfileColumns =
    "number, name, score, quest_level, leader_pet_id, leader_pet_data, leader_tool_id, leader_tool_data, updated";

// withPlayData must match the query: play_data, when selected, comes last as column 9.
template <class S>
Profile readProfile(const S& s, bool withPlayData) {
  Profile p;
  p.number = s.integer(0);
  p.name = s.text(1);
  p.score = s.text(2);
  p.questLevel = s.text(3);
  p.leaderPetId = s.text(4);
  p.leaderPetData = s.text(5);
  p.leaderToolId = s.text(6);
  p.leaderToolData = s.text(7);
  p.updated = s.text(8);
  if (withPlayData) p.playData = s.text(9);
  return p;
}

}  // namespace

std::optional<Profile> PlayerStore::profile(int64_t number, bool withPlayData) {
  Statement s(*this, (std::string("SELECT ") + kProfileColumns + (withPlayData ? ", play_data" : "") +
                      " FROM players WHERE number = ?")
                         .c_str());
  s.bind(number);
  if (!s.step()) return std::nullopt;
  return readProfile(s, withPlayData);
}

// Lists one page of the players whose leader_pet_data is set, in number order. With lenders 1, 2,
// 3 and 4, except 2, offset 1 and limit 2, the candidates are 1, 3 and 4, and the page holds 3 and
// 4.
std::vector<Profile> PlayerStore::lendingPlayers(int64_t except, int64_t offset, int64_t limit) {
  std::vector<Profile> out;
  if (limit <= 0) return out;  // SQLite reads a negative limit as none
  // The lenders skipped are stepped over in the index; only the rows
  // listed are read.
  Statement s(*this, (std::string("SELECT ") + kProfileColumns +
                      " FROM players INDEXED BY players_lending WHERE leader_pet_data != '' AND number != ? "
                      "ORDER BY number LIMIT ? OFFSET ?")
                         .c_str());
  s.bind(except).bind(limit).bind(offset < 0 ? 0 : offset);
  while (s.step()) out.push_back(readProfile(s, false));
  return out;
}

// Uses the same condition as lendingPlayers(), so the count fits its pages.
int64_t PlayerStore::lendingPlayerCount(int64_t except) {
  Statement s(*this,
              "SELECT count(*) FROM players INDEXED BY players_lending WHERE leader_pet_data != '' AND number != ?");
  s.bind(except);
  return s.step() ? s.integer(0) : 0;
}

// Writes back every column of kPlayerColumns except uuid and number, changed or not. A copy read
// before another save would undo that save, so read and save belong in one write transaction. A
// number with no row changes nothing and is no failure.
void PlayerStore::savePlayer(const Player& p) {
  Statement(*this,
            "UPDATE players SET name = ?, con_seq = ?, dia = ?, dia_paid = ?, medals = ?, score = ?, "
            "quest_level = ?, leader_pet_id = ?, leader_pet_data = ?, leader_tool_id = ?, "
            "leader_tool_data = ?, play_data = ?, follows = ?, login_count = ?, last_login_day = ?, "
            "invite = ?, invite_data = ?, updated = ? WHERE number = ?")
      .bind(p.name).bind(p.conSeq).bind(p.dia).bind(p.diaPaid).bind(p.medals).bind(p.score)
      .bind(p.questLevel).bind(p.leaderPetId).bind(p.leaderPetData).bind(p.leaderToolId)
      .bind(p.leaderToolData).bind(p.playData).bind(p.follows).bind(p.loginCount)
      .bind(p.lastLoginDay).bind(static_cast<int64_t>(p.invite ? 1 : 0)).bind(p.inviteData)
      .bind(p.updated).bind(p.number)
      .run();
}

void PlayerStore::setDailyBackup(int64_t number, const std::string& data) {
  Statement(*this, "INSERT OR REPLACE INTO daily_backups (player, data) VALUES (?, ?)").bind(number).bind(data).run();
}

std::string PlayerStore::dailyBackup(int64_t number) {
  Statement s(*this, "SELECT data FROM daily_backups WHERE player = ?");
  s.bind(number);
  return s.step() ? s.text(0) : std::string();
}

// Looks up a spending by its uuid and ts, which together form the table's key, so a repeated one
// can be recognized.
std::optional<Spending> PlayerStore::spending(const std::string& uuid, const std::string& ts) {
  Statement s(*this, "SELECT num, con_seq FROM spendings WHERE uuid = ? AND ts = ?");
  s.bind(uuid).bind(ts);
  if (!s.step()) return std::nullopt;
  return Spending{s.integer(0), s.integer(1)};
}

// A plain INSERT: a second spending with the same uuid and ts breaks the primary key and so fails
// the whole transaction, instead of being recorded twice.
void PlayerStore::addSpending(const std::string& uuid, const std::string& ts, const Spending& sp) {
  Statement(*this, "INSERT INTO spendings (uuid, ts, num, con_seq) VALUES (?, ?, ?, ?)")
      .bind(uuid).bind(ts).bind(sp.num).bind(sp.conSeq).run();
}

int64_t PlayerStore::addPresent(int64_t player, const Present& p) {
  Statement(*this, "INSERT INTO presents (player, type, target_id, num, title) VALUES (?, ?, ?, ?, ?)")
      .bind(player).bind(p.type).bind(p.targetId).bind(p.num).bind(p.title).run();
  // The id counts only if the insert succeeded; SQLite reports the last successful insert of the
  // connection.
  return sqlite3_last_insert_rowid(db_);
}

std::vector<Present> PlayerStore::presents(int64_t player) {
  Statement s(*this, "SELECT id, type, target_id, num, title FROM presents WHERE player = ? ORDER BY id");
  s.bind(player);
  std::vector<Present> out;
  while (s.step()) out.push_back(Present{s.integer(0), s.text(1), s.text(2), s.text(4), s.integer(3)});
  return out;
}

// Both player and id must match, so another player's present is not found by its id alone. Present
// takes title before num while the query has them the other way round: the row (7, a, b, 3, t)
// becomes {7, a, b, t, 3}, hence column 4 before column 3.
std::optional<Present> PlayerStore::present(int64_t player, int64_t id) {
  Statement s(*this, "SELECT id, type, target_id, num, title FROM presents WHERE player = ? AND id = ?");
  s.bind(player).bind(id);
  if (!s.step()) return std::nullopt;
  return Present{s.integer(0), s.text(1), s.text(2), s.text(4), s.integer(3)};
}

void PlayerStore::removePresent(int64_t player, int64_t id) {
  Statement(*this, "DELETE FROM presents WHERE player = ? AND id = ?").bind(player).bind(id).run();
}

void PlayerStore::addNotice(const std::string& kind, const std::string& json) {
  Statement(*this, "INSERT INTO notices (kind, json) VALUES (?, ?)").bind(kind).bind(json).run();
}

std::vector<std::string> PlayerStore::notices(const std::string& kind) {
  Statement s(*this, "SELECT json FROM notices WHERE kind = ? ORDER BY id");
  s.bind(kind);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

// The key is type with mst_id, so a term set again replaces its earlier row whole, explain
// included.
void PlayerStore::setTerm(const Term& term) {
  Statement(*this, "INSERT OR REPLACE INTO terms (type, mst_id, start_time, end_time, explain) VALUES (?, ?, ?, ?, ?)")
      .bind(term.type).bind(term.mstId).bind(term.startTime).bind(term.endTime).bind(term.explain).run();
}

std::vector<Term> PlayerStore::terms() {
  Statement s(*this, "SELECT type, mst_id, start_time, end_time, explain FROM terms ORDER BY type, mst_id");
  std::vector<Term> out;
  while (s.step()) out.push_back(Term{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)});
  return out;
}

// One direction is enough, because addFriends() stores both.
bool PlayerStore::areFriends(int64_t a, int64_t b) {
  Statement s(*this, "SELECT 1 FROM friends WHERE a = ? AND b = ?");
  s.bind(a).bind(b);
  return s.step();
}

std::vector<std::pair<int64_t, std::string>> PlayerStore::friendsOf(int64_t player) {
  Statement s(*this, "SELECT b, created FROM friends WHERE a = ? ORDER BY created, b");
  s.bind(player);
  std::vector<std::pair<int64_t, std::string>> out;
  while (s.step()) out.emplace_back(s.integer(0), s.text(1));
  return out;
}

// Friends 3 and 8 become the rows (3, 8) and (8, 3), so each side's list is a lookup on column a.
// An existing pair keeps its first date. These are two statements, so only a surrounding
// transaction keeps them together.
void PlayerStore::addFriends(int64_t a, int64_t b, const std::string& created) {
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
    Statement(*this, "INSERT OR IGNORE INTO friends (a, b, created) VALUES (?, ?, ?)")
        .bind(x).bind(y).bind(created).run();
}

void PlayerStore::removeFriends(int64_t a, int64_t b) {
  Statement(*this, "DELETE FROM friends WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)")
      .bind(a).bind(b).bind(b).bind(a).run();
}

// The table permits repeats of the same pair; a caller that wants a single request asks
// hasFriendRequest() first.
int64_t PlayerStore::addFriendRequest(int64_t from, int64_t to, const std::string& created) {
  Statement(*this, "INSERT INTO friend_requests (from_player, to_player, created) VALUES (?, ?, ?)")
      .bind(from).bind(to).bind(created).run();
  return sqlite3_last_insert_rowid(db_);
}

std::optional<FriendRequest> PlayerStore::friendRequest(int64_t id) {
  Statement s(*this, "SELECT id, from_player, to_player, created FROM friend_requests WHERE id = ?");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return FriendRequest{s.integer(0), s.integer(1), s.integer(2), s.text(3)};
}

std::vector<FriendRequest> PlayerStore::friendRequestsTo(int64_t player) {
  Statement s(*this,
              "SELECT id, from_player, to_player, created FROM friend_requests WHERE to_player = ? "
              "ORDER BY id");
  s.bind(player);
  std::vector<FriendRequest> out;
  while (s.step()) out.push_back(FriendRequest{s.integer(0), s.integer(1), s.integer(2), s.text(3)});
  return out;
}

// Direction matters: a request from 8 to 3 is not found when asking from 3 to 8.
bool PlayerStore::hasFriendRequest(int64_t from, int64_t to) {
  Statement s(*this, "SELECT 1 FROM friend_requests WHERE from_player = ? AND to_player = ?");
  s.bind(from).bind(to);
  return s.step();
}

void PlayerStore::removeFriendRequest(int64_t id) {
  Statement(*this, "DELETE FROM friend_requests WHERE id = ?").bind(id).run();
}

void PlayerStore::addCompanion(int64_t owner, const Companion& c) {
  Statement(*this, "INSERT INTO companions (owner, taker, day) VALUES (?, ?, ?)")
      .bind(owner).bind(c.taker).bind(c.day).run();
}

std::vector<Companion> PlayerStore::companionsOf(int64_t owner) {
  Statement s(*this, "SELECT taker, day FROM companions WHERE owner = ? ORDER BY id");
  s.bind(owner);
  std::vector<Companion> out;
  while (s.step()) out.push_back(Companion{s.integer(0), s.text(1)});
  return out;
}

// The password is the primary key, so one already in use fails the insert rather than replacing
// another backup. The consumed field of b is ignored: a new backup starts unconsumed.
void PlayerStore::addBackup(const std::string& password, const Backup& b) {
  Statement(*this, "INSERT INTO backups (password, player, data, consumed) VALUES (?, ?, ?, 0)")
      .bind(password).bind(b.player).bind(b.data).run();
}

// Consumed backups are returned too, with their flag set; the caller decides what that means.
std::optional<Backup> PlayerStore::backup(const std::string& password) {
  Statement s(*this, "SELECT player, data, consumed FROM backups WHERE password = ?");
  s.bind(password);
  if (!s.step()) return std::nullopt;
  return Backup{s.integer(0), s.text(1), s.integer(2) != 0};
}

// Only marks the row, so its password stays taken and its data stays readable.
void PlayerStore::consumeBackup(const std::string& password) {
  Statement(*this, "UPDATE backups SET consumed = 1 WHERE password = ?").bind(password).run();
}

bool PlayerStore::receiptCredited(const std::string& key) {
  Statement s(*this, "SELECT 1 FROM receipts WHERE receipt_key = ?");
  s.bind(key);
  return s.step();
}

// The key is unique, so crediting a receipt twice fails the transaction, along with any balance
// change saved in it.
void PlayerStore::addCreditedReceipt(const std::string& key, int64_t player, int64_t dia) {
  Statement(*this, "INSERT INTO receipts (receipt_key, player, dia) VALUES (?, ?, ?)")
      .bind(key).bind(player).bind(dia).run();
}

}  // namespace qmserver
