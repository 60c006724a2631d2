// The whole scrape run against the local mirror of the polling site: in process with a clock
// that only records its pauses, and as the scrape_stimmwaage program in a child process.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/child_program.hpp"
#include "common/mirror_server.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/recording_clock.hpp"
#include "common/temp_dir.hpp"
#include "scrape/pages.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/html_document.hpp"
#include "support/site_address.hpp"
#include "support/sqlite.hpp"
#include "support/value.hpp"

namespace stimmwaage::scrape {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using support::Value;

// Relative, so it means the database in the current working directory, which the fixture sets to a
// fresh folder for each test.
const fs::path DB = fs::path("data") / "stimmwaage.sqlite";
constexpr std::size_t MIRROR_PAGES = 14;
// Overview 8, Allensbach 6, Forsa 8 (an exact repeat removed), archive 8, by state 9,
// Bayern 5, NRW 4, European election 5, Verian 41, YouGov 4, GMS 4, Ipsos 3; values likewise
// (Ipsos 2,026 of them, 2,000 from one crowded cell).
constexpr std::size_t MIRROR_OBSERVATIONS = 105;
constexpr std::size_t MIRROR_VALUES = 2900;

// Opens the database read-only and anew for each call, so a check cannot change the file and sees
// the one that lies there now, also after a run has replaced it.
std::vector<support::Row> query(const fs::path& database, const std::string& sql) {
  support::Database db(database, support::Database::Mode::read_only);
  return db.query(sql);
}

// For statements whose first column is an integer: at(0) throws when there is no row, and std::get
// throws for another type.
std::int64_t count(const fs::path& database, const std::string& sql) {
  return std::get<std::int64_t>(query(database, sql).at(0)[0]);
}

std::vector<std::vector<Value>> table_rows(const fs::path& database, const std::string& sql) {
  std::vector<std::vector<Value>> out;
  for (const support::Row& row : query(database, sql)) out.push_back(row.values());
  return out;
}

std::vector<double> repeated(std::size_t times, double pause) { return std::vector<double>(times, pause); }

std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::string mirror_file(const std::string& relative) {
  return support::read_file(testing::MirrorServer::default_root() / relative);
}

// Runs each test in a temporary folder of its own, against the local mirror from the base class,
// with a clock and a report stream that the test can inspect. What a run leaves under the relative
// data folder is the previous database of the next run in the same test.
class ScrapeRun : public testing::MirrorSiteTest {
 protected:

  // The options point at the fixture's clock and report, which keep collecting over several runs
  // in one test. An exact check of pauses or report text therefore belongs after a single run.
  ScrapeCounts run(std::function<void(const ScrapeProgress&)> progress = {}) {
    ScrapeOptions options;
    options.clock = &clock;
    options.report = &report;
    options.progress = std::move(progress);
    return run_scrape(fs::path(OUT_DIR), site(), options);
  }

