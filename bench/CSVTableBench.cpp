// A CSV table of 10,000 rows x 20 columns: the table's load (teardown
// included), its build alone and its lookups, each beside the bare operation
// it is measured against:
// - the table's load beside a bare cell split of the same file (each cell a
//   text of its own) and beside a bare line split; the loader's split beside
//   a bare split of the bytes in memory into rows of cells, and beside their
//   line split;
// - the table's build and lookups beside a flat table (the header indexed
//   once, cells row-major, the id index reserved once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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

// A lookup: the row's and the column's place in the key lists.
struct Lookup {
  uint16_t row;
  uint8_t column;
};

struct TableInputs {
  std::filesystem::path dir = qmtest::makeTempDir("qmbench-csv");
  std::string text = tableText();
  std::string path = (dir / "MstBench.csv").string();
  std::vector<std::string> ids, columns;
  // kLookups keys drawn at random, each used once per iteration: the rows
  // are visited in no order a cache could follow.
  std::vector<Lookup> lookups;
  TableInputs() {
    qmtest::writeFile(path, text);
    QMCSVData::setZipInfo("", "");
    for (int r = 0; r < kRows; ++r) ids.push_back(std::to_string(100000 + r));
    for (int c = 1; c < kColumns; ++c) columns.push_back("col" + std::to_string(c));
    std::mt19937 gen(11);
    lookups.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i)
      lookups.push_back({static_cast<uint16_t>(gen() % kRows), static_cast<uint8_t>(gen() % (kColumns - 1))});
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

// The inputs, with tables read from plain files (benchmarks of other files
// point the tables at their archives): what every benchmark here calls first.
TableInputs& prepared() {
  QMCSVData::setZipInfo("", "");
  return inputs();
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
  prepared();
  for (auto _ : state) {
    QMCSVData table(inputs().path);
    if (table.getDataAll().size() != static_cast<size_t>(kRows)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(&table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The file read and split into lines.
void BM_BareReadAndLineSplit(benchmark::State& state) {
  prepared();
  for (auto _ : state) {
    const std::vector<std::string> lines = bareLineSplit(readTableFile());
    benchmark::DoNotOptimize(lines.data());
  }
}

// Every cell into a text of its own, in one vector reserved once: the floor
// of any table that keeps its cells.
std::vector<std::string> bareCellSplit(const std::string& text) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<size_t>(kRows + 1) * kColumns);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' || c == '\n') {
      const size_t end = (c == '\n' && i > start && text[i - 1] == '\r') ? i - 1 : i;
      cells.emplace_back(text, start, end - start);
      start = i + 1;
    }
  }
  return cells;
}

// The file read and split into cells, teardown included.
void BM_BareReadAndCellSplit(benchmark::State& state) {
  prepared();
  for (auto _ : state) {
    const std::vector<std::string> cells = bareCellSplit(readTableFile());
    benchmark::DoNotOptimize(cells.data());
  }
}

void BM_CSVLoaderParse(benchmark::State& state) {
  prepared();
  const std::string& text = inputs().text;
  for (auto _ : state) {
    QMCSVLoader loader;
    loader.loadFromData(text);
    benchmark::DoNotOptimize(loader.getData().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The text split into rows of cells, each cell a text of its own: what the
// loader hands out, with nothing but the bytes' scan.
std::vector<std::vector<std::string>> bareSplitIntoRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(kRows + 1);
  std::vector<std::string> cells;
  cells.reserve(kColumns);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') {
      cells.emplace_back(text, start, i - start);
      start = i + 1;
    } else if (c == '\n') {
      const size_t end = (i > start && text[i - 1] == '\r') ? i - 1 : i;
      cells.emplace_back(text, start, end - start);
      start = i + 1;
      rows.push_back(std::move(cells));
      cells = std::vector<std::string>();
      cells.reserve(kColumns);
    }
  }
  return rows;
}

void BM_BareSplitIntoRows(benchmark::State& state) {
  prepared();
  const std::string& text = inputs().text;
  for (auto _ : state) {
    const auto rows = bareSplitIntoRows(text);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The text in memory split into lines.
void BM_BareLineSplit(benchmark::State& state) {
  prepared();
  const std::string& text = inputs().text;
  for (auto _ : state) {
    const std::vector<std::string> lines = bareLineSplit(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * inputs().text.size());
}

// The load without its teardown: the table is destroyed off the clock.
void BM_CSVDataBuild(benchmark::State& state) {
  prepared();
  for (auto _ : state) {
    auto* table = new QMCSVData(inputs().path);
    benchmark::DoNotOptimize(table);
    state.PauseTiming();
    delete table;
    state.ResumeTiming();
  }
}

void BM_FlatTableBuild(benchmark::State& state) {
  prepared();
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
  const TableInputs& in = inputs();
  for (auto _ : state) {
    for (const Lookup& k : in.lookups) body(in.ids[k.row], in.columns[k.column]);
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
  prepared();
  const QMCSVData& table = loadedTable();
  lookups(state, [&](const std::string& id, const std::string& column) {
    benchmark::DoNotOptimize(table.getVal(id, column));
  });
}

void BM_FlatTableGetVal(benchmark::State& state) {
  prepared();
  const FlatTable& table = flatTable();
  lookups(state, [&](const std::string& id, const std::string& column) {
    benchmark::DoNotOptimize(table.getVal(id, column));
  });
}

void BM_CSVDataGetDataByIdFind(benchmark::State& state) {
  prepared();
  const QMCSVData& table = loadedTable();
  lookups(state, [&](const std::string& id, const std::string& column) {
    const QMCSVData::Row& row = table.getDataById(id);
    auto it = row.find(column);
    benchmark::DoNotOptimize(it == row.end() ? nullptr : &it->second);
  });
}

void BM_FlatTableFind(benchmark::State& state) {
  prepared();
  const FlatTable& table = flatTable();
  lookups(state, [&](const std::string& id, const std::string& column) {
    benchmark::DoNotOptimize(table.find(id, column));
  });
}

// The goals' cases again, each side by side with its bare operation in
// every iteration (see qmbench::runInTurns).
void BM_CSVDataLoadInTurns(benchmark::State& state) {
  prepared();
  qmbench::runInTurns(
      state,
      [] {
        QMCSVData table(inputs().path);
        benchmark::DoNotOptimize(&table);
      },
      [] {
        const std::vector<std::string> cells = bareCellSplit(readTableFile());
        benchmark::DoNotOptimize(cells.data());
      });
}

void BM_CSVLoaderParseInTurns(benchmark::State& state) {
  prepared();
  const std::string& text = inputs().text;
  qmbench::runInTurns(
      state,
      [&] {
        QMCSVLoader loader;
        loader.loadFromData(text);
        benchmark::DoNotOptimize(loader.getData().data());
      },
      [&] {
        const auto rows = bareSplitIntoRows(text);
        benchmark::DoNotOptimize(rows.data());
      });
}

// kLookups lookups through the table and through the flat table, in turns:
// each body is called with its table, the id and the column.
template <class TableBody, class FlatBody>
void lookupsInTurns(benchmark::State& state, TableBody&& tableBody, FlatBody&& flatBody) {
  prepared();
  const TableInputs& in = inputs();
  const QMCSVData& table = loadedTable();
  const FlatTable& flat = flatTable();
  const auto everyLookup = [&in](auto&& body) {
    for (const Lookup& k : in.lookups) body(in.ids[k.row], in.columns[k.column]);
  };
  qmbench::runInTurns(
      state, [&] { everyLookup([&](const std::string& id, const std::string& c) { tableBody(table, id, c); }); },
      [&] { everyLookup([&](const std::string& id, const std::string& c) { flatBody(flat, id, c); }); });
}

void BM_CSVDataGetValInTurns(benchmark::State& state) {
  lookupsInTurns(
      state,
      [](const QMCSVData& table, const std::string& id, const std::string& column) {
        benchmark::DoNotOptimize(table.getVal(id, column));
      },
      [](const FlatTable& flat, const std::string& id, const std::string& column) {
        benchmark::DoNotOptimize(flat.getVal(id, column));
      });
}

void BM_CSVDataGetDataByIdFindInTurns(benchmark::State& state) {
  lookupsInTurns(
      state,
      [](const QMCSVData& table, const std::string& id, const std::string& column) {
        const QMCSVData::Row& row = table.getDataById(id);
        auto it = row.find(column);
        benchmark::DoNotOptimize(it == row.end() ? nullptr : &it->second);
      },
      [](const FlatTable& flat, const std::string& id, const std::string& column) {
        benchmark::DoNotOptimize(flat.find(id, column));
      });
}

}  // namespace

// The goals are judged in turns; the pairs of separate cases give the other
// figures.
[[maybe_unused]] const bool kPairs =
    qmbench::measureAgainst("BM_CSVDataLoad", "BM_BareReadAndLineSplit", 0) &&
    qmbench::measureAgainst("BM_CSVLoaderParse", "BM_BareLineSplit", 0) &&
    qmbench::measureAgainst("BM_CSVDataBuild", "BM_FlatTableBuild", 0) &&
    qmbench::measureInTurns("BM_CSVDataLoadInTurns", "table load, in turns", "bare cell split, in turns", 3.0) &&
    qmbench::measureInTurns("BM_CSVLoaderParseInTurns", "loader split, in turns", "bare row split, in turns", 1.2) &&
    qmbench::measureInTurns("BM_CSVDataGetValInTurns", "getVal 1e6, in turns", "flat getVal, in turns", 2.0) &&
    qmbench::measureInTurns("BM_CSVDataGetDataByIdFindInTurns", "getDataById+find, in turns",
                            "flat find, in turns", 2.0);

// Each anchor runs right after the case it is measured against.
BENCHMARK(BM_CSVDataLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAndLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAndCellSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVLoaderParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSplitIntoRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetVal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableGetVal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetDataByIdFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatTableFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataLoadInTurns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVLoaderParseInTurns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetValInTurns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVDataGetDataByIdFindInTurns)->Unit(benchmark::kMillisecond);
