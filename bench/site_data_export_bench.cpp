// The site data export over a synthetic poll database.
//
//   bench_site_data_export_bench --generate ROOT [OBSERVATIONS VALUES_PER_OBSERVATION COALITIONS_PER_OBSERVATION]
//       writes ROOT/data/stimmwaage.sqlite and the stored pages its raw cells come from;
//   bench_site_data_export_bench --export ROOT
//       runs export_site_data once on ROOT (time it from outside for wall time and peak memory);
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

#include "synthetic_site_database.hpp"
#include "cache/export/site_data_export.hpp"
#include "cache/store/runtime_paths.hpp"

namespace {

namespace fs = std::filesystem;
using stimmwaage::bench::SyntheticScale;

void BM_ExportSiteData(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("stimmwaage-export-bench-" + std::to_string(::getpid()));
  const SyntheticScale scale{static_cast<long>(state.range(0)), 10, 100};
  stimmwaage::bench::write_synthetic_site_database(root, scale);
  const auto paths = stimmwaage::cache::runtime_paths_for(root);
  for (auto _ : state) stimmwaage::cache::export_site_data(paths);
  state.counters["observations"] = static_cast<double>(scale.observations);
  fs::remove_all(root);
}
BENCHMARK(BM_ExportSiteData)->Arg(2000)->Unit(benchmark::kMillisecond);

long number_argument(int argc, char** argv, int index, long fallback) {
  return index < argc ? std::atol(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--generate" && argc > 2) {
    const SyntheticScale scale{number_argument(argc, argv, 3, 50'000), number_argument(argc, argv, 4, 10),
                               number_argument(argc, argv, 5, 100)};
    stimmwaage::bench::write_synthetic_site_database(argv[2], scale);
    return 0;
  }
  if (mode == "--export" && argc > 2) {
    stimmwaage::cache::export_site_data(stimmwaage::cache::runtime_paths_for(fs::absolute(argv[2])));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