  testing::TempDir folder;
  // Declared after folder, whose path it takes. Members are destroyed in reverse order, so the
  // folder outlives it.
  testing::WorkingDirectory in_folder{folder.path()};
  testing::RecordingClock clock;
  std::ostringstream report;
};

TEST_F(ScrapeRun, ReadsTheWholeMirrorIntoTheDatabaseAndTables) {
  // A failure list from an earlier run stays as it is when this run has none.
  support::write_file_atomically("data/fetch_failures.csv", "url,error\nold,entry\n");
  const ScrapeCounts counts = run();

  EXPECT_EQ(counts.pages, MIRROR_PAGES);
  EXPECT_EQ(counts.observations, MIRROR_OBSERVATIONS);
  EXPECT_EQ(counts.values, MIRROR_VALUES);
  EXPECT_EQ(counts.failures, 0u);
  // The number of coalitions is not fixed here: the run's own count must agree with the rows
  // stored, and must not be zero.
  EXPECT_EQ(static_cast<std::int64_t>(counts.coalitions), count(DB, "SELECT count(*) FROM coalition_sums"));
  EXPECT_GT(counts.coalitions, 0u);
  EXPECT_EQ(report.str(), fmt::format("pages=14 observations=105 values=2900 coalitions={}\ndata/stimmwaage.sqlite\n",
                                      counts.coalitions));
  EXPECT_EQ(support::read_file("data/fetch_failures.csv"), "url,error\nold,entry\n");

  // Discovery pauses after each of its pages, then the run after each of its own.
  EXPECT_EQ(clock.pauses(), joined({repeated(14, 0.15), repeated(14, 0.1)}));
  for (const testing::MirrorRequest& request : mirror().requests()) {
    EXPECT_EQ(request.user_agent, SCRAPER_USER_AGENT);
  }

  EXPECT_EQ(table_rows(DB, "SELECT kind, count(*) FROM pages GROUP BY kind ORDER BY kind"),
            (std::vector<std::vector<Value>>{{"bundestag_archive", std::int64_t{1}},
                                             {"bundestag_institute", std::int64_t{6}},
                                             {"bundestag_laender", std::int64_t{1}},
                                             {"bundestag_overview", std::int64_t{1}},
                                             {"europawahl", std::int64_t{1}},
                                             {"landtag", std::int64_t{2}},
                                             {"landtag_index", std::int64_t{2}}}));
  // The six institute pages give 6 + 8 + 41 + 4 + 4 + 3 = 66 observations and the two state pages
  // 5 + 4 = 9; with 8, 9, 8 and 5 from the others that makes 105. landtag_index is absent because
  // a kind without stored rows forms no group.
  EXPECT_EQ(table_rows(DB, "SELECT page_kind, count(*) FROM poll_observations GROUP BY 1 ORDER BY 1"),
            (std::vector<std::vector<Value>>{{"bundestag_archive", std::int64_t{8}},
                                             {"bundestag_institute", std::int64_t{66}},
                                             {"bundestag_laender", std::int64_t{9}},
                                             {"bundestag_overview", std::int64_t{8}},
                                             {"europawahl", std::int64_t{5}},
                                             {"landtag", std::int64_t{9}}}));
  // The state index pages keep their raw cells but give no observations.
  EXPECT_GT(count(DB, "SELECT count(*) FROM raw_table_cells WHERE page_id IN (2, 10)"), 0);
  EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_observations WHERE page_id IN (2, 10)"), 0);
}

TEST_F(ScrapeRun, RecordsPagesObservationsValuesAndCoalitionsExactly) {
  run();
  const std::string allensbach = mirror().url("/umfragen/allensbach.htm");
  // The raw path is made from the path of the address: the slash inside it becomes an underscore,
  // and ".html" is added even after ".htm".
  EXPECT_EQ(table_rows(DB, "SELECT page_id, url, kind, title, raw_path FROM pages WHERE page_id = 5"),
            (std::vector<std::vector<Value>>{{std::int64_t{5}, allensbach, "bundestag_institute",
                                              "Allensbach (Institut für Demoskopie)",
                                              "data/raw_html/umfragen_allensbach.htm.html"}}));
  // The stored copy is the decoded text (the page itself is windows-1252).
  EXPECT_THAT(support::read_file("data/raw_html/umfragen_allensbach.htm.html"),
              HasSubstr("Allensbach (Institut für Demoskopie)"));

  // Observation 23 is Allensbach's first. Its six observations take the ids 23 to 28, and Forsa's
  // begin at 29 further down.
  EXPECT_EQ(table_rows(DB,
                       "SELECT observation_id, page_id, table_index, row_index, election_type, jurisdiction, "
                       "row_kind, institute, publication_date, fieldwork_start, fieldwork_end, method, "
                       "sample_size, undecided_percent FROM poll_observations WHERE url = '" +
                           allensbach + "' ORDER BY observation_id LIMIT 1"),
            (std::vector<std::vector<Value>>{{std::int64_t{23}, std::int64_t{5}, std::int64_t{1}, std::int64_t{0},
                                              "bundestag", "Deutschland", "poll", "Allensbach", "2024-03-14",
                                              "2024-03-01", "2024-03-12", "F", std::int64_t{1034}, 22.0}}));
  // The shares add up to 100. LINKE, at 3 %, and SONSTIGE get no seats below, which leaves 87 %.
  // Union-SPD then has 225 + 109 = 334 of 630 seats, above half (315) and so a majority;
  // SPD-Gruene has 109 + 94 = 203. Adding LINKE lifts percent_sum from 28 to 31, but neither the
  // eligible sum nor the seats.
  EXPECT_EQ(table_rows(DB, "SELECT party, percent, raw_value FROM poll_values WHERE observation_id = 23 "
                           "ORDER BY party"),
            (std::vector<std::vector<Value>>{{"AfD", 18.0, "18 %"},
                                             {"BSW", 5.0, "5 %"},
                                             {"CDU/CSU", 31.0, "31 %"},
                                             {"FDP", 5.0, "5 %"},
                                             {"GRUENE", 13.0, "13 %"},
                                             {"LINKE", 3.0, "3 %"},
                                             {"SONSTIGE", 10.0, "10 %"},
                                             {"SPD", 15.0, "15 %"}}));
  // 630 seats over the parties at or above 5 % (87 % in all): CDU/CSU 225, SPD 109, GRÜNE 94.
  EXPECT_EQ(table_rows(DB, "SELECT coalition, coalition_name, percent_sum, eligible_percent_sum, seat_estimate, "
                           "parliament_seats_model, majority FROM coalition_sums WHERE observation_id = 23 AND "
                           "coalition IN ('CDU/CSU+SPD', 'SPD+GRUENE', 'SPD+GRUENE+LINKE') ORDER BY coalition"),
            (std::vector<std::vector<Value>>{
                {"CDU/CSU+SPD", "Union-SPD", 46.0, 46.0, std::int64_t{334}, std::int64_t{630}, std::int64_t{1}},
                {"SPD+GRUENE", "SPD-Gruene", 28.0, 28.0, std::int64_t{203}, std::int64_t{630}, std::int64_t{0}},
                {"SPD+GRUENE+LINKE", "Rot-Gruen-Rot", 31.0, 28.0, std::int64_t{203}, std::int64_t{630},
                 std::int64_t{0}}}));
  // Ids run over pages, tables and rows; the exact repeat among Forsa's rows is gone.
  EXPECT_EQ(table_rows(DB, "SELECT observation_id FROM poll_observations WHERE page_id = 6"),
            (std::vector<std::vector<Value>>{{std::int64_t{29}}, {std::int64_t{30}}, {std::int64_t{31}},
                                             {std::int64_t{32}}, {std::int64_t{34}}, {std::int64_t{35}},
                                             {std::int64_t{36}}, {std::int64_t{37}}}));
  for (const char* file : {"pages.csv", "poll_observations.csv", "poll_values_long.csv", "poll_values_wide.csv",
                           "coalition_sums.csv", "extraction_summary.md"}) {
    EXPECT_TRUE(fs::exists(fs::path("data") / file)) << file;
  }
}

// Lists files and folders by their path relative to the given folder, so two data folders in
// different places can be compared. Sorted, because directory iteration has no fixed order.
std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(fs::relative(entry.path(), folder));
  std::sort(names.begin(), names.end());
  return names;
}

