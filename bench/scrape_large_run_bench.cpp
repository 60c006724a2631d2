// The whole scrape run against a generated mirror with one very large institute page (3,000
// and 20,000 polls, 210 coalitions each), the pauses taken out: CPU and wall time of the run,
// of its write phase, coalition rows written per second, and the process's peak memory.
//
//   bench_scrape_large_run [benchmark flags]      runs the benchmarks
//   bench_scrape_large_run --write-mirror DIR N   only writes the mirror root with N polls
//   bench_scrape_large_run --write-csv-tables DIR N  only writes the CSV tables of N polls' records
//   bench_scrape_large_run --write-hostile-mirror DIR page|set
//       only writes a mirror root with the hostile poll page alone or the whole hostile set
//
// Needs the stimmwaage_mirror program of the same build (tests/stimmwaage_mirror beside bench/,
// or the path in STIMMWAAGE_MIRROR_PROGRAM). For one size alone under /usr/bin/time -v, pick it
// with --benchmark_filter=BM_LargeRun/3000/.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/generated_pages.hpp"
#include "common/mirror_process.hpp"
#include "common/summing_clock.hpp"
#include "scrape/csv_files.hpp"
#include "scrape/dedup_merge.hpp"
#include "scrape/extraction_summary.hpp"
#include "scrape/pages.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/coalition_rows.hpp"
#include "scrape/table_reader.hpp"
#include "support/clock.hpp"
#include "support/html_document.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path fresh_folder(std::string_view stem) {
  std::random_device seed;
  const fs::path folder = fs::temp_directory_path() / (std::string(stem) + std::to_string(seed()));
  fs::create_directories(folder);
  return folder;
}

// One mirror serves every size: its root holds the page of the size being measured, rewritten
// before each benchmark.
struct Site {
  fs::path root = fresh_folder("stimmwaage-large-mirror-");
  std::optional<testing::MirrorProcess> mirror;
};

Site& site() {
  static Site shared;
  return shared;
}

