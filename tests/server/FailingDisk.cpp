/*
 * Puts a default SQLite file layer in front of the system's one and turns reads and writes into
 * I/O errors on demand. SQLite opens a file through Layer::open, which has the system open its own
 * file behind the layer's, notes whether the path is watched and installs the method table. Calls
 * on that file then pass through the table to the system's file, and reads and writes of watched
 * files first check the flags set by fail(). The callbacks are plain functions, so they reach the
 * live object through one shared pointer.
 */
#include "FailingDisk.h"

#include <cstring>

namespace qmtest {

namespace {

FailingDisk* current = nullptr;

// The layer's file: whether it lies in the folder, and the system's file,
// which SQLite allocates right behind it (see szOsFile).
struct LayerFile {
  // Must stay the first member: SQLite passes sqlite3_file pointers, and the casts to LayerFile
  // rely on both having the same address.
  sqlite3_file base;
  bool watched;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f)->real(); }
const sqlite3_io_methods& system(sqlite3_file* f) { return *real(f)->pMethods; }

int close(sqlite3_file* f) { return system(f).xClose(real(f)); }
// Truncating, syncing and locking go on working while the disk fails; the flags are looked at in
// read and write alone.
int truncate(sqlite3_file* f, sqlite3_int64 size) { return system(f).xTruncate(real(f), size); }
int sync(sqlite3_file* f, int flags) { return system(f).xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return system(f).xFileSize(real(f), size); }
int lock(sqlite3_file* f, int level) { return system(f).xLock(real(f), level); }
int unlock(sqlite3_file* f, int level) { return system(f).xUnlock(real(f), level); }
int checkReservedLock(sqlite3_file* f, int* out) { return system(f).xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return system(f).xFileControl(real(f), op, arg); }
int sectorSize(sqlite3_file* f) { return system(f).xSectorSize(real(f)); }
int deviceCharacteristics(sqlite3_file* f) { return system(f).xDeviceCharacteristics(real(f)); }
int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return system(f).xShmMap(real(f), region, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) { return system(f).xShmLock(real(f), offset, n, flags); }
void shmBarrier(sqlite3_file* f) { system(f).xShmBarrier(real(f)); }
int shmUnmap(sqlite3_file* f, int deleteFlag) { return system(f).xShmUnmap(real(f), deleteFlag); }
// No page is handed out mapped: SQLite then reads it.
int fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
// Nothing to release, since fetch hands out no page.
int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

}  // namespace

struct FailingDisk::Layer {
  static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    LayerFile* f = reinterpret_cast<LayerFile*>(file);
    f->base.pMethods = nullptr;
    // SQLite passes a null name for temporary files, which are thus not watched. The match is a
    // text prefix, so journals beside the database count too.
    f->watched = name && std::strncmp(name, current->folder_.c_str(), current->folder_.size()) == 0;
    const int rc = current->system_->xOpen(current->system_, name, f->real(), flags, outFlags);
    // A file the system did not open has no methods, and SQLite closes
    // nothing of it.
    if (f->real()->pMethods) f->base.pMethods = &current->methods_;
    return rc;
  }
  static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    // The flag is read on each call, so a connection already open fails from its next read on.
    if (reinterpret_cast<LayerFile*>(file)->watched && current->failReads_) return SQLITE_IOERR_READ;
    return system(file).xRead(real(file), buffer, amount, offset);
  }
  static int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<LayerFile*>(file)->watched && current->failWrites_) return SQLITE_IOERR_WRITE;
    return system(file).xWrite(real(file), buffer, amount, offset);
  }
};

FailingDisk::FailingDisk(std::string folder) : folder_(std::move(folder)) {
  system_ = sqlite3_vfs_find(nullptr);
  // installed_ stays false here, and the destructor then leaves the other object's layer alone.
  if (!system_ || current) return;
  // The system's layer but for the opening: its other calls read no more of
  // the layer than the members copied with it.
  std::memcpy(&vfs_, system_, sizeof vfs_);
  vfs_.pNext = nullptr;
  vfs_.zName = "qm-failing-disk";
  // Room for both files in one allocation: with a 16-byte LayerFile and a system file of 120
  // bytes, SQLite sets aside 136.
  vfs_.szOsFile = static_cast<int>(sizeof(LayerFile)) + system_->szOsFile;
  vfs_.xOpen = &Layer::open;
  methods_.iVersion = 3;
  methods_.xClose = &close;
  methods_.xRead = &Layer::read;
  methods_.xWrite = &Layer::write;
  methods_.xTruncate = &truncate;
  methods_.xSync = &sync;
  methods_.xFileSize = &fileSize;
  methods_.xLock = &lock;
  methods_.xUnlock = &unlock;
  methods_.xCheckReservedLock = &checkReservedLock;
  methods_.xFileControl = &fileControl;
  methods_.xSectorSize = &sectorSize;
  methods_.xDeviceCharacteristics = &deviceCharacteristics;
  methods_.xShmMap = &shmMap;
  methods_.xShmLock = &shmLock;
  methods_.xShmBarrier = &shmBarrier;
  methods_.xShmUnmap = &shmUnmap;
  methods_.xFetch = &fetch;
  methods_.xUnfetch = &unfetch;
  // Set before registering, because an open may follow at once and Layer::open needs it.
  current = this;
  installed_ = sqlite3_vfs_register(&vfs_, 1) == SQLITE_OK;
  if (!installed_) current = nullptr;
}

FailingDisk::~FailingDisk() {
  if (!installed_) return;
  // Files still open point at methods_ and the callbacks use current, so connections must be
  // closed before this.
  sqlite3_vfs_unregister(&vfs_);
  current = nullptr;
}

void FailingDisk::fail(bool reads, bool writes) {
  failReads_ = reads;
  failWrites_ = writes;
}

}  // namespace qmtest