// The monitor names its data folder by its full path from wherever the process stands: the
// run writes there alone, and stores the same paths as a run in the folder itself.
TEST_F(ScrapeRun, ARunIntoAFolderNamedByItsPathWritesOnlyThereAndStoresTheSameRelativePaths) {
  run();
  const testing::TempDir other;
  // Neither root nor data exists yet, so the run has to create both.
  const fs::path data = other.path() / "root" / "data";
  ScrapeOptions options;
  options.clock = &clock;
  // A null report is accepted; the fixture's stream stays as the first run left it.
  options.report = nullptr;
  const ScrapeCounts counts = run_scrape(data, site(), options);

  EXPECT_EQ(counts.database, data / "stimmwaage.sqlite");
  EXPECT_EQ(files_below(data), files_below("data"));
  std::vector<std::string> in_working_folder;
  // Catches anything written relative to the working directory: the first run's data folder must
  // still be the one entry.
  for (const auto& entry : fs::directory_iterator(folder.path())) in_working_folder.push_back(entry.path().filename());
  EXPECT_EQ(in_working_folder, std::vector<std::string>{"data"}) << "the second run wrote nothing here";
  // The page statement names its columns and so leaves out fetched_at, which can differ between
  // the two runs.
  for (const std::string sql : {"SELECT page_id, url, kind, title, raw_path FROM pages ORDER BY page_id",
                                "SELECT * FROM poll_observations ORDER BY observation_id",
                                "SELECT * FROM poll_values ORDER BY observation_id, party"}) {
    EXPECT_EQ(table_rows(counts.database, sql), table_rows(DB, sql)) << sql;
  }
  // The stored path stays relative, starting with data/, although the folder was given by its full
  // path elsewhere.
  EXPECT_EQ(table_rows(counts.database, "SELECT raw_path FROM pages WHERE page_id = 5"),
            (std::vector<std::vector<Value>>{{"data/raw_html/umfragen_allensbach.htm.html"}}));
}

