#pragma once
// Reading of zip archives. minizip walks the archive (directory, entry
// information, raw entry bytes); decryption of the traditional zip encryption,
// inflating and the CRC-32 check are done here, since the system's minizip is
// built without decryption.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/FileStamp.h"

namespace kit {

// The keys of the traditional zip encryption, set up from a password. Each
// decrypt() goes on from where the one before stopped.
class ZipCryptoKeys {
 public:
  explicit ZipCryptoKeys(const std::string& password);
  // Decrypts the bytes in place.
  void decrypt(unsigned char* data, size_t size);

 private:
  uint32_t k0_ = 0x12345678u, k1_ = 0x23456789u, k2_ = 0x34567890u;
};

// Decrypts an entry of the traditional zip encryption in place. `data` holds
// the 12-byte encryption header followed by the encrypted entry bytes; on
// return the plain bytes start at data + 12. `checkByte` is the value the last
// header byte must decrypt to (see zipCryptoCheckByte). False when the data is
// shorter than the header or the check byte differs, which means a wrong
// password (or, one time in 256, a wrong password that passes the check:
// callers must verify the CRC of what they read).
bool decryptZipCrypto(const std::string& password, unsigned char* data, size_t size,
                      uint8_t checkByte);

// The check byte of an encrypted entry: the high byte of the DOS time when the
// entry was written with a data descriptor (general-purpose flag bit 3), the
// high byte of the CRC-32 otherwise.
uint8_t zipCryptoCheckByte(uint16_t flags, uint32_t dosDateTime, uint32_t crc32);

class ZipArchive {
 public:
  // The largest entry a read accepts, in uncompressed bytes; an entry that
  // claims more is refused before anything is allocated or inflated. The
  // setting holds for every archive of the process (and may be changed from
  // any thread).
  static constexpr uint64_t kDefaultMaxEntrySize = uint64_t{64} << 20;
  static uint64_t maxEntrySize();
  static void setMaxEntrySize(uint64_t bytes);

  // Opens the archive; isOpen() tells whether that worked.
  explicit ZipArchive(const std::string& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool isOpen() const { return handle_ != nullptr; }

  // Names of all entries in directory order, whole whatever their length.
  // Stops at the first entry whose information cannot be read.
  std::vector<std::string> entryNames();

  // Whether an entry of exactly this name (case-sensitive) exists. Names are
  // compared whole whatever their length.
  bool hasEntry(const std::string& name);

  // Reads the uncompressed bytes of the entry of exactly this name. Encrypted
  // entries need the password; unencrypted entries ignore it. False (and `out`
  // empty) for a missing entry, a wrong password, an unsupported method, a
  // damaged or truncated entry, a CRC-32 mismatch, an entry larger than
  // maxEntrySize() and a buffer that cannot be allocated.
  bool readEntry(const std::string& name, const std::string& password,
                 std::vector<unsigned char>& out);
  bool readEntry(const std::string& name, const std::string& password, std::string& out);

  // The caller's buffer for an entry's bytes: resize(n) makes it n bytes
  // long, keeping the bytes it holds up to n, and returns its first byte.
  using Resize = std::function<unsigned char*(size_t)>;
  // The same read straight into the caller's buffer: on success it holds
  // exactly the entry's bytes; on failure its content is unspecified.
  bool readEntryInto(const std::string& name, const std::string& password, const Resize& resize);

  // --- archives kept open. The process keeps the few archives it reads most
  // recently open, each with the index of its entries, so that a read costs
  // one look-up of the name instead of a walk of the directory. Before each
  // use the file's identity, size and times are compared with those it was
  // opened with; an archive that changed is opened and indexed again. Callers
  // that replace an archive drop the kept ones as well (dropAllShared), which
  // also covers a rewrite the file's times cannot tell apart. Safe from any thread: reads
  // of the kept archives take turns.

  // Reads the entry out of the kept archive at `path` (opened on first use),
  // as readEntryInto does. Missing names cost one hash look-up.
  enum class SharedRead { ok, noArchive, missing, failed };
  static SharedRead readShared(const std::string& path, const std::string& name, const std::string& password,
                               const Resize& resize);
  // Whether the kept archive at `path` has an entry of exactly this name.
  static bool sharedHasEntry(const std::string& path, const std::string& name);
  // Closes and forgets every kept archive; the next use of each opens and
  // indexes it again.
  static void dropAllShared();

 private:
  bool readCurrent(const std::string& password, const Resize& resize);
  // Makes the entry of exactly this name the current one, through the index
  // of the entries (built on first use).
  bool locate(const std::string& name);
  void buildIndex();

  struct Position {
    uint64_t directoryOffset;
    uint64_t number;
  };
  void* handle_ = nullptr;
  std::string path_;
  uint64_t archiveSize_ = 0;
  bool indexed_ = false;
  std::unordered_map<std::string, Position> index_;
};

}  // namespace kit
