// A CSV table of 10,000 rows x 20 columns: the table's load (teardown
// included), its build alone and its lookups, each beside the bare operation
// it is measured against:
// - the loader's split and the table's load beside a bare line split of the
//   same bytes;
// - the table's build and lookups beside a flat table (the header indexed
//   once, cells row-major, the id index reserved once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatios.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;
constexpr int kLookups = 1000000;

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

struct Lookup {
  std::string id, column;
};

struct TableInputs {
  std::filesystem::path dir = qmtest::makeTempDir("qmbench-csv");
  std::string text = tableText();
  std::string path = (dir / "MstBench.csv").string();
  std::vector<Lookup> lookups;
  TableInputs() {
    qmtest::writeFile(path, text);
    QMCSVData::setZipInfo("", "");
    std::mt19937 gen(11);
    lookups.reserve(4096);
    for (int i = 0; i < 4096; ++i)
      lookups.push_back({std::to_string(100000 + gen() % kRows), "col" + std::to_string(1 + gen() % (kColumns - 1))});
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

// The bare operation the table is measured against: one vector of cells in
// row-major order, the header indexed once, the id index reserved once.
class FlatTable {
 public:
  explicit FlatTable(const std::string& content) {
    const size_t rowsEstimate = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    cells_.reserve(rowsEstimate * kColumns);
    ids_.reserve(rowsEstimate);
    size_t start = 0, row = 0;
    bool header = true;
    auto endCell = [&](size_t at) {
      if (header)
        columns_.emplace(content.substr(start, at - start), static_cast<int>(columns_.size()));
      else
        cells_.emplace_back(content, start, at - start);
      start = at + 1;
    };
    for (size_t i = 0; i < content.size(); ++i) {
      const char c = content[i];
      if (c == ',') {
        endCell(i);
      } else if (c == '\n') {
        endCell(content[i - 1] == '\r' ? i - 1 : i);
        start = i + 1;
        if (!header) ids_.emplace(cells_[row * width_], static_cast<int>(row)), ++row;
        if (header) width_ = columns_.size();
        header = false;
      }
    }
  }
  std::string getVal(const std::string& id, const std::string& column) const {
    const std::string* cell = find(id, column);
    return cell ? *cell : std::string();
  }
  const std::string* find(const std::string& id, const std::string& column) const {
    auto row = ids_.find(id);
    if (row == ids_.end()) return nullptr;
    auto col = columns_.find(column);
    return col == columns_.end() ? nullptr : &cells_[row->second * width_ + col->second];
  }
  size_t rows() const { return ids_.size(); }

 private:
  std::unordered_map<std::string, int> columns_;
  std::unordered_map<std::string, int> ids_;
  std::vector<std::string> cells_;
  size_t width_ = 0;
};

std::string readTableFile() {
  std::string text;
  kit::FileUtils::getInstance()->readFile(inputs().path, text);
  return text;
}

// Lines only, into one text each: the floor any parse of the bytes stands on.
std::vector<std::string> bareLineSplit(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  return lines;
}

void BM_CSVDataLoad(benchmark::State& state) {
  for (auto _ : state) {
    QMCSVData table(inputs().path);
    if (table.getDataAll().size() != static_cast<size_t>(kRows)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(&table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The file read and split into lines.
void BM_BareReadAndLineSplit(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<std::string> lines = bareLineSplit(readTableFile());
    benchmark::DoNotOptimize(lines.data());
  }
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

// The text in memory split into lines.
void BM_BareLineSplit(benchmark::State& state) {
  const std::string& text = inputs().text;
  for (auto _ : state) {
    const std::vector<std::string> lines = bareLineSplit(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The load without its teardown: the table is destroyed off the clock.
void BM_CSVDataBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto* table = new QMCSVData(inputs().path);
    benchmark::DoNotOptimize(table);
    state.PauseTiming();
    delete table;
    state.ResumeTiming();
  }
}

void BM_FlatTableBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto* table = new FlatTable(readTableFile());
    if (table->rows() != static_cast<size_t>(kRows)) state.SkipWithError("flat build failed");
    state.PauseTiming();
    delete table;
    state.ResumeTiming();
  }
}

// kLookups lookups of ids and columns drawn at random.
template <class Body>
void lookups(benchmark::State& state, Body&& body) {
  const auto& keys = inputs().lookups;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      const Lookup& k = keys[static_cast<size_t>(i) & (keys.size() - 1)];
      body(k);
    }
  }
}

QMCSVData& loadedTable() {
  static QMCSVData table(inputs().path);
  return table;
}

FlatTable& flatTable() {
  static FlatTable table(readTableFile());
  return table;
}

void BM_CSVDataGetVal(benchmark::State& state) {
  const QMCSVData& table = loadedTable();
  lookups(state, [&](const Lookup& k) { benchmark::DoNotOptimize(table.getVal(k.id, k.column)); });
}

void BM_FlatTableGetVal(benchmark::State& state) {
  const FlatTable& table = flatTable();
  lookups(state, [&](const Lookup& k) { benchmark::DoNotOptimize(table.getVal(k.id, k.column)); });
}

void BM_CSVDataGetDataByIdFind(benchmark::State& state) {
  const QMCSVData& table = loadedTable();
  lookups(state, [&](const Lookup& k) {
    const QMCSVData::Row& row = table.getDataById(k.id);
    auto it = row.find(k.column);
    benchmark::DoNotOptimize(it == row.end() ? nullptr : &it->second);
  });
}

void BM_FlatTableFind(benchmark::State& state) {
  const FlatTable& table = flatTable();
  lookups(state, [&](const Lookup& k) { benchmark::DoNotOptimize(table.find(k.id, k.column)); });
}

}  // namespace

[[maybe_unused]] const bool kPairs = qmbench::measureAgainst("BM_CSVDataLoad", "BM_BareReadAndLineSplit", 3.0) &&
                                     qmbench::measureAgainst("BM_CSVLoaderParse", "BM_BareLineSplit", 1.2) &&
                                     qmbench::measureAgainst("BM_CSVDataBuild", "BM_FlatTableBuild", 0) &&
                                     qmbench::measureAgainst("BM_CSVDataGetVal", "BM_FlatTableGetVal", 2.0) &&
                                     qmbench::measureAgainst("BM_CSVDataGetDataByIdFind", "BM_FlatTableFind", 2.0);

// Each anchor runs right after the case it is measured against.
BENCHMARK(BM_CSVDataLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAndLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVLoaderParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetVal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableGetVal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetDataByIdFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableFind)->Unit(benchmark::kMillisecond);
