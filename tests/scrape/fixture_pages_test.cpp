// Every page of the local mirror read as a scrape run reads it: decoded as fetched, its tables
// read, and each table handed to the normaliser that the page kind and position choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/body_decoding.hpp"
#include "support/html_document.hpp"

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

// Put in front of the path handed to run_page. The page kind is derived from the resulting
// address, so it has to look like one of the site and not like a file of the mirror.
const std::string SITE = "https://www.stimmwaage.example";

// Holds copies of the records that one table contributed. run_page fills the observations and
// values but leaves next_id inside the records untouched, so read that from PageRun.
struct TableRun {
  std::int64_t table_index = 0;
  NormalizedRecords records;
};

// The observations and values cover the whole page in reading order; the tables hold the same
// records once more, split up. next_id is the first id still free after this page.
struct PageRun {
  std::string url;
  std::string title;
  std::vector<TableRun> tables;
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
  std::int64_t next_id = 1;
};

// The mirror serves its files as text/html without a charset, as the site does.
std::string fetched_text(std::string_view file) {
  // The files are read as raw bytes and decoded afterwards, so the encoding is worked out from the
  // content exactly where a fetched page would need it.
  const std::filesystem::path path = std::filesystem::path(STIMMWAAGE_TEST_DATA_DIR) / "mirror" / file;
  return support::decode_body(support::read_file(path), "text/html");
}

// The page as the scrape run normalises it, with each table's share of the records beside.
PageRun run_page(std::string_view file, std::string_view path, std::int64_t page_id = 1,
                 std::int64_t next_id = 1) {
  PageRun run;
  // File and path are separate arguments because they differ for directory pages:
  // umfragen/index.htm is served as /umfragen/.
  run.url = SITE + std::string(path);
  const support::HtmlDocument document = support::HtmlDocument::parse(fetched_text(file));
  run.title = page_heading(document);
  const Page page{page_id, run.url, page_kind(run.url), run.title, "", ""};
  const std::vector<StructuredTable> tables = read_tables(document);
  // The page is normalised in one call, as in a real run, and not table by table. Which normaliser
  // a table gets depends on its position, and the ids have to run on from one table to the next.
  NormalizedRecords records = normalize_page(page, document, tables, next_id);
  run.next_id = records.next_id;
  run.observations = std::move(records.observations);
  run.values = std::move(records.values);
  // A table without observations gets an entry too. Tests can therefore count the tables of a page
  // and state that a certain one yields nothing.
  for (std::size_t index = 0; index < tables.size(); ++index) {
    TableRun table{static_cast<std::int64_t>(index), {}};
    // A value knows its observation but not its table, so the ids found in this table are gathered
    // first and then used to pick the values.
    std::set<std::int64_t> ids;
    for (const Observation& observation : run.observations) {
      if (observation.table_index != table.table_index) continue;
      table.records.observations.push_back(observation);
      ids.insert(observation.observation_id);
    }
    for (const PartyValue& value : run.values) {
      if (ids.contains(value.observation_id)) table.records.values.push_back(value);
    }
    run.tables.push_back(std::move(table));
  }
  return run;
}

std::size_t count_kind(const PageRun& run, std::string_view row_kind) {
  return static_cast<std::size_t>(std::count_if(run.observations.begin(), run.observations.end(),
                                                [&](const Observation& o) { return row_kind_name(o.row_kind) == row_kind; }));
}

std::vector<std::int64_t> row_indexes(const std::vector<Observation>& observations) {
  std::vector<std::int64_t> rows;
  for (const Observation& observation : observations) rows.push_back(observation.row_index);
  return rows;
}

// Writes each value as party, number and raw text, for example "PARTEI=1.5[PARTEI 1,5 %]", so one
// comparison covers the party key, the parsed figure and the text it came from.
std::vector<std::string> values_of(const PageRun& run, std::int64_t id) {
  std::vector<std::string> texts;
  for (const PartyValue& value : run.values) {
    if (value.observation_id != id) continue;
    std::ostringstream text;
    text << value.party << "=" << value.percent << "[" << value.raw_value << "]";
    texts.push_back(text.str());
  }
  return texts;
}

