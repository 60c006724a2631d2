// Throughput of the support library's text formats on data shaped like the stores and tables.
#include <unistd.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/digest.hpp"
#include "support/json_text.hpp"
#include "support/number_text.hpp"

namespace {

using namespace stimmwaage::support;

// A snapshot-like document: records with a dozen metadata members and eight party values.
Json snapshot_document(int records) {
  // The fixed seed gives the same document for a given record count on every run, so the writer
  // benchmarks work on identical input and their times can be compared.
  std::mt19937 random(1);
  std::uniform_real_distribution<double> share(0.5, 40.0);
  Json all = Json::object();
  for (int i = 0; i < records; ++i) {
    Json record = Json::object();
    record["url"] = "https://www.stimmwaage.example/umfragen/institut-" + std::to_string(i % 9) + ".htm";
    record["page_kind"] = "bundestag_institute";
    record["election_type"] = "bundestag";
    // Records 0, 3, 6 and so on take the name with a two-byte UTF-8 letter and the others a plain
    // ASCII one, so the writers and the parser meet both kinds of text.
    record["jurisdiction"] = i % 3 ? "Deutschland" : "Baden-W\xC3\xBCrttemberg";
    record["section"] = nullptr;
    record["row_kind"] = "poll";
    record["institute"] = "Forschungsgruppe Wahlen";
    record["client"] = "ZDF";
    record["publication_date"] = "2025-02-20";
    record["table_index"] = 0;
    record["row_index"] = i;
    Json values = Json::object();
    for (const char* party : {"AfD", "BSW", "CDU/CSU", "FDP", "GRUENE", "LINKE", "SONSTIGE", "SPD"}) {
      // The cast cuts the drawn share down to one decimal: 23.47 becomes 234.7, then 234, then
      // 23.4. Values therefore run from 0.5 to 39.9.
      values[party] = static_cast<double>(static_cast<int>(share(random) * 10)) / 10;
    }
    record["values"] = values;
    all["key-" + std::to_string(i)] = record;
  }
  return all;
}

// Column types repeat in fours: integer, real or null, text with a comma, and JSON text with
// quotes and commas. The last two hold characters that a CSV field can only carry when quoted.
Table observation_table(int rows) {
  Table table;
  for (int c = 0; c < 20; ++c) table.columns.push_back("column_" + std::to_string(c));
  for (int r = 0; r < rows; ++r) {
    std::vector<Value> row;
    for (int c = 0; c < 20; ++c) {
      // The null test has to come before the plain real branch, which would otherwise take its
      // cells: column 1 is null in rows 0 and 5 but 32.5 in row 1. In the last branch the literal
      // is split after \x93 because a hex escape runs on through every hex digit and would swallow
      // the "12" that follows.
      if (c % 4 == 0) row.emplace_back(std::int64_t{r * 7 + c});
      else if (c % 4 == 1 && r % 5 == 0) row.emplace_back(std::monostate{});
      else if (c % 4 == 1) row.emplace_back(31.5 + c);
      else if (c % 4 == 2) row.emplace_back(std::string("Infratest dimap, ARD"));
      else row.emplace_back(std::string("{\"Befragte\": \"1.203\", \"Zeitraum\": \"10.02.\xE2\x80\x93" "12.02.\"}"));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

void BM_FormatReal(benchmark::State& state) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> share(0.0, 100.0);
  std::vector<double> values(1024);
  // The numbers are drawn before timing starts, so the loop below measures formatting and not the
  // random generator.
  for (double& value : values) value = share(random);
  for (auto _ : state) {
    for (const double value : values) benchmark::DoNotOptimize(format_real(value));
  }
  // One iteration formats the whole vector, so the item count is iterations times 1024 and the
  // reported rate is per number.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatReal);

void BM_JsonIndented(benchmark::State& state) {
  const Json document = snapshot_document(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = json_indented(document);
    // The size is the same on each pass because the document never changes, so the last one stands
    // for all. The string is built and freed inside the loop, which makes its allocation part of
    // the measured time.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JsonIndented)->Arg(10000)->Unit(benchmark::kMillisecond);

// The library's own writer, for comparison (it cannot produce our forms).
void BM_NlohmannDumpReference(benchmark::State& state) {
  const Json document = snapshot_document(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = document.dump(2);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_NlohmannDumpReference)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_JsonSpacedSorted(benchmark::State& state) {
  const Json document = snapshot_document(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(json_spaced(document, true));
}
BENCHMARK(BM_JsonSpacedSorted)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseJson(benchmark::State& state) {
  // The input comes from json_indented, once and outside the loop. A change to that writer's
  // layout therefore also changes the byte count and the work measured here.
  const std::string text = json_indented(snapshot_document(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
// Two sizes a factor of ten apart show whether parsing time grows in step with the input.
BENCHMARK(BM_ParseJson)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CsvText(benchmark::State& state) {
  const Table table = observation_table(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = csv_text(table);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
// With 20 columns, 20000 rows make 400000 cells per iteration.
BENCHMARK(BM_CsvText)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ParseCsv(benchmark::State& state) {
  const std::string text = csv_text(observation_table(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(parse_csv(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsv)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Sha256File(benchmark::State& state) {
  // The process id in the name keeps benchmark processes running at the same time from overwriting
  // or removing each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("stimmwaage-bench-" + std::to_string(::getpid()) + ".bin");
  // The argument counts MiB: 64 << 20 is 67108864 bytes. It is widened before the shift so that
  // larger arguments do not overflow an int.
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  write_file_atomically(path, std::string(size, 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(sha256_file(path));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Sha256File)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
