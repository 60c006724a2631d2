// Writes a synthetic scrape run of full size into the poll database.
//
//   bench_poll_database_bench [benchmark flags]
//   bench_poll_database_bench --csv-out=FOLDER   writes the same rows as CSV files (one per
//                                                table) and an empty database with the writer's
//                                                schema, for a comparison with the sqlite3 shell
//
// The files go to $STIMMWAAGE_BENCH_DIR, else the system's temporary folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/poll_database.hpp"
#include "support/csv.hpp"
#include "support/number_text.hpp"
#include "support/table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

// The 30,000 observations spread evenly over the 300 pages, 100 to a page. With the other sizes a
// run has 300 + 500,000 + 30,000 + 300,000 + 3,000,000 = 3,830,300 rows.
constexpr std::int64_t OBSERVATIONS = 30'000;
constexpr std::int64_t VALUES_PER_OBSERVATION = 10;
constexpr std::int64_t RAW_CELLS = 500'000;
// Must not exceed what coalition_names can form: nine parties give 36 pairs and 84 triples, 120
// names in all. A larger count would index past the end of the names.
constexpr std::int64_t COALITIONS_PER_OBSERVATION = 100;
constexpr std::int64_t PAGES = 300;
constexpr std::string_view SEAT_MODEL =
    "Sainte-Lague; Bundestag/Landtag with simplified 5%-threshold except SSW; Europawahl without threshold; "
    "no constituencies/overhang/minority exceptions";
// The order matters: the coalition loops use indexes 0 to 8 only, so SONSTIGE has to stay last to
// be kept out of the coalitions.
constexpr std::string_view PARTIES[VALUES_PER_OBSERVATION] = {
    "CDU/CSU", "AfD", "SPD", "GRUENE", "LINKE", "BSW", "FDP", "FW", "SSW", "SONSTIGE"};

struct SyntheticRun {
  std::vector<scrape::Page> pages;
  std::vector<scrape::RawCell> cells;
  std::vector<scrape::Observation> observations;
  std::vector<scrape::PartyValue> values;
  std::vector<scrape::CoalitionRow> coalitions;

  std::int64_t row_count() const {
    return static_cast<std::int64_t>(pages.size() + cells.size() + observations.size() + values.size() +
                                     coalitions.size());
  }
};

std::string page_url(std::int64_t page_id) {
  return "https://www.stimmwaage.example/umfragen/institut-" + std::to_string(page_id) + ".htm";
}

// Counts in months of 28 days and years of 336, so the day of the month is valid in every month.
// Day 30000 gives year 2015 + 89 % 10 = 2024, month 1 + 1071 % 12 = 4 and day 1 + 12 = 13, hence
// 2024-04-13. Dates repeat after 3,360 days.
std::string iso_date(std::int64_t day) {
  const std::int64_t month = 1 + day / 28 % 12;
  const std::int64_t day_of_month = 1 + day % 28;
  return std::to_string(2015 + day / 336 % 10) + (month < 10 ? "-0" : "-") + std::to_string(month) +
         (day_of_month < 10 ? "-0" : "-") + std::to_string(day_of_month);
}

// The first combinations of the candidates by size, as the coalition rows list them.
std::vector<std::string> coalition_names() {
  std::vector<std::string> names;
  // All 36 pairs go in without a limit; the triples below then fill the list up to 100 with 64
  // more.
  for (std::size_t a = 0; a < 9; ++a)
    for (std::size_t b = a + 1; b < 9; ++b) names.push_back(std::string(PARTIES[a]) + "+" + std::string(PARTIES[b]));
  // Each of the three loops tests the size, so that reaching the limit in the innermost one ends
  // the outer ones too.
  for (std::size_t a = 0; a < 9 && names.size() < COALITIONS_PER_OBSERVATION; ++a)
    for (std::size_t b = a + 1; b < 9 && names.size() < COALITIONS_PER_OBSERVATION; ++b)
      for (std::size_t c = b + 1; c < 9 && names.size() < COALITIONS_PER_OBSERVATION; ++c)
        names.push_back(std::string(PARTIES[a]) + "+" + std::string(PARTIES[b]) + "+" + std::string(PARTIES[c]));
  return names;
}

