/*
 * Makes zip archives in two ways, by running the zip program on staged files and by writing the
 * records of a highly compressed entry byte by byte. It also reads an archive's central directory
 * back into offsets, which the patching functions take to change chosen bytes in place. All
 * multi-byte numbers pass through small little-endian helpers, since zip records store them in
 * that order. Patching failures are reported through gtest, while the archive makers return false.
 */
#include "tests/support/ZipFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "tests/support/KitTestFixture.h"

namespace fs = std::filesystem;

namespace qmtest {

namespace {

// Reads from the highest byte down: bytes 34 12 with width 2 give 0x12, then 0x1234. A field that
// runs past the end reads as 0, so a cut-off record fails the signature check in zipLayout.
uint32_t le(const std::string& bytes, size_t offset, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) {
    if (offset + i >= bytes.size()) return 0;
    v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return v;
}

void writeLe(const fs::path& file, size_t offset, uint32_t value, int width) {
  // Opening for both reading and writing keeps the rest of the file; opening for output alone
  // would empty it.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  for (int i = 0; i < width; ++i) f.put(static_cast<char>((value >> (8 * i)) & 0xff));
  ASSERT_TRUE(f.good()) << "cannot patch " << file;
}

void putLe(std::string& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// One MiB of zeros deflated and flushed to a byte boundary with the
// compressor's state reset, so copies of it follow each other in one stream.
std::string flushedMebibyteOfZeros() {
  const std::string zeros(1 << 20, '\0');
  std::string out(compressBound(zeros.size()) + 64, '\0');
  z_stream zs{};
  // Negative window bits give raw deflate without zlib's header and trailer, which is the form zip
  // entries hold.
  if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  zs.avail_in = static_cast<uInt>(zeros.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  // The full flush ends on a whole byte with no block marked final and no back-references across
  // it, so any number of copies can follow.
  const int rc = deflate(&zs, Z_FULL_FLUSH);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return rc == Z_OK && zs.avail_in == 0 ? out : std::string();
}

}  // namespace

bool makeZipBomb(const fs::path& archive, const std::string& name, uint32_t mebibytes) {
  constexpr uint32_t kMiB = 1 << 20;
  // Sizes are 32-bit fields: 4095 MiB is 4293918720 bytes and fits, while 4096 MiB would wrap to
  // 0.
  if (mebibytes == 0 || mebibytes >= 4096) return false;
  const std::string chunk = flushedMebibyteOfZeros();
  if (chunk.empty()) return false;
  const std::string zeros(kMiB, '\0');
  const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kMiB);
  uLong crc = crc32(0, Z_NULL, 0);
  // Combining checksums gives the CRC of the whole entry from that of one MiB, without running
  // over all the zeros.
  for (uint32_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, chunkCrc, kMiB);
  // The 2 counts the bytes of the final block written after the chunks.
  const uint32_t packed = static_cast<uint32_t>(chunk.size() * mebibytes + 2);
  const uint32_t size = mebibytes * kMiB;
  // The header fields shared by the local and the central record.
  auto common = [&](std::string& out) {
    putLe(out, 20, 2);      // version needed
    putLe(out, 0, 2);       // flags
    putLe(out, 8, 2);       // deflated
    putLe(out, 0, 2);       // time
    putLe(out, 0x21, 2);    // date: 1980-01-01
    putLe(out, static_cast<uint32_t>(crc), 4);
    putLe(out, packed, 4);
    putLe(out, size, 4);
    putLe(out, static_cast<uint32_t>(name.size()), 2);
    putLe(out, 0, 2);       // extra field
  };
  std::ofstream f(archive, std::ios::binary | std::ios::trunc);
  std::string local;
  putLe(local, 0x04034b50, 4);
  common(local);
  local += name;
  f << local;
  for (uint32_t i = 0; i < mebibytes; ++i) f << chunk;
  // The bits are the final flag, the fixed-code block type and an end-of-block code. The explicit
  // length keeps the zero byte in the string.
  f << std::string("\x03\x00", 2);  // the final, empty block
  std::string central;
  putLe(central, 0x02014b50, 4);
  putLe(central, 20, 2);    // version made by
  common(central);
  putLe(central, 0, 2);     // comment
  putLe(central, 0, 2);     // disk
  putLe(central, 0, 2);     // internal attributes
  putLe(central, 0, 4);     // external attributes
  putLe(central, 0, 4);     // local header offset
  central += name;
  // The local header starts at offset 0, so the central directory begins right after that header
  // and the packed data.
  const uint32_t centralOffset = static_cast<uint32_t>(local.size() + packed);
  std::string end;
  putLe(end, 0x06054b50, 4);
  putLe(end, 0, 2);
  putLe(end, 0, 2);
  // One entry on this disk and one in total.
  putLe(end, 1, 2);
  putLe(end, 1, 2);
  putLe(end, static_cast<uint32_t>(central.size()), 4);
  putLe(end, centralOffset, 4);
  putLe(end, 0, 2);
  f << central << end;
  return static_cast<bool>(f.flush());
}

int runProgram(const std::vector<std::string>& argv, const fs::path& workdir) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The path text is built before the fork, so the child has only system calls left to make.
  const std::string dir = workdir.string();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // _exit skips the exit handlers and stream buffers copied from the parent. Status 127 stands
    // for a failed chdir or exec, and the parent returns it like any other exit status.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then retried so that the child is still reaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeZip(const fs::path& archive, const std::vector<ZipEntry>& entries,
             const ZipOptions& options) {
  static std::atomic<int> counter{0};
  std::error_code ec;
  // zip runs inside the staging folder, so a relative archive path would point to the wrong place.
  const fs::path target = fs::absolute(archive, ec);
  // The process id and the counter keep apart the staging folders of parallel test processes and
  // of repeated calls.
  const fs::path staging =
      target.parent_path() / ("zip-staging-" + std::to_string(getpid()) + "-" +
                              std::to_string(counter++));
  fs::create_directories(staging, ec);

  std::vector<std::string> argv = {"zip", "-q", "-X"};
  if (options.store) argv.push_back("-0");
  if (!options.password.empty()) {
    argv.push_back("-P");
    argv.push_back(options.password);
  }
  argv.push_back(target.string());
  // Ends the options, so an entry name that starts with a dash is taken as a file.
  argv.push_back("--");
  for (const auto& e : entries) {
    const fs::path file = staging / e.name;
    writeFile(file, e.content);
    if (options.mtime) {
      // The file clock may have another epoch than time_t, so the wanted time is applied as a
      // distance from now: an mtime one hour ago gives -3600 seconds.
      const auto when = fs::file_time_type::clock::now() +
                        std::chrono::seconds(*options.mtime - std::time(nullptr));
      fs::last_write_time(file, when, ec);
    }
    // The name is relative to the staging folder, so the archive stores it without the staging
    // path.
    argv.push_back(e.name);
  }
  const int rc = runProgram(argv, staging);
  fs::remove_all(staging, ec);
  return rc == 0;
}

std::vector<ZipEntryLayout> zipLayout(const fs::path& archive) {
  const std::string bytes = readFile(archive);
  std::vector<ZipEntryLayout> out;
  // Searches from the back because the end record closes the archive. Its total entry count lies
  // at offset 10 and the start of the central directory at 16.
  const size_t eocd = bytes.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) return out;
  const uint32_t count = le(bytes, eocd + 10, 2);
  size_t pos = le(bytes, eocd + 16, 4);
  for (uint32_t i = 0; i < count; ++i) {
    if (le(bytes, pos, 4) != 0x02014b50) break;
    ZipEntryLayout e;
    e.centralHeader = pos;
    e.flags = static_cast<uint16_t>(le(bytes, pos + 8, 2));
    e.method = static_cast<uint16_t>(le(bytes, pos + 10, 2));
    e.crc = le(bytes, pos + 16, 4);
    e.compressedSize = le(bytes, pos + 20, 4);
    const size_t nameLen = le(bytes, pos + 28, 2);
    const size_t extraLen = le(bytes, pos + 30, 2);
    const size_t commentLen = le(bytes, pos + 32, 2);
    e.localHeader = le(bytes, pos + 42, 4);
    e.name = bytes.substr(pos + 46, nameLen);
    // The data follows the local header's 30 fixed bytes, name and extra field. The lengths come
    // from the local header because its extra field can differ from the central one. A header at 0
    // with a 5-byte name and no extra field gives 35.
    e.dataOffset = e.localHeader + 30 + le(bytes, e.localHeader + 26, 2) +
                   le(bytes, e.localHeader + 28, 2);
    out.push_back(e);
    // A central record is 46 fixed bytes plus three variable fields.
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return out;
}

ZipEntryLayout zipEntryLayout(const fs::path& archive, const std::string& name) {
  for (const auto& e : zipLayout(archive))
    if (e.name == name) return e;
  // ADD_FAILURE does not stop the test, so the caller goes on with a layout of zeros.
  ADD_FAILURE() << "no entry " << name << " in " << archive;
  return {};
}

void xorByteAt(const fs::path& file, size_t offset, uint8_t mask) {
  std::string bytes = readFile(file);
  ASSERT_LT(offset, bytes.size());
  // Applying the same mask twice restores the byte, and a mask of 0 changes nothing.
  writeLe(file, offset, static_cast<unsigned char>(bytes[offset]) ^ mask, 1);
}

void writeUint16At(const fs::path& file, size_t offset, uint16_t value) {
  writeLe(file, offset, value, 2);
}

void writeUint32At(const fs::path& file, size_t offset, uint32_t value) {
  writeLe(file, offset, value, 4);
}

void truncateTo(const fs::path& file, size_t size) {
  std::error_code ec;
  fs::resize_file(file, size, ec);
  ASSERT_FALSE(ec) << ec.message();
}

}  // namespace qmtest
