// Save and load of a user-data document of about 200 KB (serialise, encrypt,
// write, flush, rename; read, decrypt, parse), beside the bare operation a
// save is measured against (AES-256-GCM of the same number of bytes, write,
// flush, rename, folder flush) and beside a bare write and flush.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchRatios.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/FileUtils.h"
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    char pattern[] = "/tmp/qmbench-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// A store holding a document of about 200 KB, saved once.
QMUserDataLocal* prepareStore(const Folder& folder) {
  qmhost::installJavaSide();
  std::string defaults = folder.path + "/DefaultUserData.json";
  FILE* f = std::fopen(defaults.c_str(), "w");
  std::fputs("{}", f);
  std::fclose(f);
  QMUserDataLocal::createInstance("", defaults, "", folder.path + "/ODUD", "bench-key");
  QMUserDataLocal* store = QMUserDataLocal::getInstance();
  store->loadInBackground(nullptr);
  IQMUserData::StringMap pets;
  for (int i = 0; i < 3250; ++i)
    pets["pet_" + std::to_string(10000 + i)] = "lv:" + std::to_string(i % 30) + ",exp:" +
                                               std::to_string(i * 7919) + ",kakusei:101:1,102:2,103:3";
  store->setDictionary("pets", pets);
  for (int i = 0; i < 400; ++i) store->setInt64("quest_" + std::to_string(i), int64_t(i) << 40);
  store->saveInBackground(nullptr);
  return store;
}

size_t storedBytes(const Folder& folder) { return fs::file_size(folder.path + "/ODUD"); }

void BM_UserDataSave(benchmark::State& state) {
  Folder folder;
  QMUserDataLocal* store = prepareStore(folder);
  int n = 0;
  for (auto _ : state) {
    store->setInt("counter", ++n);
    store->saveInBackground(nullptr);
  }
  state.counters["file_bytes"] = static_cast<double>(storedBytes(folder));
}
BENCHMARK(BM_UserDataSave)->Unit(benchmark::kMillisecond);

void BM_UserDataLoad(benchmark::State& state) {
  Folder folder;
  QMUserDataLocal* store = prepareStore(folder);
  for (auto _ : state) {
    bool loaded = false;
    store->loadInBackground([&] { loaded = true; });
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_bytes"] = static_cast<double>(storedBytes(folder));
}
BENCHMARK(BM_UserDataLoad)->Unit(benchmark::kMillisecond);

void BM_BareWriteAndFlush(benchmark::State& state) {
  Folder folder;
  prepareStore(folder);
  const std::string bytes(storedBytes(folder), 'x');
  const std::string path = folder.path + "/bare";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(written);
    ::fsync(fd);
    ::close(fd);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_BareWriteAndFlush)->Unit(benchmark::kMillisecond);

// The least a durable encrypted save does: AES-256-GCM of the text, a write
// of a temporary file, its flush, the rename over the file and the flush of
// the folder.
void BM_BareEncryptWriteFlushRename(benchmark::State& state) {
  Folder folder;
  prepareStore(folder);
  const std::string text(storedBytes(folder), 'x');
  const std::string path = folder.path + "/bare", temp = folder.path + "/bare.tmp";
  unsigned char key[32] = {1}, iv[12];
  std::string out(text.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    RAND_bytes(iv, sizeof iv);
    int len = 0, total = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, dst, &len, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, dst + total, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, dst + total + len);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t written = ::write(fd, out.data(), out.size());
    benchmark::DoNotOptimize(written);
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), path.c_str());
    int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  EVP_CIPHER_CTX_free(ctx);
  state.counters["file_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BareEncryptWriteFlushRename)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kPairs =
    qmbench::measureAgainst("BM_UserDataSave", "BM_BareEncryptWriteFlushRename", 1.5);

}  // namespace
