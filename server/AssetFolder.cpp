/*
 * Serves the files of one folder over HTTP. open() resolves the folder to its canonical path,
 * checks it and keeps it in root_; serve() resolves each requested name the same way and answers
 * only when the result still lies below root_. Links and ".." are therefore judged by where they
 * lead, not by how they are spelled.
 */
#include "server/AssetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qmserver {

namespace {

// The canonical form of a path; "" when it does not resolve.
std::string canonical(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  // Nothing may disturb errno on this path: open() reads it to tell a missing folder from an
  // unreachable one.
  if (!resolved) return "";
  std::string out = resolved;
  std::free(resolved);
  return out;
}

const char* contentTypeOf(const std::string& name) {
  struct Type {
    const char* extension;
    const char* type;
  };
  static const Type types[] = {
      {".json", "application/json"}, {".txt", "text/plain"}, {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".zip", "application/zip"}, {".plist", "application/xml"},
      {".csv", "text/csv"},
  };
  for (const Type& t : types) {
    const size_t n = std::strlen(t.extension);
    // The match is on the exact ending, case included, so "a.png" is image/png and "a.PNG" falls
    // through to the general type.
    if (name.size() >= n && name.compare(name.size() - n, n, t.extension) == 0) return t.type;
  }
  return "application/octet-stream";
}

// The whole content of a regular file, opened without following a link
// swapped in after the path was resolved; false when it cannot be read.
bool readRegularFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The check is made on the open descriptor, so it concerns the very file that is read below,
  // even if the path changes meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read() may deliver less than asked, so the loop continues until the size is reached. An
    // early end, as when the file shrinks, is a failure; an empty file skips the loop and
    // succeeds.
    while (ok && done < out.size()) {
      const ssize_t n = ::read(fd, &out[done], out.size() - done);
      if (n <= 0) {
        ok = false;
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool AssetFolder::open(const std::string& folder, std::string* reason) {
  auto refuse = [this, reason](const std::string& why) {
    root_.clear();
    if (reason) *reason = why;
    return false;
  };
  root_ = canonical(folder);
  if (root_.empty()) {
    if (errno == ENOENT) return refuse("does not exist");
    if (errno == ENOTDIR) return refuse("does not exist (a part of its path is a file, not a folder)");
    return refuse(std::string("cannot be reached (") + std::strerror(errno) + ")");
  }
  struct stat st {};
  if (stat(root_.c_str(), &st) != 0) return refuse(std::string("cannot be reached (") + std::strerror(errno) + ")");
  if (!S_ISDIR(st.st_mode)) return refuse("is a file, not a folder");
  // Serving a file needs the right to search the folder, not to list it.
  if (access(root_.c_str(), X_OK) != 0)
    return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
  // Cleared, root_ + "/" gives "/" instead of "//", which the prefix test in serve() could never
  // match.
  if (root_ == "/") root_.clear();  // the root's files all lie "inside" it
  return true;
}

void AssetFolder::serve(const std::string& requestPath, HttpAnswer& res) const {
  res.setHeader("Cache-Control", "no-store");
  // The path must begin with kPrefix, which is cut off by length without being compared.
  const std::string name = requestPath.substr(std::strlen(kPrefix));
  // A zero byte would end the C string given to realpath early and resolve a different name than
  // the one requested.
  const std::string file = name.empty() || name.find('\0') != std::string::npos
                               ? std::string()
                               : canonical(root_ + "/" + name);
  std::string content;
  // The slash in the comparison keeps out sibling folders: with root "/srv/a", the name "../ab/x"
  // resolves to "/srv/ab/x", whose first 7 characters are "/srv/ab", not "/srv/a/". The size test
  // rejects the folder itself and names that did not resolve.
  if (file.size() <= root_.size() + 1 || file.compare(0, root_.size() + 1, root_ + "/") != 0 ||
      !readRegularFile(file, content)) {
    res.status = 404;
    return;
  }
  res.status = 200;
  res.setContent(std::move(content), contentTypeOf(file));
}

}  // namespace qmserver