// The result points into the run, which has to outlive it. An unknown index throws, which
// GoogleTest reports as a failure of that test.
const TableRun& table_at(const PageRun& run, std::int64_t index) {
  const auto found = std::find_if(run.tables.begin(), run.tables.end(),
                                  [&](const TableRun& table) { return table.table_index == index; });
  if (found == run.tables.end()) throw std::out_of_range("no table " + std::to_string(index));
  return *found;
}

// Ids run without gaps from the first one handed in, in reading order, and every value
// belongs to an observation of the page.
void expect_consecutive_ids(const PageRun& run, std::int64_t first_id) {
  // For a page without observations the counter never moves, so next_id must then equal the id
  // handed in.
  std::int64_t expected = first_id;
  for (const Observation& observation : run.observations) EXPECT_EQ(observation.observation_id, expected++);
  EXPECT_EQ(run.next_id, expected);
  for (const PartyValue& value : run.values) {
    EXPECT_GE(value.observation_id, first_id);
    EXPECT_LT(value.observation_id, run.next_id);
  }
}

// The middle one of three tables has a column per institute and one for the last election, hence
// seven polls and one result.
TEST(FixturePages, FederalOverviewGivesOnePollPerInstituteColumn) {
  const PageRun run = run_page("umfragen/index.htm", "/umfragen/", 1, 1);
  EXPECT_EQ(run.title, "Sonntagsfrage Bundestagswahl");
  ASSERT_EQ(run.tables.size(), 3u);
  EXPECT_TRUE(table_at(run, 0).records.observations.empty());
  EXPECT_TRUE(table_at(run, 2).records.observations.empty());
  ASSERT_EQ(run.observations.size(), 8u);
  EXPECT_EQ(run.values.size(), 68u);
  EXPECT_EQ(count_kind(run, "poll"), 7u);
  EXPECT_EQ(count_kind(run, "election_result"), 1u);
  expect_consecutive_ids(run, 1);
  // A row index of -1 marks an observation that was read from a column and so has no row of its
  // own.
  EXPECT_EQ(row_indexes(run.observations), std::vector<std::int64_t>(8, -1));

  std::vector<std::string> institutes;
  for (const Observation& observation : run.observations) institutes.push_back(observation.institute.value_or("-"));
  // The closing "-" is the fallback of value_or: the election column has no institute, and its
  // heading appears as the client instead.
  EXPECT_EQ(institutes, (std::vector<std::string>{"Allensbach", "Verian (Emnid)", "Forsa", "Forsch'gr. Wahlen",
                                                  "Infratest dimap", "INSA", "YouGov", "-"}));
  const Observation& allensbach = run.observations.front();
  EXPECT_EQ(allensbach.publication_date, Text("2024-03-14"));
  // A column has no row of cells to record, so its metadata consists of the column heading and the
  // date.
  EXPECT_EQ(allensbach.raw_meta_json, "{\"source_column\": \"Allensbach\", \"date\": \"2024-03-14\"}");
  EXPECT_EQ(values_of(run, 1),
            (std::vector<std::string>{"CDU/CSU=31[31 %]", "SPD=15[15 %]", "GRUENE=13[13 %]", "FDP=5[5 %]",
                                      "LINKE=3[3 %]", "AfD=18[18 %]", "BSW=5[5 %]", "SONSTIGE=10[10 %]"}));
  const Observation& election = run.observations.back();
  EXPECT_EQ(election.client, Text("Bundestagswahl"));
  EXPECT_EQ(election.publication_date, Text("2021-09-26"));
  EXPECT_EQ(election.section, "Bundestag");
  EXPECT_EQ(election.table_index, 1);
}

