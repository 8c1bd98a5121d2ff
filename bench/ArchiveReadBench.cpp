// Reading a 1 MiB entry out of a password-protected archive, beside a tight
// read of the same entry (one read of its bytes at their known offset,
// decrypt, inflate into the buffer handed out, CRC-32), beside reading the
// same bytes as a plain file and beside zlib's inflate of them alone.
//
// Then the archive's size: the first entry, the last entry and a missing
// name read out of archives of 10, 1,000 and 10,000 small entries, each
// beside the same read in the archive of 10.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "kit/FileUtils.h"
#include "kit/ZipArchive.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

constexpr size_t kEntrySize = 1 << 20;
const char* const kPassword = "bench-Archive-Pa55word";

// Master-table-like text: ids and numbers that compress about as well as the
// game's tables do.
std::string tableLikeText(size_t size) {
  std::mt19937 gen(7);
  std::string s;
  s.reserve(size + 64);
  for (int row = 0; s.size() < size; ++row) {
    s += std::to_string(10000 + row);
    for (int c = 0; c < 12; ++c) s += "," + std::to_string(gen() % 5000);
    s += "\n";
  }
  s.resize(size);
  return s;
}

struct ArchiveInputs {
  std::filesystem::path dir = qmtest::makeTempDir("qmbench-zip");
  std::string content = tableLikeText(kEntrySize);
  std::string zip = (dir / "arc01.zip").string();
  std::string storedZip = (dir / "stored.zip").string();
  std::string plain = (dir / "plain.csv").string();
  std::vector<unsigned char> deflated;
  qmtest::ZipEntryLayout layout;

