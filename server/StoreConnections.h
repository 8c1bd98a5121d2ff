#pragma once
// The game server's connections to its database: one writer, taken by one
// request at a time under a lock that is waited on only until a deadline,
// and readers, each taken by one request at a time and made as needed, on
// which requests that change nothing read beside the writer (the
// write-ahead log lets them read the last commit while another connection,
// in this process or another, writes). An in-memory database cannot be
// shared between connections: its reads run on the writer.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/PlayerStore.h"

namespace qmserver {

// The longest a request waits on the database, all told: for the writer
// that other requests hold, then for the lock on the file that another
// process holds. A reader waits only on the latter, which a reader of the
// write-ahead log meets only while another connection recovers the log.
constexpr std::chrono::milliseconds kStoreWait{2000};

class StoreConnections {
 public:
  using Clock = std::chrono::steady_clock;

  // A request's hold on one connection; empty when none was had in time.
  class Lease {
   public:
    Lease() = default;
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return store_ != nullptr; }
    PlayerStore& operator*() const { return *store_; }
    PlayerStore* operator->() const { return store_; }

   private:
    friend class StoreConnections;
    void release();
    StoreConnections* owner_ = nullptr;
    PlayerStore* store_ = nullptr;
    std::unique_lock<std::timed_mutex> writerLock_;
    std::unique_ptr<PlayerStore> reader_;
  };

  // Opens (creating when needed) the database for the writer; false with a
  // reason.
  bool open(const std::string& path, std::string* error);

  // The writer, once no other request holds it; empty when another still
  // does at the deadline.
  Lease writer(Clock::time_point deadline);
  // The writer, waiting as long as it takes (seeding and tests).
  Lease writer();
  // A reader; the writer (waited on until the deadline) for an in-memory
  // database. Empty, with a reason, when no reader could be opened.
  Lease reader(Clock::time_point deadline, std::string* error);

 private:
  std::string path_;
  bool shared_ = false;  // readers of their own can open the database
  std::timed_mutex writerMutex_;
  PlayerStore writer_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<PlayerStore>> idleReaders_;
};

}  // namespace qmserver