TEST(FixturePages, WindowsEncodedInstitutePageUsesTheTitleAsInstitute) {
  // Six observations starting at 20 take the ids 20 to 25, which leaves 26 as the next one.
  const PageRun run = run_page("umfragen/allensbach.htm", "/umfragen/allensbach.htm", 5, 20);
  EXPECT_EQ(run.title, "Allensbach (Institut für Demoskopie)");
  ASSERT_EQ(run.observations.size(), 6u);
  EXPECT_EQ(run.values.size(), 47u);
  EXPECT_EQ(count_kind(run, "poll"), 5u);
  expect_consecutive_ids(run, 20);
  EXPECT_EQ(row_indexes(run.observations), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));

  std::vector<double> undecided;
  // The fallback of -1 cannot be a real share, so a missing figure would stand out in the
  // comparison.
  for (const Observation& observation : run.observations) undecided.push_back(observation.undecided_percent.value_or(-1));
  EXPECT_EQ(undecided, (std::vector<double>{22, 24, 25, 26, 27, 23.4}));

  const Observation& first = run.observations.front();
  EXPECT_EQ(first.page_id, 5);
  EXPECT_EQ(first.table_index, 1);
  // The institute is the heading without the part in brackets, while the section below keeps the
  // full heading.
  EXPECT_EQ(first.institute, Text("Allensbach"));
  EXPECT_EQ(first.section, "Allensbach (Institut für Demoskopie)");
  EXPECT_EQ(first.publication_date, Text("2024-03-14"));
  // The cell reads "F • 1.034": the letter becomes the method, and the point is a thousands
  // separator, not a decimal one.
  EXPECT_EQ(first.sample_size, 1034);
  EXPECT_EQ(first.method, Text("F"));
  EXPECT_EQ(first.fieldwork_text, Text("01.–12.03."));
  // The text "01.–12.03." names no year, and for the first day no month either. Both dates are
  // completed, here to March 2024, the month and year of publication.
  EXPECT_EQ(first.fieldwork_start, Text("2024-03-01"));
  EXPECT_EQ(first.fieldwork_end, Text("2024-03-12"));
  // The metadata keeps the cells as they were read, in column order, including the dash that is no
  // figure. A column without a heading is listed under a name made from its position, here
  // "Unnamed: 1".
  EXPECT_EQ(first.raw_meta_json,
            "{\"Datum\": \"14.03.2024\", \"Unnamed: 1\": \"\", \"CDU/CSU\": \"31 %\", \"SPD\": \"15 %\", "
            "\"GRÜNE\": \"13 %\", \"FDP\": \"5 %\", \"DIE LINKE\": \"3 %\", \"AfD\": \"18 %\", \"FW\": \"–\", "
            "\"BSW\": \"5 %\", \"Sonstige\": \"10 %\", \"Nichtwähler/ Unentschl.\": \"22 %\", "
            "\"Befragte\": \"F • 1.034\", \"Zeitraum\": \"01.–12.03.\"}");

  // The page's institute is the only name the election row has, so it becomes its client.
  const Observation& election = run.observations.back();
  EXPECT_EQ(election.row_kind, RowKind::election_result);
  EXPECT_EQ(election.institute, std::nullopt);
  EXPECT_EQ(election.client, Text("Allensbach"));
  EXPECT_EQ(election.publication_date, Text("2021-09-26"));
  EXPECT_EQ(election.sample_size, std::nullopt);
}