  ArchiveInputs() {
    qmtest::makeZip(zip, {{"MstBench.csv", content}}, qmtest::ZipOptions(kPassword));
    for (const auto& e : qmtest::zipLayout(zip))
      if (e.name == "MstBench.csv") layout = e;
    qmtest::makeZip(storedZip, {{"MstBench.csv", content}}, qmtest::ZipOptions(kPassword, true));
    qmtest::writeFile(plain, content);
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    deflated.resize(deflateBound(&zs, content.size()));
    zs.next_in = reinterpret_cast<Bytef*>(content.data());
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = deflated.data();
    zs.avail_out = static_cast<uInt>(deflated.size());
    deflate(&zs, Z_FINISH);
    deflated.resize(zs.total_out);
    deflateEnd(&zs);
  }
  ~ArchiveInputs() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

ArchiveInputs& inputs() {
  static ArchiveInputs in;
  return in;
}

void readEntry(benchmark::State& state, const std::string& zip) {
  auto* fu = kit::FileUtils::getInstance();
  for (auto _ : state) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(fu->getFileDataFromZip(zip, "MstBench.csv", &size, kPassword));
    if (size != kEntrySize) state.SkipWithError("archive read failed");
    benchmark::DoNotOptimize(data.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

void BM_ArchiveEntryDeflated(benchmark::State& state) {
  readEntry(state, inputs().zip);
  state.counters["deflated_bytes"] = static_cast<double>(inputs().deflated.size());
}
void BM_ArchiveEntryStored(benchmark::State& state) { readEntry(state, inputs().storedZip); }

// What the archive read is measured against: the entry's bytes read once at
// the offset its directory gives, decrypted, inflated into a new buffer of
// the entry's size and checked against its CRC-32, nothing else.
void BM_TightDecryptInflateCrc(benchmark::State& state) {
  const ArchiveInputs& in = inputs();
  const auto& e = in.layout;
  std::vector<unsigned char> raw(e.compressedSize);
  auto readRaw = [&] {
    const int fd = ::open(in.zip.c_str(), O_RDONLY);
    const ssize_t got = ::pread(fd, raw.data(), raw.size(), static_cast<off_t>(e.dataOffset));
    ::close(fd);
    return got == static_cast<ssize_t>(raw.size());
  };
  readRaw();
  kit::decryptZipCrypto(kPassword, raw.data(), raw.size(), 0);  // learns the check byte
  const uint8_t check = raw[11];
  for (auto _ : state) {
    if (!readRaw() || !kit::decryptZipCrypto(kPassword, raw.data(), raw.size(), check))
      state.SkipWithError("tight read failed");
    std::unique_ptr<unsigned char[]> out(new unsigned char[kEntrySize]);
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = raw.data() + 12;
    zs.avail_in = static_cast<uInt>(raw.size() - 12);
    zs.next_out = out.get();
    zs.avail_out = static_cast<uInt>(kEntrySize);
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || crc32_z(crc32(0L, Z_NULL, 0), out.get(), kEntrySize) != e.crc)
      state.SkipWithError("tight inflate failed");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

void BM_PlainFileRead(benchmark::State& state) {
  auto* fu = kit::FileUtils::getInstance();
  const std::string& path = inputs().plain;
  for (auto _ : state) {
    std::string text;
    if (!fu->readFile(path, text) || text.size() != kEntrySize) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

void BM_InflateOnly(benchmark::State& state) {
  auto& in = inputs();
  std::vector<unsigned char> out(kEntrySize);
  for (auto _ : state) {
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = in.deflated.data();
    zs.avail_in = static_cast<uInt>(in.deflated.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

// The traditional decryption alone over 1 MiB: every byte waits on the keys
// updated by the byte before, so this is the floor of the archive read.
void BM_DecryptOnly(benchmark::State& state) {
  std::vector<unsigned char> encrypted(kEntrySize + 12);
  for (size_t i = 0; i < encrypted.size(); ++i) encrypted[i] = static_cast<unsigned char>(i * 131);
  std::vector<unsigned char> work = encrypted;
  kit::decryptZipCrypto(kPassword, work.data(), work.size(), 0);  // learns the check byte
  const uint8_t check = work[11];
  for (auto _ : state) {
    work = encrypted;
    if (!kit::decryptZipCrypto(kPassword, work.data(), work.size(), check))
      state.SkipWithError("decrypt refused");
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

// --- archives of many entries ------------------------------------------------------------

constexpr int kEntryCounts[] = {10, 1000, 10000};

std::string entryName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "data/Mst%05d.csv", i);
  return name;
}

// An archive of `count` small password-protected entries, made on first use.
struct ManyEntries {
  explicit ManyEntries(int count) : count(count) {
    std::vector<qmtest::ZipEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      entries.push_back({entryName(i), "id,value\r\n" + std::to_string(100000 + i) + "," + std::to_string(i * 7) + "\r\n"});
    zip = (inputs().dir / ("many" + std::to_string(count) + ".zip")).string();
    qmtest::makeZip(zip, entries, qmtest::ZipOptions(kPassword));
  }
  int count;
  std::string zip;
};

ManyEntries& manyEntries(int count) {
  static std::vector<std::unique_ptr<ManyEntries>> made;
  for (auto& m : made)
    if (m->count == count) return *m;
  made.push_back(std::make_unique<ManyEntries>(count));
  return *made.back();
}

// Reads the entry again and again through the file utilities, as the game
// does; a missing name must fail every time.
void readOutOf(benchmark::State& state, int count, const std::string& name, bool present) {
  const std::string zip = manyEntries(count).zip;
  auto* fu = kit::FileUtils::getInstance();
  std::string text;
  for (auto _ : state) {
    const bool ok = fu->readFileFromZip(zip, name, kPassword, text);
    if (ok != present) state.SkipWithError(present ? "entry not read" : "missing name read");
    benchmark::DoNotOptimize(text.data());
  }
}

std::string sizeCaseName(const char* what, int count) {
  return std::string("BM_ArchiveEntries_") + what + "/" + std::to_string(count);
}

bool registerArchiveSizes() {
  for (int count : kEntryCounts) {
    benchmark::RegisterBenchmark(sizeCaseName("first", count).c_str(), [count](benchmark::State& state) {
      readOutOf(state, count, entryName(0), true);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(sizeCaseName("last", count).c_str(), [count](benchmark::State& state) {
      readOutOf(state, count, entryName(count - 1), true);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(sizeCaseName("missing", count).c_str(), [count](benchmark::State& state) {
      readOutOf(state, count, "data/MstMissing.csv", false);
    })->Unit(benchmark::kMicrosecond);
  }
  for (const char* what : {"first", "last", "missing"})
    for (int count : {1000, 10000})
      qmbench::measureAgainst(sizeCaseName(what, count).c_str(), sizeCaseName(what, 10).c_str(), 1.5);
  return true;
}

[[maybe_unused]] const bool kSizeCases = registerArchiveSizes();

}  // namespace

[[maybe_unused]] const bool kPairs =
    qmbench::measureAgainst("BM_ArchiveEntryDeflated", "BM_TightDecryptInflateCrc", 1.1) &&
    qmbench::measureAgainst("BM_ArchiveEntryDeflated", "BM_InflateOnly", 0);

BENCHMARK(BM_DecryptOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveEntryDeflated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TightDecryptInflateCrc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveEntryStored)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMicrosecond);
