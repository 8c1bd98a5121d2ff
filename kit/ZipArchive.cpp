#include "kit/ZipArchive.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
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

// The raw bytes of the open entry, read in order by read(). A large entry's
// bytes are read from the archive file opened once more, with one
// unbuffered read at their offset; a small entry's through minizip's own
// stream, where opening the file again would cost more than the copy.
class RawEntryReader {
 public:
  static constexpr uint64_t kDirectReadFrom = 64 * 1024;

  RawEntryReader(unzFile entry, const std::string& path, uint64_t offset, uint64_t size) : entry_(entry) {
    if (size < kDirectReadFrom) return;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) failed_ = true;
  }
  ~RawEntryReader() {
    if (file_) std::fclose(file_);
  }
  RawEntryReader(const RawEntryReader&) = delete;
  RawEntryReader& operator=(const RawEntryReader&) = delete;

  // False when the archive holds fewer bytes.
  bool read(unsigned char* data, size_t size) {
    if (failed_) return false;
    if (file_) return std::fread(data, 1, size, file_) == size;
    for (size_t done = 0; done < size;) {
      const int got = unzReadCurrentFile(entry_, data + done, static_cast<unsigned>(size - done));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  unzFile entry_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};

// Closes the current entry when it goes out of scope.
struct CurrentEntry {
  unzFile file;
  ~CurrentEntry() { unzCloseCurrentFile(file); }
};

// Inflates exactly `expected` bytes into the caller's buffer, allocated once
// at that size; the caller has checked the size against the limits.
bool inflateRaw(const unsigned char* in, size_t inSize, size_t expected, const ZipArchive::Resize& resize) {
  unsigned char* out = resize(expected);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(inSize);
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(expected);
  const int rc = inflate(&zs, Z_FINISH);
  const size_t done = expected - zs.avail_out;
  inflateEnd(&zs);
  return rc == Z_STREAM_END && done == expected;
}

// The archives kept open, the most recently used last. A handful: the game
// reads one or two archives, and each kept one holds a file open.
class KeptArchives {
 public:
  static constexpr size_t kMaxKept = 8;

  std::mutex mutex;

  // The open archive at the path, opened (again) when it is not kept or its
  // file changed; null when the path is not a readable archive. Called with
  // the mutex held.
  ZipArchive* get(const std::string& path) {
    FileStamp now;
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
    if (!FileStamp::of(path, now)) {
      if (it != kept_.end()) forget(it);
      return nullptr;
    }
    if (it != kept_.end()) {
      if (it->stamp == now) {
        if (it + 1 != kept_.end()) std::rotate(it, it + 1, kept_.end());
        return kept_.back().archive.get();
      }
      forget(it);
    }
    auto archive = std::make_unique<ZipArchive>(path);
    if (!archive->isOpen()) return nullptr;
    if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
    kept_.push_back({path, now, std::move(archive)});
    return kept_.back().archive.get();
  }

  // Called with the mutex held.
  void dropAll() { kept_.clear(); }

 private:
  struct Kept {
    std::string path;
    FileStamp stamp;
    std::unique_ptr<ZipArchive> archive;
  };
  void forget(std::vector<Kept>::iterator it) { kept_.erase(it); }
  std::vector<Kept> kept_;
};

// Never destroyed: reads may come from other objects' destructors at exit.
KeptArchives& keptArchives() {
  static KeptArchives* kept = new KeptArchives();
  return *kept;
}

}  // namespace

uint8_t zipCryptoCheckByte(uint16_t flags, uint32_t dosDateTime, uint32_t crc32) {
  if (flags & kFlagDataDescriptor) return static_cast<uint8_t>((dosDateTime >> 8) & 0xff);
  return static_cast<uint8_t>(crc32 >> 24);
}

