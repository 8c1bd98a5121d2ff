/*
 * Checks reading entries out of zip archives, encrypted or not, through the file utilities and
 * through the archive class itself. The rule behind nearly all the tests is that a read gives
 * either the whole entry or nothing, with null data and a size of zero. The fixture builds its
 * archives anew for each test; tests that damage one work on a copy and use the entry's layout to
 * find the bytes to change. Further tests cover the entry size limit, failed allocation, long
 * names, large archives and archives that change on disk between reads.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/FileUtils.h"
#include "kit/ZipArchive.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace fs = std::filesystem;
using qmtest::ZipEntry;
using qmtest::ZipOptions;

namespace {

const std::string kPassword = "Tr4ditional-Pa55";

// The counter at the end of each line keeps the lines apart while the text stays repetitive enough
// to deflate well. The piece "x," three times gives "x,0", "x,1" and "x,2", each on its own line.
std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece + std::to_string(i) + "\n";
  return s;
}

// Each round holds every byte value once, because 7 is odd and so stepping by it modulo 256
// repeats no value early. Round 0 runs 0, 7, 14 and so on, and wraps at b = 37, where 259 becomes
// 3. The 2048 bytes include zeros, which would cut the data short if it were handled as a C
// string.
std::string allByteValues() {
  std::string s;
  for (int round = 0; round < 8; ++round)
    for (int b = 0; b < 256; ++b) s += static_cast<char>((b * 7 + round) & 0xff);
  return s;
}

const std::string kDeflated = repeated("id,名前,耐久度,", 3000);
const std::string kBinary = allByteValues();

// Reads through the kit's archive read and hands back the bytes, or nothing.
struct ReadResult {
  bool ok = false;
  size_t size = 0;
  std::string bytes;
};

ReadResult readEntry(const fs::path& zip, const std::string& entry, const std::string& password) {
  // Starts at a value other than zero, so a failed read passes the size checks only if it really
  // writes zero here.
  size_t size = 12345;
  std::unique_ptr<unsigned char[]> data(
      kit::FileUtils::getInstance()->getFileDataFromZip(zip.string(), entry, &size, password));
  ReadResult r;
  // Success is judged by the pointer and not by the size, because an empty entry is a good read
  // with a size of zero.
  r.ok = data != nullptr;
  r.size = size;
  if (data) r.bytes.assign(reinterpret_cast<char*>(data.get()), size);
  return r;
}

class ZipReadTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    deflated_ = tempDir() / "deflated.zip";
    stored_ = tempDir() / "stored.zip";
    ASSERT_TRUE(qmtest::makeZip(deflated_,
                                {{"GameParameter.csv", kDeflated},
                                 {"fmd/Minerals100001.csv", "a,b\n1,2\n"},
                                 {"Case.txt", "upper"},
                                 {"bytes.bin", kBinary},
                                 {"empty.txt", ""}},
                                ZipOptions(kPassword)));
    // A second call on the same path adds to the archive, so this one holds encrypted entries and
    // one unencrypted entry side by side.
    ASSERT_TRUE(qmtest::makeZip(deflated_, {{"open.txt", "not encrypted\n"}}));
    // The second option stores the data without deflating it, so reads of this archive go without
    // the inflate step.
    ASSERT_TRUE(qmtest::makeZip(stored_, {{"stored.txt", kDeflated}, {"bytes.bin", kBinary}},
                                ZipOptions(kPassword, true)));
  }
  // A copy of an archive that a test may damage.
  fs::path copyOf(const fs::path& zip, const std::string& name) {
    const fs::path copy = tempDir() / name;
    // The copy throws if the target exists, so each call within a test needs a name of its own;
    // the callers in loops number theirs.
    fs::copy_file(zip, copy);
    return copy;
  }

 public:
  // Public because the case tables take the address of these members as ZipReadTest members, which
  // C++ does not allow a derived test class to do with protected ones.
  fs::path deflated_;
  fs::path stored_;
};

TEST_F(ZipReadTest, ReadsEntriesWholeWhateverTheirForm) {
  struct Case {
    const char* what;
    fs::path ZipReadTest::*zip;
    std::string entry;
    std::string password;
    std::string expected;
  } cases[] = {
      {"deflated", &ZipReadTest::deflated_, "GameParameter.csv", kPassword, kDeflated},
      {"deflated binary", &ZipReadTest::deflated_, "bytes.bin", kPassword, kBinary},
      {"in a subfolder", &ZipReadTest::deflated_, "fmd/Minerals100001.csv", kPassword,
       "a,b\n1,2\n"},
      {"empty entry", &ZipReadTest::deflated_, "empty.txt", kPassword, ""},
      {"unencrypted, no password", &ZipReadTest::deflated_, "open.txt", "", "not encrypted\n"},
      {"unencrypted, password ignored", &ZipReadTest::deflated_, "open.txt", kPassword,
       "not encrypted\n"},
      {"stored", &ZipReadTest::stored_, "stored.txt", kPassword, kDeflated},
      {"stored binary", &ZipReadTest::stored_, "bytes.bin", kPassword, kBinary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case holds a pointer to member, which is resolved here to the archive of the running
    // fixture.
    const ReadResult r = readEntry(this->*c.zip, c.entry, c.password);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.size, c.expected.size());
    EXPECT_EQ(r.bytes, c.expected);
  }
}

TEST_F(ZipReadTest, RefusesWhatCannotBeReadWithNullAndSizeZero) {
  // The file begins with the letters PK, as a zip file does, so looking at the first two bytes is
  // not enough to tell that it is no archive.
  qmtest::writeFile(tempDir() / "not-a-zip.zip", "PK but not an archive at all");
  struct Case {
    const char* what;
    std::string zip;
    std::string entry;
    std::string password;
  } cases[] = {
      {"wrong password", deflated_.string(), "GameParameter.csv", "Tr4ditional-Pa56"},
      {"wrong password, stored", stored_.string(), "stored.txt", "x"},
      {"encrypted entry without password", deflated_.string(), "GameParameter.csv", ""},
      {"missing entry", deflated_.string(), "MstPet.csv", kPassword},
      {"name differs in case", deflated_.string(), "case.txt", kPassword},
      {"subfolder entry by its bare name", deflated_.string(), "Minerals100001.csv", kPassword},
      {"folder of an entry", deflated_.string(), "fmd/", kPassword},
      {"empty entry name", deflated_.string(), "", kPassword},
      {"empty archive path", "", "GameParameter.csv", kPassword},
      {"missing archive", (tempDir() / "absent.zip").string(), "GameParameter.csv", kPassword},
      {"archive is a folder", tempDir().string(), "GameParameter.csv", kPassword},
      {"not an archive", (tempDir() / "not-a-zip.zip").string(), "GameParameter.csv", kPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whatever the reason for the refusal, the caller sees the same result, so it cannot tell a
    // wrong password from a missing entry or a missing file.
    const ReadResult r = readEntry(c.zip, c.entry, c.password);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.size, 0u);
  }
}

TEST_F(ZipReadTest, DamagedEntriesAreRefused) {
  struct Case {
    const char* what;
    fs::path ZipReadTest::*zip;
    std::string entry;
    std::string password;
    // Damages the copy; `e` is the entry's layout.
    void (*damage)(const fs::path& zip, const qmtest::ZipEntryLayout& e);
  } cases[] = {
      {"flipped byte in deflated data", &ZipReadTest::deflated_, "GameParameter.csv", kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         qmtest::xorByteAt(z, e.dataOffset + e.compressedSize / 2, 0x5a);
       }},
      {"flipped byte in stored data", &ZipReadTest::stored_, "stored.txt", kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // Stored data has no inflate step that could stumble over the change, and the last byte
         // affects no byte after it. Only the CRC of the content can show this damage.
         qmtest::xorByteAt(z, e.dataOffset + e.compressedSize - 1, 0x01);
       }},
      {"flipped byte in unencrypted data", &ZipReadTest::deflated_, "open.txt", "",
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         qmtest::xorByteAt(z, e.dataOffset + e.compressedSize - 1, 0x01);
       }},
      {"CRC of an encrypted entry does not match", &ZipReadTest::deflated_, "bytes.bin",
       kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // The flipped bit is in the CRC's third byte, so its high byte stays as it was. The entry
         // therefore still looks right by any check on that byte, and the mismatch shows only once
         // the content has been read.
         qmtest::writeUint32At(z, e.centralHeader + qmtest::kCentralCrcOffset, e.crc ^ 0x00010000u);
       }},
      {"CRC of an unencrypted entry does not match", &ZipReadTest::deflated_, "open.txt", "",
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // Both headers get the same wrong CRC, so they still agree with each other and the
         // refusal has to come from the content.
         qmtest::writeUint32At(z, e.centralHeader + qmtest::kCentralCrcOffset, e.crc + 1);
         qmtest::writeUint32At(z, e.localHeader + qmtest::kLocalCrcOffset, e.crc + 1);
       }},
      {"check byte (DOS time) changed", &ZipReadTest::deflated_, "Case.txt", kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // The time is a 16-bit little-endian field, so its high byte, the one the password check
         // uses, is at offset 1.
         qmtest::xorByteAt(z, e.centralHeader + qmtest::kCentralTimeOffset + 1, 0x01);
       }},
      {"damaged encryption header", &ZipReadTest::deflated_, "Case.txt", kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // Traditional zip encryption puts 12 bytes in front of the data, and the last of them, at
         // offset 11, decrypts to the check byte. Flipping a bit in it flips the same bit of the
         // decrypted byte.
         qmtest::xorByteAt(z, e.dataOffset + 11, 0x80);
       }},
      {"archive cut in the middle", &ZipReadTest::deflated_, "GameParameter.csv", kPassword,
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         // A zip keeps its directory at the end, so this cut takes away the directory along with
         // half of the data.
         qmtest::truncateTo(z, e.dataOffset + e.compressedSize / 2);
       }},
      {"archive cut before its directory ends", &ZipReadTest::deflated_, "open.txt", "",
       [](const fs::path& z, const qmtest::ZipEntryLayout&) {
         // The record that ends a zip directory is at least 22 bytes long, so losing 10 bytes
         // leaves it incomplete although the entry's data is still whole.
         qmtest::truncateTo(z, fs::file_size(z) - 10);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = copyOf(this->*c.zip, "damaged" + std::to_string(n++) + ".zip");
    // Reading the undamaged copy first proves that the damage causes the refusal. It also means
    // that the reader has already seen this path when the file changes.
    ASSERT_TRUE(readEntry(copy, c.entry, c.password).ok) << "intact copy must read";
    c.damage(copy, qmtest::zipEntryLayout(copy, c.entry));
    const ReadResult r = readEntry(copy, c.entry, c.password);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.size, 0u);
  }
}

// The highest resident memory of this process so far, in bytes.
size_t peakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. The peak does not fall when memory is freed, so the
  // difference of two calls tells how far the peak was raised in between, not how much is in use.
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// An uncompressed size that claims more (or less) than the deflated data
// holds is refused, and a claim over the entry size limit is refused before
// anything is allocated: a bit flip in a size field must not cost hundreds of
// megabytes. A large intact entry still reads whole.
TEST_F(ZipReadTest, UncompressedSizesTheDataDoesNotBackAreRefused) {
  // Both offsets count from the start of their header to its uncompressed size field.
  constexpr size_t kCentralSizeOffset = 24;
  constexpr size_t kLocalSizeOffset = 22;
  std::mt19937 random(7);
  std::string noisy(600 * 1024, '\0');
  // The fixed seed gives the same bytes on each run. Sixteen letters at random carry 4 bits a
  // byte, so deflate can save only about half: the 600 KiB still take some 300 KiB, and a thousand
  // times that is a claim of about 300 million bytes, which still fits in 32 bits.
  for (char& c : noisy) c = "abcdefghijklmnop"[random() % 16];
  // 200,000 lines of 10 characters, a counter and a line break make 3,288,890 bytes, so a large
  // entry goes through the same checks and is accepted.
  const std::string big = repeated("row,value,", 200000);
  const fs::path zip = tempDir() / "sizes.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"noisy.bin", noisy}, {"big.txt", big}}, ZipOptions(kPassword)));
  EXPECT_EQ(readEntry(zip, "big.txt", kPassword).bytes, big);
  const qmtest::ZipEntryLayout e = qmtest::zipEntryLayout(zip, "noisy.bin");
  // Method 8 is deflate. Were the entry stored, a wrong size could be told from the headers alone
  // and the cases would test something else.
  ASSERT_EQ(e.method, 8);
  const struct {
    const char* what;
    uint32_t claimed;
  } cases[] = {
      {"one byte short", static_cast<uint32_t>(noisy.size() - 1)},
      {"one byte more", static_cast<uint32_t>(noisy.size() + 1)},
      {"half", static_cast<uint32_t>(noisy.size() / 2)},
      {"a thousand times the data", static_cast<uint32_t>(1000 * e.compressedSize)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = copyOf(zip, "sizes" + std::to_string(n++) + ".zip");
    // The layout was taken from the original, and its offsets hold for the copy because the two
    // are the same byte for byte. Both headers get the same claim, so a mismatch between them
    // cannot be the reason for the refusal.
    qmtest::writeUint32At(copy, e.centralHeader + kCentralSizeOffset, c.claimed);
    qmtest::writeUint32At(copy, e.localHeader + kLocalSizeOffset, c.claimed);
    const size_t peakBefore = peakResidentBytes();
    const ReadResult r = readEntry(copy, "noisy.bin", kPassword);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.size, 0u);
    EXPECT_LT(peakResidentBytes() - peakBefore, size_t{64} << 20);
  }
}

// Restores the entry size limit a test changes.
class ZipLimitTest : public ZipReadTest {
 protected:
  void TearDown() override {
    // The limit is static and outlives the test, so without this a later test in the same process
    // would run with the changed one. Doing it here covers tests that stop early at a failed
    // assertion too.
    kit::ZipArchive::setMaxEntrySize(kit::ZipArchive::kDefaultMaxEntrySize);
    ZipReadTest::TearDown();
  }
};

// A 1 MiB archive whose entry inflates to 1 GiB: refused on its claimed size,
// before a buffer is allocated or a byte inflated.
TEST_F(ZipLimitTest, BombIsRefusedBeforeInflating) {
  const fs::path bomb = tempDir() / "bomb.zip";
  ASSERT_TRUE(qmtest::makeZipBomb(bomb, "GameParameter.csv", 1024));
  ASSERT_LT(fs::file_size(bomb), size_t{2} << 20);
  const size_t peakBefore = peakResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  const ReadResult r = readEntry(bomb, "GameParameter.csv", "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.size, 0u);
  // Memory and time are both checked because each catches what the other would miss: inflating
  // through a small buffer would not raise the peak but would take time, and a large buffer filled
  // quickly would show in the peak.
  EXPECT_LT(peakResidentBytes() - peakBefore, size_t{16} << 20);
  EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

TEST_F(ZipLimitTest, EntriesReadUpToTheLimitAndNoFurther) {
  constexpr uint32_t kMiB = 1 << 20;
  kit::ZipArchive::setMaxEntrySize(4 * kMiB);
  const fs::path stored = tempDir() / "limit-stored.zip";
  // The entries are 4,194,304 and 4,194,305 bytes, so the limit itself is still allowed and one
  // byte more is not. The bombs come in whole mebibytes, so only stored entries test the edge this
  // closely.
  ASSERT_TRUE(qmtest::makeZip(stored, {{"at.bin", std::string(4 * kMiB, 'x')},
                                       {"over.bin", std::string(4 * kMiB + 1, 'x')}},
                              ZipOptions("", true)));
  struct Case {
    const char* what;
    uint32_t mebibytes;  // of a bomb; 0: the stored archive
    std::string entry;
    bool reads;
  } cases[] = {
      {"deflated, at the limit", 4, "bomb.bin", true},
      {"deflated, over the limit", 5, "bomb.bin", false},
      {"stored, at the limit", 0, "at.bin", true},
      {"stored, one byte over", 0, "over.bin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path zip = stored;
    if (c.mebibytes) {
      zip = tempDir() / ("bomb" + std::to_string(c.mebibytes) + ".zip");
      ASSERT_TRUE(qmtest::makeZipBomb(zip, c.entry, c.mebibytes));
    }
    const ReadResult r = readEntry(zip, c.entry, "");
    EXPECT_EQ(r.ok, c.reads);
    EXPECT_EQ(r.size, c.reads ? 4 * kMiB : 0u);
  }
}

// An entry within the limit whose buffer cannot be allocated is a failed
// read. Run in a child whose address space is capped below the entry's size.
// AddressSanitizer ends the process on any allocation it cannot serve, by
// design, so the case runs in builds without it.
TEST_F(ZipLimitTest, AllocationFailureIsAFailedRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer does not let an allocation fail";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer does not let an allocation fail";
#endif
#endif
  const fs::path bomb = tempDir() / "large.zip";
  ASSERT_TRUE(qmtest::makeZipBomb(bomb, "large.bin", 1024));
  // The limit is raised to exactly the entry's 1 GiB; otherwise the read could be refused by the
  // limit and would not reach the allocation. It is set before the fork so that the child has it
  // too.
  kit::ZipArchive::setMaxEntrySize(uint64_t{1} << 30);
  // The cap lowers the hard limit as well, which an ordinary process cannot raise again, so it is
  // set in a child and the test process keeps its own address space.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages.
    std::ifstream("/proc/self/statm") >> pages;
    // The child may grow by 256 MiB beyond what it has mapped already. That leaves room for small
    // allocations but not for the 1 GiB buffer.
    const rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    const struct rlimit limit = {cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const ReadResult r = readEntry(bomb, "large.bin", "");
    // The exit code carries the result: 0 for a clean refusal, 1 for any other result of the read
    // and 2 if the cap could not be set. _exit leaves at once, so the child does not go on to run
    // the parent's remaining tests or exit handlers.
    _exit(!r.ok && r.size == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status)) << "the read ended the process";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Names of 256 bytes and more are beyond minizip's own look-up; the reader
// walks the directory and compares names whole.
TEST_F(ZipReadTest, LongEntryNamesAreFoundAndRead) {
  const std::string name255(255, 'n');
  const std::string name300 = std::string(100, 'd') + "/" + std::string(195, 'f') + ".csv";
  ASSERT_EQ(name300.size(), 300u);
  const fs::path zip = tempDir() / "long.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{name255, "two five five"}, {name300, "three hundred"}},
                              ZipOptions(kPassword)));
  kit::ZipArchive archive(zip.string());
  EXPECT_EQ(archive.entryNames(), (std::vector<std::string>{name255, name300}));
  // The three names that must not be found share their first 299 bytes with the 300-byte name: one
  // differs in its last byte, one is a byte shorter and one a byte longer. A look-up that compared
  // only a leading part would wrongly find them.
  const struct {
    std::string name;
    bool found;
    std::string content;
  } cases[] = {
      {name255, true, "two five five"},
      {name300, true, "three hundred"},
      {name300.substr(0, 299) + "x", false, ""},
      {name300.substr(0, 299), false, ""},
      {name300 + "v", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(archive.hasEntry(c.name), c.found);
    const ReadResult r = readEntry(zip, c.name, kPassword);
    EXPECT_EQ(r.ok, c.found);
    EXPECT_EQ(r.bytes, c.content);
  }
}

// Info-ZIP writes encrypted entries with a data descriptor, so their check byte
// is the high byte of the DOS time. Without that flag the check byte is the
// CRC's high byte: an entry whose time is chosen so that both agree still reads
// once the flag is cleared; any other entry no longer does.
// Entries whose stored bytes run past 64 KiB are read straight from the
// archive file at their offset rather than through minizip: they read whole,
// and a cut or a flipped byte in them is refused as in small entries.
TEST_F(ZipReadTest, LargeEntriesReadWholeAndDamagedOnesAreRefused) {
  std::mt19937 random(11);
  std::string noisy(400 * 1024, '\0');
  // Random letters carry about 4.7 bits each, so the 400 KiB deflate to no less than about 235
  // KiB, well past the 64 KiB that the assertion below requires.
  for (char& c : noisy) c = static_cast<char>('a' + random() % 26);
  const fs::path deflated = tempDir() / "large-deflated.zip";
  const fs::path stored = tempDir() / "large-stored.zip";
  ASSERT_TRUE(qmtest::makeZip(deflated, {{"noisy.txt", noisy}}, ZipOptions(kPassword)));
  ASSERT_TRUE(qmtest::makeZip(stored, {{"noisy.txt", noisy}}, ZipOptions(kPassword, true)));
  struct Damage {
    const char* what;
    void (*apply)(const fs::path& zip, const qmtest::ZipEntryLayout& e);
  } damages[] = {
      {"cut in its data",
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         qmtest::truncateTo(z, e.dataOffset + e.compressedSize - 100);
       }},
      {"flipped byte",
       [](const fs::path& z, const qmtest::ZipEntryLayout& e) {
         qmtest::xorByteAt(z, e.dataOffset + e.compressedSize / 2, 0x21);
       }},
  };
  int n = 0;
  for (const fs::path& zip : {deflated, stored}) {
    SCOPED_TRACE(zip.filename().string());
    const qmtest::ZipEntryLayout e = qmtest::zipEntryLayout(zip, "noisy.txt");
    ASSERT_GE(e.compressedSize, size_t{64 * 1024});
    const ReadResult intact = readEntry(zip, "noisy.txt", kPassword);
    ASSERT_TRUE(intact.ok);
    EXPECT_EQ(intact.bytes, noisy);
    for (const auto& d : damages) {
      SCOPED_TRACE(d.what);
      // The counter runs on across both archives, because copying onto a name already used would
      // throw.
      const fs::path copy = copyOf(zip, "large" + std::to_string(n++) + ".zip");
      d.apply(copy, e);
      const ReadResult r = readEntry(copy, "noisy.txt", kPassword);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.size, 0u);
    }
  }
}

// The time of one entry is chosen so that its high byte equals the high byte of the CRC; the other
// entry's time is chosen so that the two differ. Clearing the flag makes the reader compare with
// the CRC, so only the first entry still opens.
TEST_F(ZipReadTest, CheckByteComesFromTimeWithDataDescriptorElseFromCrc) {
  std::string content;
  uint32_t crc = 0;
  for (int i = 0;; ++i) {
    content = "payload " + std::to_string(i);
    crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
    // 0xb8 is 184, and 184 / 8 = 23, so the hour taken from the byte is at most 22.
    if ((crc >> 24) < 0xb8) break;  // hour = high byte / 8 must stay below 23
  }
  // The high byte of a DOS time holds the hour in its upper five bits and the minute divided by 8
  // in the lower three. A high byte of 93 gives hour 93 >> 3 = 11 and minute (93 & 7) * 8 = 40,
  // and packing these again gives 11 * 8 + 5 = 93.
  const int high = static_cast<int>(crc >> 24);
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  local.tm_hour = high >> 3;
  local.tm_min = (high & 7) * 8;
  local.tm_sec = 0;
  // A value of -1 lets mktime work out whether summer time applies, so the local hour stays the
  // one chosen.
  local.tm_isdst = -1;
  ZipOptions timed(kPassword);
  timed.mtime = std::mktime(&local);
  const fs::path zip = tempDir() / "timed.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"timed.txt", content}}, timed));
  // The other entry's time must not give its CRC's high byte by chance (it
  // would at some minutes of the day if it took the current time).
  const std::string otherContent = "other content";
  const uint32_t otherCrc = crc32(0, reinterpret_cast<const Bytef*>(otherContent.data()), otherContent.size());
  // Midnight gives a high byte of 0. If the CRC's high byte is 0 too, one o'clock is used instead,
  // which gives 8.
  local.tm_hour = (otherCrc >> 24) == 0 ? 1 : 0;
  local.tm_min = 0;
  ZipOptions otherTime(kPassword);
  otherTime.mtime = std::mktime(&local);
  ASSERT_TRUE(qmtest::makeZip(zip, {{"other.txt", otherContent}}, otherTime));

  // Clears the flag in both headers so that they agree. The layout is looked up on each call,
  // after both entries have been written, since adding an entry moves the directory.
  auto clearDescriptorFlag = [&](const std::string& entry) {
    const auto e = qmtest::zipEntryLayout(zip, entry);
    ASSERT_TRUE(e.flags & 0x0008) << "expected a data descriptor";
    qmtest::writeUint16At(zip, e.centralHeader + qmtest::kCentralFlagsOffset, e.flags & ~0x0008);
    qmtest::writeUint16At(zip, e.localHeader + qmtest::kLocalFlagsOffset, e.flags & ~0x0008);
  };
  clearDescriptorFlag("timed.txt");
  clearDescriptorFlag("other.txt");

  EXPECT_EQ(readEntry(zip, "timed.txt", kPassword).bytes, content);
  EXPECT_FALSE(readEntry(zip, "other.txt", kPassword).ok);
}

TEST_F(ZipReadTest, EntryNamesComeInDirectoryOrder) {
  kit::ZipArchive archive(deflated_.string());
  ASSERT_TRUE(archive.isOpen());
  // The unencrypted entry comes last because the fixture adds it with a second call.
  EXPECT_EQ(archive.entryNames(),
            (std::vector<std::string>{"GameParameter.csv", "fmd/Minerals100001.csv", "Case.txt",
                                      "bytes.bin", "empty.txt", "open.txt"}));
  EXPECT_TRUE(archive.hasEntry("Case.txt"));
  EXPECT_FALSE(archive.hasEntry("CASE.TXT"));
}

TEST_F(ZipReadTest, OneArchiveServesSeveralReadsInAnyOrder) {
  kit::ZipArchive archive(deflated_.string());
  std::vector<unsigned char> out;
  ASSERT_TRUE(archive.readEntry("bytes.bin", kPassword, out));
  // The buffer still holds the 2048 bytes of the read before. A failed read must empty it, so that
  // a caller who misses the result does not take old data for new.
  EXPECT_FALSE(archive.readEntry("bytes.bin", "wrong", out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(archive.readEntry("GameParameter.csv", kPassword, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), kDeflated);
  ASSERT_TRUE(archive.readEntry("open.txt", "", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "not encrypted\n");
}

// Every name of a large archive is found through the index, the first and
// the last alike, and nothing that merely resembles one.
TEST_F(ZipReadTest, EveryEntryOfALargeArchiveIsFoundAndNoOther) {
  constexpr int kEntries = 1500;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back({"data/e" + std::to_string(i) + ".csv", "id\n" + std::to_string(i) + "\n"});
  const fs::path zip = tempDir() / "large.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, entries, ZipOptions(kPassword)));
  for (int i : {0, 1, kEntries / 2, kEntries - 1}) {
    SCOPED_TRACE(i);
    const ReadResult r = readEntry(zip, "data/e" + std::to_string(i) + ".csv", kPassword);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, "id\n" + std::to_string(i) + "\n");
  }
  // The near misses are one number past the last entry, a name cut by one letter, one with a
  // trailing space, one without its folder, one in other case, and the empty name.
  for (const char* missing : {"data/e1500.csv", "data/e1.cs", "data/e1.csv ", "e1.csv", "DATA/e1.csv", ""})
    EXPECT_FALSE(readEntry(zip, missing, kPassword).ok) << missing;
  // A miss leaves the archive as usable as before.
  EXPECT_TRUE(readEntry(zip, "data/e7.csv", kPassword).ok);
  kit::ZipArchive archive(zip.string());
  EXPECT_TRUE(archive.hasEntry("data/e1499.csv"));
  EXPECT_FALSE(archive.hasEntry("data/e1500.csv"));
}

// The file utilities keep an archive open between reads; whatever happens to
// the file afterwards, the next read sees the file as it is then.
TEST_F(ZipReadTest, AKeptArchiveIsReadAfreshOnceItsFileChanges) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get the folder passed
    // in.
    void (*change)(const fs::path& zip, const fs::path& dir);
    const char* entry;   // read after the change
    const char* expect;  // its content, or null when the read must fail
  } cases[] = {
      {"rewritten in place with other entries",
       [](const fs::path& z, const fs::path&) {
         // The old file goes first because writing to an existing archive would add to it, which
         // is the next case.
         fs::remove(z);
         ASSERT_TRUE(qmtest::makeZip(z, {{"new.txt", "new entry, longer than before"}}, ZipOptions(kPassword)));
       },
       "new.txt", "new entry, longer than before"},
      {"an entry added", [](const fs::path& z, const fs::path&) {
         ASSERT_TRUE(qmtest::makeZip(z, {{"added.txt", "added"}}, ZipOptions(kPassword)));
       },
       "added.txt", "added"},
      {"replaced by a rename", [](const fs::path& z, const fs::path& dir) {
         const fs::path other = dir / "other.zip";
         ASSERT_TRUE(qmtest::makeZip(other, {{"Case.txt", "LOWER"}}, ZipOptions(kPassword)));
         // The path now leads to a different file, while a handle opened before the rename would
         // still read the old one.
         fs::rename(other, z);
       },
       "Case.txt", "LOWER"},
      {"removed", [](const fs::path& z, const fs::path&) { fs::remove(z); }, "Case.txt", nullptr},
      {"cut short", [](const fs::path& z, const fs::path&) { qmtest::truncateTo(z, fs::file_size(z) / 2); },
       "Case.txt", nullptr},
      {"one byte of the entry flipped in place",
       [](const fs::path& z, const fs::path&) {
         const auto e = qmtest::zipEntryLayout(z, "Case.txt");
         // The flip leaves the file's length and its directory as they were; only the content of
         // the entry no longer matches its CRC.
         qmtest::xorByteAt(z, e.dataOffset + e.compressedSize - 1, 0x01);
       },
       "Case.txt", nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path zip = copyOf(deflated_, "kept" + std::to_string(n++) + ".zip");
    // This read opens the archive before the change, so the read after it meets an archive that
    // may have been kept.
    ASSERT_EQ(readEntry(zip, "Case.txt", kPassword).bytes, "upper");
    // A name missing before the change is not remembered past it.
    if (std::string(c.entry) != "Case.txt") {
      EXPECT_FALSE(readEntry(zip, c.entry, kPassword).ok);
    }
    c.change(zip, tempDir());
    const ReadResult r = readEntry(zip, c.entry, kPassword);
    EXPECT_EQ(r.ok, c.expect != nullptr);
    if (c.expect) {
      EXPECT_EQ(r.bytes, c.expect);
    }
  }
  // The file utilities' own look-up of names follows the same file.
  const fs::path zip = copyOf(deflated_, "names.zip");
  auto* files = kit::FileUtils::getInstance();
  EXPECT_TRUE(files->isEntryInZip(zip.string(), "Case.txt"));
  EXPECT_FALSE(files->isEntryInZip(zip.string(), "later.txt"));
  ASSERT_TRUE(qmtest::makeZip(zip, {{"later.txt", "x"}}));
  EXPECT_TRUE(files->isEntryInZip(zip.string(), "later.txt"));
  EXPECT_FALSE(files->isEntryInZip((tempDir() / "none.zip").string(), "Case.txt"));
}

// More archives than are kept open at once, read in turns: each read opens
// what it needs, and none reads another's entries.
TEST_F(ZipReadTest, MoreArchivesThanAreKeptOpenReadInTurns) {
  // Each archive has the same entry name but its own number as content, so a read served from the
  // wrong archive gives a wrong number. The second and third rounds come back to archives that
  // others have pushed out in the meantime.
  std::vector<fs::path> zips;
  for (int i = 0; i < 20; ++i) {
    zips.push_back(tempDir() / ("turn" + std::to_string(i) + ".zip"));
    ASSERT_TRUE(qmtest::makeZip(zips.back(), {{"which.txt", std::to_string(i)}}, ZipOptions(kPassword)));
  }
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 20; ++i) EXPECT_EQ(readEntry(zips[i], "which.txt", kPassword).bytes, std::to_string(i));
}

}  // namespace
