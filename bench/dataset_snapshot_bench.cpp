// The dataset snapshot of a large synthetic poll database: building it, writing and reading
// its file, and diffing two of them (one value changed in every tenth record).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "cache/monitor/dataset_diff.hpp"
#include "cache/monitor/dataset_snapshot.hpp"
#include "cache/store/database.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"

namespace {

namespace fs = std::filesystem;
using stimmwaage::support::Json;

// The first entry has a special part: it is the party that synthetic_database gives the marked
// value of 99.0.
constexpr const char* PARTIES[] = {"AfD", "BSW", "CDU/CSU", "FDP", "GRUENE", "LINKE", "SONSTIGE", "SPD"};

// A poll database of `count` observations with eight values each, in a fresh folder.
stimmwaage::cache::RuntimePaths synthetic_database(int count, int changed_every) {
  // Both arguments go into the folder name, so databases made with different arguments can exist
  // side by side. Anything left by an earlier run that broke off is removed first, because the
  // CREATE TABLE statements below have no IF NOT EXISTS and fail on tables already there.
  const fs::path root = fs::temp_directory_path() / fmt::format("stimmwaage-snapshot-bench-{}-{}", count, changed_every);
  fs::remove_all(root);
  const auto paths = stimmwaage::cache::runtime_paths_for(root);
  // SQLite creates a missing database file but not a missing folder, so the folder is made before
  // connecting.
  fs::create_directories(paths.data_dir);
  auto db = stimmwaage::cache::connect(paths);
  // The closing BEGIN opens one transaction around all the inserts that follow. Without it SQLite
  // would commit after each statement, and 20,000 observations mean 200,000 inserts: one
  // observation, eight values and one coalition row apiece.
  db.exec(R"sql(
    CREATE TABLE poll_observations (observation_id INTEGER PRIMARY KEY, page_id INTEGER, table_index INTEGER,
      row_index INTEGER, url TEXT, page_kind TEXT, election_type TEXT, jurisdiction TEXT, section TEXT,
      row_kind TEXT, institute TEXT, client TEXT, publication_date TEXT);
    CREATE TABLE poll_values (observation_id INTEGER, party TEXT, percent REAL, raw_value TEXT);
    CREATE TABLE coalition_sums (observation_id INTEGER, coalition TEXT, coalition_name TEXT, party_count INTEGER,
      percent_sum REAL, eligible_percent_sum REAL, seat_estimate INTEGER, parliament_seats_model INTEGER,
      majority INTEGER, seat_model TEXT);
    BEGIN;
  )sql");
  std::mt19937 random(7);
  for (int id = 1; id <= count; ++id) {
    // The columns are derived from the id, so they repeat in cycles. Id 1 gets the date
    // 2011-02-02: year 10 + 1, month 1 + 1, day 1 + 1. Days stop at 28, which makes the date valid
    // in any month.
    db.query("INSERT INTO poll_observations VALUES (?, 1, 1, ?, ?, 'bundestag_institute', 'bundestag', "
             "'Deutschland', NULL, 'poll', ?, NULL, ?)",
             {std::int64_t{id}, std::int64_t{id % 400}, fmt::format("https://www.stimmwaage.example/umfragen/p{}.htm", id % 40),
              fmt::format("Institut {}", id % 12), fmt::format("20{:02}-{:02}-{:02}", 10 + id % 15, 1 + id % 12, 1 + id % 28)});
    for (const char* party : PARTIES) {
      // The test for changed_every > 0 comes first because id % 0 is undefined. The party check
      // compares pointers, which works since party is taken from PARTIES itself. Drawn values run
      // from 0 to 39, so 99.0 can't come from a draw.
      const double percent = (changed_every > 0 && id % changed_every == 0 && party == PARTIES[0]) ? 99.0
                                                                                                     : double(random() % 40);
      db.query("INSERT INTO poll_values VALUES (?, ?, ?, '')", {std::int64_t{id}, std::string(party), percent});
    }
    // The majority flag alternates with the id: 1 for odd ids, 0 for even ones.
    db.query("INSERT INTO coalition_sums VALUES (?, 'CDU/CSU+SPD', 'Union-SPD', 2, 45.0, NULL, 300, 630, ?, 'x')",
             {std::int64_t{id}, std::int64_t{id % 2}});
  }
  // Must come before the return: db closes there, and SQLite rolls back a transaction that is
  // still open.
  db.exec("COMMIT");
  return paths;
}

void BM_BuildSnapshot(benchmark::State& state) {
  const auto paths = synthetic_database(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) benchmark::DoNotOptimize(stimmwaage::cache::build_dataset_snapshot(paths));
  // Items are observations, so the two sizes can be compared as observations per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove_all(paths.root);
}
BENCHMARK(BM_BuildSnapshot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SnapshotFileRoundTrip(benchmark::State& state) {
  const auto paths = synthetic_database(static_cast<int>(state.range(0)), 0);
  // Built once outside the loop, so that the timing covers the file work alone.
  const Json snapshot = stimmwaage::cache::build_dataset_snapshot(paths);
  for (auto _ : state) {
    // The write comes first, so the read finds the file of the same pass.
    stimmwaage::cache::write_json(paths.snapshot_path, snapshot);
    benchmark::DoNotOptimize(stimmwaage::cache::read_json(paths.snapshot_path, Json::object()));
  }
  // The size has to be taken before the folder is removed.
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(paths.snapshot_path));
  fs::remove_all(paths.root);
}
BENCHMARK(BM_SnapshotFileRoundTrip)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DiffSnapshots(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto old_paths = synthetic_database(count, 0);
  // The different second argument also leads to a different folder, so this call doesn't wipe the
  // database made just before it.
  const auto new_paths = synthetic_database(count, 10);
  const Json old_snapshot = stimmwaage::cache::build_dataset_snapshot(old_paths);
  const Json new_snapshot = stimmwaage::cache::build_dataset_snapshot(new_paths);
  for (auto _ : state) {
    // The timestamp is a constant, so all passes get identical input.
    benchmark::DoNotOptimize(stimmwaage::cache::diff_dataset_snapshots(old_snapshot, new_snapshot, "2025-01-01T00:00:00Z"));
  }
  fs::remove_all(old_paths.root);
  fs::remove_all(new_paths.root);
}
BENCHMARK(BM_DiffSnapshots)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