TEST_F(ScrapeRun, PageFailingAfterDiscoveryLeavesAGapAndOneFailureLine) {
  const std::string forsa = mirror().url(touch("/umfragen/forsa.htm"));
  const int before = mirror().request_count("/umfragen/forsa.htm");
  // The failure is switched on from the progress callback once the first page is done. Discovery
  // has then already read Forsa's page, and the run's own fetch of it is still ahead because it is
  // page 6.
  const ScrapeCounts counts = run([&](const ScrapeProgress& state) {
    if (state.stage == ScrapeProgress::Stage::fetching && state.done == 1) mirror().fail_with("/umfragen/forsa.htm", 503);
  });

  EXPECT_EQ(counts.pages, MIRROR_PAGES - 1);
  EXPECT_EQ(counts.failures, 1u);
  // One request from discovery plus three attempts by the run, after which the page is given up.
  EXPECT_EQ(mirror().request_count("/umfragen/forsa.htm") - before, 1 + 3);
  std::vector<std::vector<Value>> page_ids;
  // The failed page leaves its id 6 unused; later pages do not move up.
  for (std::int64_t id = 1; id <= static_cast<std::int64_t>(MIRROR_PAGES); ++id) {
    if (id != 6) page_ids.push_back({id});
  }
  EXPECT_EQ(table_rows(DB, "SELECT page_id FROM pages ORDER BY page_id"), page_ids);
  EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_observations WHERE url = '" + forsa + "'"), 0);
  EXPECT_EQ(support::read_file("data/fetch_failures.csv"), "url,error\n" + forsa + ",HTTP 503 for " + forsa + "\n");
  // The two waits between attempts, and no page pause after the failed page.
  EXPECT_EQ(clock.pauses(), joined({repeated(14, 0.15), repeated(5, 0.1), {0.75, 1.5}, repeated(8, 0.1)}));
}

TEST(FetchFailures, ExactRepeatsAreLeftOutInFirstSeenOrder) {
  // Address and error text together make a repeat: the second 503 for "a" goes, while its timeout
  // stays.
  const std::vector<FetchFailure> gathered = {
      {"a", "HTTP 503 for a"}, {"b", "HTTP 404 for b"}, {"a", "HTTP 503 for a"}, {"a", "timed out"}};
  EXPECT_EQ(without_repeats(gathered), (std::vector<FetchFailure>{
                                           {"a", "HTTP 503 for a"}, {"b", "HTTP 404 for b"}, {"a", "timed out"}}));
}

// A page whose only table is an ordinary poll table.
const char* const ONE_POLL_TABLE =
    "<html><head><title>Umfragen</title></head><body><table>"
    "<tr><th>Institut</th><th>Datum</th><th>CDU/CSU</th><th>SPD</th><th>Sonstige</th></tr>"
    "<tr><td>INSA</td><td>12.03.2024</td><td>30 %</td><td>15 %</td><td>55 %</td></tr>"
    "<tr><td>Forsa</td><td>05.03.2024</td><td>31 %</td><td>14 %</td><td>55 %</td></tr>"
    "</table></body></html>";

TEST(NormalizePage, TheKindAndTablePositionChooseTheNormaliser) {
  struct Case {
    const char* path;
    std::size_t observations;
  };
  // Parsed once and reused for each path, so a difference in the result can come only from the
  // page's address and the kind derived from it.
  const support::HtmlDocument document = support::HtmlDocument::parse(ONE_POLL_TABLE);
  const std::vector<StructuredTable> tables = read_tables(document);
  ASSERT_EQ(tables.size(), 1u);
  for (const Case& c : {Case{"/umfragen/laender.htm", 2}, Case{"/umfragen/", 2}, Case{"/umfragen/insa.htm", 2},
                        Case{"/umfragen/landtage/", 0}, Case{"/umfragen/faq.html", 0}}) {
    SCOPED_TRACE(c.path);
    Page page;
    page.page_id = 3;
    page.url = std::string("https://www.stimmwaage.example") + c.path;
    page.kind = page_kind(page.url);
    page.title = "Umfragen";
    // 40 is the first id to hand out. Two observations take 40 and 41 and leave next_id at 42; a
    // page that yields none leaves it at 40.
    const NormalizedRecords records = normalize_page(page, document, tables, 40);
    ASSERT_EQ(records.observations.size(), c.observations);
    EXPECT_EQ(records.next_id, 40 + static_cast<std::int64_t>(c.observations));
    if (c.observations == 0) continue;
    // Table 0 of any kind (also the lone table of the page by state) is read row by row.
    EXPECT_EQ(records.observations[0].observation_id, 40);
    EXPECT_EQ(records.observations[0].table_index, 0);
    EXPECT_EQ(records.observations[0].institute, std::optional<std::string>("INSA"));
  }
}

const char* const OBSERVATIONS_IN_ORDER = "SELECT * FROM poll_observations ORDER BY observation_id";
// Within an observation the party settles the order, so two results can be compared row by row.
const char* const VALUES_IN_ORDER = "SELECT * FROM poll_values ORDER BY observation_id, party";

