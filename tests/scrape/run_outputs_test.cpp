/*
 * Checks what a scrape writes besides its database: the CSV tables, the table of the latest named
 * coalitions, and the Markdown summary. small_run() builds one fixed set of pages, observations,
 * party values and coalition sums, and most tests pass that set, or an altered copy of it, to the
 * code under test. The results are compared with stored files or cell by cell. Tests that write
 * files do so in a temporary folder of their own.
 */
#include "scrape/csv_files.hpp"
#include "scrape/extraction_summary.hpp"
#include "scrape/latest_common_coalitions.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/temp_dir.hpp"
#include "scrape/coalition_rows.hpp"
#include "support/atomic_file.hpp"
#include "support/line_end.hpp"

namespace stimmwaage::scrape {
namespace {

using stimmwaage::testing::TempDir;

const std::filesystem::path EXPECTED = std::filesystem::path(STIMMWAAGE_TEST_DATA_DIR) / "expected" / "csv_report";

// The expected files are stored with "\n"; the writers end lines as the platform does.
std::string expected_text(const std::string& name) {
  // Without this the exact comparison would fail wherever lines end in something other than "\n".
  return support::with_platform_line_ends(support::read_file(EXPECTED / name));
}

// Makes an observation whose page, address and section agree with each other: "landtag" puts it on
// page 2, anything else on page 1. Fields not set here are left for the caller to fill.
Observation observation(std::int64_t id, std::string election_type, std::string page_kind,
                        std::string row_kind, std::optional<std::string> institute,
                        std::optional<std::string> date) {
  Observation o;
  o.observation_id = id;
  o.page_id = election_type == "landtag" ? 2 : 1;
  o.table_index = 1;
  o.row_index = id - 1;
  o.url = o.page_id == 1 ? "https://www.stimmwaage.example/umfragen/laender.htm"
                         : "https://www.stimmwaage.example/umfragen/landtage/bayern.htm";
  o.page_kind = stored_page_kind(page_kind);
  o.election_type = std::move(election_type);
  o.jurisdiction = "Bayern";
  o.section = o.page_id == 1 ? "Bayern (Bundestagswahl)" : "Bayern";
  o.row_kind = stored_row_kind(row_kind);
  o.institute = std::move(institute);
  o.publication_date = std::move(date);
  return o;
}

struct RunRecords {
  std::vector<Page> pages;
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
  std::vector<CoalitionRow> coalitions;
};

// The two Forsa polls differ in date, one GMS poll has no date, and one row is an election result:
// the cases that the choice of the latest poll has to tell apart. Id 4 is left out, so an id does
// not simply follow from the place in the list.
RunRecords small_run() {
  RunRecords run;
  // The comma in the first title and the quotes in the second force quoting in the CSV output.
  run.pages = {
      {1, "https://www.stimmwaage.example/umfragen/laender.htm", PageKind::bundestag_laender,
       "Umfragen, Bundesländer", "2025-02-23T19:05:09+01:00", "data/raw_html/laender.htm"},
      {2, "https://www.stimmwaage.example/umfragen/landtage/bayern.htm", PageKind::landtag,
       "Landtagswahl \"Bayern\"", "2025-02-23T19:05:10+01:00", "data/raw_html/bayern.htm"},
  };
  Observation newer = observation(1, "bundestag", "bundestag_laender", "poll", "Forsa", "2025-02-01");
  newer.client = "RTL";
  newer.fieldwork_text = "27.01.-31.01.";
  newer.fieldwork_start = "2025-01-27";
  newer.fieldwork_end = "2025-01-31";
  newer.method = "T";
  newer.sample_size = 1002;
  newer.undecided_percent = 18.0;
  newer.raw_meta_json = R"({"Institut": "Forsa", "Befragte": "1.002"})";
  Observation older = observation(2, "bundestag", "bundestag_laender", "poll", "Forsa", "2025-01-10");
  older.raw_meta_json = R"({"Institut": "Forsa"})";
  Observation result =
      observation(3, "bundestag", "bundestag_laender", "election_result", std::nullopt, "2021-09-26");
  result.client = "Bundestagswahl";
  result.raw_meta_json = "{}";
  Observation undated = observation(5, "landtag", "landtag", "poll", "GMS", std::nullopt);
  undated.raw_meta_json = "{}";
  Observation dated = observation(6, "landtag", "landtag", "poll", "GMS", "2024-11-30");
  dated.raw_meta_json = "{}";
  run.observations = {newer, older, result, undated, dated};
  auto add = [&](std::int64_t id, std::vector<std::pair<std::string, double>> shares) {
    for (auto& [party, percent] : shares) {
      // The raw text is made from the number, 17.5 becoming "17.5 %", so the two agree.
      run.values.push_back({id, party, percent, fmt::format("{} %", percent)});
    }
  };
  add(1, {{"CDU/CSU", 40}, {"SPD", 10}, {"GRUENE", 12}, {"AfD", 17.5}});
  add(2, {{"CDU/CSU", 41.5}, {"SPD", 11}, {"GRUENE", 12}});
  add(3, {{"CDU/CSU", 31.7}, {"SPD", 24.2}});
  add(5, {{"CSU", 40}, {"SPD", 9}, {"GRUENE", 14}, {"LINKE", 0.8}});
  add(6, {{"CSU", 42}, {"SPD", 8}, {"GRUENE", 13}});
  // Computed by the real function, so the observations and values must be complete before this
  // call.
  run.coalitions = coalition_rows(run.observations, run.values);
  return run;
}

TEST(WriteCsvs, WritesEveryTableOfARun) {
  TempDir out;
  const RunRecords run = small_run();
  write_csvs(run.pages, run.observations, run.values, run.coalitions, out.path());
  for (const char* name : {"pages.csv", "poll_observations.csv", "poll_values_long.csv", "poll_values_wide.csv",
                           "coalition_sums.csv", "coalition_sums_latest_common.csv"}) {
    EXPECT_EQ(support::read_file(out / name), expected_text(name)) << name;
  }
  // write_csvs is handed no failures, so it has none to list.
  EXPECT_FALSE(std::filesystem::exists(out / "fetch_failures.csv"));
}

TEST(WriteCsvs, LeavesOlderFilesWhoseDataIsMissing) {
  TempDir out;
  for (const char* name : {"poll_values_wide.csv", "coalition_sums.csv", "coalition_sums_latest_common.csv"}) {
    // The marker text shows afterwards whether the write touched these three files.
    support::write_file_atomically(out / name, "older\n");
  }
  const RunRecords run = small_run();
  // Without values and coalitions, the wide table and both coalition tables are skipped. The long
  // table is still written, as its heading line alone.
  write_csvs({}, run.observations, {}, {}, out.path());
  EXPECT_EQ(support::read_file(out / "poll_values_long.csv"),
            fmt::format("observation_id,party,percent,raw_value{}", support::LINE_END));
  for (const char* name : {"poll_values_wide.csv", "coalition_sums.csv", "coalition_sums_latest_common.csv"}) {
    EXPECT_EQ(support::read_file(out / name), "older\n") << name;
  }
  // With nothing at all, the two record tables have no columns.
  write_csvs({}, {}, {}, {}, out.path());
  EXPECT_EQ(support::read_file(out / "pages.csv"), support::read_file(out / "poll_observations.csv"));
  // Equal files could also share the same headings, so this rules out that a column name was
  // written.
  EXPECT_EQ(support::read_file(out / "pages.csv").find("page_id"), std::string::npos);
}

// Returns one column as text, with "<missing>" for a cell that is not a string, numbers included.
// A column name that is not found gives an index past the last column, and at() then throws as
// soon as there is a row.
std::vector<std::string> column_texts(const support::Table& table, const std::string& column) {
  const auto at = std::find(table.columns.begin(), table.columns.end(), column) - table.columns.begin();
  std::vector<std::string> texts;
  for (const auto& row : table.rows) {
    const auto* text = std::get_if<std::string>(&row.at(static_cast<std::size_t>(at)));
    texts.push_back(text != nullptr ? *text : "<missing>");
  }
  return texts;
}

TEST(LatestCommonCoalitions, KeepsTheLatestPollOfEachNamedCoalition) {
  const RunRecords run = small_run();
  // Eight rows remain: four from observation 1 and four from observation 5. SPD-Gruene comes twice
  // because the Bundestag poll and the Landtag poll each keep their own, although both are for
  // Bayern.
  const support::Table latest = latest_common_coalitions(run.observations, run.coalitions);
  // The election result and the poll of 2025-01-10 are gone; the undated poll counts as latest.
  EXPECT_EQ(column_texts(latest, "coalition_name"),
            (std::vector<std::string>{"Union-Gruene", "Union-SPD", "SPD-Gruene", "Kenia", "CSU-Gruene",
                                      "CSU-SPD", "SPD-Gruene", "Kenia/CSU"}));
  EXPECT_EQ(column_texts(latest, "publication_date"),
            (std::vector<std::string>{"2025-02-01", "2025-02-01", "2025-02-01", "2025-02-01", "<missing>",
                                      "<missing>", "<missing>", "<missing>"}));
  EXPECT_EQ(latest.columns.back(), "institute");
  EXPECT_EQ(latest.columns.size(), 16u);
}

TEST(LatestCommonCoalitions, OnEqualDatesTheLaterRowWins) {
  RunRecords run = small_run();
  // Gives observation 2 the date of observation 1, so the date alone cannot decide and the place
  // in the list has to.
  run.observations[1].publication_date = "2025-02-01";
  const support::Table latest = latest_common_coalitions(run.observations, run.coalitions);
  ASSERT_FALSE(latest.rows.empty());
  EXPECT_EQ(std::get<std::int64_t>(latest.rows[0][0]), 2);
}

TEST(LatestCommonCoalitions, EmptyWithoutNamedCoalitionsOrPolls) {
  const RunRecords run = small_run();
  // Resetting the names leaves the sums in place, which shows that unnamed coalitions alone give
  // an empty table, without even columns.
  std::vector<CoalitionRow> unnamed = run.coalitions;
  for (CoalitionRow& row : unnamed) row.coalition_name.reset();
  for (const auto& table : {latest_common_coalitions(run.observations, unnamed),
                            latest_common_coalitions({}, run.coalitions)}) {
    EXPECT_TRUE(table.columns.empty());
    EXPECT_TRUE(table.rows.empty());
  }
  // Named rows of election results only: the columns stay, no row does.
  const auto results_only = latest_common_coalitions({run.observations[2]}, run.coalitions);
  EXPECT_EQ(results_only.columns.size(), 16u);
  EXPECT_TRUE(results_only.rows.empty());
}

TEST(Summary, ReportsCountsScopesDatesAndParties) {
  const RunRecords run = small_run();
  // The site and the time are passed in, so the text can match a stored file exactly.
  EXPECT_EQ(summary_text(run.pages, run.observations, run.values, run.coalitions, "stimmwaage.example",
                         "2025-02-23T19:06:00+01:00"),
            expected_text("extraction_summary.md"));
}

TEST(Summary, WithoutDataEndsAfterTheCaveat) {
  EXPECT_EQ(summary_text({}, {}, {}, {}, "stimmwaage.example", "2025-02-23T19:06:00+01:00"),
            expected_text("extraction_summary_empty.md"));
}

TEST(Summary, ListsAtMostThirtyPartiesMostFrequentFirst) {
  std::vector<PartyValue> values;
  for (int party = 0; party < 35; ++party) {
    // The party number modulo 3, plus one, is its row count: P00 gets 1, P01 gets 2, P02 gets 3.
    for (int row = 0; row <= party % 3; ++row) {
      values.push_back({row, fmt::format("P{:02}", party), 1.0, ""});
    }
  }
  const std::string text = summary_text({}, {}, values, {}, "stimmwaage.example", "now");
  // Cuts off the text before the party table. Counting line breaks up to the end works because
  // nothing follows the table.
  const std::string table = text.substr(text.find("| party"));
  // Header, rule and 30 rows: the 11 parties with 3 rows, the 12 with 2, and 7 of those with 1.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2 + 30);
  EXPECT_NE(table.find("| P02   | 3    |\n| P05   | 3    |"), std::string::npos);
  // P34, the last party with two rows, is followed by P00, the first with one; parties with equal
  // counts stand in ascending order here.
  EXPECT_NE(table.find("| P34   | 2    |\n| P00   | 1    |"), std::string::npos);
  EXPECT_NE(table.find("| P18   | 1    |"), std::string::npos);
  // P00, P03, P06, P09, P12, P15 and P18 fill the last seven places, so P21 is the first one cut.
  EXPECT_EQ(table.find("| P21 "), std::string::npos);
}

TEST(Summary, WriteSummaryNamesTheSiteAndEndsWithALineBreak) {
  TempDir out;
  write_summary({}, {}, {}, {}, out.path(), "umfragen.example");
  const std::string text = support::read_file(out / "extraction_summary.md");
  std::string heading = "# umfragen.example extraction summary";
  // Index 2 is the first letter after "# ", so the heading is expected to begin with
  // "Umfragen.example". The cast keeps the argument of toupper within its defined range where char
  // is signed.
  heading[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(heading[2])));
  EXPECT_EQ(text.substr(0, heading.size()), heading);
  // The closing empty line of the last block makes exactly one final line break.
  EXPECT_TRUE(text.ends_with("screening metric." + std::string(support::LINE_END)));
  EXPECT_FALSE(text.ends_with(std::string(support::LINE_END) + std::string(support::LINE_END)));
  // write_summary is given no time, so the test checks only the leading digit of the year.
  EXPECT_NE(text.find("Fetched at: 2"), std::string::npos);
}

}  // namespace
}  // namespace stimmwaage::scrape
