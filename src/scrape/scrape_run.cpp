#include "scrape/scrape_run.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <set>
#include <unordered_map>
#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "scrape/coalition_fan_out.hpp"
#include "scrape/csv_files.hpp"
#include "scrape/extraction_summary.hpp"
#include "scrape/dedup_merge.hpp"
#include "scrape/kept_pages.hpp"
#include "scrape/laender.hpp"
#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/records.hpp"
#include "scrape/coalition_rows.hpp"
#include "scrape/source_rows.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/html_document.hpp"
#include "support/http_client.hpp"
#include "support/line_end.hpp"
#include "support/response_digest.hpp"
#include "support/sqlite.hpp"
#include "support/table.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::scrape {
namespace {

namespace fs = std::filesystem;

fs::path raw_dir(const fs::path& data_dir) { return data_dir / RAW_DIR; }
fs::path database_path(const fs::path& data_dir) { return data_dir / DB_FILE_NAME; }

// The stored copy's path as the pages table keeps it: relative to the folder that holds the
// data folder, named by the data folder's own name ("data/raw_html/…"), in the platform's form.
std::string stored_raw_path(const fs::path& data_dir, const std::string& file_name) {
  fs::path folder = fs::absolute(data_dir).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return (folder.filename() / RAW_DIR / file_name).make_preferred().string();
}

// Everything one run gathers before it writes.
struct Collected {
  std::vector<Page> pages;
  std::vector<RawCell> raw_cells;
  NormalizedRecords records;  // observations and values, ids counted from 1 over the run
  std::vector<ObservationSource> sources;  // where the observations were read from, as far as known
  std::vector<FetchFailure> failures;
  std::size_t discovered = 0;       // addresses that discovery returned
  std::size_t fetched = 0;          // pages read from the site in this run
  std::vector<FetchFailure> kept;   // pages carried over from the previous database
};

class Progress {
 public:
  explicit Progress(const ScrapeOptions& options) : callback_(options.progress) {}
  void report(const ScrapeProgress& state) const {
    if (callback_) callback_(state);
  }

 private:
  const std::function<void(const ScrapeProgress&)>& callback_;
};

void append_records(NormalizedRecords& into, NormalizedRecords records) {
  into.next_id = records.next_id;
  // The first records are taken over whole, so that no second copy of them is ever made.
  if (into.observations.empty() && into.values.empty()) {
    into.observations = std::move(records.observations);
    into.values = std::move(records.values);
    return;
  }
  into.observations.insert(into.observations.end(), std::make_move_iterator(records.observations.begin()),
                           std::make_move_iterator(records.observations.end()));
  into.values.insert(into.values.end(), std::make_move_iterator(records.values.begin()),
                     std::make_move_iterator(records.values.end()));
}

void add_raw_cells(Collected& run, std::int64_t page_id, std::vector<RawTableRows> tables) {
  // Room for exactly this page's cells, unless doubling gives more: a large page would otherwise
  // leave up to half of the largest list of the run unused.
  std::size_t cells = run.raw_cells.size();
  for (const RawTableRows& table : tables) {
    for (const std::vector<std::string>& row : table) cells += row.size();
  }
  if (cells > run.raw_cells.capacity()) run.raw_cells.reserve(std::max(cells, run.raw_cells.size() + run.raw_cells.size() / 2));
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::size_t r = 0; r < tables[t].size(); ++r) {
      std::vector<std::string>& row = tables[t][r];
      for (std::size_t c = 0; c < row.size(); ++c) {
        run.raw_cells.push_back({page_id, static_cast<std::int64_t>(t), static_cast<std::int64_t>(r),
                                 static_cast<std::int64_t>(c), std::move(row[c])});
      }
    }
  }
}