TEST_F(ScrapeRun, SecondRunOnAnUnchangedSiteGivesTheSameObservations) {
  run();
  const auto first_observations = table_rows(DB, OBSERVATIONS_IN_ORDER);
  const auto first_values = table_rows(DB, VALUES_IN_ORDER);
  // This run finds the first run's database in place. The polls are all still on the site, so
  // nothing is carried over as archived and the ids come out the same.
  const ScrapeCounts again = run();

  EXPECT_EQ(again.observations, MIRROR_OBSERVATIONS);
  EXPECT_EQ(table_rows(DB, OBSERVATIONS_IN_ORDER), first_observations);
  EXPECT_EQ(table_rows(DB, VALUES_IN_ORDER), first_values);
}

// Forsa's page without its newest poll (12.03.2024).
std::string forsa_without_newest_poll() {
  std::string page = mirror_file("umfragen/forsa.htm");
  const std::size_t cell = page.find("<td>12.03.2024</td>");
  const std::size_t begin = page.rfind("<tr>", cell);
  const std::size_t end = page.find("</tr>", cell) + std::string("</tr>").size();
  // Checked before begin and end are used: with cell at npos, rfind would search from the end of
  // the page and pick its last row.
  if (cell == std::string::npos || begin == std::string::npos) throw std::logic_error("fixture changed");
  return page.erase(begin, end - begin);
}

TEST_F(ScrapeRun, PollThatVanishedFromTheSiteIsCarriedOverAsArchived) {
  run();
  // The page still answers, only without the poll. That is what makes the poll vanished, unlike
  // the polls of a page that cannot be fetched.
  mirror().serve(touch("/umfragen/forsa.htm"), forsa_without_newest_poll());
  const ScrapeCounts second = run();

  EXPECT_EQ(second.observations, MIRROR_OBSERVATIONS);
  const auto archived = table_rows(
      DB, "SELECT observation_id, institute, publication_date, page_id FROM poll_observations WHERE "
          "json_extract(raw_meta_json, '$.archived_from_previous_database') = 1");
  // Under a fresh id above this run's own.
  ASSERT_EQ(archived.size(), 1u);
  // With one row fewer, and one id skipped for Forsa's exact repeat, this run's own ids end at
  // 105, so the archived poll gets 106. Its page id is that of Forsa's page in this run.
  EXPECT_EQ(archived[0], (std::vector<Value>{std::int64_t{106}, "Forsa", "2024-03-12", std::int64_t{6}}));
  EXPECT_EQ(table_rows(DB, "SELECT party, percent FROM poll_values WHERE observation_id = 106 AND party = 'AfD'"),
            (std::vector<std::vector<Value>>{{"AfD", 17.0}}));
  // The source says so too, without a row of this run.
  EXPECT_EQ(table_rows(DB, "SELECT observation_id, raw_table_index, raw_row_index FROM observation_sources "
                           "WHERE archived = 1"),
            (std::vector<std::vector<Value>>{{std::int64_t{106}, Value(), Value()}}));
  EXPECT_EQ(count(DB, "SELECT count(*) FROM observation_sources"), static_cast<std::int64_t>(MIRROR_OBSERVATIONS));
}

TEST_F(ScrapeRun, UnreachableSiteEndsTheRunAndLeavesThePreviousDatabase) {
  // touch() returns its path and keeps it in touched_, which the loops below walk to restore and
  // then break the same four pages.
  for (const char* path : {"/umfragen/", "/umfragen/landtage/", "/umfragen/laender.htm", "/umfragen/europawahl.htm"}) {
    mirror().fail_with(touch(path), 503);
  }
  // A try block instead of EXPECT_THROW, because the message is examined too.
  try {
    run();
    FAIL() << "the run went through";
  } catch (const NothingFetchedError& error) {
    EXPECT_THAT(std::string(error.what()), HasSubstr("no page of the poll section could be fetched (4 failures"));
    EXPECT_THAT(std::string(error.what()), HasSubstr("HTTP 503 for " + start_urls(site())[0]));
  }
  // No run has succeeded in this folder yet, so leaving things as they were means having no
  // database at all.
  EXPECT_FALSE(fs::exists(DB));

  for (const std::string& path : touched_) mirror().reset(path);
  run();
  const std::string database = support::read_file(DB);
  for (const std::string& path : touched_) mirror().fail_with(path, 503);
  EXPECT_THROW(run(), NothingFetchedError);
  EXPECT_EQ(support::read_file(DB), database);
}