ZipCryptoKeys::ZipCryptoKeys(const std::string& password) {
  const z_crc_t* crcTable = get_crc_table();
  for (unsigned char c : password) {
    k0_ = crcTable[(k0_ ^ c) & 0xff] ^ (k0_ >> 8);
    k1_ = (k1_ + (k0_ & 0xff)) * 134775813u + 1;
    k2_ = crcTable[(k2_ ^ (k1_ >> 24)) & 0xff] ^ (k2_ >> 8);
  }
}

void ZipCryptoKeys::decrypt(unsigned char* data, size_t size) {
  // Every byte waits on the keys the byte before updated. The keys stay in
  // locals for the whole run, so the only memory work, the byte's load and
  // store, runs beside that chain.
  const z_crc_t* crcTable = get_crc_table();
  uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t t = (k2 | 2) & 0xffff;
    const unsigned char c = static_cast<unsigned char>(data[i] ^ ((t * (t ^ 1)) >> 8));
    data[i] = c;
    k0 = crcTable[(k0 ^ c) & 0xff] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
    k2 = crcTable[(k2 ^ (k1 >> 24)) & 0xff] ^ (k2 >> 8);
  }
  k0_ = k0;
  k1_ = k1;
  k2_ = k2;
}

bool decryptZipCrypto(const std::string& password, unsigned char* data, size_t size,
                      uint8_t checkByte) {
  if (size < kCryptHeaderSize) return false;
  ZipCryptoKeys keys(password);
  keys.decrypt(data, kCryptHeaderSize);
  if (data[kCryptHeaderSize - 1] != checkByte) return false;
  keys.decrypt(data + kCryptHeaderSize, size - kCryptHeaderSize);
  return true;
}

