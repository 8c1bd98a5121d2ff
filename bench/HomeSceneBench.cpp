// The home scene's set-up from the sample archive up to its first frame, and
// the bare reading of its two layouts out of the same archive into a scene,
// each on its own and both in turns (the ratio the report's table gives);
// one frame step of the idle home, beside one frame step of an empty scene,
// with the idle frame's share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "bench/BenchHost.h"
#include "bench/BenchRatios.h"
#include "data/ZDUserData.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/services/QMUserDataLocal.h"
#include "foundation/ui/QMGUIReader.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60;
constexpr double kFrameBudget = 1.0 / 60;

// The sample archive (sample/game and sample/ui packed with the game's
// password), made once for the whole program; the services the home's
// set-up reads and a registered player, set up again by every benchmark
// here when it starts (benchmarks of other files replace them), and no scene
// left running when it ends.
struct HomeBench {
  HomeBench() {
    const fs::path source = qmbench::sourceDir();
    folder = qmtest::makeTempDir("qmbench-home");
    std::vector<qmtest::ZipEntry> entries;
    for (const char* part : {"game", "ui"})
      for (const auto& file : fs::directory_iterator(source / "sample" / part))
        entries.push_back({file.path().filename().string(), qmtest::readFile(file.path())});
    archive = folder / "arc" / "arc01.zip";
    fs::create_directories(archive.parent_path());
    qmtest::makeZip(archive, entries, qmtest::ZipOptions(zd_getArchivePassword()));
  }
  ~HomeBench() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The bench with its services installed and an empty scene running.
  static HomeBench& enter() {
    static HomeBench bench;
    bench.install();
    return bench;
  }
  static void leave() { kit::Director::getInstance()->reset(); }

  fs::path folder;
  fs::path archive;
  double bareFrame = 0;    // seconds of an empty scene's frame step

 private:
  void install() {
    kit::Director::getInstance()->reset();
    qmbench::installTestHost();
    kit::FileUtils::getInstance()->setWritablePath(folder.string() + "/");
    const std::string password = zd_getArchivePassword();
    QMCSVData::setZipInfo(archive.string(), password);
    QMStrings::loadDataFromZip(archive.string(), "Strings.plist", password);
    QMGameEvent::createInstance();
    QMUserConfig::createInstance("DefaultUserConfig.json", (folder / "UserConfig.json").string(), archive.string(),
                                 password);
    QMSoundManager::createInstance();
    const QMKeyMaterial& material = QMKeyMaterial::deployment();
    QMUserDataLocal::createInstance(archive.string(), "DefaultUserData.json", password, (folder / "ODUD").string(),
                                    qm_makeSecretKeyForAES(material.keyArray2, material.xorKey));
    QMUserDataLocal::getInstance()->loadInBackground([] {});
    ZDUserData* user = ZDUserData::createInstance(QMUserDataLocal::getInstance());
    user->setUserIdentifier("bench-player");
    user->setUserNumber("1");
    kit::Director::getInstance()->runWithScene(kit::Scene::create());
  }
};

double secondsSince(Clock::time_point start, int64_t iterations) {
  return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(iterations);
}

void step() { kit::Director::getInstance()->step(kFrame); }

// The bare operation: the home's two layouts read into a new scene, run to
// its first frame.
void readHomeLayoutsIntoScene(const HomeBench& bench, const std::string& password) {
  kit::Scene* scene = kit::Scene::create();
  for (const char* layout : {"SceneHomeUi_001.ExportJson", "Ui_Common01.ExportJson"}) {
    kit::ui::Widget* root = QMGUIReader::getInstance()->widgetFromZipJsonFile(bench.archive.string(), layout, password);
    if (root) scene->addChild(root);
  }
  kit::Director::getInstance()->replaceScene(scene);
  step();
}

void BM_BareHomeLayoutsRead(benchmark::State& state) {
  HomeBench& bench = HomeBench::enter();
  const std::string password = zd_getArchivePassword();
  for (auto _ : state) readHomeLayoutsIntoScene(bench, password);
  HomeBench::leave();
}
BENCHMARK(BM_BareHomeLayoutsRead)->Unit(benchmark::kMillisecond);

void BM_HomeSetUpToFirstFrame(benchmark::State& state) {
  HomeBench::enter();
  for (auto _ : state) {
    kit::Director::getInstance()->replaceScene(ZDSceneHome::scene());
    step();
  }
  HomeBench::leave();
}
BENCHMARK(BM_HomeSetUpToFirstFrame)->Unit(benchmark::kMillisecond);

// The two above in turns, each followed by its own teardown (the next
// frame after an empty scene replaced it), so that both meet the same state
// of a machine whose speed drifts: the figure the goal is judged by.
void BM_HomeSetUpInTurnsWithLayouts(benchmark::State& state) {
  HomeBench& bench = HomeBench::enter();
  const std::string password = zd_getArchivePassword();
  auto* director = kit::Director::getInstance();
  const auto tearDown = [director] {
    director->replaceScene(kit::Scene::create());
    step();
  };
  qmbench::runInTurns(
      state,
      [&] {
        director->replaceScene(ZDSceneHome::scene());
        step();
        tearDown();
      },
      [&] {
        readHomeLayoutsIntoScene(bench, password);
        tearDown();
      });
  HomeBench::leave();
}
BENCHMARK(BM_HomeSetUpInTurnsWithLayouts)->Unit(benchmark::kMillisecond);

void BM_BareFrameStep(benchmark::State& state) {
  HomeBench& bench = HomeBench::enter();
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  step();
  const auto start = Clock::now();
  for (auto _ : state) step();
  bench.bareFrame = secondsSince(start, state.iterations());
  HomeBench::leave();
}
BENCHMARK(BM_BareFrameStep)->Unit(benchmark::kMicrosecond);

void BM_HomeIdleFrameStep(benchmark::State& state) {
  HomeBench& bench = HomeBench::enter();
  kit::Director::getInstance()->replaceScene(ZDSceneHome::scene());
  // Past the entry's switch and its delayed launch event: the home idles.
  for (int i = 0; i < 120; ++i) step();
  const auto start = Clock::now();
  for (auto _ : state) step();
  const double seconds = secondsSince(start, state.iterations());
  if (bench.bareFrame > 0) state.counters["ratio_to_bare"] = seconds / bench.bareFrame;
  state.counters["share_of_16_7ms"] = seconds / kFrameBudget;
  HomeBench::leave();
}
BENCHMARK(BM_HomeIdleFrameStep)->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool kPairs = qmbench::measureAgainst("BM_HomeIdleFrameStep", "BM_BareFrameStep", 0) &&
                                     qmbench::measureInTurns("BM_HomeSetUpInTurnsWithLayouts", "home set-up, in turns",
                                                             "its layouts, in turns", 2.0);

}  // namespace