void BM_LargeRun(benchmark::State& state) {
  const auto polls = static_cast<std::size_t>(state.range(0));
  testing::write_large_mirror(site().root, polls);
  const fs::path work = fresh_folder("stimmwaage-large-run-");
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  double wall = 0.0, cpu = 0.0, write_wall = 0.0, write_cpu = 0.0;
  std::size_t coalitions = 0;
  for (auto _ : state) {
    // Each pass starts without a previous database, as a first run does.
    fs::remove_all(work / "data");
    testing::SummingClock clock;
    std::optional<std::chrono::steady_clock::time_point> writing_since;
    double writing_cpu_since = 0.0;
    scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    options.progress = [&](const scrape::ScrapeProgress& progress) {
      if (progress.stage == scrape::ScrapeProgress::Stage::writing && !writing_since) {
        writing_since = std::chrono::steady_clock::now();
        writing_cpu_since = process_cpu_seconds();
      }
    };
    const double cpu_start = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const scrape::ScrapeCounts counts =
        scrape::run_scrape(fs::path(scrape::OUT_DIR), support::site_address_from(site().mirror->base_url()), options);
    const auto end = std::chrono::steady_clock::now();
    const double cpu_end = process_cpu_seconds();
    wall += std::chrono::duration<double>(end - start).count();
    cpu += cpu_end - cpu_start;
    if (writing_since) {
      write_wall += std::chrono::duration<double>(end - *writing_since).count();
      write_cpu += cpu_end - writing_cpu_since;
    }
    coalitions = counts.coalitions;
  }
  fs::current_path(previous);
  fs::remove_all(work);
  const auto runs = static_cast<double>(state.iterations());
  state.counters["coalition_rows"] = static_cast<double>(coalitions);
  state.counters["run_cpu_s"] = cpu / runs;
  state.counters["run_wall_s"] = wall / runs;
  state.counters["write_cpu_s"] = write_cpu / runs;
  state.counters["write_wall_s"] = write_wall / runs;
  state.counters["rows_per_s"] = write_wall > 0 ? static_cast<double>(coalitions) * runs / write_wall : 0.0;
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_LargeRun)->Arg(3000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The observations and values of the generated page, read in process.
struct Records {
  std::vector<scrape::Observation> observations;
  std::vector<scrape::PartyValue> values;
};

const Records& records_of(std::size_t polls) {
  static std::map<std::size_t, Records> cache;
  auto [entry, inserted] = cache.try_emplace(polls);
  if (inserted) {
    const support::HtmlDocument document = support::HtmlDocument::parse(testing::large_institute_page(polls));
    scrape::Page page{1, "https://www.stimmwaage.example/umfragen/grossumfrage.htm", scrape::PageKind::bundestag_institute,
                      scrape::page_heading(document), "", ""};
    scrape::NormalizedRecords records = scrape::normalize_page(page, document, scrape::read_tables(document), 1);
    entry->second = {std::move(records.observations), std::move(records.values)};
  }
  return entry->second;
}

void rows_rate(benchmark::State& state, std::size_t rows) {
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The coalition rows computed and handed out, nothing written.
void BM_CoalitionRowsComputed(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    const scrape::CoalitionRows coalitions(r.observations, r.values);
    std::size_t seen = 0;
    coalitions.for_each([&](const scrape::CoalitionRow& row) { seen += row.coalition.size(); });
    benchmark::DoNotOptimize(seen);
    rows = coalitions.size();
  }
  rows_rate(state, rows);
}
BENCHMARK(BM_CoalitionRowsComputed)->Arg(3000)->Unit(benchmark::kMillisecond);

// The stages before the writers, each alone on the generated page: the parse, the raw cells,
// the tables as the normalisers read them, the normalisers, the duplicate check, and the
// coalition model (shares, seats and candidates of every observation, no row formed yet).
struct LargePage {
  std::string html;
  std::optional<support::HtmlDocument> document;
  scrape::Page page;
};

const LargePage& large_page(std::size_t polls) {
  static std::map<std::size_t, LargePage> cache;
  auto [entry, inserted] = cache.try_emplace(polls);
  if (inserted) {
    entry->second.html = testing::large_institute_page(polls);
    entry->second.document = support::HtmlDocument::parse(entry->second.html);
    entry->second.page = {1, "https://www.stimmwaage.example/umfragen/grossumfrage.htm",
                          scrape::PageKind::bundestag_institute, scrape::page_heading(*entry->second.document), "", ""};
  }
  return entry->second;
}

void BM_LargePageParse(benchmark::State& state) {
  const LargePage& page = large_page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(support::HtmlDocument::parse(page.html));
}
BENCHMARK(BM_LargePageParse)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_LargePageRawCells(benchmark::State& state) {
  const LargePage& page = large_page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scrape::raw_table_view(*page.document));
}
BENCHMARK(BM_LargePageRawCells)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_LargePageTables(benchmark::State& state) {
  const LargePage& page = large_page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scrape::read_tables(*page.document));
}
BENCHMARK(BM_LargePageTables)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_LargePageNormalise(benchmark::State& state) {
  const LargePage& page = large_page(static_cast<std::size_t>(state.range(0)));
  const std::vector<scrape::StructuredTable> tables = scrape::read_tables(*page.document);
  for (auto _ : state) benchmark::DoNotOptimize(scrape::normalize_page(page.page, *page.document, tables, 1));
}
BENCHMARK(BM_LargePageNormalise)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_LargePageDeduplicate(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scrape::deduplicate_observations(r.observations, r.values));
}
BENCHMARK(BM_LargePageDeduplicate)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_CoalitionModel(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const scrape::CoalitionRows coalitions(r.observations, r.values);
    benchmark::DoNotOptimize(coalitions.size());
  }
}
BENCHMARK(BM_CoalitionModel)->Arg(3000)->Unit(benchmark::kMillisecond);

// The database alone, and the CSV tables alone, from the same records.
void BM_WriteDatabase(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  const fs::path folder = fresh_folder("stimmwaage-large-db-");
  const scrape::CoalitionRows coalitions(r.observations, r.values);
  for (auto _ : state) scrape::write_sqlite({}, {}, r.observations, r.values, coalitions, folder / "poll.sqlite");
  fs::remove_all(folder);
  rows_rate(state, coalitions.size());
}
BENCHMARK(BM_WriteDatabase)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// SQLite's own rate for the same rows, through the C interface with the rows computed
// beforehand: the ceiling a writer that binds every value works against, and what each of
// the settings a bulk load can choose is worth. Every variant builds the coalition table alone
// in one transaction with one prepared statement reused, the rows in rowid order.
struct BulkInsert {
  const char* name;
  enum class Index { none, before_load, after_load } index = Index::after_load;
  const char* journal_mode = "OFF";
  const char* synchronous = "OFF";
  const char* locking_mode = "EXCLUSIVE";
  int page_size = 65536;
  std::size_t rows_per_statement = 1;
  bool copied_text = false;        // SQLITE_TRANSIENT instead of SQLITE_STATIC
  bool seat_model_in_sql = false;  // the one fixed text as a literal of the statement
};

