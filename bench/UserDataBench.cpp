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
class BareSave {
 public:
  BareSave(const Folder& folder, size_t bytes)
      : text_(bytes, 'x'), path_(folder.path + "/bare"), temp_(folder.path + "/bare.tmp"), folder_(folder.path),
        out_(bytes + 16, '\0'), ctx_(EVP_CIPHER_CTX_new()) {}
  ~BareSave() { EVP_CIPHER_CTX_free(ctx_); }
  BareSave(const BareSave&) = delete;
  BareSave& operator=(const BareSave&) = delete;

  void run() {
    RAND_bytes(iv_, sizeof iv_);
    int len = 0, total = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out_.data());
    EVP_EncryptInit_ex(ctx_, EVP_aes_256_gcm(), nullptr, key_, iv_);
    EVP_EncryptUpdate(ctx_, dst, &len, reinterpret_cast<const unsigned char*>(text_.data()),
                      static_cast<int>(text_.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx_, dst + total, &len);
    EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, 16, dst + total + len);
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t written = ::write(fd, out_.data(), out_.size());
    benchmark::DoNotOptimize(written);
    ::fsync(fd);
    ::close(fd);
    ::rename(temp_.c_str(), path_.c_str());
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  size_t fileBytes() const { return out_.size(); }

 private:
  std::string text_, path_, temp_, folder_, out_;
  unsigned char key_[32] = {1}, iv_[12] = {};
  EVP_CIPHER_CTX* ctx_;
};

void BM_BareEncryptWriteFlushRename(benchmark::State& state) {
  Folder folder;
  prepareStore(folder);
  BareSave bare(folder, storedBytes(folder));
  for (auto _ : state) bare.run();
  state.counters["file_bytes"] = static_cast<double>(bare.fileBytes());
}
BENCHMARK(BM_BareEncryptWriteFlushRename)->Unit(benchmark::kMillisecond);

// The two above in turns, so that both meet the same state of a shared
// machine and its disk: the figure the goal is judged by.
void BM_UserDataSaveInTurnsWithBare(benchmark::State& state) {
  Folder folder;
  QMUserDataLocal* store = prepareStore(folder);
  BareSave bare(folder, storedBytes(folder));
  int n = 0;
  qmbench::runInTurns(
      state,
      [&] {
        store->setInt("counter", ++n);
        store->saveInBackground(nullptr);
      },
      [&] { bare.run(); });
}
BENCHMARK(BM_UserDataSaveInTurnsWithBare)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kPairs =
    qmbench::measureInTurns("BM_UserDataSaveInTurnsWithBare", "200 KB save, in turns", "bare save, in turns", 1.5);

}  // namespace
