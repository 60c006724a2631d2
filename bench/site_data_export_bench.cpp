// The site data export over a synthetic poll database.
//
//   bench_site_data_export_bench --generate ROOT [OBSERVATIONS VALUES_PER_OBSERVATION COALITIONS_PER_OBSERVATION]
//       writes ROOT/data/stimmwaage.sqlite and the stored pages its raw cells come from;
//   bench_site_data_export_bench --export ROOT
//       runs export_site_data once on ROOT (time it from outside for wall time and peak memory);
//   bench_site_data_export_bench --queries DIR
//       writes the export's queries into DIR, one file each, for the sqlite3 shell to run;
//   bench_site_data_export_bench
//       both on a small database in a temporary folder, as a Google Benchmark.
//
// bench/site_data_export_vs_sqlite3.sh compares a large database with the sqlite3 shell.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "synthetic_site_database.hpp"
#include "cache/export/site_data_export.hpp"
#include "cache/export/observation_raw_rows.hpp"
#include "cache/export/site_data_queries.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/atomic_file.hpp"

namespace {

namespace fs = std::filesystem;
using stimmwaage::bench::SyntheticScale;

// The settings of the environment (see keep_fetches_local), read on first use.
const stimmwaage::cache::Settings& bench_settings() {
  static const stimmwaage::cache::Settings settings =
      stimmwaage::cache::settings_from(stimmwaage::cache::process_environment);
  return settings;
}

void BM_ExportSiteData(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("stimmwaage-export-bench-" + std::to_string(::getpid()));
  const SyntheticScale scale{static_cast<long>(state.range(0)), 10, 100};
  stimmwaage::bench::write_synthetic_site_database(root, scale);
  const auto paths = stimmwaage::cache::runtime_paths_for(root);
  for (auto _ : state) stimmwaage::cache::export_site_data(paths, bench_settings());
  state.counters["observations"] = static_cast<double>(scale.observations);
  fs::remove_all(root);
}
BENCHMARK(BM_ExportSiteData)->Arg(2000)->Unit(benchmark::kMillisecond);

// The raw row map alone: each stored page read again, checked against its raw cells and its rows
// found; pages of 1000 poll rows each.
void BM_ObservationRawRows(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("stimmwaage-raw-rows-bench-" + std::to_string(::getpid()));
  const long pages = state.range(0);
  stimmwaage::bench::write_synthetic_site_database(root, {pages * 1000, 2, 1});
  const auto paths = stimmwaage::cache::runtime_paths_for(root);
  stimmwaage::support::Database db(paths.database_path);
  std::size_t rows = 0;
  for (auto _ : state) rows = stimmwaage::cache::build_observation_raw_rows(paths, db).size();
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(root);
}
BENCHMARK(BM_ObservationRawRows)->Arg(4)->Unit(benchmark::kMillisecond);

// The official result pages are asked for at a closed local port unless the caller points
// the program at a mirror: a benchmark never reaches out.
void keep_fetches_local() { ::setenv("STIMMWAAGE_BASE_URL", "http://127.0.0.1:9", 0); }

// In the order the export runs them.
void write_queries(const fs::path& folder) {
  using namespace stimmwaage::cache;
  const std::pair<std::string_view, std::string_view> queries[] = {
      {"counts", COUNTS_QUERY},
      {"scopes", SCOPES_QUERY},
      {"latest_values", LATEST_VALUES_QUERY},
      {"poll_values", POLL_VALUES_QUERY},
      {"coalitions_named", COALITIONS_QUERY},
      {"row_observations", ROW_OBSERVATIONS_QUERY},
      {"raw_cells", RAW_CELLS_QUERY},
      {"pages", DATABASE_PAGES_QUERY},
      {"institutes", OBSERVATIONS_QUERY},
      {"counts_by_kind", COUNTS_BY_KIND_QUERY},
      {"missing_metadata", MISSING_METADATA_QUERY},
  };
  int position = 0;
  for (const auto& [name, sql] : queries) {
    const std::string file = fmt::format("{:02}_{}.sql", position++, name);
    stimmwaage::support::write_file_atomically(folder / file, std::string(sql) + ";\n");
  }
}

long number_argument(int argc, char** argv, int index, long fallback) {
  return index < argc ? std::atol(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  keep_fetches_local();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--generate" && argc > 2) {
    const SyntheticScale scale{number_argument(argc, argv, 3, 50'000), number_argument(argc, argv, 4, 10),
                               number_argument(argc, argv, 5, 100)};
    stimmwaage::bench::write_synthetic_site_database(argv[2], scale);
    return 0;
  }
  if (mode == "--export" && argc > 2) {
    stimmwaage::cache::export_site_data(stimmwaage::cache::runtime_paths_for(fs::absolute(argv[2])), bench_settings());
    return 0;
  }
  if (mode == "--queries" && argc > 2) {
    write_queries(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
