#include "kit/FileStamp.h"

#include <sys/stat.h>

namespace kit {

bool FileStamp::operator==(const FileStamp& o) const {
  return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
         modifiedNanoseconds == o.modifiedNanoseconds && changedSeconds == o.changedSeconds &&
         changedNanoseconds == o.changedNanoseconds;
}

bool FileStamp::of(const std::string& path, FileStamp& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<int64_t>(st.st_size);
  out.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  out.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  out.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
  out.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
  return true;
}

}  // namespace kit