// A page that cannot be fetched keeps what the previous database held for it, in discovery
// and after it.
TEST_F(ScrapeRun, PagesThatCannotBeFetchedKeepTheirPreviousRowsCellsAndObservations) {
  run();
  // Page ids and fetch times are not part of this comparison; rows are matched by address.
  const std::string page_sql = "SELECT url, kind, title, raw_path FROM pages ORDER BY url";
  const std::string forsa_fetched = "SELECT fetched_at FROM pages WHERE url LIKE '%/forsa.htm'";
  const std::string cell_sql =
      "SELECT p.url, c.table_index, c.row_index, c.col_index, c.cell_text FROM raw_table_cells c "
      "JOIN pages p USING (page_id) ORDER BY 1, 2, 3, 4";
  // o.page_id = p.page_id yields 1 when the observation still points at the row of its own page,
  // whatever that id is. The party values are joined into one text, which also helps to order
  // polls with the same institute and date.
  const std::string observation_sql =
      "SELECT o.url, o.page_id = p.page_id, o.institute, o.publication_date, o.raw_meta_json, "
      "(SELECT group_concat(party || '=' || percent) FROM poll_values v WHERE v.observation_id = o.observation_id) "
      "FROM poll_observations o JOIN pages p USING (url) ORDER BY 1, 3, 4, 6";
  const std::string source_sql =
      "SELECT o.url, o.institute, o.publication_date, s.archived, s.raw_table_index, s.raw_row_index "
      "FROM observation_sources s JOIN poll_observations o USING (observation_id) ORDER BY 1, 2, 3, 4, 5, 6";
  const auto pages = table_rows(DB, page_sql), cells = table_rows(DB, cell_sql);
  const auto observations = table_rows(DB, observation_sql), sources = table_rows(DB, source_sql);
  const auto fetched = table_rows(DB, forsa_fetched);

  // Both fail from the beginning of the run, the state index being one of the start pages and
  // Forsa's a page that discovery finds.
  for (const char* path : {"/umfragen/forsa.htm", "/umfragen/landtage/"}) mirror().fail_with(touch(path), 503);
  const ScrapeCounts counts = run();

  // kept names the failures whose pages were taken from the previous database; those pages still
  // count among the 14.
  std::vector<std::string> kept;
  for (const FetchFailure& failure : counts.kept) kept.push_back(failure.url);
  EXPECT_THAT(kept, ::testing::UnorderedElementsAre(mirror().url("/umfragen/forsa.htm"),
                                                    mirror().url("/umfragen/landtage/")));
  EXPECT_EQ(counts.pages, MIRROR_PAGES);
  EXPECT_EQ(table_rows(DB, page_sql), pages);
  // The kept page shows when it was really fetched, not the time of this run.
  EXPECT_EQ(table_rows(DB, forsa_fetched), fetched);
  EXPECT_EQ(table_rows(DB, cell_sql), cells);
  EXPECT_EQ(table_rows(DB, observation_sql), observations);
  EXPECT_EQ(table_rows(DB, source_sql), sources) << "the kept raw cells keep their positions";
  // A page that could not be read says nothing about its polls, so they are not marked as
  // archived.
  EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_observations WHERE "
                      "json_extract(raw_meta_json, '$.archived_from_previous_database') = 1"),
            0);
}

struct OddBody {
  const char* name;
  std::string body;
  const char* content_type;
};

// Builds at least 6,000,000 bytes of broken markup and raw bytes. The fixed seed gives the same
// junk each time, so a failure can be repeated. The huge colspan and rowspan values would blow up
// a reader that filled the spans out literally.
std::string megabytes_of_junk() {
  std::mt19937 random(7);
  std::string junk;
  while (junk.size() < 6'000'000) {
    switch (random() % 4) {
      case 0: junk += "<table><tr><td>31 %<td>"; break;
      case 1: junk += "<th colspan=99999 rowspan=65534>"; break;
      case 2: junk += "</tr></table><a href=\"forsa.htm#"; break;
      default:
        for (int i = 0; i < 64; ++i) junk += static_cast<char>(random() % 256);
    }
  }
  return junk;
}

