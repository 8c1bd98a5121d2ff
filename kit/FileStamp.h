#pragma once
#include <cstdint>
#include <string>

namespace kit {

// A regular file's identity, size and times. Two stamps of one path differ
// once the file was replaced, rewritten, grown or cut: on file systems with
// fine-grained times, also when that happened within the same clock tick as
// the look before; elsewhere a rewrite of the same size in the same tick can
// go unseen.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileStamp& o) const;
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
  // False when the path is no regular file.
  static bool of(const std::string& path, FileStamp& out);
};

}  // namespace kit
