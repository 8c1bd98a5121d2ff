#include "kit/FileUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kit/ZipArchive.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool isRegular(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

template <class Bytes>
bool writeBytes(const Bytes& bytes, const std::string& path) {
  if (path.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
  static FileUtils instance;
  return &instance;
}

FileUtils::FileUtils() { reset(); }

void FileUtils::reset() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  writablePath_ = withSlash(ec ? std::string("./") : cwd.string());
  searchPaths_ = {""};
  ZipArchive::dropAllShared();
}

void FileUtils::setWritablePath(const std::string& path) {
  writablePath_ = withSlash(path.empty() ? std::string("./") : path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  searchPaths_.clear();
  for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  const std::string p = withSlash(path);
  if (front)
    searchPaths_.insert(searchPaths_.begin(), p);
  else
    searchPaths_.push_back(p);
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
  if (filename.empty()) return "";
  std::error_code ec;
  if (isAbsolutePath(filename)) return filename;
  for (const auto& sp : searchPaths_) {
    const std::string candidate = sp + filename;
    if (fs::exists(candidate, ec)) {
      if (isAbsolutePath(candidate)) return candidate;
      const fs::path abs = fs::absolute(candidate, ec);
      return ec ? candidate : abs.string();
    }
  }
  return "";
}

std::string FileUtils::resolve(const std::string& path) const {
  return isAbsolutePath(path) ? path : fullPathForFilename(path);
}

bool FileUtils::isFileExist(const std::string& path) const { return isRegular(resolve(path)); }

bool FileUtils::isDirectoryExist(const std::string& path) const { return isFolder(resolve(path)); }

bool FileUtils::readFile(const std::string& path, std::string& out) const {
  out.clear();
  const std::string full = resolve(path);
  if (!isRegular(full)) return false;
  std::ifstream in(full, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  const auto expected = fs::file_size(full, ec);
  if (!ec) out.reserve(static_cast<size_t>(expected));
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) out.append(chunk, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    out.clear();
    return false;
  }
  return true;
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
  std::string text;
  readFile(path, text);
  return text;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& path) const {
  std::string text;
  readFile(path, text);
  return std::vector<unsigned char>(text.begin(), text.end());
}

bool FileUtils::writeStringToFile(const std::string& content, const std::string& path) const {
  return writeBytes(content, path);
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data,
                                const std::string& path) const {
  return writeBytes(data, path);
}

bool FileUtils::createDirectory(const std::string& path) const {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return isFolder(path);
}

bool FileUtils::removeDirectory(const std::string& path) const {
  if (path.empty()) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  return !fs::exists(fs::symlink_status(path, ec));
}

bool FileUtils::removeFile(const std::string& path) const {
  if (path.empty() || isFolder(path)) return false;
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

bool FileUtils::renameFile(const std::string& oldPath, const std::string& newPath) const {
  if (oldPath.empty() || newPath.empty()) return false;
  std::error_code ec;
  fs::rename(oldPath, newPath, ec);
  return !ec;
}

namespace {

// Reads the entry out of the kept archive into whatever `out` is.
template <class Out>
bool readZipEntry(const std::string& zipPath, const std::string& entryName, const std::string& password,
                  Out& out) {
  if (zipPath.empty() || entryName.empty()) return false;
  const bool ok = ZipArchive::readShared(zipPath, entryName, password, [&out](size_t n) {
                    out.resize(n);
                    return reinterpret_cast<unsigned char*>(out.data());
                  }) == ZipArchive::SharedRead::ok;
  if (!ok) out.clear();
  return ok;
}

}  // namespace

bool FileUtils::readFileFromZip(const std::string& zipPath, const std::string& entryName,
                                const std::string& password,
                                std::vector<unsigned char>& out) const {
  out.clear();
  return readZipEntry(zipPath, entryName, password, out);
}

bool FileUtils::readFileFromZip(const std::string& zipPath, const std::string& entryName,
                                const std::string& password, std::string& out) const {
  out.clear();
  return readZipEntry(zipPath, entryName, password, out);
}

void FileUtils::forgetOpenArchives() { ZipArchive::dropAllShared(); }

bool FileUtils::isEntryInZip(const std::string& zipPath, const std::string& entryName) const {
  return !entryName.empty() && ZipArchive::sharedHasEntry(zipPath, entryName);
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipPath,
                                             const std::string& entryName, size_t* size,
                                             const std::string& password) const {
  if (size) *size = 0;
  if (zipPath.empty() || entryName.empty()) return nullptr;
  // The entry is inflated straight into the buffer handed out; it is only
  // copied when a damaged size field made it grow.
  std::unique_ptr<unsigned char[]> buffer;
  size_t length = 0;
  const bool ok = ZipArchive::readShared(zipPath, entryName, password, [&](size_t n) {
                    if (!buffer || n > length) {
                      std::unique_ptr<unsigned char[]> larger(new unsigned char[n ? n : 1]);
                      if (buffer) std::memcpy(larger.get(), buffer.get(), length);
                      buffer = std::move(larger);
                    }
                    length = n;
                    return buffer.get();
                  }) == ZipArchive::SharedRead::ok;
  if (!ok) return nullptr;
  if (!buffer) buffer.reset(new unsigned char[1]);
  if (size) *size = length;
  return buffer.release();
}

}  // namespace kit
