// Loading a CSV table of 10,000 rows x 20 columns, beside a bare line split of
// the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

std::string tableText() {
  std::string s = "id";
  for (int c = 1; c < kColumns; ++c) s += ",col" + std::to_string(c);
  s += "\r\n";
  for (int r = 0; r < kRows; ++r) {
    s += std::to_string(100000 + r);
    for (int c = 1; c < kColumns; ++c) s += "," + std::to_string((r * 31 + c * 17) % 100000);
    s += "\r\n";
  }
  return s;
}

struct TableInputs {
  std::filesystem::path dir = qmtest::makeTempDir("qmbench-csv");
  std::string text = tableText();
  TableInputs() {
    qmtest::writeFile(dir / "MstBench.csv", text);
    QMCSVData::setZipInfo("", "");
  }
  ~TableInputs() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TableInputs& inputs() {
  static TableInputs in;
  return in;
}

void BM_CSVDataLoad(benchmark::State& state) {
  const std::string path = (inputs().dir / "MstBench.csv").string();
  for (auto _ : state) {
    QMCSVData table(path);
    if (table.getDataAll().size() != static_cast<size_t>(kRows)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(&table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

void BM_CSVLoaderParse(benchmark::State& state) {
  const std::string& text = inputs().text;
  for (auto _ : state) {
    QMCSVLoader loader;
    loader.loadFromData(text);
    benchmark::DoNotOptimize(loader.getData().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// Lines only, into one text each: the floor any parse of the bytes stands on.
void BM_BareLineSplit(benchmark::State& state) {
  const std::string& text = inputs().text;
  for (auto _ : state) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        lines.emplace_back(text, start, i - start);
        start = i + 1;
      }
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

}  // namespace

BENCHMARK(BM_CSVDataLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVLoaderParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLineSplit)->Unit(benchmark::kMillisecond);
