#pragma once
// A disk that fails on request, for the tests of what the server does when
// its database's reads and writes fail: an SQLite file layer over the
// system's own, made the default for every connection opened while it
// lives, whose reads and writes of the files under a folder fail with an
// I/O error once fail() is set. Memory-mapped reads are turned away, so
// every read of a page goes through it. One at a time.
#include <sqlite3.h>

#include <atomic>
#include <string>

namespace qmtest {

class FailingDisk {
 public:
  explicit FailingDisk(std::string folder);
  ~FailingDisk();  // the system's layer is the default again
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  bool installed() const { return installed_; }
  void fail(bool reads, bool writes);
  void heal() { fail(false, false); }

 private:
  struct Layer;  // the layer's calls
  friend struct Layer;
  std::string folder_;
  sqlite3_vfs* system_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::atomic<bool> failReads_{false}, failWrites_{false};
  bool installed_ = false;
};

}  // namespace qmtest
