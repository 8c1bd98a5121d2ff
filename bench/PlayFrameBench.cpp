// One frame step of the dig at rest (the fixture field's play scene after its
// start display, nothing touched), beside one frame step of an empty scene.
// Each reports its share of a 16.7 ms frame as the counter "frame_share".
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "ZDGameCommon.h"
#include "bench/BenchRatios.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "play/ZDScenePlay.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kFrameBudget = 0.0167;
[[maybe_unused]] const bool kPairs = qmbench::measureAgainst("BM_PlayFrameAtRest", "BM_EmptySceneFrame", 0);

// Steps frames until the benchmark ends and reports the mean step's share of
// the frame budget.
void stepFrames(benchmark::State& state) {
  kit::Director* director = kit::Director::getInstance();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    director->step(float(kFrame));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0) state.counters["frame_share"] = seconds / double(state.iterations()) / kFrameBudget;
}

void BM_PlayFrameAtRest(benchmark::State& state) {
  const std::filesystem::path dir = qmtest::makeTempDir("qmbench-play");
  // The layouts and the field's object map come out of the game-data
  // archive, as in the game; the masters and the armature are plain files.
  std::vector<qmtest::ZipEntry> entries;
  for (const char* name : {"ScenePlayUi_001.ExportJson", "ScenePlayUi_002.ExportJson", "ScenePlayUi_003.ExportJson"})
    entries.push_back({name, qmtest::readFile(qmtest::fixturesDir() / "play" / "ui" / name)});
  entries.push_back({"ObjectMap100101.csv", qmtest::readFile(qmtest::fixturesDir() / "play" / "ObjectMap100101.csv")});
  std::filesystem::create_directories(dir / "arc");
  qmtest::makeZip(dir / "arc" / "arc01.zip", entries, qmtest::ZipOptions(zd_getArchivePassword()));
  kit::FileUtils::getInstance()->setWritablePath(dir.string() + "/");
  kit::FileUtils::getInstance()->setSearchPaths(
      {(qmtest::fixturesDir() / "play").string(), (qmtest::fixturesDir() / "play" / "ui").string()});
  QMCSVData::setZipInfo("", "");
  QMGameParameter::createInstance("", (dir / "none.csv").string(), "");
  QMGameEvent::createInstance();
  QMSoundManager::createInstance();
  QMUserDataLocal::createInstance("", "", "", "", "");
  ZDUserData::createInstance(QMUserDataLocal::getInstance());
  ZDPlayData::getInstance()->clear();
  ZDPlayData::getInstance()->fieldId = "100101";

  kit::Director* director = kit::Director::getInstance();
  director->runWithScene(ZDScenePlay::scene());
  for (int i = 0; i < 90; ++i) director->step(float(kFrame));  // past the start display
  ZDScenePlay* play = dynamic_cast<ZDScenePlay*>(director->getRunningScene()->getChildByName("ZDScenePlay"));
  if (!play || play->isBusy || play->field->fieldObjects.size() != 50)
    state.SkipWithError("the dig did not open on the fixture field");
  else
    stepFrames(state);
  // No scene outlives the services it was made with.
  director->reset();
  std::filesystem::remove_all(dir);
}

void BM_EmptySceneFrame(benchmark::State& state) {
  kit::Director* director = kit::Director::getInstance();
  director->runWithScene(kit::Scene::create());
  director->step(float(kFrame));
  stepFrames(state);
  director->reset();
}

}  // namespace

BENCHMARK(BM_PlayFrameAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);
