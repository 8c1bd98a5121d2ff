/*
 * Turns a path, a password and options into the bytes of a data file. The overloads taking
 * settings unpack them and forward to the ones taking plain strings, which ask the file utilities
 * for the data and then decide whether an empty result counts as a failure.
 */
#include "kit/AssetReader.h"

#include "kit/FileUtils.h"

namespace kit {

bool readArchiveEntry(const std::string& archivePath, const std::string& password, const std::string& entryName,
                      std::string& out, const DataFileOptions& options) {
  // Cleared first, so the early returns below don't leave the caller's old bytes in place.
  out.clear();
  FileUtils* fu = FileUtils::getInstance();
  const std::string zip = options.resolveArchivePath ? fu->fullPathForFilename(archivePath) : archivePath;
  if (zip.empty()) return false;
  if (!fu->readFileFromZip(zip, entryName, password, out)) return false;
  if (out.empty() && options.emptyEntryIsMissing) return false;
  return true;
}

bool readArchiveOrFile(const std::string& archivePath, const std::string& password, const std::string& file,
                       std::string& out, const DataFileOptions& options) {
  // A configured archive is final: an entry missing there is not looked for as a plain file.
  if (!archivePath.empty()) return readArchiveEntry(archivePath, password, file, out, options);
  if (!FileUtils::getInstance()->readFile(file, out)) return false;
  if (out.empty() && options.emptyFileIsMissing) return false;
  return true;
}

bool readArchiveEntry(const ArchiveSettings& settings, const std::string& entryName, std::string& out) {
  out.clear();
  if (!settings.usesArchive()) return false;
  return readArchiveEntry(settings.zipFilename, settings.password(), entryName, out);
}

bool readAsset(const ArchiveSettings& settings, const std::string& file, std::string& out) {
  return readArchiveOrFile(settings.zipFilename, settings.password(), file, out);
}

std::string lastPathComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  // The slash is kept, so "ui/a.csb" gives "ui/" and a file name can be appended directly.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace kit
