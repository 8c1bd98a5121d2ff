#include "kit/ZipArchive.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <new>
#include <stdexcept>

namespace kit {

namespace {

constexpr size_t kCryptHeaderSize = 12;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
// Deflate cannot expand data by more than about 1032 to 1; an entry that
// claims more is damaged, and is refused before its buffer is allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;

std::atomic<uint64_t> gMaxEntrySize{ZipArchive::kDefaultMaxEntrySize};

unzFile asUnz(void* h) { return static_cast<unzFile>(h); }

// Closes the current entry when it goes out of scope.
struct CurrentEntry {
  unzFile file;
  ~CurrentEntry() { unzCloseCurrentFile(file); }
};

// Reads the entry's raw bytes. `limit` (the archive's size) caps what a
// damaged size field can make us allocate.
bool readRaw(unzFile file, uint64_t size, uint64_t limit, std::vector<unsigned char>& raw) {
  if (size > limit || size > UINT_MAX) return false;
  raw.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < raw.size()) {
    const int got = unzReadCurrentFile(file, raw.data() + done,
                                       static_cast<unsigned>(raw.size() - done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Inflates exactly `expected` bytes into a buffer allocated once at that
// size; the caller has checked the size against the limits.
bool inflateRaw(const unsigned char* in, size_t inSize, size_t expected,
                std::vector<unsigned char>& out) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(inSize);
  try {
    out.resize(expected);
  } catch (...) {
    inflateEnd(&zs);
    throw;
  }
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const size_t done = out.size() - zs.avail_out;
  inflateEnd(&zs);
  return rc == Z_STREAM_END && done == expected;
}

// Finds the entry of exactly this name and makes it the current one. Walks
// the directory itself: minizip's own look-up cannot match names of 256 bytes
// or more. A name is fetched only for entries whose name length matches.
bool locate(unzFile file, const std::string& name) {
  std::vector<char> buffer(name.size() + 1);
  for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    if (info.size_filename != name.size()) continue;
    if (unzGetCurrentFileInfo64(file, &info, buffer.data(), static_cast<uLong>(buffer.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    if (name.compare(0, name.size(), buffer.data(), info.size_filename) == 0) return true;
  }
  return false;
}

}  // namespace

uint8_t zipCryptoCheckByte(uint16_t flags, uint32_t dosDateTime, uint32_t crc32) {
  if (flags & kFlagDataDescriptor) return static_cast<uint8_t>((dosDateTime >> 8) & 0xff);
  return static_cast<uint8_t>(crc32 >> 24);
}

bool decryptZipCrypto(const std::string& password, unsigned char* data, size_t size,
                      uint8_t checkByte) {
  if (size < kCryptHeaderSize) return false;
  const z_crc_t* crcTable = get_crc_table();
  uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
  auto update = [&](unsigned char c) {
    k0 = crcTable[(k0 ^ c) & 0xff] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
    k2 = crcTable[(k2 ^ (k1 >> 24)) & 0xff] ^ (k2 >> 8);
  };
  for (unsigned char c : password) update(c);
  auto decrypt = [&](unsigned char& c) {
    const uint32_t t = (k2 | 2) & 0xffff;
    c = static_cast<unsigned char>(c ^ ((t * (t ^ 1)) >> 8));
    update(c);
  };
  for (size_t i = 0; i < kCryptHeaderSize; ++i) decrypt(data[i]);
  if (data[kCryptHeaderSize - 1] != checkByte) return false;
  for (size_t i = kCryptHeaderSize; i < size; ++i) decrypt(data[i]);
  return true;
}

ZipArchive::ZipArchive(const std::string& path) {
  if (path.empty()) return;
  handle_ = unzOpen64(path.c_str());
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  archiveSize_ = ec ? 0 : static_cast<uint64_t>(size);
}

ZipArchive::~ZipArchive() {
  if (handle_) unzClose(asUnz(handle_));
}

std::vector<std::string> ZipArchive::entryNames() {
  std::vector<std::string> names;
  if (!handle_) return names;
  unzFile file = asUnz(handle_);
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(file, &global) != UNZ_OK) return names;
  std::vector<char> buffer;
  int rc = unzGoToFirstFile(file);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    buffer.assign(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, buffer.data(), static_cast<uLong>(buffer.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    names.emplace_back(buffer.data(), info.size_filename);
    rc = unzGoToNextFile(file);
  }
  return names;
}

uint64_t ZipArchive::maxEntrySize() { return gMaxEntrySize.load(); }

void ZipArchive::setMaxEntrySize(uint64_t bytes) { gMaxEntrySize.store(bytes); }

bool ZipArchive::hasEntry(const std::string& name) {
  return handle_ && locate(asUnz(handle_), name);
}

bool ZipArchive::readEntry(const std::string& name, const std::string& password,
                           std::vector<unsigned char>& out) {
  out.clear();
  if (!hasEntry(name)) return false;
  try {
    if (readCurrent(password, out)) return true;
  } catch (const std::bad_alloc&) {
    // Not enough memory for the entry: a failed read like any other.
  } catch (const std::length_error&) {
  }
  out.clear();
  out.shrink_to_fit();
  return false;
}

bool ZipArchive::readCurrent(const std::string& password, std::vector<unsigned char>& out) {
  unzFile file = asUnz(handle_);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  const uint16_t flags = static_cast<uint16_t>(info.flag);
  const bool encrypted = (flags & kFlagEncrypted) != 0;
  if ((flags & kFlagStrongEncryption) || (encrypted && password.empty())) return false;
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated)
    return false;
  // Refused before anything is read: an entry over the limit, or packed data
  // larger than such an entry can take (deflate adds a few bytes per 16 KiB
  // at the most, encryption a 12-byte header).
  const uint64_t limit = gMaxEntrySize.load();
  const uint64_t packedLimit = limit > UINT64_MAX / 2 ? UINT64_MAX : limit + limit / 1024 + 1024;
  if (info.uncompressed_size > limit || info.compressed_size > packedLimit) return false;

  int method = 0, level = 0;
  if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK) return false;
  CurrentEntry current{file};

  std::vector<unsigned char> raw;
  if (!readRaw(file, info.compressed_size, archiveSize_, raw)) return false;
  size_t offset = 0;
  if (encrypted) {
    const uint8_t check = zipCryptoCheckByte(flags, static_cast<uint32_t>(info.dosDate),
                                             static_cast<uint32_t>(info.crc));
    if (!decryptZipCrypto(password, raw.data(), raw.size(), check)) return false;
    offset = kCryptHeaderSize;
  }
  const unsigned char* data = raw.data() + offset;
  const size_t dataSize = raw.size() - offset;

  if (info.compression_method == kMethodStored) {
    if (dataSize != info.uncompressed_size) return false;
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(offset));
    out.swap(raw);
  } else {
    if (info.uncompressed_size > kMaxDeflateRatio * dataSize + 64 ||
        info.uncompressed_size > UINT_MAX || dataSize > UINT_MAX)
      return false;
    const size_t expected = static_cast<size_t>(info.uncompressed_size);
    if (expected > 0 && !inflateRaw(data, dataSize, expected, out)) return false;
  }
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), out.data(), out.size());
  return crc == static_cast<uLong>(info.crc);
}

}  // namespace kit
