// Generating the largest fixture field (ten floors, four nest kinds, fixed
// placements) and drawing every floor's random cells, beside the bare loop
// that fills a plain vector with one draw per cell of the same field.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "kit/FileUtils.h"
#include "play/ZDFieldGenerator.h"
#include "play/ZDFieldMasters.h"
#include "tests/support/KitTestFixture.h"

namespace {

const char* const kFieldId = "100101";

struct FieldInputs {
  std::unique_ptr<QMCSVData> field;
  std::unique_ptr<ZDFieldMasters> masters;
  ZDFieldSources sources;

  FieldInputs() {
    kit::FileUtils::getInstance()->setSearchPaths({(qmtest::fixturesDir() / "play").string()});
    QMCSVData::setZipInfo("", "");
    field = std::make_unique<QMCSVData>("MstField.csv");
    masters = std::make_unique<ZDFieldMasters>(kFieldId);
    sources = masters->sources(field->getDataById(kFieldId), {}, {100, 101});
    sources.objectMapArchivePath.clear();  // the fixture's map is a plain file
    sources.objectMapKey.clear();
  }
};

// The inputs, and the search paths the generation reads the fixture's map
// through (benchmarks of other files change them).
FieldInputs& inputs() {
  static FieldInputs in;
  kit::FileUtils::getInstance()->setSearchPaths({(qmtest::fixturesDir() / "play").string()});
  QMCSVData::setZipInfo("", "");
  return in;
}

void BM_FieldGeneration(benchmark::State& state) {
  ZDFieldGenerator generator(inputs().sources);
  std::mt19937 rng(5489);
  size_t cells = 0;
  for (auto _ : state) {
    ZDFieldMap map = generator.makeFieldMapData(rng);
    for (int floor = 0; floor <= map.lastFloorIndex; ++floor) {
      auto drawn = generator.drawFloor(map, floor, rng);
      benchmark::DoNotOptimize(drawn.data());
    }
    cells = map.cellIds.size();
  }
  if (cells != 250) state.SkipWithError("the fixture field did not load");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 250);
}

// One draw per cell into a plain vector: the floor under any generation.
void BM_BareCellFill(benchmark::State& state) {
  std::mt19937 rng(5489);
  for (auto _ : state) {
    std::vector<int> cells;
    cells.reserve(250);
    for (int i = 0; i < 250; ++i) cells.push_back(int(rng() % 100));
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 250);
}

}  // namespace

BENCHMARK(BM_FieldGeneration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCellFill)->Unit(benchmark::kMicrosecond);