// False when the page could not be fetched; it is then only a failure record.
bool read_page(Collected& run, const fs::path& data_dir, support::HttpClient& client, support::Clock& clock,
               const std::string& url, std::int64_t page_id) {
  FetchedPage fetched;
  try {
    fetched = fetch_page(client, url, clock);
  } catch (const support::RequestError& error) {
    run.failures.push_back({url, error.what()});
    return false;
  }
  std::string html = std::move(fetched.text);
  Page page;
  page.page_id = page_id;
  page.url = url;
  page.kind = page_kind(url);
  const bool normalised = is_poll_page(page.kind);
  std::vector<StructuredTable> tables;
  SourceRows sources;
  std::optional<NormalizedRecords> records;
  {
    // The document of a large page is by far the largest thing a run holds, so it goes as soon
    // as the raw cells and the tables are read from it.
    const support::HtmlDocument document = support::HtmlDocument::parse(html);
    page.title = page_heading(document);
    page.fetched_at = support::local_now_with_offset();
    const std::string file_name = safe_filename(url);
    const fs::path raw_file = raw_dir(data_dir) / file_name;
    // The page's text is not needed again once it is parsed and stored.
    support::write_file_atomically(raw_file, support::with_platform_line_ends(std::move(html)));
    // The copy holds the decoded text; the monitor compares what the site serves, so the
    // first check after this run needs the digest of the served bytes.
    support::write_file_atomically(support::response_digest_file(raw_file), fetched.response_digest);
    page.raw_path = stored_raw_path(data_dir, file_name);
    RawTableView raw = raw_table_view(document);
    if (normalised) {
      std::optional<std::vector<HtmlTable>> read = read_html_tables(document);
      if (read) {
        sources = SourceRows(document, raw, *read, page.kind);
        tables.reserve(read->size());
        for (HtmlTable& table : *read) tables.push_back(structured_table(std::move(table)));
      }
    }
    add_raw_cells(run, page_id, std::move(raw.tables));
    // Only the federal polls by state are read from the document itself besides its tables.
    if (normalised && page.kind == PageKind::bundestag_laender) {
      records = normalize_page(page, document, tables, run.records.next_id);
    }
  }
  if (normalised && !records) {
    records = normalize_page(page, support::HtmlDocument::parse({}), tables, run.records.next_id);
  }
  if (records) {
    for (const Observation& observation : records->observations) run.sources.push_back(sources.source_of(observation));
    append_records(run.records, std::move(*records));
  }
  run.pages.push_back(std::move(page));
  return true;
}

void keep_previous(Collected& run, PreviousPages& previous, const FetchFailure& failure, std::int64_t page_id) {
  std::optional<KeptPage> kept = previous.take(failure.url, page_id, run.records.next_id);
  if (!kept) return;
  run.raw_cells.insert(run.raw_cells.end(), std::make_move_iterator(kept->raw_cells.begin()),
                       std::make_move_iterator(kept->raw_cells.end()));
  run.sources.insert(run.sources.end(), kept->sources.begin(), kept->sources.end());
  append_records(run.records, std::move(kept->records));
  run.pages.push_back(std::move(kept->page));
  run.kept.push_back(failure);
}

constexpr std::string_view NOT_REACHED = "not reached: the crawl of the poll section met failures";

// A crawl that met failures may have missed pages behind the failed ones; the previous pages
// it did not find stay, under ids after the discovered ones.
void keep_unreached(Collected& run, PreviousPages& previous, const DiscoveredPages& discovered) {
  if (discovered.failures.empty()) return;
  const std::set<std::string> found(discovered.urls.begin(), discovered.urls.end());
  std::int64_t page_id = static_cast<std::int64_t>(discovered.urls.size());
  for (const std::string& url : previous.urls()) {
    if (found.contains(url)) continue;
    FetchFailure failure{url, std::string(NOT_REACHED)};
    for (const FetchFailure& seen : discovered.failures) {
      if (seen.url == url) failure.error = seen.error;
    }
    keep_previous(run, previous, failure, ++page_id);
  }
}

[[noreturn]] void nothing_fetched(const Collected& run) {
  std::string reason = "the polling site could not be reached";
  if (!run.failures.empty()) reason = fmt::format("{}: {}", run.failures.front().url, run.failures.front().error);
  throw NothingFetchedError(fmt::format(
      "no page of the poll section could be fetched ({} failures, the first {}); the poll database stays as it was",
      run.failures.size(), reason));
}