scrape::Observation observation(std::int64_t id) {
  // Ids start at 1 and go round the pages: id 300 is on page 300 in row 0, id 301 on page 1 in row
  // 1. Page and row together therefore identify an observation.
  const std::int64_t page_id = 1 + (id - 1) % PAGES;
  const std::string date = iso_date(id);
  scrape::Observation o;
  o.observation_id = id;
  o.page_id = page_id;
  o.table_index = id % 3;
  o.row_index = (id - 1) / PAGES;
  o.url = page_url(page_id);
  o.page_kind = scrape::PageKind::bundestag_institute;
  o.election_type = "bundestag";
  o.jurisdiction = "Deutschland";
  o.section = "Institut " + std::to_string(page_id);
  o.row_kind = scrape::RowKind::poll;
  o.institute = "Institut " + std::to_string(page_id);
  // Some fields are left unset at different intervals (client at every fourth id, sample size at
  // every fifth, undecided share at six of seven), so that the rows mix filled and missing values.
  if (id % 4 != 0) o.client = "Auftraggeber";
  o.publication_date = date;
  o.fieldwork_text = "10.01.–14.01.";
  o.fieldwork_start = date;
  o.fieldwork_end = date;
  o.method = "TOM";
  if (id % 5 != 0) o.sample_size = 1000 + id % 1500;
  if (id % 7 == 0) o.undecided_percent = 18.5;
  // The date is spliced in without JSON escaping, which holds because iso_date yields only digits
  // and hyphens.
  o.raw_meta_json = R"({"Datum": ")" + date + R"(", "Befragte": "TOM • 1.503", "Zeitraum": "10.01.–14.01."})";
  return o;
}

void add_values_and_coalitions(SyntheticRun& run, std::int64_t id, const std::vector<std::string>& names) {
  for (std::int64_t p = 0; p < VALUES_PER_OBSERVATION; ++p) {
    // One decimal between 0.0 and 39.9: id 1 and p 2 give 33 % 400 / 10 = 3.3. The shares of one
    // observation are not scaled to add up to 100.
    const double percent = static_cast<double>((id * 7 + p * 13) % 400) / 10.0;
    run.values.push_back({id, std::string(PARTIES[p]), percent, support::format_real(percent) + " %"});
  }
  for (std::int64_t c = 0; c < COALITIONS_PER_OBSERVATION; ++c) {
    const auto& name = names[static_cast<std::size_t>(c)];
    // Looks for a second plus sign: "CDU/CSU+AfD" has none after position 7 and counts 2 parties,
    // a triple counts 3. This needs party names without a plus sign.
    const std::int64_t party_count = name.find('+', name.find('+') + 1) == std::string::npos ? 2 : 3;
    const std::int64_t seats = (id + c * 31) % 630;
    // The figures vary by formula and are not derived from the party values above. A majority
    // takes more than half of the 630 seats: for id 1, c 10 gives 311 seats and 0, c 11 gives 342
    // and 1.
    run.coalitions.push_back({id, name, c % 9 == 0 ? std::optional<std::string>("Ampel") : std::nullopt,
                              party_count, 40.5 + static_cast<double>(c % 20), 38.25, seats, 630,
                              seats > 315 ? 1 : 0, SEAT_MODEL});
  }
}

