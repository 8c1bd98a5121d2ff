/*
 * Lends out database connections as leases: the writer under its timed mutex, readers from a pool
 * that grows when none is idle. A lease gives its connection back when it is destroyed or assigned
 * over. It points back to its StoreConnections and so must end before it, and a writer lease must
 * end on the thread that took it, since a mutex has to be unlocked by the thread that locked it.
 */
#include "server/StoreConnections.h"

#include <utility>

namespace qmserver {

StoreConnections::Lease::~Lease() { release(); }

// The members start out empty, so the release() inside the assignment finds nothing to give back.
StoreConnections::Lease::Lease(Lease&& other) noexcept { *this = std::move(other); }

StoreConnections::Lease& StoreConnections::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::exchange(other.owner_, nullptr);
    store_ = std::exchange(other.store_, nullptr);
    writerLock_ = std::move(other.writerLock_);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

void StoreConnections::Lease::release() {
  if (reader_ && owner_) {
    // A reader left inside a transaction (a request that did not end it)
    // is closed rather than handed on.
    if (!reader_->inTransaction()) {
      std::lock_guard<std::mutex> lock(owner_->readersMutex_);
      owner_->idleReaders_.push_back(std::move(reader_));
    }
    reader_.reset();
  }
  // A writer left inside its transaction (a request that threw) drops its
  // changes before it is handed on, so that the next writer can begin.
  if (writerLock_.owns_lock()) {
    // The rollback comes before the unlock, while no other request can be using the writer.
    if (store_ && owner_ && store_ == &owner_->writer_ && store_->inTransaction()) store_->rollback();
    writerLock_.unlock();
  }
  store_ = nullptr;
  owner_ = nullptr;
}

bool StoreConnections::open(const std::string& path, std::string* error) {
  path_ = path;
  shared_ = !(path.empty() || path == ":memory:");
  return writer_.open(path, error);
}

StoreConnections::Lease StoreConnections::writer(Clock::time_point deadline) {
  Lease lease;
  std::unique_lock<std::timed_mutex> lock(writerMutex_, deadline);
  if (!lock.owns_lock()) return lease;
  lease.owner_ = this;
  lease.writerLock_ = std::move(lock);
  lease.store_ = &writer_;
  return lease;
}

StoreConnections::Lease StoreConnections::writer() {
  Lease lease;
  lease.owner_ = this;
  lease.writerLock_ = std::unique_lock<std::timed_mutex>(writerMutex_);
  lease.store_ = &writer_;
  return lease;
}

StoreConnections::Lease StoreConnections::reader(Clock::time_point deadline, std::string* error) {
  if (!shared_) return writer(deadline);
  Lease lease;
  {
    // The lock covers just the pool. A new reader is opened outside it, so a slow open does not
    // hold up requests taking or returning one.
    std::lock_guard<std::mutex> lock(readersMutex_);
    if (!idleReaders_.empty()) {
      lease.reader_ = std::move(idleReaders_.back());
      idleReaders_.pop_back();
    }
  }
  if (!lease.reader_) {
    auto reader = std::make_unique<PlayerStore>();
    // store_ is still null here, so a failed open returns an empty lease.
    if (!reader->openReader(path_, static_cast<int>(kStoreWait.count()), error)) return lease;
    lease.reader_ = std::move(reader);
  }
  lease.owner_ = this;
  lease.store_ = lease.reader_.get();
  return lease;
}

}  // namespace qmserver