std::string bulk_insert_sql(const BulkInsert& setup) {
  std::string row = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ";
  if (setup.seat_model_in_sql) {
    row += "'" + std::string(scrape::SEAT_MODEL) + "')";
  } else {
    row += "?)";
  }
  std::string sql = "INSERT INTO coalition_sums VALUES " + row;
  for (std::size_t i = 1; i < setup.rows_per_statement; ++i) sql += ", " + row;
  return sql;
}

void check(sqlite3* db, int code, benchmark::State& state) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) state.SkipWithError(sqlite3_errmsg(db));
}

void bulk_insert(sqlite3* db, const BulkInsert& setup, const std::vector<scrape::CoalitionRow>& rows,
                 benchmark::State& state) {
  const std::string settings = fmt::format(
      "PRAGMA page_size = {}; PRAGMA journal_mode = {}; PRAGMA synchronous = {}; PRAGMA cache_size = -8192;"
      " PRAGMA locking_mode = {}; PRAGMA temp_store = MEMORY; BEGIN;"
      " CREATE TABLE coalition_sums (observation_id INTEGER, coalition TEXT, coalition_name TEXT,"
      " party_count INTEGER, percent_sum REAL, eligible_percent_sum REAL, seat_estimate INTEGER,"
      " parliament_seats_model INTEGER, majority INTEGER, seat_model TEXT);",
      setup.page_size, setup.journal_mode, setup.synchronous, setup.locking_mode);
  constexpr const char* CREATE_INDEX = "CREATE INDEX idx_coalition_obs ON coalition_sums (observation_id)";
  check(db, sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr), state);
  if (setup.index == BulkInsert::Index::before_load) check(db, sqlite3_exec(db, CREATE_INDEX, nullptr, nullptr, nullptr), state);
  const auto text = setup.copied_text ? SQLITE_TRANSIENT : SQLITE_STATIC;
  const int columns = setup.seat_model_in_sql ? 9 : 10;
  auto prepare = [&](std::size_t statement_rows) {
    BulkInsert shape = setup;
    shape.rows_per_statement = statement_rows;
    sqlite3_stmt* statement = nullptr;
    check(db, sqlite3_prepare_v2(db, bulk_insert_sql(shape).c_str(), -1, &statement, nullptr), state);
    return statement;
  };
  sqlite3_stmt* insert = prepare(setup.rows_per_statement);
  for (std::size_t first = 0; first < rows.size(); first += setup.rows_per_statement) {
    const std::size_t count = std::min(setup.rows_per_statement, rows.size() - first);
    sqlite3_stmt* statement = count == setup.rows_per_statement ? insert : prepare(count);
    for (std::size_t i = 0; i < count; ++i) {
      const scrape::CoalitionRow& row = rows[first + i];
      const int at = static_cast<int>(i) * columns;
      sqlite3_bind_int64(statement, at + 1, row.observation_id);
      sqlite3_bind_text(statement, at + 2, row.coalition.data(), static_cast<int>(row.coalition.size()), text);
      if (row.coalition_name) {
        sqlite3_bind_text(statement, at + 3, row.coalition_name->data(), static_cast<int>(row.coalition_name->size()),
                          text);
      } else {
        sqlite3_bind_null(statement, at + 3);
      }
      sqlite3_bind_int64(statement, at + 4, row.party_count);
      sqlite3_bind_double(statement, at + 5, row.percent_sum);
      sqlite3_bind_double(statement, at + 6, row.eligible_percent_sum);
      sqlite3_bind_int64(statement, at + 7, row.seat_estimate);
      sqlite3_bind_int64(statement, at + 8, row.parliament_seats_model);
      sqlite3_bind_int64(statement, at + 9, row.majority);
      if (!setup.seat_model_in_sql) {
        sqlite3_bind_text(statement, at + 10, row.seat_model.data(), static_cast<int>(row.seat_model.size()), text);
      }
    }
    check(db, sqlite3_step(statement), state);
    sqlite3_reset(statement);
    if (statement != insert) sqlite3_finalize(statement);
  }
  sqlite3_finalize(insert);
  if (setup.index == BulkInsert::Index::after_load) check(db, sqlite3_exec(db, CREATE_INDEX, nullptr, nullptr, nullptr), state);
  check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), state);
}

