#include "kit/AssetReader.h"

#include <cstring>

#include "kit/FileUtils.h"

namespace kit {

bool readArchiveEntry(const std::string& archivePath, const std::string& password, const std::string& entryName,
                      std::string& out, const DataFileOptions& options) {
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
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Size imageSizeOfData(const std::string& bytes) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return Size();
  auto be32 = [&](size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  return Size(float(be32(16)), float(be32(20)));
}

}  // namespace kit