SyntheticRun make_run() {
  SyntheticRun run;
  const auto names = coalition_names();
  for (std::int64_t id = 1; id <= PAGES; ++id) {
    run.pages.push_back({id, page_url(id), scrape::PageKind::bundestag_institute, "Institut " + std::to_string(id),
                         "2025-02-23T19:05:09+01:00", "data/raw_html/institut-" + std::to_string(id) + ".html"});
  }
  for (std::int64_t i = 0; i < RAW_CELLS; ++i) {
    // The page changes fastest, then the table, then the row: cell 1234 lands on page 35, table 1,
    // row 1, column 10 with the text "3,5 %". Positions repeat after 300 * 3 * 200 = 180,000
    // cells, so a position does not identify a cell. Column 0 holds dates, the others percentages.
    run.cells.push_back({1 + i % PAGES, i / PAGES % 3, i / (PAGES * 3) % 200, i % 12,
                         i % 12 == 0 ? iso_date(i) : std::to_string(i % 400 / 10) + ",5 %"});
  }
  // Reserved up front because growing a vector of millions of records would move them repeatedly
  // and hold the old and new storage side by side.
  run.observations.reserve(OBSERVATIONS);
  run.values.reserve(OBSERVATIONS * VALUES_PER_OBSERVATION);
  run.coalitions.reserve(OBSERVATIONS * COALITIONS_PER_OBSERVATION);
  for (std::int64_t id = 1; id <= OBSERVATIONS; ++id) {
    // Ids ascend, so the values and coalitions also come out grouped in observation order.
    run.observations.push_back(observation(id));
    add_values_and_coalitions(run, id, names);
  }
  return run;
}

// Built on the first call and kept until the process ends. Callers fetch it before their timed
// loop, so that generating the rows is not measured.
const SyntheticRun& synthetic_run() {
  static const SyntheticRun run = make_run();
  return run;
}

fs::path bench_folder() {
  const char* chosen = std::getenv("STIMMWAAGE_BENCH_DIR");
  // An empty variable counts as unset; otherwise the folder would be relative to the working
  // directory.
  const fs::path base = chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path();
  // The own subfolder matters because the benchmark deletes the whole folder afterwards, which
  // must not touch anything else in the chosen base.
  return base / "stimmwaage-poll-database-bench";
}

