#include "tests/support/ZipFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "tests/support/KitTestFixture.h"

namespace fs = std::filesystem;

namespace qmtest {

namespace {

uint32_t le(const std::string& bytes, size_t offset, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) {
    if (offset + i >= bytes.size()) return 0;
    v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return v;
}

void writeLe(const fs::path& file, size_t offset, uint32_t value, int width) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  for (int i = 0; i < width; ++i) f.put(static_cast<char>((value >> (8 * i)) & 0xff));
  ASSERT_TRUE(f.good()) << "cannot patch " << file;
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, const fs::path& workdir) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string dir = workdir.string();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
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
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeZip(const fs::path& archive, const std::vector<ZipEntry>& entries,
             const ZipOptions& options) {
  static std::atomic<int> counter{0};
  std::error_code ec;
  const fs::path target = fs::absolute(archive, ec);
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
  argv.push_back("--");
  for (const auto& e : entries) {
    const fs::path file = staging / e.name;
    writeFile(file, e.content);
    if (options.mtime) {
      const auto when = fs::file_time_type::clock::now() +
                        std::chrono::seconds(*options.mtime - std::time(nullptr));
      fs::last_write_time(file, when, ec);
    }
    argv.push_back(e.name);
  }
  const int rc = runProgram(argv, staging);
  fs::remove_all(staging, ec);
  return rc == 0;
}

std::vector<ZipEntryLayout> zipLayout(const fs::path& archive) {
  const std::string bytes = readFile(archive);
  std::vector<ZipEntryLayout> out;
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
    e.dataOffset = e.localHeader + 30 + le(bytes, e.localHeader + 26, 2) +
                   le(bytes, e.localHeader + 28, 2);
    out.push_back(e);
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return out;
}

ZipEntryLayout zipEntryLayout(const fs::path& archive, const std::string& name) {
  for (const auto& e : zipLayout(archive))
    if (e.name == name) return e;
  ADD_FAILURE() << "no entry " << name << " in " << archive;
  return {};
}

void xorByteAt(const fs::path& file, size_t offset, uint8_t mask) {
  std::string bytes = readFile(file);
  ASSERT_LT(offset, bytes.size());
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
