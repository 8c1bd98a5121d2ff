// Loading a dozen master tables from one password-protected data archive:
// the tables of the tests' fixtures (tests/fixtures/play), and a dozen of
// the sizes and column names of the game's masters, as the home screen's
// set-up reads them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

const char* const kPassword = "bench-Sample-Pa55word";

struct TableShape {
  const char* file;
  int rows;
  std::vector<std::string> columns;  // after "id"
};

// Names as the masters spell them; cells of ids, levels, counts and names.
const std::vector<TableShape>& shapes() {
  static const std::vector<TableShape> all = {
      {"MstBlock.csv", 300, {"名前", "種類", "硬さ", "スコア", "画像", "レア度", "出現QLv", "価格"}},
      {"MstField.csv", 200, {"名前", "カテゴリID", "QLv", "曜日", "開始日時", "終了日時", "BGM", "背景", "説明"}},
      {"MstFieldCategory.csv", 30, {"名前", "種類", "QLv", "画像", "並び順"}},
      {"MstItem.csv", 60, {"名前", "スタミナ回復", "スキルゲージ増加", "タイマー", "説明", "画像"}},
      {"MstKouka.csv", 500, {"名称", "値", "値2", "値3", "値4", "説明"}},
      {"MstPet.csv", 400, {"名前", "レア度", "鉱石_0", "鉱石_1", "鉱石_2", "効果1-1", "効果1-10", "効果1-20",
                           "効果1-30", "効果2-1", "効果4-20", "進化先", "必要経験値", "説明", "画像"}},
      {"MstPlayerItem.csv", 150, {"名前", "種類", "画像", "説明", "上限"}},
      {"MstPlayerLevel.csv", 300, {"必要経験値", "スタミナ上限", "報酬"}},
      {"MstQuestMain.csv", 600, {"名前", "QLv", "ClearQLv", "納品1", "数1", "納品2", "数2", "納品3", "数3", "納品4",
                                 "数4", "報酬", "説明"}},
      {"MstQuestNormal.csv", 800, {"名前", "QLv", "QLv終了", "クリアで除外", "納品1", "数1", "納品2", "数2", "報酬",
                                   "説明"}},
      {"MstTitle.csv", 120, {"名前", "スコア", "説明"}},
      {"MstTool.csv", 200, {"名前", "レア度", "攻撃力", "耐久度", "効果", "価格", "説明", "画像"}},
  };
  return all;
}

std::string tableText(const TableShape& shape) {
  std::string s = "id";
  for (const auto& c : shape.columns) s += "," + c;
  s += "\r\n";
  for (int r = 0; r < shape.rows; ++r) {
    s += std::to_string(10000 + r);
    for (size_t c = 0; c < shape.columns.size(); ++c) {
      const std::string& column = shape.columns[c];
      if (column == "名前" || column == "名称")
        s += ",名前" + std::to_string(r);
      else if (column == "説明")
        s += ",説明文" + std::to_string(r * 7 % 100) + "。掘って集めて届けよう";
      else
        s += "," + std::to_string((r * 31 + static_cast<int>(c) * 17) % 1000);
    }
    s += "\r\n";
  }
  return s;
}

// A data archive of tables in a temporary folder, with the table names and
// their row counts (-1 where not checked).
struct TableArchive {
  std::filesystem::path dir = qmtest::makeTempDir("qmbench-tables");
  std::string zip = (dir / "arc01.zip").string();
  std::vector<std::pair<std::string, int>> tables;
  TableArchive(const std::vector<qmtest::ZipEntry>& entries, const std::vector<int>& rows) {
    qmtest::makeZip(zip, entries, qmtest::ZipOptions(kPassword));
    for (size_t i = 0; i < entries.size(); ++i) tables.emplace_back(entries[i].name, i < rows.size() ? rows[i] : -1);
  }
  ~TableArchive() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  TableArchive(const TableArchive&) = delete;
  TableArchive& operator=(const TableArchive&) = delete;
};

// Every table of the archive loaded once per iteration.
void loadAll(benchmark::State& state, const TableArchive& archive) {
  QMCSVData::setZipInfo(archive.zip, kPassword);
  for (auto _ : state) {
    for (const auto& [file, rows] : archive.tables) {
      QMCSVData table(file);
      if (table.loadFailed || (rows >= 0 && table.getDataAll().size() != static_cast<size_t>(rows)))
        state.SkipWithError("table load failed");
      benchmark::DoNotOptimize(&table);
    }
  }
  QMCSVData::setZipInfo("", "");
  state.counters["tables"] = static_cast<double>(archive.tables.size());
}

std::vector<qmtest::ZipEntry> sampleTables() {
  std::vector<qmtest::ZipEntry> entries;
  for (const auto& shape : shapes()) entries.push_back({shape.file, tableText(shape)});
  return entries;
}

std::vector<int> sampleRows() {
  std::vector<int> rows;
  for (const auto& shape : shapes()) rows.push_back(shape.rows);
  return rows;
}

// The fixtures' tables packed as the game's archive holds its tables.
std::vector<qmtest::ZipEntry> fixtureTables() {
  std::vector<qmtest::ZipEntry> entries;
  for (const auto& f : std::filesystem::directory_iterator(qmtest::fixturesDir() / "play"))
    if (f.path().extension() == ".csv") entries.push_back({f.path().filename().string(), qmtest::readFile(f.path())});
  return entries;
}

void BM_LoadSampleTables(benchmark::State& state) {
  static const TableArchive archive(sampleTables(), sampleRows());
  loadAll(state, archive);
}

void BM_LoadFixtureTables(benchmark::State& state) {
  static const TableArchive archive(fixtureTables(), {});
  loadAll(state, archive);
}

}  // namespace

BENCHMARK(BM_LoadSampleTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFixtureTables)->Unit(benchmark::kMicrosecond);
