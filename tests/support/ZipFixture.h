#pragma once
// Zip archives made at test time with Info-ZIP's zip, and the byte surgery
// that damages them on purpose. zip runs without a shell: its arguments go to
// the program exactly as given.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmtest {

// Runs the program (looked up in PATH) with these arguments in `workdir` (the
// current folder when empty), its output discarded. The exit status, or -1
// when it could not be run or did not exit normally.
int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workdir = {});

struct ZipEntry {
  std::string name;     // entry name; "/" makes subfolders
  std::string content;  // bytes of the file
};

struct ZipOptions {
  ZipOptions() = default;
  explicit ZipOptions(std::string pw, bool stored = false)
      : password(std::move(pw)), store(stored) {}
  std::string password;               // "" gives unencrypted entries
  bool store = false;                 // store instead of deflate
  std::optional<std::time_t> mtime;   // modification time given to the files
};

// Writes the entries as files into a fresh staging folder beside the archive
// and adds them, in order, to the archive (created when missing, else added
// to). True when zip succeeded.
bool makeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries,
             const ZipOptions& options = {});

// Writes an archive of one unencrypted deflated entry of `mebibytes` MiB of
// zero bytes (below 4 GiB), written by hand: one flushed deflate block of a
// MiB repeated, so a GiB entry makes an archive of about a MiB in no time.
bool makeZipBomb(const std::filesystem::path& archive, const std::string& name, uint32_t mebibytes);

// Where an entry lies in the archive, read from its central directory.
struct ZipEntryLayout {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  size_t centralHeader = 0;   // offset of the central directory record
  size_t localHeader = 0;     // offset of the local header
  size_t dataOffset = 0;      // first byte of the entry's (encrypted) data
  size_t compressedSize = 0;  // bytes of data, encryption header included
};
std::vector<ZipEntryLayout> zipLayout(const std::filesystem::path& archive);
// The layout of one entry; fails the current test when it is absent.
ZipEntryLayout zipEntryLayout(const std::filesystem::path& archive, const std::string& name);

// Byte surgery on a file.
void xorByteAt(const std::filesystem::path& file, size_t offset, uint8_t mask = 0xff);
void writeUint16At(const std::filesystem::path& file, size_t offset, uint16_t value);
void writeUint32At(const std::filesystem::path& file, size_t offset, uint32_t value);
void truncateTo(const std::filesystem::path& file, size_t size);

// Offsets of fields inside the zip records.
constexpr size_t kLocalFlagsOffset = 6;
constexpr size_t kLocalCrcOffset = 14;
constexpr size_t kCentralFlagsOffset = 8;
constexpr size_t kCentralTimeOffset = 12;
constexpr size_t kCentralCrcOffset = 16;

}  // namespace qmtest
