#include "kit/AssetReader.h"

#include <cstring>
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
