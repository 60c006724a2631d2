#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/discovery.hpp"
#include "scrape/normalisers.hpp"
#include "scrape/records.hpp"
#include "scrape/table_reader.hpp"
#include "support/html_document.hpp"
#include "support/clock.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::scrape {

inline constexpr std::string_view SCRAPER_USER_AGENT = "stimmwaage-data-extractor/1.0 (+local research)";
// The pause after each page that the run fetched, to spare the polling site.
inline constexpr std::chrono::duration<double> PAGE_PAUSE{0.1};
inline constexpr std::string_view FETCH_FAILURES_FILE_NAME = "fetch_failures.csv";

// Where a run stands, for a progress display.
struct ScrapeProgress {
  enum class Stage { discovering, fetching, writing };
  Stage stage = Stage::discovering;
  std::size_t discovered = 0;  // pages found so far
  std::size_t done = 0;        // discovered pages fetched again (or failed) so far
  std::size_t total = 0;       // pages to fetch again, once discovery is over
};

struct ScrapeOptions {
  // Every pause between requests goes through this; a SystemClock when none is given.
  support::Clock* clock = nullptr;
  std::function<void(const ScrapeProgress&)> progress;
  // Receives the count line and the database path; nothing is printed when null.
  std::ostream* report = &std::cout;
  // Receives one line for each observation whose coalitions had to be bounded.
  std::ostream* warnings = &std::cerr;
};

// The lengths of the run's lists as written, and where the database went.
struct ScrapeCounts {
  std::size_t pages = 0;
  std::size_t observations = 0;
  std::size_t values = 0;
  std::size_t coalitions = 0;
  std::size_t failures = 0;  // fetch failure records, repeats included
  std::filesystem::path database;
  // The pages that could not be fetched and kept what the previous database held for them,
  // each with the error that stopped it.
  std::vector<FetchFailure> kept;
};

// No page of the poll section could be fetched; the previous database stays as it was.
class NothingFetchedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "pages=… observations=… values=… coalitions=…" and the database path, one line each.
std::string count_report(const ScrapeCounts& counts);

// Reads the whole poll section of the polling site at the given address and rewrites the poll database, the raw
// pages, the CSV tables and the summary in the data folder, and nothing outside it; the
// working directory plays no part beyond resolving a relative data folder. The pages table
// keeps each raw page's path relative to the folder that holds the data folder
// ("data/raw_html/…" for a data folder named "data"). Pages that cannot
// be fetched become failure records and keep what the previous database held for them (as do
// the pages the crawl did not reach when discovery met failures). When no page at all could be
// fetched, NothingFetchedError ends the run before anything is written; every other error ends
// the run too and reaches the caller, leaving the previous database as it was.
ScrapeCounts run_scrape(const std::filesystem::path& data_dir, const support::SiteAddress& site,
                        const ScrapeOptions& options = {});

// A run's writing: the poll database and the CSV tables side by side from the same coalition
// rows, computed once for both, then the extraction summary once both are in place.
void write_run_outputs(const std::filesystem::path& data_dir, std::string_view site_domain,
                       const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                       const std::vector<Observation>& observations, const std::vector<PartyValue>& values,
                       const std::vector<ObservationSource>& sources, const CoalitionSource& coalitions);

// What the page's tables give, each table handed to the normaliser that the page's kind and
// the table's position choose; nothing for the kinds "other" and "landtag_index". Ids are
// taken from next_id upward.
NormalizedRecords normalize_page(const Page& page, const support::HtmlDocument& document,
                                 const std::vector<StructuredTable>& tables, std::int64_t next_id);

// Throws with a message naming the file when a previous poll database exists but cannot be
// read as one (not an SQLite file, or without the observation and value tables).
void check_previous_database(const std::filesystem::path& database);

// The records without exact repeats, in the order first seen.
std::vector<FetchFailure> without_repeats(const std::vector<FetchFailure>& failures);

}  // namespace stimmwaage::scrape