ZipArchive::ZipArchive(const std::string& path) : path_(path) {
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

void ZipArchive::buildIndex() {
  indexed_ = true;
  index_.clear();
  if (!handle_) return;
  unzFile file = asUnz(handle_);
  unz_global_info64 global{};
  // A directory entry takes at least 46 bytes: a damaged count cannot make
  // the index reserve more than the archive could hold.
  if (unzGetGlobalInfo64(file, &global) == UNZ_OK)
    index_.reserve(static_cast<size_t>(std::min<uint64_t>(global.number_entry, archiveSize_ / 46 + 1)));
  std::vector<char> buffer;
  // Stops at the first entry whose information cannot be read, as a walk of
  // the directory would; the first of two entries of one name is the one
  // found.
  for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    buffer.assign(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
      break;
    unz64_file_pos pos{};
    if (unzGetFilePos64(file, &pos) != UNZ_OK) break;
    index_.emplace(std::string(buffer.data(), info.size_filename),
                   Position{static_cast<uint64_t>(pos.pos_in_zip_directory), static_cast<uint64_t>(pos.num_of_file)});
  }
}

bool ZipArchive::locate(const std::string& name) {
  if (!handle_) return false;
  if (!indexed_) buildIndex();
  auto it = index_.find(name);
  if (it == index_.end()) return false;
  unz64_file_pos pos{};
  pos.pos_in_zip_directory = it->second.directoryOffset;
  pos.num_of_file = it->second.number;
  return unzGoToFilePos64(asUnz(handle_), &pos) == UNZ_OK;
}

bool ZipArchive::hasEntry(const std::string& name) {
  if (!handle_) return false;
  if (!indexed_) buildIndex();
  return index_.count(name) > 0;
}

bool ZipArchive::readEntry(const std::string& name, const std::string& password,
                           std::vector<unsigned char>& out) {
  const bool ok = readEntryInto(name, password, [&out](size_t n) {
    out.resize(n);
    return out.data();
  });
  if (!ok) out.clear();
  return ok;
}

bool ZipArchive::readEntry(const std::string& name, const std::string& password, std::string& out) {
  const bool ok = readEntryInto(name, password, [&out](size_t n) {
    out.resize(n);
    return reinterpret_cast<unsigned char*>(out.data());
  });
  if (!ok) out.clear();
  return ok;
}

bool ZipArchive::readEntryInto(const std::string& name, const std::string& password, const Resize& resize) {
  if (!locate(name)) return false;
  try {
    return readCurrent(password, resize);
  } catch (const std::bad_alloc&) {
    // Not enough memory for the entry: a failed read like any other.
  } catch (const std::length_error&) {
  }
  return false;
}

ZipArchive::SharedRead ZipArchive::readShared(const std::string& path, const std::string& name,
                                              const std::string& password, const Resize& resize) {
  if (path.empty()) return SharedRead::noArchive;
  KeptArchives& kept = keptArchives();
  std::lock_guard<std::mutex> lock(kept.mutex);
  ZipArchive* archive = kept.get(path);
  if (!archive) return SharedRead::noArchive;
  if (!archive->hasEntry(name)) return SharedRead::missing;
  return archive->readEntryInto(name, password, resize) ? SharedRead::ok : SharedRead::failed;
}

bool ZipArchive::sharedHasEntry(const std::string& path, const std::string& name) {
  if (path.empty()) return false;
  KeptArchives& kept = keptArchives();
  std::lock_guard<std::mutex> lock(kept.mutex);
  ZipArchive* archive = kept.get(path);
  return archive && archive->hasEntry(name);
}

void ZipArchive::dropAllShared() {
  KeptArchives& kept = keptArchives();
  std::lock_guard<std::mutex> lock(kept.mutex);
  kept.dropAll();
}

bool ZipArchive::readCurrent(const std::string& password, const Resize& resize) {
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

  // Opening the entry checks its local header against the directory and
  // finds where its data starts.
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK) return false;
  CurrentEntry current{file};
  const uint64_t offset = unzGetCurrentFileZStreamPos64(file);
  // The archive's size caps what a damaged size field can make us allocate.
  const uint64_t rawSize = info.compressed_size;
  if (rawSize > archiveSize_ || offset > archiveSize_ - rawSize || rawSize > UINT_MAX) return false;
  const size_t header = encrypted ? kCryptHeaderSize : 0;
  if (rawSize < header) return false;
  const size_t dataSize = static_cast<size_t>(rawSize) - header;

  unsigned char* out = nullptr;
  if (info.compression_method == kMethodStored) {
    // Stored bytes are read straight into the caller's buffer and decrypted there.
    if (dataSize != info.uncompressed_size) return false;
    unsigned char head[kCryptHeaderSize];
    out = resize(dataSize);
    RawEntryReader reader(file, path_, offset, rawSize);
    if (!reader.read(head, header) || !reader.read(out, dataSize)) return false;
    if (encrypted) {
      ZipCryptoKeys keys(password);
      keys.decrypt(head, header);
      if (head[header - 1] != zipCryptoCheckByte(flags, static_cast<uint32_t>(info.dosDate),
                                                 static_cast<uint32_t>(info.crc)))
        return false;
      keys.decrypt(out, dataSize);
    }
  } else {
    if (info.uncompressed_size > kMaxDeflateRatio * dataSize + 64 || info.uncompressed_size > UINT_MAX)
      return false;
    std::unique_ptr<unsigned char[]> raw(new unsigned char[header + dataSize]);
    if (!RawEntryReader(file, path_, offset, rawSize).read(raw.get(), header + dataSize)) return false;
    if (encrypted) {
      const uint8_t check = zipCryptoCheckByte(flags, static_cast<uint32_t>(info.dosDate),
                                               static_cast<uint32_t>(info.crc));
      if (!decryptZipCrypto(password, raw.get(), header + dataSize, check)) return false;
    }
    const size_t expected = static_cast<size_t>(info.uncompressed_size);
    if (expected > 0 && !inflateRaw(raw.get() + header, dataSize, expected, resize)) return false;
    out = resize(expected);
  }
  const size_t size = static_cast<size_t>(info.uncompressed_size);
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), out, size);
  return crc == static_cast<uLong>(info.crc);
}

}  // namespace kit