TEST(FixturePages, InstitutePageWithHiddenNestedAndEmptyTables) {
  const PageRun run = run_page("umfragen/forsa.htm", "/umfragen/forsa.htm", 6, 1);
  EXPECT_EQ(run.title, "Forsa (Gesellschaft für Sozialforschung und statistische Analysen)");
  ASSERT_EQ(run.tables.size(), 3u);
  EXPECT_TRUE(table_at(run, 2).records.observations.empty());
  const std::vector<Observation>& polls = table_at(run, 1).records.observations;
  ASSERT_EQ(polls.size(), 9u);
  EXPECT_EQ(run.values.size(), 78u);
  EXPECT_EQ(count_kind(run, "poll"), 8u);
  // The hidden row is not counted, and the duplicated row is still read twice.
  EXPECT_EQ(row_indexes(polls), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Rows 3 and 4 are the duplicated pair. Normalising keeps both; removing one is the task of
  // deduplicate_observations.
  EXPECT_EQ(polls[3].publication_date, polls[4].publication_date);
  EXPECT_EQ(values_of(run, polls[3].observation_id), values_of(run, polls[4].observation_id));
  for (const Observation& poll : polls) {
    if (poll.row_kind == RowKind::poll) {
      EXPECT_EQ(poll.institute, Text("Forsa"));
      EXPECT_EQ(poll.method, Text("T"));
    }
  }
  EXPECT_EQ(polls[5].publication_date, Text("2024-02-13"));
  // A minus sign alone is no figure; a change below the figure is not read as one.
  const std::vector<std::string> january = values_of(run, polls[6].observation_id);
  // Eight values are left because the BSW cell yields none. A zero in its place would claim a
  // measured result.
  EXPECT_EQ(january.size(), 8u);
  EXPECT_TRUE(std::none_of(january.begin(), january.end(), [](const std::string& v) { return v.starts_with("BSW"); }));
  const std::vector<std::string> december = values_of(run, polls[7].observation_id);
  ASSERT_GE(december.size(), 2u);
  // The figure is 31 and the change of +1 remains visible only in the raw text.
  EXPECT_EQ(december[0], "CDU/CSU=31[31 % (+1)]");
  EXPECT_EQ(december[1], "SPD=14[14 % (-1)]");
  EXPECT_EQ(polls[7].fieldwork_start, Text("2023-12-12"));
  EXPECT_EQ(polls[8].row_kind, RowKind::election_result);
  // As on the Allensbach page, the election row takes the page's institute as its client.
  EXPECT_EQ(polls[8].client, Text("Forsa"));
}

TEST(FixturePages, YearlyArchiveHasAnOverviewAndARowTable) {
  // Starts at 100 so that the ids of the two tables can be told from row or table numbers.
  const PageRun run = run_page("umfragen/archiv/2021.htm", "/umfragen/archiv/2021.htm", 7, 100);
  const std::vector<Observation>& columns = table_at(run, 1).records.observations;
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(table_at(run, 1).records.values.size(), 35u);
  std::vector<std::string> kinds;
  for (const Observation& observation : columns) kinds.emplace_back(row_kind_name(observation.row_kind));
  EXPECT_EQ(kinds, (std::vector<std::string>{"poll", "poll", "poll", "average", "election_result"}));
  // The overview table is read by columns and the one after it by rows, so one page contains both
  // -1 and real row indexes.
  EXPECT_EQ(row_indexes(columns), std::vector<std::int64_t>(5, -1));
  EXPECT_EQ(columns[2].institute, Text("INSA"));
  EXPECT_EQ(columns[2].sample_size, 2012);
  EXPECT_EQ(columns[2].method, Text("O"));
  EXPECT_EQ(columns[2].page_kind, PageKind::bundestag_archive);
  // The average keeps its heading as institute name but has no date and no sample size. Its own
  // row kind lets later code tell it from a poll.
  EXPECT_EQ(columns[3].institute, Text("Mittelwert"));
  EXPECT_EQ(columns[3].publication_date, std::nullopt);
  EXPECT_EQ(columns[3].sample_size, std::nullopt);
  EXPECT_EQ(columns[4].client, Text("Bundestagswahl 2021"));
  EXPECT_EQ(columns[4].institute, std::nullopt);

  const std::vector<Observation>& rows = table_at(run, 2).records.observations;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(table_at(run, 2).records.values.size(), 21u);
  // The five columns used 100 to 104, so the second table goes on with 105 and does not start
  // afresh.
  EXPECT_EQ(rows.front().observation_id, 105);
  EXPECT_EQ(rows[2].institute, Text("Forschungsgruppe Wahlen"));
  EXPECT_EQ(rows[2].publication_date, Text("2021-09-23"));
  EXPECT_EQ(rows[2].section, run.title);
  EXPECT_EQ(rows[2].row_index, 2);
  EXPECT_EQ(rows[2].table_index, 2);
  expect_consecutive_ids(run, 100);
}

TEST(FixturePages, FederalPollsByStateWalkTheStateBlocks) {
  const PageRun run = run_page("umfragen/laender.htm", "/umfragen/laender.htm", 3, 1);
  const std::vector<Observation>& states = table_at(run, 1).records.observations;
  ASSERT_EQ(states.size(), 9u);
  EXPECT_EQ(table_at(run, 1).records.values.size(), 69u);
  // The gaps belong to rows that give no observation but are still counted, such as 0 to 2 and 6.
  // The hidden row on the Forsa page, in contrast, is left out of the count.
  EXPECT_EQ(row_indexes(states), (std::vector<std::int64_t>{3, 4, 5, 7, 10, 11, 13, 16, 17}));
  std::vector<std::string> jurisdictions;
  for (const Observation& observation : states) jurisdictions.push_back(observation.jurisdiction);
  // The state is not taken from the page address but changes within the table, so each row must
  // get the state of the block it stands in.
  EXPECT_EQ(jurisdictions, (std::vector<std::string>{"Bayern", "Bayern", "Bayern", "Bayern",
                                                     "Nordrhein-Westfalen", "Nordrhein-Westfalen",
                                                     "Nordrhein-Westfalen", "Thueringen", "Thueringen"}));
  EXPECT_EQ(states[0].institute, Text("GMS"));
  EXPECT_EQ(states[0].client, Text("Münchner Abendblatt"));
  EXPECT_EQ(states[0].publication_date, Text("2024-03-12"));
  EXPECT_EQ(states[0].sample_size, 1005);
  EXPECT_EQ(states[0].fieldwork_start, Text("2024-03-05"));
  EXPECT_EQ(states[0].section, "Bayern (Bundestagswahl)");
  EXPECT_EQ(states[1].institute, Text("Infratest dimap"));
  EXPECT_EQ(states[1].sample_size, 1168);
  EXPECT_EQ(states[2].row_kind, RowKind::election_result);
  // The client keeps the whole label of the election row, and the date is also read from it:
  // 26.09.2021 becomes 2021-09-26.
  EXPECT_EQ(states[2].client, Text("Bundestagswahl am 26.09.2021"));
  EXPECT_EQ(states[2].publication_date, Text("2021-09-26"));
  EXPECT_EQ(states[5].institute, Text("Forsa"));
  // A row that names just the institute has no client at all, as opposed to the first row, where
  // both are given.
  EXPECT_EQ(states[5].client, std::nullopt);
  EXPECT_EQ(states[7].section, "Thueringen (Bundestagswahl)");
  for (const Observation& observation : states) EXPECT_EQ(observation.page_kind, PageKind::bundestag_laender);
  expect_consecutive_ids(run, 1);
}

// No ids are used up by this page, so the following page starts with the same id this one was
// given.
TEST(FixturePages, StateIndexGivesNoObservations) {
  const PageRun run = run_page("umfragen/landtage/index.htm", "/umfragen/landtage/");
  EXPECT_TRUE(run.observations.empty());
  EXPECT_EQ(run.next_id, 1);
  // Its tables are there all the same; only the page kind keeps them from the normalisers.
  EXPECT_GE(read_tables(fetched_text("umfragen/landtage/index.htm")).size(), 2u);
}

// On these pages every observation has the state as its jurisdiction and "landtag" as its election
// type. The second page is run with the next id of the first to show that numbering goes on across
// pages.
TEST(FixturePages, StateParliamentPages) {
  const PageRun bayern = run_page("umfragen/landtage/bayern.htm", "/umfragen/landtage/bayern.htm", 8, 1);
  ASSERT_EQ(bayern.observations.size(), 5u);
  EXPECT_EQ(bayern.values.size(), 45u);
  EXPECT_EQ(count_kind(bayern, "poll"), 4u);
  for (const Observation& observation : bayern.observations) {
    EXPECT_EQ(observation.jurisdiction, "Bayern");
    EXPECT_EQ(observation.election_type, "landtag");
  }
  const Observation& gms = bayern.observations.front();
  EXPECT_EQ(gms.client, Text("Münchner Abendblatt"));
  // The last entries show where small parties come from: they share one cell, so their raw text
  // includes the name, as in "ÖDP 2 %", while FW has its own column here and shows the bare
  // figure.
  EXPECT_EQ(values_of(bayern, gms.observation_id),
            (std::vector<std::string>{"CSU=40[40 %]", "GRUENE=14[14 %]", "FW=14[14 %]", "AfD=14[14 %]",
                                      "SPD=8[8 %]", "FDP=2[2 %]", "LINKE=1[1 %]", "BSW=3[3 %]",
                                      "OEDP=2[ÖDP 2 %]", "VOLT=1[Volt 1 %]", "SONSTIGE=1[Sonst. 1 %]"}));
  EXPECT_EQ(bayern.observations[1].institute, Text("Forschungsgruppe Wahlen"));
  EXPECT_EQ(bayern.observations[2].client, std::nullopt);
  const Observation& election = bayern.observations[3];
  EXPECT_EQ(election.row_kind, RowKind::election_result);
  // The election row does not end the table. One more poll follows it and is still read.
  EXPECT_EQ(election.row_index, 3);
  EXPECT_EQ(election.client, Text("Landtagswahl am 08.10.2023"));
  EXPECT_EQ(election.publication_date, Text("2023-10-08"));
  EXPECT_EQ(election.sample_size, 2023);

  const PageRun nrw = run_page("umfragen/landtage/nrw.htm", "/umfragen/landtage/nrw.htm", 9, bayern.next_id);
  ASSERT_EQ(nrw.observations.size(), 4u);
  EXPECT_EQ(nrw.values.size(), 32u);
  // Bavaria used the ids 1 to 5, so this page has to begin with 6.
  expect_consecutive_ids(nrw, 6);
  const Observation& insa = nrw.observations.front();
  EXPECT_EQ(insa.jurisdiction, "Nordrhein-Westfalen");
  EXPECT_EQ(insa.client, Text("Westdeutsche Post"));
  EXPECT_EQ(insa.publication_date, Text("2024-03-13"));
  EXPECT_EQ(insa.sample_size, 1000);
  EXPECT_EQ(insa.method, Text("O"));
  EXPECT_EQ(insa.fieldwork_start, Text("2024-03-06"));
  EXPECT_EQ(insa.fieldwork_end, Text("2024-03-12"));
  // Only the start is compared. The heading "Auftrag- geber" is kept with its hyphen and space,
  // because the metadata records headings as they were read.
  EXPECT_TRUE(insa.raw_meta_json.starts_with(
      "{\"Institut\": \"INSA\", \"Auftrag- geber\": \"Westdeutsche Post\", \"Veröffentl.\": \"13.03.2024\", "))
      << insa.raw_meta_json;
  const std::vector<std::string> forsa = values_of(nrw, nrw.observations[2].observation_id);
  // Here FW comes from the shared cell, so its raw text carries the name, unlike on the Bavarian
  // page. The party key is the same in both cases.
  EXPECT_EQ(std::vector<std::string>(forsa.end() - 3, forsa.end()),
            (std::vector<std::string>{"FW=2[FW 2 %]", "TIERSCHUTZ=1[Tierschutz 1 %]", "SONSTIGE=3[Sonst. 3 %]"}));
}

TEST(FixturePages, EuropeanPageJoinsASpannedUnionFigure) {
  const PageRun run = run_page("umfragen/europawahl.htm", "/umfragen/europawahl.htm", 4, 1);
  ASSERT_EQ(run.observations.size(), 5u);
  EXPECT_EQ(run.values.size(), 50u);
  for (const Observation& observation : run.observations) EXPECT_EQ(observation.election_type, "europawahl");
  const std::vector<std::string> insa = values_of(run, 1);
  // This poll gives CDU and CSU separately, so no joint entry is made for it.
  EXPECT_EQ(insa.front(), "CDU=24[24 %]");
  EXPECT_EQ(std::vector<std::string>(insa.end() - 3, insa.end()),
            (std::vector<std::string>{"VOLT=2[Volt 2 %]", "PARTEI=1.5[PARTEI 1,5 %]", "SONSTIGE=6.5[Sonst. 6,5 %]"}));
  const std::vector<std::string> forsa = values_of(run, 2);
  ASSERT_EQ(forsa.size(), 9u);
  EXPECT_EQ(forsa.front(), "SPD=15[15 %]");
  // One cell spans the CDU and CSU columns and is therefore read twice, as "30 % | 30 %". It must
  // count once, as 30 for the union and not as 60 or as two parties. The joined entry is added
  // after the other parties.
  EXPECT_EQ(forsa.back(), "CDU/CSU=30[30 % | 30 %]");
  const std::vector<std::string> election = values_of(run, 5);
  // Two separate figures are not added up: 22.6 and 6.3 stay two entries, although the poll above
  // has a joint one.
  EXPECT_EQ(election[0], "CDU=22.6[22,6 %]");
  EXPECT_EQ(election[1], "CSU=6.3[6,3 %]");
  EXPECT_EQ(run.observations[4].row_kind, RowKind::election_result);
  EXPECT_EQ(run.observations[4].publication_date, Text("2019-05-26"));
}

TEST(FixturePages, IdsRunOnAcrossTheWholeMirrorInCrawlOrder) {
  // The order is that of the first nine pages in the crawl test. Changing it would shift the ids
  // but not the totals below.
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"umfragen/index.htm", "/umfragen/"},
      {"umfragen/landtage/index.htm", "/umfragen/landtage/"},
      {"umfragen/laender.htm", "/umfragen/laender.htm"},
      {"umfragen/europawahl.htm", "/umfragen/europawahl.htm"},
      {"umfragen/allensbach.htm", "/umfragen/allensbach.htm"},
      {"umfragen/forsa.htm", "/umfragen/forsa.htm"},
      {"umfragen/archiv/2021.htm", "/umfragen/archiv/2021.htm"},
      {"umfragen/landtage/bayern.htm", "/umfragen/landtage/bayern.htm"},
      {"umfragen/landtage/nrw.htm", "/umfragen/landtage/nrw.htm"},
  };
  std::int64_t next_id = 1;
  std::size_t observations = 0;
  std::size_t values = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Each page gets the id at which the one before it stopped, and its position counted from 1 as
    // page id.
    const PageRun run = run_page(pages[i].first, pages[i].second, static_cast<std::int64_t>(i + 1), next_id);
    expect_consecutive_ids(run, next_id);
    next_id = run.next_id;
    observations += run.observations.size();
    values += run.values.size();
  }
  // One number per page that yields observations; the state index adds nothing. The sum is 54, so
  // the next free id is 55.
  EXPECT_EQ(observations, 8u + 9u + 5u + 6u + 9u + 8u + 5u + 4u);
  EXPECT_EQ(next_id, static_cast<std::int64_t>(observations) + 1);
  // The 56 belongs to the yearly archive and combines the 35 values of its overview with the 21 of
  // its row table.
  EXPECT_EQ(values, 68u + 69u + 50u + 47u + 78u + 56u + 45u + 32u);
}

