// The server program killed (SIGKILL) in the middle of load, again and
// again: after each kill the database is whole and every player's crystals
// match what its spendings, presents and receipts did, each either wholly
// there or not at all; a resend of what got no answer is taken once.
#include <gmock/gmock.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "ServerProcess.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;

namespace {

// Given to the server as --starting-dia and used by tornReason as the base of each player's sum,
// so both sides count from the same figure.
constexpr int64_t kStartingDia = 50000;

// What one client knows of its requests: those answered, and those sent
// without an answer (the server was killed), which it sends again.
struct Client {
  std::string uuid;
  // Receipts are looked up by this number, spendings and the player's crystals by uuid, so both
  // are kept from registration.
  int64_t number = 0;
  std::map<std::string, int64_t> spent, unansweredSpendings;  // ts -> crystals
  // Filled as soon as a grant is answered, before the take is sent, so that a take cut off by the
  // kill can still be settled from the presents table.
  std::map<int64_t, int64_t> granted;                          // present id -> crystals
  std::set<int64_t> taken, unansweredTakes;                    // present ids
  std::set<std::string> credited, unansweredReceipts;          // order ids
  // Goes on across rounds and is never reset; it makes each key of one client new.
  int serial = 0;
};

// The order is put in unescaped, which holds because load makes keys of letters, digits and a
// hyphen only.
std::string receiptOf(const std::string& order) {
  return "{\"orderId\":\"" + order + "\",\"productId\":\"dia3\"}";
}

// The fields go in as the last argument of get, which puts them behind the common path without URL
// encoding. ts names the spending: sending the same ts again is how resend asks for the same
// spending and not a new one.
ServerReply spend(const SigningClient& c, const Client& p, const std::string& ts, int64_t num) {
  return c.get("/dia/dec/do", {}, p.uuid, 0, {{"type", "modefy"}, {"num", std::to_string(num)}, {"ts", ts}});
}
ServerReply take(const SigningClient& c, const Client& p, int64_t id) {
  return c.get("/dia/inc/do", {}, p.uuid, 0, {{"present_id", std::to_string(id)}});
}
ServerReply purchase(const SigningClient& c, const Client& p, const std::string& order) {
  return c.post("/dia/purchaseandroid/do", {{"purchase_data", receiptOf(order)}, {"signature", "x"}}, p.uuid, 0);
}

// One client's requests until the server is gone: spendings, presents
// granted and taken, receipts, in random order.
void load(const SigningClient& c, Client& p, unsigned seed) {
  std::mt19937 random(seed);
  // The usual way out is the first request without an answer; the bound ends the thread should the
  // kill never come.
  for (int i = 0; i < 10000; ++i) {
    // In round 3, client 2 has seed 302, so its 17th key is k302-17. No other client or round
    // shares that seed, so a key is used again only by resend.
    const std::string key = "k" + std::to_string(seed) + "-" + std::to_string(++p.serial);
    switch (random() % 3) {
      case 0: {
        const int64_t num = 1 + static_cast<int64_t>(random() % 5);
        ServerReply r = spend(c, p, key, num);
        if (!r.answered) {
          // Whether the server did it is unknown here. tornReason sums the spendings in the
          // database, so it accepts either outcome as long as the crystals agree.
          p.unansweredSpendings[key] = num;
          return;
        }
        // An answer other than 200 with a leading 0 is noted nowhere, so nothing is later expected
        // of that request.
        if (r.status == 200 && !r.list().empty() && r.list()[0] == "0") p.spent[key] = num;
        break;
      }
      case 1: {
        const int64_t num = 1 + static_cast<int64_t>(random() % 5);
        ServerReply g = c.get("/usr/appliesupd/do", {{"type", "item"}, {"t_id", "10"}, {"num", std::to_string(num)},
                                                     {"title", "crystals"}},
                              p.uuid, 0);
        // Without an answer the present's id is unknown, so it can be neither taken nor sent
        // again. A present left in the box this way has moved no crystals and does not disturb the
        // sum.
        if (!g.answered) return;
        if (g.status != 200) break;
        const int64_t id = std::stoll(g.json()["id"].to_str());
        p.granted[id] = num;
        ServerReply t = take(c, p, id);
        if (!t.answered) {
          p.unansweredTakes.insert(id);
          return;
        }
        if (t.status == 200 && !t.list().empty() && t.list()[0] == "0") p.taken.insert(id);
        break;
      }
      default: {
        ServerReply r = purchase(c, p, key);
        if (!r.answered) {
          p.unansweredReceipts.insert(key);
          return;
        }
        if (r.status == 200 && !r.list().empty() && r.list()[0] == "0") p.credited.insert(key);
        break;
      }
    }
  }
}

// The database as the killed server left it, read directly.
class Database {
 public:
  explicit Database(const std::string& file) {
    // Opened for writing although only queries are run: SQLite may first have to recover from the
    // journal a killed process left, and that can need write access. A failed open still hands
    // back a handle, which must be closed.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Database() { sqlite3_close(db_); }
  bool open() const { return db_ != nullptr; }
  // Gives the first column of the first row. A query that fails, finds no row or finds NULL gives
  // an empty string, which integer turns into 0.
  std::string text(const std::string& sql) const {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(s, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(s);
    return out;
  }
  int64_t integer(const std::string& sql) const { return std::atoll(text(sql).c_str()); }

 private:
  sqlite3* db_ = nullptr;
};

// Whether the player's crystals are those its records add up to, and every
// answered request is on record; the reason when not.
std::string tornReason(const Database& db, const Client& p) {
  const std::string uuid = "'" + p.uuid + "'", number = std::to_string(p.number);
  const int64_t dia = db.integer("SELECT dia FROM players WHERE uuid = " + uuid);
  const int64_t spent = db.integer("SELECT COALESCE(SUM(num), 0) FROM spendings WHERE uuid = " + uuid);
  const int64_t bought = db.integer("SELECT COALESCE(SUM(dia), 0) FROM receipts WHERE player = " + number);
  int64_t received = 0;
  for (const auto& [id, num] : p.granted) {
    const bool inBox = db.integer("SELECT COUNT(*) FROM presents WHERE id = " + std::to_string(id)) > 0;
    // A granted present that has left the box counts as received even when its take got no answer:
    // the kill may have come after the commit and before the reply.
    if (!inBox) received += num;
    if (inBox && p.taken.count(id)) return "a present taken with an answer is still in the box";
  }
  // With 50000 to start, 3 received, 5 spent and nothing bought, dia must be 49998. If a spending
  // were recorded without its crystals leaving, dia would be 50003 and the player is reported as
  // torn.
  if (dia != kStartingDia + bought + received - spent)
    return "crystals " + std::to_string(dia) + " but the records add up to " +
           std::to_string(kStartingDia + bought + received - spent);
  // Exactly one row is asked for: none means an answered spending was lost, two mean it was taken
  // twice.
  for (const auto& [ts, num] : p.spent)
    if (db.integer("SELECT COUNT(*) FROM spendings WHERE uuid = " + uuid + " AND ts = '" + ts + "'") != 1)
      return "an answered spending is not on record";
  for (const std::string& order : p.credited)
    if (db.integer("SELECT COUNT(*) FROM receipts WHERE receipt_key = 'order:" + order + "'") != 1)
      return "an answered receipt is not on record";
  return "";
}

// Sends again what got no answer; each is then taken once.
void resend(const SigningClient& c, Client& p) {
  for (const auto& [ts, num] : p.unansweredSpendings) {
    ServerReply r = spend(c, p, ts, num);
    // A failed ASSERT leaves only resend, not the test that called it; the requests not yet
    // settled then stay in their list.
    ASSERT_EQ(r.status, 200);
    ASSERT_FALSE(r.list().empty());
    EXPECT_EQ(r.list()[0], "0") << "a resent spending is done, once";
    p.spent[ts] = num;
  }
  // Cleared after the loop, since the loop walks this very map. From here on the spending is in
  // spent, and tornReason demands its row.
  p.unansweredSpendings.clear();
  for (int64_t id : p.unansweredTakes) {
    ServerReply r = take(c, p, id);
    ASSERT_EQ(r.status, 200);
    p.taken.insert(id);  // taken now (0) or before the kill (1)
  }
  p.unansweredTakes.clear();
  for (const std::string& order : p.unansweredReceipts) {
    ServerReply r = purchase(c, p, order);
    ASSERT_EQ(r.status, 200);
    ASSERT_FALSE(r.list().empty());
    EXPECT_THAT(r.list()[0], ::testing::AnyOf("0", "2")) << "credited now or before the kill";
    p.credited.insert(order);
  }
  p.unansweredReceipts.clear();
}

// 50 kills, or QM_KILL_LOOP_KILLS for a longer loop.
int killCount() {
  const char* n = std::getenv("QM_KILL_LOOP_KILLS");
  // Unset, zero, negative or not a number all give 50.
  return n && std::atoi(n) > 0 ? std::atoi(n) : 50;
}

TEST(ServerCrashTest, KilledMidLoadEveryRequestIsWhollyDoneOrNotAtAll) {
  const std::filesystem::path dir = makeTempDir("qmcrash");
  const std::string db = (dir / "players.sqlite").string();
  // Port 0 lets the system choose a free one, which is read back from the first line. The database
  // path is the same for each start, so a new server goes on from what the killed one left.
  const std::vector<std::string> args = {"0", db, testKeyFile(), "--test-mode", "--starting-dia",
                                         std::to_string(kStartingDia)};
  std::vector<Client> clients(8);
  std::mt19937 random(4517);
  const int kills = killCount();
  int torn = 0, killed = 0;
  size_t unanswered = 0;
  const auto began = std::chrono::steady_clock::now();
  // One round more than there are kills: with 50 kills the server starts 51 times, and the last
  // start only takes the final resend before the loop breaks.
  for (int round = 0; round <= kills; ++round) {
    ServerProcess server(args);
    const int port = portOf(server.firstLine());
    ASSERT_GT(port, 0) << "round " << round;
    const SigningClient c(port);
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& p = clients[i];
      // Players are registered once; later rounds use the same uuid and number against the same
      // file.
      if (round == 0) {
        ServerReply r = c.get("/usr/add/do", {{"name", "p" + std::to_string(i)}}, "", 0);
        ASSERT_EQ(r.status, 200);
        ASSERT_EQ(r.list().size(), 3u);
        p.number = std::stoll(r.list()[1]);
        p.uuid = r.list()[2];
      }
      resend(c, p);
    }
    if (round == kills) break;
    std::vector<std::thread> threads;
    // The threads hold references to c and to the elements of clients, so the vector must not grow
    // and c must outlive them; the join below sees to that.
    for (size_t i = 0; i < clients.size(); ++i)
      threads.emplace_back(load, std::cref(c), std::ref(clients[i]), static_cast<unsigned>(round * 100 + i));
    // Between 20 and 119 ms, so that the kill falls at differing points of the load.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 100));
    server.signal(SIGKILL);
    // 128 + 9 = 137 shows that the signal ended it. This is an EXPECT on purpose: an ASSERT would
    // return here with threads still joinable, and destroying those ends the whole test program.
    EXPECT_EQ(server.waitExit(), 128 + SIGKILL);
    ++killed;
    // Until they are joined the threads write to the clients, so the records may be read only
    // after this.
    for (std::thread& t : threads) t.join();

    // Lives for this round only, so the connection is closed before the next server opens the
    // file.
    Database database(db);
    ASSERT_TRUE(database.open());
    EXPECT_EQ(database.text("PRAGMA integrity_check"), "ok") << "round " << round;
    for (const Client& p : clients) {
      // Counted before the next round's resend empties these lists.
      unanswered += p.unansweredSpendings.size() + p.unansweredTakes.size() + p.unansweredReceipts.size();
      const std::string reason = tornReason(database, p);
      if (!reason.empty()) {
        ++torn;
        ADD_FAILURE() << "round " << round << ", player " << p.number << ": " << reason;
      }
    }
  }
  // After the last resend every record adds up too.
  Database database(db);
  ASSERT_TRUE(database.open());
  size_t answered = 0;
  for (const Client& p : clients) {
    EXPECT_EQ(tornReason(database, p), "");
    answered += p.spent.size() + p.taken.size() + p.credited.size();
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count() / 1000.0;
  std::cout << "kill loop: " << killed << " kills, " << clients.size() << " players, " << answered
            << " requests answered, " << unanswered << " left without an answer and sent again, " << torn
            << " torn players, " << seconds << " s\n";
  EXPECT_EQ(torn, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