TEST_F(ScrapeRun, PageThatIsNotHtmlGivesNoObservationsAndNoFailure) {
  // The length 18 is given because the first text contains zero bytes, and a plain literal would
  // end at the first of them.
  const std::vector<OddBody> bodies = {
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "image/png"},
      {"empty", "", "text/html"},
      // Not as text/html: the mirror would compress megabytes of text with brotli for seconds.
      {"junk", megabytes_of_junk(), "application/octet-stream"},
  };
  for (const OddBody& odd : bodies) {
    SCOPED_TRACE(odd.name);
    const std::string forsa = mirror().url(touch("/umfragen/forsa.htm"));
    mirror().serve("/umfragen/forsa.htm", odd.body, odd.content_type);
    // With the previous database in place, Forsa's 8 polls would be carried over and the count
    // below would not drop to 97.
    fs::remove(DB);
    const ScrapeCounts counts = run();

    EXPECT_EQ(counts.pages, MIRROR_PAGES);
    EXPECT_EQ(counts.failures, 0u);
    EXPECT_EQ(counts.observations, MIRROR_OBSERVATIONS - 8);
    EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_observations WHERE url = '" + forsa + "'"), 0);
    // The page was fetched, so it has its row even though no observation was read from it.
    EXPECT_EQ(count(DB, "SELECT count(*) FROM pages WHERE url = '" + forsa + "'"), 1);
  }
}

struct BrokenDatabase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

TEST_F(ScrapeRun, PreviousDatabaseThatCannotBeReadEndsTheRunAndStaysUntouched) {
  // The cases range from no database at all to one that lacks a needed table. An empty file must
  // be refused too, although SQLite itself opens one as an empty database.
  const std::vector<BrokenDatabase> cases = {
      {"text file", [](const fs::path& path) { support::write_file_atomically(path, "pages=1\nnot a database\n"); }},
      {"empty file", [](const fs::path& path) { support::write_file_atomically(path, ""); }},
      {"other tables",
       [](const fs::path& path) { support::Database(path).exec("CREATE TABLE notes (text TEXT)"); }},
      {"values table missing",
       [](const fs::path& path) {
         support::Database db(path);
         db.exec("CREATE TABLE poll_observations (observation_id INTEGER)");
       }},
  };
  for (const BrokenDatabase& broken : cases) {
    SCOPED_TRACE(broken.name);
    fs::remove(DB);
    // The first case comes before any run, so the folder may not exist yet.
    fs::create_directories("data");
    broken.make(DB);
    const std::string before = support::read_file(DB);
    const std::size_t requests_before = mirror().requests().size();

    try {
      run();
      // ADD_FAILURE goes on, unlike FAIL, so the checks on the untouched file still run.
      ADD_FAILURE() << "the run ended normally";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr("previous poll database data/stimmwaage.sqlite"));
    }
    EXPECT_EQ(support::read_file(DB), before);
    // Looking into the old database must not leave a write-ahead log of SQLite beside it.
    EXPECT_FALSE(fs::exists("data/stimmwaage.sqlite-wal"));
    // Found out before the crawl: the site was not asked.
    EXPECT_EQ(mirror().requests().size(), requests_before);
  }
}

// --- the program ---------------------------------------------------------------------------

const fs::path PROGRAM = fs::path(STIMMWAAGE_BINARY_DIR) / "src" / "scrape_stimmwaage";

// scrape_stimmwaage started in a folder with its output in files; killed when still running
// at the end. The environment (with the mirror's address) is inherited.
struct Program : testing::ChildProgram {
  explicit Program(const fs::path& folder, std::vector<std::string> arguments = {})
      : ChildProgram(PROGRAM, folder, std::move(arguments)) {}
};

TEST_F(ScrapeRun, ProgramRejectsArgumentsWithAUsageLineButAnswersHelpAndVersion) {
  // The program does not accept --now: it ends with code 2 and puts the usage on the error stream,
  // leaving standard output empty.
  Program program(folder.path(), {"--now"});
  EXPECT_EQ(program.wait(), 2);
  EXPECT_THAT(program.err(), HasSubstr("usage:"));
  EXPECT_EQ(program.out(), "");
  for (const auto& [option, first_words] : {std::pair{"--help", "usage: scrape_stimmwaage"},
                                             std::pair{"--version", "scrape_stimmwaage "}}) {
    Program answering(folder.path(), {option});
    EXPECT_EQ(answering.wait(), 0) << option;
    EXPECT_THAT(answering.out(), ::testing::StartsWith(first_words));
  }
  // None of the three calls got as far as a run.
  EXPECT_FALSE(fs::exists(folder.path() / "data"));
}