TEST(FixturePages, LongLatin1InstitutePageKeepsItsUmlautHeadings) {
  const PageRun run = run_page("umfragen/verian.htm", "/umfragen/verian.htm", 11, 1);
  EXPECT_EQ(run.title, "Verian (früher Emnid)");
  ASSERT_EQ(run.observations.size(), 41u);
  EXPECT_EQ(run.values.size(), 368u);
  EXPECT_EQ(count_kind(run, "poll"), 40u);
  std::set<std::string> parties;
  for (const PartyValue& value : run.values) parties.insert(value.party);
  // Compares the complete set, so a heading spoiled by wrong decoding would show up as an unknown
  // or a missing party.
  EXPECT_EQ(parties, (std::set<std::string>{"AfD", "BSW", "CDU/CSU", "FDP", "FW", "GRUENE", "LINKE", "SONSTIGE", "SPD"}));
  for (const Observation& observation : run.observations) {
    // U+FFFD is what a decoder puts in place of bytes it cannot read, so finding it in the
    // metadata would mean the page was decoded with the wrong encoding.
    EXPECT_EQ(observation.raw_meta_json.find("\ufffd"), std::string::npos) << observation.raw_meta_json;
    EXPECT_TRUE(observation.undecided_percent.has_value());
  }
  EXPECT_EQ(run.observations.front().institute, Text("Verian"));
  EXPECT_EQ(run.observations.front().sample_size, 1000);
}

