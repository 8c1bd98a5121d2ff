#include "tests/support/KitTestFixture.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "kit/Console.h"
#include "kit/Device.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/Ref.h"
#include "kit/Scheduler.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/network/HttpClient.h"
#include "tests/support/AssetTestFixture.h"

namespace qmtest {

std::filesystem::path makeTempDir(const std::string& prefix) {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / (prefix + "-" + std::to_string(gen()));
    if (std::filesystem::create_directories(p)) return p;
  }
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path sourceDir() {
  if (const char* source = std::getenv("QM_SOURCE_DIR")) return source;
  return QM_TEST_SOURCE_DIR;
}

std::filesystem::path fixturesDir() {
  if (const char* f = std::getenv("QM_FIXTURES")) return f;
  return sourceDir() / "tests" / "fixtures";
}

namespace {

// The kit's shared objects that a test may have set, as a test should find
// them: the shared HTTP client gone, the console closed, the audio engine's
// record and the asset caches empty.
void resetSharedKitObjects() {
  kit::network::HttpClient::destroyInstance();
  kit::Console::getInstance()->stop();
  kit::SimpleAudioEngine::getInstance()->reset();
  resetAssetState();
}

}  // namespace

void KitTest::SetUp() {
  kit::Director::getInstance()->reset();
  resetSharedKitObjects();
  kit::Device::setKeepScreenOn(false);
  kit::logsink::clear();
  temp_ = makeTempDir();
  kit::FileUtils::getInstance()->reset();
  kit::FileUtils::getInstance()->setWritablePath(temp_.string());
}

void KitTest::TearDown() {
  // The reset drops the outcomes still queued for the main thread, and their
  // tickets with them; work still under way on another thread at that point
  // is a test's fault (a client or download not shut down), and the shared
  // objects' reset below ends it.
  kit::Director::getInstance()->reset();
  EXPECT_EQ(kit::Director::getInstance()->getScheduler()->awaitedWorkCount(), 0u)
      << "the test left work awaited on another thread (a client or download not shut down)";
  resetSharedKitObjects();
  kit::FileUtils::getInstance()->reset();
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
}

void KitTest::frames(int n) {
  for (int i = 0; i < n; ++i) kit::Director::getInstance()->step(1.0f / 60.0f);
}

void KitTest::advance(double seconds) { kit::Director::getInstance()->advance(seconds); }

}  // namespace qmtest