Collected fetch_pages(const fs::path& data_dir, const support::SiteAddress& site, support::HttpClient& client,
                      support::Clock& clock, const Progress& progress) {
  DiscoveredPages discovered = discover_pages(client, clock, site, [&](std::size_t found) {
    progress.report({ScrapeProgress::Stage::discovering, found, 0, 0});
  });
  Collected run;
  run.failures = discovered.failures;
  run.discovered = discovered.urls.size();
  PreviousPages previous(database_path(data_dir));
  const std::size_t total = discovered.urls.size();
  for (std::size_t i = 0; i < total; ++i) {
    const auto page_id = static_cast<std::int64_t>(i + 1);
    if (read_page(run, data_dir, client, clock, discovered.urls[i], page_id)) {
      ++run.fetched;
      clock.sleep_for(PAGE_PAUSE);
    } else {
      keep_previous(run, previous, run.failures.back(), page_id);
    }
    progress.report({ScrapeProgress::Stage::fetching, total, i + 1, total});
  }
  if (run.fetched == 0) nothing_fetched(run);
  keep_unreached(run, previous, discovered);
  return run;
}

void write_fetch_failures(const std::vector<FetchFailure>& failures, const fs::path& data_dir) {
  if (failures.empty()) return;  // a file from an earlier run stays as it is
  support::Table table;
  table.columns = {"url", "error"};
  for (const FetchFailure& failure : without_repeats(failures)) {
    table.rows.push_back({support::Value(failure.url), support::Value(failure.error)});
  }
  support::write_csv(data_dir / FETCH_FAILURES_FILE_NAME, table);
}

[[noreturn]] void previous_database_unreadable(const fs::path& database, const std::exception& error) {
  throw std::runtime_error(fmt::format("the previous poll database {} cannot be read: {}",
                                       fs::path(database).make_preferred().string(), error.what()));
}

// The run's own lists are no longer needed once the unique records are taken from them.
ObservationSet without_duplicates(NormalizedRecords& records) {
  ObservationSet unique = deduplicate_observations(ObservationSet{std::move(records.observations), std::move(records.values)});
  std::vector<Observation>().swap(records.observations);
  std::vector<PartyValue>().swap(records.values);
  return unique;
}

// The sources of the written observations: those recorded for the run's own (none for a kept
// page of a database from before the sources were recorded), and the archive mark for the
// observations carried over, which the merge appends after the run's own.
std::vector<ObservationSource> written_sources(const ObservationSet& merged, std::size_t own,
                                               const std::vector<ObservationSource>& recorded) {
  std::unordered_map<std::int64_t, const ObservationSource*> by_id;
  by_id.reserve(recorded.size());
  for (const ObservationSource& source : recorded) by_id.emplace(source.observation_id, &source);
  std::vector<ObservationSource> sources;
  sources.reserve(merged.observations.size());
  for (std::size_t i = 0; i < merged.observations.size(); ++i) {
    const std::int64_t id = merged.observations[i].observation_id;
    if (i >= own) {
      sources.push_back({id, true, std::nullopt, std::nullopt});
    } else if (const auto found = by_id.find(id); found != by_id.end()) {
      sources.push_back(*found->second);
    }
  }
  return sources;
}

ObservationSet merged_with_previous(ObservationSet current, const fs::path& database, std::string_view site_domain) {
  try {
    return merge_previous_database(std::move(current), database, site_domain);
  } catch (const std::exception& error) {
    previous_database_unreadable(database, error);
  }
}

}  // namespace

NormalizedRecords normalize_page(const Page& page, const support::HtmlDocument& document,
                                 const std::vector<StructuredTable>& tables, std::int64_t next_id) {
  NormalizedRecords all;
  all.next_id = next_id;
  if (!is_poll_page(page.kind)) return all;
  for (std::size_t index = 0; index < tables.size(); ++index) {
    const auto position = static_cast<std::int64_t>(index);
    if (page.kind == PageKind::bundestag_laender && position == 1) {
      append_records(all, normalize_laender_html(document, page.url, page.page_id, position, all.next_id));
    } else if ((page.kind == PageKind::bundestag_archive || page.kind == PageKind::bundestag_overview) &&
               position == 1) {
      append_records(all, normalize_overview_table(tables[index], page.url, page.page_id, position, all.next_id));
    } else {
      append_records(all, normalize_poll_table(tables[index], page.url, page.page_id, position, page.title,
                                                    all.next_id));
    }
  }
  return all;
}