TEST(FixturePages, RowsAfterACellWithANulByteAreRead) {
  const PageRun run = run_page("umfragen/yougov.htm", "/umfragen/yougov.htm", 12, 1);
  std::vector<std::string> dates;
  for (const Observation& observation : run.observations) dates.push_back(observation.publication_date.value_or("-"));
  // All four dates must be there: the NUL byte stands in the second row, so the last two prove
  // that reading did not end at it.
  EXPECT_EQ(dates, (std::vector<std::string>{"2024-03-13", "2024-02-14", "2024-01-17", "2023-12-13"}));
  EXPECT_EQ(run.values.size(), 35u);
  // The NUL byte appears as U+FFFD in the raw text, and the figure in front of it is still read as
  // 7.
  EXPECT_EQ(values_of(run, 2).back(), "SONSTIGE=7[7 %\ufffd]");
}

// The deep nest sits in the middle of the poll table. The two polls below it have to be found as
// well, which is why their dates are checked one by one.
TEST(FixturePages, RowsAfterACellOfThreeHundredNestedTablesAreRead) {
  const PageRun run = run_page("umfragen/gms.htm", "/umfragen/gms.htm", 13, 1);
  ASSERT_EQ(run.observations.size(), 4u);
  EXPECT_EQ(run.values.size(), 35u);
  EXPECT_EQ(run.observations[2].publication_date, Text("2024-01-25"));
  EXPECT_EQ(run.observations[3].publication_date, Text("2023-12-14"));
  const std::vector<RawTableRows> raw = raw_table_rows_from_html(fetched_text("umfragen/gms.htm"));
  ASSERT_EQ(raw.size(), 302u);
  // Rows of nested tables are listed in the outer table only down to MAX_LISTED_NESTING levels.
  // Without that limit each outer table would repeat the rows of the whole nest beneath it.
  EXPECT_EQ(raw[1].size(), 6u + MAX_LISTED_NESTING);  // header, four polls, the nested row and four levels below
  EXPECT_EQ(raw.back(), (RawTableRows{{"Fußnote"}}));
}