void BM_SqliteBulkInsert(benchmark::State& state, BulkInsert setup) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  const std::vector<scrape::CoalitionRow> rows = scrape::coalition_rows(r.observations, r.values);
  const fs::path folder = fresh_folder("stimmwaage-large-bound-");
  for (auto _ : state) {
    const fs::path file = folder / "bound.sqlite";
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    bulk_insert(db, setup, rows, state);
    sqlite3_close(db);
  }
  fs::remove_all(folder);
  rows_rate(state, rows.size());
}

// The writer's own settings first (index before the load, as it was), then one change at a time
// from "index_after" (the index built after the load), then everything that helps at once.
const std::vector<BulkInsert>& bulk_inserts() {
  using Index = BulkInsert::Index;
  static const std::vector<BulkInsert> setups = [] {
    std::vector<BulkInsert> all;
    all.push_back({.name = "index_before", .index = Index::before_load});
    all.push_back({.name = "no_index", .index = Index::none});
    all.push_back({.name = "index_after"});
    all.push_back({.name = "index_after/journal_memory", .journal_mode = "MEMORY"});
    all.push_back({.name = "index_after/synchronous_full", .synchronous = "FULL"});
    all.push_back({.name = "index_after/locking_normal", .locking_mode = "NORMAL"});
    all.push_back({.name = "index_after/page_4096", .page_size = 4096});
    all.push_back({.name = "index_after/page_16384", .page_size = 16384});
    all.push_back({.name = "index_after/text_copied", .copied_text = true});
    all.push_back({.name = "index_after/seat_model_in_sql", .seat_model_in_sql = true});
    all.push_back({.name = "index_after/rows_128", .rows_per_statement = 128});
    all.push_back({.name = "index_before/rows_128", .index = Index::before_load, .rows_per_statement = 128});
    all.push_back({.name = "no_index/rows_128", .index = Index::none, .rows_per_statement = 128});
    all.push_back({.name = "index_after/rows_128/seat_model_in_sql", .rows_per_statement = 128,
                   .seat_model_in_sql = true});
    return all;
  }();
  return setups;
}

void register_bulk_inserts() {
  for (const BulkInsert& setup : bulk_inserts()) {
    benchmark::RegisterBenchmark((std::string("BM_SqliteBulkInsert/") + setup.name).c_str(), BM_SqliteBulkInsert, setup)
        ->Arg(3000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// The run's whole write phase from the same records, as the run does it: the database and the
// CSV tables side by side from one pass over the coalition rows, then the summary; the rows are
// computed on the way. rows_per_s is coalition rows over the wall time of the phase.
void BM_WritePhase(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  const fs::path folder = fresh_folder("stimmwaage-large-write-");
  const scrape::CoalitionRows coalitions(r.observations, r.values);
  for (auto _ : state) {
    scrape::write_run_outputs(folder, "www.stimmwaage.example", {}, {}, r.observations, r.values, {}, coalitions);
  }
  fs::remove_all(folder);
  rows_rate(state, coalitions.size());
}
BENCHMARK(BM_WritePhase)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_WriteCsvTables(benchmark::State& state) {
  const Records& r = records_of(static_cast<std::size_t>(state.range(0)));
  const fs::path folder = fresh_folder("stimmwaage-large-csv-");
  const scrape::CoalitionRows coalitions(r.observations, r.values);
  for (auto _ : state) scrape::write_csvs({}, r.observations, r.values, coalitions, folder);
  fs::remove_all(folder);
  rows_rate(state, coalitions.size());
}
BENCHMARK(BM_WriteCsvTables)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--write-hostile-mirror") {
    if (std::string_view(argv[3]) == "set") testing::write_hostile_mirror(argv[2]);
    else testing::write_hostile_poll_mirror(argv[2]);
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--write-csv-tables") {
    const Records& r = records_of(static_cast<std::size_t>(std::stoul(argv[3])));
    fs::create_directories(argv[2]);
    scrape::write_csvs({}, r.observations, r.values, scrape::CoalitionRows(r.observations, r.values), argv[2]);
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--write-mirror") {
    testing::write_large_mirror(argv[2], static_cast<std::size_t>(std::stoul(argv[3])));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  register_bulk_inserts();
  if (!fs::exists(testing::mirror_program())) {
    std::cerr << "bench_scrape_large_run: no mirror program at " << testing::mirror_program()
              << " (build stimmwaage_mirror or set STIMMWAAGE_MIRROR_PROGRAM)\n";
    return 1;
  }
  site().mirror.emplace(site().root);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  site().mirror.reset();
  fs::remove_all(site().root);
  return 0;
}
