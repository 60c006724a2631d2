// The scrape run against the local mirror of the polling site, its pauses taken out by a clock
// that only adds them up: time per page for fetching, parsing and normalising, the time of the
// write phase, and the share of a real run's wall time that the pauses take.
//
// Needs the stimmwaage_mirror program of the same build (tests/stimmwaage_mirror beside bench/,
// or the path in STIMMWAAGE_MIRROR_PROGRAM).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/mirror_process.hpp"
#include "common/summing_clock.hpp"
#include "scrape/csv_files.hpp"
#include "scrape/extraction_summary.hpp"
#include "scrape/dedup_merge.hpp"
#include "scrape/discovery.hpp"
#include "scrape/pages.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/coalition_rows.hpp"
#include "scrape/table_reader.hpp"
#include "support/clock.hpp"
#include "support/html_document.hpp"
#include "support/http_client.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

// The pages of the mirror as the run reads them, gathered once.
struct Fixture {
  std::vector<std::string> urls;
  std::vector<std::string> texts;
  std::vector<scrape::Page> pages;
  std::vector<scrape::RawCell> raw_cells;
  std::vector<scrape::Observation> observations;
  std::vector<scrape::PartyValue> values;
};

scrape::Page page_record(const std::string& url, std::int64_t id, const support::HtmlDocument& document) {
  scrape::Page page;
  page.page_id = id;
  page.url = url;
  page.kind = scrape::page_kind(url);
  page.title = scrape::page_heading(document);
  page.fetched_at = "2024-03-15T12:00:00+01:00";
  page.raw_path = "data/raw_html/" + scrape::safe_filename(url);
  return page;
}

// The mirror's address, which main puts into STIMMWAAGE_BASE_URL before any benchmark runs.
const support::SiteAddress& bench_site() {
  static const support::SiteAddress site = support::environment_site_address();
  return site;
}

const Fixture& fixture() {
  static const Fixture gathered = [] {
    Fixture f;
    testing::SummingClock clock;
    support::HttpClient client{std::string(scrape::SCRAPER_USER_AGENT)};
    f.urls = scrape::discover_pages(client, clock, bench_site()).urls;
    std::int64_t next_id = 1;
    for (std::size_t i = 0; i < f.urls.size(); ++i) {
      f.texts.push_back(scrape::fetch(client, f.urls[i], clock));
      const support::HtmlDocument document = support::HtmlDocument::parse(f.texts.back());
      f.pages.push_back(page_record(f.urls[i], static_cast<std::int64_t>(i + 1), document));
      const auto tables = scrape::raw_table_rows_from_html(document);
      for (std::size_t t = 0; t < tables.size(); ++t)
        for (std::size_t r = 0; r < tables[t].size(); ++r)
          for (std::size_t c = 0; c < tables[t][r].size(); ++c)
            f.raw_cells.push_back({static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(t),
                                   static_cast<std::int64_t>(r), static_cast<std::int64_t>(c), tables[t][r][c]});
      scrape::NormalizedRecords records =
          scrape::normalize_page(f.pages.back(), document, scrape::read_tables(document), next_id);
      next_id = records.next_id;
      f.observations.insert(f.observations.end(), records.observations.begin(), records.observations.end());
      f.values.insert(f.values.end(), records.values.begin(), records.values.end());
    }
    return f;
  }();
  return gathered;
}

// Seconds per page in the report.
void per_page(benchmark::State& state, std::size_t pages) {
  state.counters["per_page"] = benchmark::Counter(static_cast<double>(pages),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_FetchPages(benchmark::State& state) {
  const Fixture& f = fixture();
  testing::SummingClock clock;
  support::HttpClient client{std::string(scrape::SCRAPER_USER_AGENT)};
  for (auto _ : state) {
    for (const std::string& url : f.urls) benchmark::DoNotOptimize(scrape::fetch(client, url, clock));
  }
  per_page(state, f.urls.size());
}
BENCHMARK(BM_FetchPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// One parse per page serves the title, the raw cells and the tables.
void BM_ParsePages(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const std::string& text : f.texts) {
      const support::HtmlDocument document = support::HtmlDocument::parse(text);
      benchmark::DoNotOptimize(scrape::page_heading(document));
      benchmark::DoNotOptimize(scrape::raw_table_rows_from_html(document));
      benchmark::DoNotOptimize(scrape::read_tables(document));
    }
  }
  per_page(state, f.texts.size());
}
BENCHMARK(BM_ParsePages)->Unit(benchmark::kMillisecond);

void BM_NormalisePages(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<support::HtmlDocument> documents;
  std::vector<std::vector<scrape::StructuredTable>> tables;
  for (const std::string& text : f.texts) {
    documents.push_back(support::HtmlDocument::parse(text));
    tables.push_back(scrape::read_tables(documents.back()));
  }
  for (auto _ : state) {
    std::int64_t next_id = 1;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      next_id = scrape::normalize_page(f.pages[i], documents[i], tables[i], next_id).next_id;
    }
    benchmark::DoNotOptimize(next_id);
  }
  per_page(state, f.texts.size());
}
BENCHMARK(BM_NormalisePages)->Unit(benchmark::kMillisecond);

// Steps 5 to 11: duplicates, the merge with the database that the previous pass wrote,
// coalitions, the database, the CSV tables and the summary.
void BM_WritePhase(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t coalitions = 0;
  const fs::path data_dir(scrape::OUT_DIR);
  const fs::path database = data_dir / scrape::DB_FILE_NAME;
  for (auto _ : state) {
    const scrape::ObservationSet unique = scrape::deduplicate_observations(f.observations, f.values);
    const scrape::ObservationSet merged = scrape::merge_previous_database(unique.observations, unique.values, database,
                                                                              bench_site().domain);
    const std::vector<scrape::CoalitionRow> rows = scrape::coalition_rows(merged.observations, merged.values);
    scrape::write_sqlite(f.pages, f.raw_cells, merged.observations, merged.values, rows, database);
    scrape::write_csvs(f.pages, merged.observations, merged.values, rows, data_dir);
    scrape::write_summary(f.pages, merged.observations, merged.values, rows, data_dir, bench_site().domain);
    coalitions = rows.size();
  }
  state.counters["coalition_rows"] = static_cast<double>(coalitions);
}
BENCHMARK(BM_WritePhase)->Unit(benchmark::kMillisecond);

// The whole run without its pauses; the pauses a real run would take are counted instead.
void BM_WholeRun(benchmark::State& state) {
  double pauses = 0.0;
  double work = 0.0;
  for (auto _ : state) {
    testing::SummingClock clock;
    scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(scrape::run_scrape(fs::path(scrape::OUT_DIR), bench_site(), options));
    work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pauses += clock.total;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["work_s"] = work / runs;
  state.counters["pauses_s"] = pauses / runs;
  state.counters["pause_share"] = pauses / (pauses + work);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path program = testing::mirror_program();
  if (!fs::exists(program)) {
    std::cerr << "bench_scrape_run: no mirror program at " << program
              << " (build stimmwaage_mirror or set STIMMWAAGE_MIRROR_PROGRAM)\n";
    return 1;
  }
  const testing::MirrorProcess mirror(fs::path(STIMMWAAGE_SOURCE_DIR) / "tests" / "data" / "mirror", program);
  // The benchmarks take the site's address from the variable.
  setenv("STIMMWAAGE_BASE_URL", mirror.base_url().c_str(), 1);

  std::random_device seed;
  const fs::path work = fs::temp_directory_path() / ("stimmwaage-bench-" + std::to_string(seed()));
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(previous);
  fs::remove_all(work);
  return 0;
}
