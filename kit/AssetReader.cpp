#include "kit/AssetReader.h"

#include <vector>

#include "kit/FileUtils.h"

namespace kit {

bool readArchiveEntry(const ArchiveSettings& settings, const std::string& entryName, std::string& out) {
  out.clear();
  if (!settings.usesArchive()) return false;
  FileUtils* fu = FileUtils::getInstance();
  std::string zip = fu->fullPathForFilename(settings.zipFilename);
  if (zip.empty()) return false;
  std::vector<unsigned char> bytes;
  if (!fu->readFileFromZip(zip, entryName, settings.password(), bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool readAsset(const ArchiveSettings& settings, const std::string& file, std::string& out) {
  if (settings.usesArchive()) return readArchiveEntry(settings, file, out);
  return FileUtils::getInstance()->readFile(file, out);
}

std::string lastPathComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace kit