TEST(FixturePages, APageOfUnclosedNestedTablesKeepsThePollsBeforeTheNest) {
  // Does not use run_page, because the file lies outside the mirror folder. The address set below
  // is that of the GMS page, so that page_kind picks the usual normaliser.
  const std::string html = support::read_file(std::filesystem::path(STIMMWAAGE_TEST_DATA_DIR) / "hostile" /
                                              "unclosed_nested_tables.htm");
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  const std::vector<StructuredTable> tables = read_tables(document);
  ASSERT_EQ(tables.size(), 869u);  // the title, the poll table and 867 levels of nesting
  const std::string url = SITE + "/umfragen/gms.htm";
  const NormalizedRecords records = normalize_page(Page{1, url, page_kind(url), "GMS", "", ""}, document, tables, 1);
  // The nest swallows whatever follows it, but the two polls that precede it must not be lost.
  ASSERT_EQ(records.observations.size(), 2u);
  EXPECT_EQ(records.observations[0].publication_date, Text("2024-03-12"));
  EXPECT_EQ(records.values.size(), 18u);
  // The innermost cell's text stands in every cell around it, cleaned alike.
  EXPECT_EQ(tables.back().rows.back().front(), "31,5 %");
  // The text of an outer cell includes that of the cells nested in it, so the same words repeat.
  // The message is cut to 80 characters because the whole text would be very long.
  EXPECT_TRUE(tables[2].rows.front().front().starts_with("Fußnote Grüne31,5 %Fußnote Grüne31,5 %")) << tables[2].rows.front().front().substr(0, 80);
}

TEST(FixturePages, CrowdedSonstigeCellKeepsEveryFigure) {
  const PageRun run = run_page("umfragen/ipsos.htm", "/umfragen/ipsos.htm", 14, 1);
  ASSERT_EQ(run.observations.size(), 3u);
  // The crowded poll accounts for 2008 of these values, which leaves 18 for the other two
  // observations.
  EXPECT_EQ(run.values.size(), 2026u);
  const std::vector<std::string> crowded = values_of(run, 2);
  ASSERT_EQ(crowded.size(), 2008u);
  // The first eight entries come from the ordinary columns, so index 8 is the first of 2000 from
  // the shared cell. An unknown party gets its own name in capitals as key, and the raw text keeps
  // the spelling.
  EXPECT_EQ(crowded[8], "PARTEIAA=1[ParteiAA 1 %]");
  EXPECT_EQ(crowded.back(), "PARTEICYX=1[ParteiCYX 1 %]");
}

}  // namespace
}  // namespace stimmwaage::scrape
