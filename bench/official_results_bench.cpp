// The official results build over a cache that holds every page (no request is made), and the
// overview parser on the mirror's long Bundestag page and on a large synthetic table.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "cache/monitor/catalogue.hpp"
#include "cache/official/official_parsing.hpp"
#include "cache/official/official_results_build.hpp"
#include "cache/store/database.hpp"
#include "scrape/poll_database.hpp"
#include "support/atomic_file.hpp"
#include "support/site_address.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

const fs::path MIRROR = fs::path(STIMMWAAGE_SOURCE_DIR) / "tests" / "data" / "mirror";

// Fills the cache with the mirror's pages; detail pages the mirror lacks get an empty file.
class CachedSite {
 public:
  // The steps depend on each other. The database is written first, then the overview pages are put
  // in place, since the build reads them. The build's rows then tell official_detail_page_rows
  // which detail pages are wanted, and those are copied last. The random suffix keeps two runs
  // from sharing a folder.
  CachedSite() : root_(fs::temp_directory_path() / ("official-bench-" + std::to_string(std::random_device{}()))) {
    paths_ = cache::runtime_paths_for(root_);
    fs::create_directories(paths_.data_dir);
    // One observation is enough here: the federal election result of 2025-02-23. The other lists
    // handed to write_sqlite are empty.
    scrape::Observation result;
    result.observation_id = 1;
    result.election_type = "bundestag";
    result.jurisdiction = "Deutschland";
    result.row_kind = stimmwaage::scrape::RowKind::election_result;
    result.publication_date = "2025-02-23";
    scrape::write_sqlite({}, {}, {result}, {}, {}, paths_.database_path);
    const std::string base = site_.base_with_slash;
    for (const cache::OfficialPageRow& page : cache::official_page_rows(paths_, site_)) copy_page(page, base);
    auto connection = cache::connect(paths_);
    // An untimed build, needed for its rows; the timed ones come later in
    // BM_BuildFromACompleteCache.
    const cache::OfficialResultRows rows = cache::build_official_results(paths_, site_, connection);
    for (const cache::OfficialPageRow& page : cache::official_detail_page_rows(paths_, site_, rows)) {
      copy_page(page, base);
    }
  }
  // The error_code overload is used because an exception leaving a destructor would end the
  // program. A folder that can't be removed stays behind.
  ~CachedSite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const cache::RuntimePaths& paths() const { return paths_; }
  const support::SiteAddress& address() const { return site_; }

 private:
  static void copy_page(const cache::OfficialPageRow& page, const std::string& base) {
    const fs::path target = page.raw_path;
    // A file already in the cache is kept, so when two rows share a raw_path the first copy
    // stands.
    if (fs::exists(target)) return;
    // Drops the base by length, without comparing it, so the url must begin with base. The base
    // has to end in a slash: what is left, such as ergebnisse/bundestag.htm, is then relative.
    // Joining an absolute path to MIRROR would discard MIRROR.
    const fs::path source = MIRROR / page.url.substr(base.size());
    support::write_file_atomically(target, fs::exists(source) ? support::read_file(source) : std::string());
  }

  fs::path root_;
  cache::RuntimePaths paths_;
  // Set by its default initialiser before the constructor's body runs, so the body can already use
  // it.
  support::SiteAddress site_ = support::environment_site_address();
};

void BM_BuildFromACompleteCache(benchmark::State& state) {
  // Built before the loop and removed when the function returns, so filling and deleting the cache
  // are not timed.
  const CachedSite site;
  std::size_t rows = 0;
  for (auto _ : state) {
    // Opened inside the loop, so connecting is part of the measured time and no pass inherits a
    // connection from the one before.
    auto connection = cache::connect(site.paths());
    rows = cache::build_official_results(site.paths(), site.address(), connection).size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BuildFromACompleteCache)->Unit(benchmark::kMillisecond);

// Written out by hand so that the parser can run without a database or a cache folder. Both parser
// benchmarks below share it, which makes their figures differ by the html alone.
const cache::OfficialPageRow OVERVIEW_PAGE{9000,
                                           "https://www.stimmwaage.example/ergebnisse/bundestag.htm",
                                           "official_result",
                                           "Offizielle Wahlergebnisse Bundestag",
                                           "",
                                           "bundestag",
                                           "Deutschland",
                                           0,
                                           ""};

void BM_ParseTheLongBundestagPage(benchmark::State& state) {
  const std::string html = support::read_file(MIRROR / "ergebnisse" / "bundestag.htm");
  std::size_t rows = 0;
  for (auto _ : state) rows = cache::parse_official_results_html(html, OVERVIEW_PAGE, {}).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ParseTheLongBundestagPage)->Unit(benchmark::kMicrosecond);

// An overview table of state.range(0) parties and 40 elections (80 columns).
void BM_ParseALargeOverviewTable(benchmark::State& state) {
  std::string html = "<table><tr><th rowspan=2>Partei</th>";
  // Runs from 2025 down to 1986, forty years. The party heading spans two rows, so the 80 headings
  // of the second row line up under the years.
  for (int year = 2025; year > 2025 - 40; --year) html += "<th colspan=2>" + std::to_string(year) + "</th>";
  html += "</tr><tr>";
  for (int i = 0; i < 40; ++i) html += "<th>%</th><th>Sitze</th>";
  html += "</tr>";
  for (int party = 0; party < state.range(0); ++party) {
    html += "<tr><td>Partei " + std::to_string(party) + "</td>";
    // Forty pairs per party make 1,600 value cells for 20 parties and 40,000 for 500.
    for (int i = 0; i < 40; ++i) html += "<td>12,3</td><td>45</td>";
    html += "</tr>";
  }
  html += "</table>";
  std::size_t rows = 0;
  // The row count is kept and reported below, which also keeps the parser's result in use.
  for (auto _ : state) rows = cache::parse_official_results_html(html, OVERVIEW_PAGE, {}).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ParseALargeOverviewTable)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