void BM_write_sqlite(benchmark::State& state) {
  const SyntheticRun& run = synthetic_run();
  const fs::path folder = bench_folder();
  fs::create_directories(folder);
  for (auto _ : state) {
    scrape::write_sqlite(run.pages, run.cells, run.observations, run.values, run.coalitions,
                         folder / "stimmwaage.sqlite");
  }
  state.counters["rows"] = static_cast<double>(run.row_count());
  // The library divides a rate counter by the elapsed time, so the total has to cover all
  // iterations.
  state.counters["rows_per_second"] = benchmark::Counter(
      static_cast<double>(run.row_count()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Has to be read before the folder is removed below.
  state.counters["file_MiB"] =
      static_cast<double>(fs::file_size(folder / "stimmwaage.sqlite")) / (1024.0 * 1024.0);
  fs::remove_all(folder);
}
// Wall time is used because waiting for the disk does not show up in CPU time; it is also what the
// rate above is divided by.
BENCHMARK(BM_write_sqlite)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// --- the same rows as CSV files -------------------------------------------------------------

support::Value text(const std::string& value) { return value; }
support::Value text(scrape::PageKind kind) { return std::string(scrape::page_kind_name(kind)); }
support::Value text(scrape::RowKind kind) { return std::string(scrape::row_kind_name(kind)); }
// A missing value becomes a default-constructed Value instead of an empty string, as do missing
// numbers in the overloads below.
support::Value text(const std::optional<std::string>& value) {
  return value ? support::Value(*value) : support::Value();
}
support::Value integer(std::int64_t value) { return value; }
support::Value integer(const std::optional<std::int64_t>& value) {
  return value ? support::Value(*value) : support::Value();
}
support::Value real(double value) { return value; }
support::Value real(const std::optional<double>& value) { return value ? support::Value(*value) : support::Value(); }

// Each cells_of overload lists its values in the order of the matching field list given to
// write_csv_file. Header and cells are paired by position alone, so a changed field list needs the
// same change here.
std::vector<support::Value> cells_of(const scrape::Page& p) {
  return {integer(p.page_id), text(p.url), text(p.kind), text(p.title), text(p.fetched_at), text(p.raw_path)};
}
std::vector<support::Value> cells_of(const scrape::RawCell& c) {
  return {integer(c.page_id), integer(c.table_index), integer(c.row_index), integer(c.col_index), text(c.cell_text)};
}
std::vector<support::Value> cells_of(const scrape::Observation& o) {
  return {integer(o.observation_id), integer(o.page_id), integer(o.table_index), integer(o.row_index),
          text(o.url), text(o.page_kind), text(o.election_type), text(o.jurisdiction), text(o.section),
          text(o.row_kind), text(o.institute), text(o.client), text(o.publication_date), text(o.fieldwork_text),
          text(o.fieldwork_start), text(o.fieldwork_end), text(o.method), integer(o.sample_size),
          real(o.undecided_percent), text(o.raw_meta_json)};
}
std::vector<support::Value> cells_of(const scrape::PartyValue& v) {
  return {integer(v.observation_id), text(v.party), real(v.percent), text(v.raw_value)};
}
// The seat model is made a std::string so that the plain string overload of text accepts it.
std::vector<support::Value> cells_of(const scrape::CoalitionRow& r) {
  return {integer(r.observation_id), text(r.coalition), text(r.coalition_name), integer(r.party_count),
          real(r.percent_sum), real(r.eligible_percent_sum), integer(r.seat_estimate),
          integer(r.parliament_seats_model), integer(r.majority), text(std::string(r.seat_model))};
}

// Written in slices so that the three million coalition rows never stand as one table of
// values in memory; only the first slice carries the header line.
template <class Record, std::size_t N>
void write_csv_file(const fs::path& path, const std::array<std::string_view, N>& fields,
                    const std::vector<Record>& records) {
  constexpr std::size_t slice = 100'000;
  // Binary mode keeps the line ends as the single newline on every platform.
  std::ofstream out(path, std::ios::binary);
  // With no records the loop never runs and the file stays empty, without even a header.
  for (std::size_t start = 0; start < records.size(); start += slice) {
    support::Table table;
    table.columns.assign(fields.begin(), fields.end());
    for (std::size_t i = start; i < std::min(records.size(), start + slice); ++i) {
      table.rows.push_back(cells_of(records[i]));
    }
    const std::string text = support::csv_text(table, "\n");
    // Every slice's text starts with a header line, and later slices drop it by skipping past the
    // first newline. That requires field names without line breaks.
    out << (start == 0 ? std::string_view(text) : std::string_view(text).substr(text.find('\n') + 1));
  }
  // Stream errors persist, so this one test also catches a failed open or an earlier failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_csv_files(const fs::path& folder) {
  const SyntheticRun& run = synthetic_run();
  fs::create_directories(folder);
  write_csv_file(folder / "pages.csv", scrape::PAGE_FIELDS, run.pages);
  write_csv_file(folder / "raw_table_cells.csv", scrape::RAW_CELL_FIELDS, run.cells);
  write_csv_file(folder / "poll_observations.csv", scrape::OBSERVATION_FIELDS, run.observations);
  write_csv_file(folder / "poll_values.csv", scrape::PARTY_VALUE_FIELDS, run.values);
  write_csv_file(folder / "coalition_sums.csv", scrape::COALITION_ROW_FIELDS, run.coalitions);
  // The writer's own schema, for the shell to load into.
  scrape::write_sqlite({}, {}, {}, {}, {}, folder / "empty.sqlite");
  std::cout << run.row_count() << " rows written as CSV to " << folder.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view csv_flag = "--csv-out=";
  // Tested before the library sees the arguments, since it would report this flag as unrecognized.
  // substr shortens to what is there, so an argument shorter than the flag simply does not match.
  if (argc == 2 && std::string_view(argv[1]).substr(0, csv_flag.size()) == csv_flag) {
    write_csv_files(fs::path(std::string(std::string_view(argv[1]).substr(csv_flag.size()))));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