void check_previous_database(const fs::path& database) {
  if (!fs::exists(database)) return;
  try {
    support::Database db(database);
    // Selecting no rows still checks the file, both tables and every column the merge reads.
    auto probe = [&](std::string_view table, const auto& fields) {
      db.query(fmt::format("SELECT {} FROM {} LIMIT 0", fmt::join(fields, ", "), table));
    };
    probe("poll_observations", OBSERVATION_FIELDS);
    probe("poll_values", PARTY_VALUE_FIELDS);
  } catch (const std::exception& error) {
    previous_database_unreadable(database, error);
  }
}

std::vector<FetchFailure> without_repeats(const std::vector<FetchFailure>& failures) {
  std::vector<FetchFailure> kept;
  std::set<std::pair<std::string, std::string>> seen;
  for (const FetchFailure& failure : failures) {
    if (seen.insert({failure.url, failure.error}).second) kept.push_back(failure);
  }
  return kept;
}

std::string count_report(const ScrapeCounts& counts) {
  return fmt::format("pages={} observations={} values={} coalitions={}\n{}\n", counts.pages, counts.observations,
                     counts.values, counts.coalitions, counts.database.string());
}

void write_run_outputs(const fs::path& data_dir, std::string_view site_domain, const std::vector<Page>& pages,
                       const std::vector<RawCell>& raw_cells, const std::vector<Observation>& observations,
                       const std::vector<PartyValue>& values, const std::vector<ObservationSource>& sources,
                       const CoalitionSource& coalitions) {
  // The database and the CSV tables share nothing but the read-only records and the coalition
  // rows, computed once for both, and each is moved into place on its own, so they are written
  // side by side.
  CoalitionFanOut shared_rows(coalitions, 2);
  std::future<void> database = std::async(std::launch::async, [&] {
    const CoalitionFanOut::Reader rows = shared_rows.reader(0);
    write_sqlite(pages, raw_cells, observations, values, rows, sources, database_path(data_dir));
  });
  std::string summary;
  try {
    {
      const CoalitionFanOut::Reader rows = shared_rows.reader(1);
      write_csvs(pages, observations, values, rows, data_dir);
    }
    // The summary needs only the records, so it is made while the database is being finished;
    // it is written once the database is in place.
    summary = summary_text_now(pages, observations, values, coalitions.size(), site_domain);
  } catch (...) {
    database.wait();
    throw;
  }
  database.get();
  write_summary_text(data_dir, summary);
}

ScrapeCounts run_scrape(const fs::path& data_dir, const support::SiteAddress& site, const ScrapeOptions& options) {
  support::SystemClock system_clock;
  support::Clock& clock = options.clock != nullptr ? *options.clock : system_clock;
  const Progress progress(options);

  const fs::path database_file = database_path(data_dir);
  fs::create_directories(raw_dir(data_dir));
  // A previous database that the merge could not read would only fail the run after the
  // whole crawl; finding out first spares the polling site those requests.
  check_previous_database(database_file);

  support::HttpClient client{std::string(SCRAPER_USER_AGENT)};
  Collected run = fetch_pages(data_dir, site, client, clock, progress);

  const std::size_t total = run.discovered;
  progress.report({ScrapeProgress::Stage::writing, total, total, total});
  std::size_t own = 0;  // the run's own observations, which the carried-over ones follow
  const ObservationSet merged = [&] {
    ObservationSet unique = without_duplicates(run.records);
    own = unique.observations.size();
    return merged_with_previous(std::move(unique), database_file, site.domain);
  }();
  const std::vector<ObservationSource> sources = written_sources(merged, own, run.sources);
  std::vector<ObservationSource>().swap(run.sources);
  const CoalitionRows coalitions(merged.observations, merged.values, options.warnings);
  write_fetch_failures(run.failures, data_dir);
  write_run_outputs(data_dir, site.domain, run.pages, run.raw_cells, merged.observations, merged.values, sources,
                    coalitions);

  ScrapeCounts counts{run.pages.size(), merged.observations.size(), merged.values.size(), coalitions.size(),
                      run.failures.size(), fs::path(database_file).make_preferred(), std::move(run.kept)};
  if (options.report != nullptr) {
    *options.report << count_report(counts) << std::flush;
  }
  return counts;
}

}  // namespace stimmwaage::scrape
