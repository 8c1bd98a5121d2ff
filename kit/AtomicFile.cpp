/*
 * Replaces files by writing a hidden temporary file in the target's folder and renaming it over
 * the target. The order is write, flush, close, rename, then the optional folder flush; a failure
 * before the rename completes removes the temporary file and leaves the target alone.
 */
#include "kit/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace kit {
namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A signal interrupted the write before any byte went out, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::filesystem::path folderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path; its folder is the current one.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, FolderFlush flush) {
  return writeFileAtomically(path, bytes.data(), bytes.size(), flush);
}

bool writeFileAtomically(const std::string& path, const char* data, size_t size, FolderFlush flush) {
  std::filesystem::path folder = folderOf(path);
  std::string pattern =
      (folder / ("." + std::filesystem::path(path).filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp fills in the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
  // The close comes first in the expression so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(name.data());
    return false;
  }
  if (flush == FolderFlush::now) syncFolder(folder);
  return true;
}

void syncFolderOf(const std::string& path) { syncFolder(folderOf(path)); }

bool renameFileDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  syncFolder(folderOf(to));
  return true;
}

}  // namespace kit