TEST_F(ScrapeRun, ProgramPrintsTheCountsAndDatabasePathAndNoProgressOffATerminal) {
  Program program(folder.path());
  ASSERT_EQ(program.wait(), 0) << program.err();
  EXPECT_EQ(program.out(), fmt::format("pages=14 observations=105 values=2900 coalitions={}\ndata/stimmwaage.sqlite\n",
                                       count(DB, "SELECT count(*) FROM coalition_sums")));
  // The one warning: the Ipsos poll whose Sonstige cell lists 2,000 parties.
  EXPECT_EQ(program.err(), fmt::format("observation 105 ({}): 2008 parties of at least 1 %; coalitions only among "
                                       "the 16 largest\n", mirror().url("/umfragen/ipsos.htm")));
}

TEST_F(ScrapeRun, ProgramEndsWithTheErrorTextAndCodeOne) {
  fs::create_directories("data");
  support::write_file_atomically(DB, "not a database");
  Program program(folder.path());
  EXPECT_EQ(program.wait(), 1);
  EXPECT_THAT(program.err(), HasSubstr("data/stimmwaage.sqlite"));
  EXPECT_EQ(program.out(), "");
}

// The previous database as a reader finds it: whole, with every row of the first run.
void expect_complete_database(std::int64_t pages, std::int64_t coalitions) {
  // Checks the file's structure first and then the row counts, since a database with rows missing
  // could still be well formed.
  EXPECT_EQ(table_rows(DB, "PRAGMA integrity_check"), (std::vector<std::vector<Value>>{{"ok"}}));
  EXPECT_EQ(count(DB, "SELECT count(*) FROM pages"), pages);
  EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_observations"), static_cast<std::int64_t>(MIRROR_OBSERVATIONS));
  EXPECT_EQ(count(DB, "SELECT count(*) FROM poll_values"), static_cast<std::int64_t>(MIRROR_VALUES));
  EXPECT_EQ(count(DB, "SELECT count(*) FROM coalition_sums"), coalitions);
}

// Tells whether a file was replaced: a new file moved into its place has another inode, while
// writing into the old one keeps it. A missing file gives 0.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(ScrapeRun, KilledRunLeavesTheDatabaseReadableAndComplete) {
  // Gives the database that the killed runs must leave whole, and the counts to hold it to.
  const ScrapeCounts first = run();
  const auto pages = static_cast<std::int64_t>(first.pages);
  const auto coalitions = static_cast<std::int64_t>(first.coalitions);
  const auto requests = [] { return mirror().requests().size(); };

  // Says when to kill the program, judged by the mirror's request count and the database's inode
  // as they were before it started.
  struct Moment {
    const char* name;
    std::function<bool(std::size_t requests_at_start, ino_t database_at_start)> reached;
  };
  // Discovery makes 14 requests, so 4 is in the middle of it and 15 is the first page the run
  // fetches for itself.
  const std::vector<Moment> moments = {
      {"at start", [](std::size_t, ino_t) { return true; }},
      {"during discovery", [&](std::size_t at_start, ino_t) { return requests() >= at_start + 4; }},
      {"while fetching pages", [&](std::size_t at_start, ino_t) { return requests() >= at_start + 15; }},
      {"while the database is built",
       [](std::size_t, ino_t) {
         // With an error code, a data folder that is not there yields an empty iteration instead
         // of an exception.
         std::error_code missing;
         for (const auto& entry : fs::directory_iterator("data", missing)) {
           const std::string name = entry.path().filename().string();
           if (name.starts_with(".stimmwaage.sqlite.") && support::is_temporary_name(name)) return true;
         }
         return false;
       }},
      {"after the database was replaced", [](std::size_t, ino_t old) { return inode_of(DB) != old; }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    // Taken anew for each moment, as the mirror's request list keeps growing over the runs.
    const std::size_t at_start = requests();
    const ino_t database_at_start = inode_of(DB);
    Program program(folder.path());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The limit of 30 seconds ends the wait if the moment does not come. The very short sleep
    // makes it less likely that a brief moment slips by.
    while (!moment.reached(at_start, database_at_start) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    program.kill_now();
    const int status = program.wait();
    // The last moment is short: the run may have finished writing its tables by then.
    if (&moment != &moments.back()) {
      // A process ended by a signal is reported as 128 plus the signal number, here 137. Another
      // status means that the program ended before the kill.
      EXPECT_EQ(status, 128 + SIGKILL) << "the run was not interrupted";
    }
    // Holds for the last moment as well: the new database comes from the same unchanged site and
    // has the same counts.
    expect_complete_database(pages, coalitions);
  }
  // What a killed run left behind does not hinder the next one.
  EXPECT_EQ(run().observations, MIRROR_OBSERVATIONS);
  expect_complete_database(pages, coalitions);
}

}  // namespace
}  // namespace stimmwaage::scrape
