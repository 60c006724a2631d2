/*
 * Checks the two normalisers that turn an already extracted table, headings plus rows of cell
 * texts, into observations and party values. One reads a poll from each row, the other a poll from
 * each column of an overview whose rows are parties and metadata. Both take the URL, which decides
 * the page kind, and the next free observation id, and return that id advanced by the number of
 * observations made. The caller must pass it on to the next table, because party values refer to
 * their observation by id alone.
 */
#include "scrape/normalisers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

// The normalisers are given no page kind, so the paths below matter: the same table can be read
// differently under another URL, as the European case shows.
const std::string SITE = "https://www.stimmwaage.example";
const std::string ALLENSBACH_URL = SITE + "/umfragen/allensbach.htm";
const std::string ARCHIVE_URL = SITE + "/umfragen/archiv/2021.htm";
const std::string EUROPE_URL = SITE + "/umfragen/europawahl.htm";
const std::string STATE_URL = SITE + "/umfragen/landtage/bayern.htm";

// Party values as "CODE=percent[raw]" in their order, for one observation.
std::vector<std::string> values_of(const NormalizedRecords& records, std::int64_t observation_id) {
  // std::to_string prints six decimals, so 13.5 becomes "13.500000". Expected texts have to be
  // built by v(), which formats the number in the same way.
  std::vector<std::string> texts;
  for (const PartyValue& value : records.values) {
    if (value.observation_id != observation_id) continue;
    texts.push_back(value.party + "=" + std::to_string(value.percent) + "[" + value.raw_value + "]");
  }
  return texts;
}

std::string v(std::string party, double percent, std::string raw) {
  return party + "=" + std::to_string(percent) + "[" + raw + "]";
}

TEST(PollTableNormaliser, TablesWithoutPollsGiveNothingAndKeepTheCounter) {
  // A dated poll with shares, yet a table with a single data row is not taken for a poll table.
  // Tables in the other tests that should be read therefore have two rows or more.
  const StructuredTable single_row{{"Datum", "CDU/CSU", "SPD"}, {{"12.03.2024", "30 %", "15 %"}}};
  // The last cell holds a date and a percentage, but no heading names a party, so the table does
  // not qualify.
  const StructuredTable navigation{{"Bund", "Länder", "Europa"},
                                   {{"Sonntagsfrage", "Bayern", "EU"}, {"Archiv", "Berlin", "12.03.2024 5 %"}}};
  const StructuredTable no_rows{{"Datum", "CDU/CSU"}, {}};
  for (const StructuredTable* table : {&single_row, &navigation, &no_rows}) {
    const NormalizedRecords records = normalize_poll_table(*table, ALLENSBACH_URL, 1, 0, "Allensbach", 7);
    EXPECT_TRUE(records.observations.empty());
    EXPECT_TRUE(records.values.empty());
    EXPECT_EQ(records.next_id, 7);
  }
}

TEST(PollTableNormaliser, InstitutePageRowsTakeTheInstituteFromTheTitle) {
  // The "Sonstige" cell of the first row lists named parties instead of one figure, while that of
  // the third row is a plain share; the two forms are read differently.
  const StructuredTable table{
      {"Datum", "Unnamed: 1", "CDU/CSU", "SPD", "GRÜNE", "Sonstige", "Befragte", "Zeitraum"},
      {{"15.03.2024", "", "30 %", "15 %", "13 %", "FW 3 %, BSW 4 %", "T • 1.502", "10.–14.03."},
       {"", "", "", "", "", "", "", ""},
       {"08.03.2024", "", "31 %", "16 %", "12,5 %", "9 %", "1.034", "01.–06.03."}}};
  // The institute is the title up to its parenthesis, while section keeps the title in full.
  const NormalizedRecords records = normalize_poll_table(
      table, ALLENSBACH_URL, 3, 2, "Allensbach (Institut für Demoskopie)", 1);

  ASSERT_EQ(records.observations.size(), 2u);
  EXPECT_EQ(records.next_id, 3);
  const Observation& first = records.observations[0];
  EXPECT_EQ(first.observation_id, 1);
  EXPECT_EQ(first.page_id, 3);
  EXPECT_EQ(first.table_index, 2);
  EXPECT_EQ(first.row_index, 0);
  EXPECT_EQ(first.url, ALLENSBACH_URL);
  EXPECT_EQ(first.page_kind, PageKind::bundestag_institute);
  EXPECT_EQ(first.election_type, "bundestag");
  EXPECT_EQ(first.jurisdiction, "Deutschland");
  EXPECT_EQ(first.section, "Allensbach (Institut für Demoskopie)");
  EXPECT_EQ(first.row_kind, RowKind::poll);
  EXPECT_EQ(first.institute, Text("Allensbach"));
  EXPECT_EQ(first.client, std::nullopt);
  EXPECT_EQ(first.publication_date, Text("2024-03-15"));
  // The period cell "10.–14.03." names the month once and no year: the start borrows the month
  // from the end, and the expected year is that of the publication date.
  EXPECT_EQ(first.fieldwork_start, Text("2024-03-10"));
  EXPECT_EQ(first.fieldwork_end, Text("2024-03-14"));
  EXPECT_EQ(first.sample_size, 1502);
  EXPECT_EQ(first.method, Text("T"));
  // Unlike the state tables, this keeps the whole row, party cells and the unnamed column
  // included.
  EXPECT_EQ(first.raw_meta_json,
            "{\"Datum\": \"15.03.2024\", \"Unnamed: 1\": \"\", \"CDU/CSU\": \"30 %\", \"SPD\": \"15 %\", "
            "\"GRÜNE\": \"13 %\", \"Sonstige\": \"FW 3 %, BSW 4 %\", \"Befragte\": \"T • 1.502\", "
            "\"Zeitraum\": \"10.–14.03.\"}");
  // "FW 3 %, BSW 4 %" becomes two values, each with its own part as raw text, and no SONSTIGE
  // value is recorded beside them.
  EXPECT_EQ(values_of(records, 1),
            (std::vector<std::string>{v("CDU/CSU", 30, "30 %"), v("SPD", 15, "15 %"), v("GRUENE", 13, "13 %"),
                                      v("FW", 3, "FW 3 %"), v("BSW", 4, "BSW 4 %")}));
  // The empty row keeps its number.
  EXPECT_EQ(records.observations[1].row_index, 2);
  EXPECT_EQ(records.observations[1].observation_id, 2);
  // A "Sonstige" cell with a single figure is kept under the code SONSTIGE.
  EXPECT_EQ(values_of(records, 2).back(), v("SONSTIGE", 9, "9 %"));
}

TEST(PollTableNormaliser, UndatedPollsAreSkippedWithoutUsingAnId) {
  // Rows 0 and 2 have no readable date. Row 3 has one, but its party cells are dashes and so give
  // no share. That leaves row 1, an election result recognised by the text in its date cell.
  const StructuredTable table{
      {"Datum", "Institut", "CDU/CSU", "SPD"},
      {{"", "Forsa", "30 %", "15 %"},
       {"Bundestagswahl am 26.09.2021", "", "24,1 %", "25,7 %"},
       {"demnächst", "INSA", "30 %", "15 %"},
       {"12.03.2024", "INSA", "–", "—"}}};
  // The counter starts at 5 and the one accepted row takes that id, so next_id is 6 although three
  // other rows were looked at.
  const NormalizedRecords records = normalize_poll_table(table, ARCHIVE_URL, 1, 0, "Archiv 2021", 5);
  ASSERT_EQ(records.observations.size(), 1u);
  const Observation& election = records.observations[0];
  EXPECT_EQ(election.observation_id, 5);
  EXPECT_EQ(election.row_index, 1);
  EXPECT_EQ(election.row_kind, RowKind::election_result);
  // Neither an institute nor a client cell is filled, so the result names no source.
  EXPECT_EQ(election.institute, std::nullopt);
  EXPECT_EQ(election.client, std::nullopt);
  EXPECT_EQ(election.publication_date, Text("2021-09-26"));
  EXPECT_EQ(records.next_id, 6);
}

TEST(PollTableNormaliser, DateInLeadingMetadataCellsKeepsAPollWithoutPublicationDate) {
  // No heading answers the date lookups, but the field period cell holds a full date.
  const StructuredTable table{{"Institut", "Zeitraum", "Befragte", "Auftraggeber", "CSU", "SPD"},
                              {{"GMS", "10.03.2024", "1.003", "", "40 %", "9 %"},
                               {"GMS", "", "1.003", "11.03.2024", "41 %", "9 %"}}};
  const NormalizedRecords records = normalize_poll_table(table, STATE_URL, 2, 1, "Bayern", 1);
  ASSERT_EQ(records.observations.size(), 1u);
  const Observation& poll = records.observations[0];
  EXPECT_EQ(poll.row_index, 0);
  // The date found this way lets the row through but is not stored as its publication date.
  EXPECT_EQ(poll.publication_date, std::nullopt);
  EXPECT_EQ(poll.election_type, "landtag");
  EXPECT_EQ(poll.jurisdiction, "Bayern");
  EXPECT_EQ(poll.institute, Text("GMS"));
}

TEST(PollTableNormaliser, NonVoterColumnGivesTheUndecidedShareNotAValue) {
  // "0 %" is a real share and is recorded as a value, whereas a dash means no figure. The
  // non-voter column goes to undecided_percent and leaves no party value, unlike in the state
  // tables.
  const StructuredTable table{{"Datum", "CDU/CSU", "SPD", "Nichtwähler/Unentschl."},
                              {{"12.03.2024", "30 %", "0 %", "22 %"}, {"13.03.2024", "31 %", "16 %", "–"}}};
  const NormalizedRecords records = normalize_poll_table(table, ALLENSBACH_URL, 1, 0, "Allensbach", 1);
  ASSERT_EQ(records.observations.size(), 2u);
  EXPECT_EQ(records.observations[0].undecided_percent, 22.0);
  EXPECT_EQ(records.observations[1].undecided_percent, std::nullopt);
  EXPECT_EQ(values_of(records, 1),
            (std::vector<std::string>{v("CDU/CSU", 30, "30 %"), v("SPD", 0, "0 %")}));
}

TEST(PollTableNormaliser, PartyInTwoColumnsIsSummedWithBothRawTexts) {
  // A grouped heading names its party in its last part, but only a plain party heading starts
  // the party block.
  const StructuredTable table{{"Datum", "CDU", "Umfrage | GRÜNE", "Umfrage | B90/Grüne", "Umfrage | CDU"},
                              {{"12.03.2024", "", "12 %", "1,5 %", "30 %"}, {"13.03.2024", "", "", "13 %", ""}}};
  const NormalizedRecords records = normalize_poll_table(table, ALLENSBACH_URL, 1, 0, "Allensbach", 1);
  ASSERT_EQ(records.observations.size(), 2u);
  // 12 + 1.5 = 13.5, with the two cell texts joined by " | ". CDU comes last because its own
  // column was empty and its share is first met in the final column.
  EXPECT_EQ(values_of(records, 1),
            (std::vector<std::string>{v("GRUENE", 13.5, "12 % | 1,5 %"), v("CDU", 30, "30 %")}));
  // With one of the two columns empty there is nothing to sum, and the raw text carries no
  // separator.
  EXPECT_EQ(values_of(records, 2), (std::vector<std::string>{v("GRUENE", 13, "13 %")}));

  // The same kind of grouped headings without a plain party heading: no party block starts, so two
  // otherwise complete rows give nothing.
  const StructuredTable grouped_only{{"Datum", "Umfrage | CDU", "Umfrage | SPD"},
                                     {{"12.03.2024", "30 %", "15 %"}, {"13.03.2024", "30 %", "15 %"}}};
  EXPECT_TRUE(normalize_poll_table(grouped_only, ALLENSBACH_URL, 1, 0, "Allensbach", 1).observations.empty());
}

TEST(PollTableNormaliser, EuropeanPollsJoinEqualCduAndCsuFigures) {
  // One table row and the values expected from it, listed in the order in which they must be
  // recorded.
  struct Case {
    std::string url;
    std::vector<std::string> columns;
    std::vector<std::string> cells;
    std::vector<std::string> values;
  };
  // Equal figures are taken as one joint share given twice, so the joined value is 30 and not 60.
  // In the first case CDU and CSU are removed and the joint value is appended, which puts it after
  // SPD. Unequal figures such as 24 and 6 stay separate.
  const std::vector<Case> cases = {
      {EUROPE_URL, {"Datum", "CDU", "CSU", "SPD"}, {"12.03.2024", "30 %", "30 %", "15 %"},
       {v("SPD", 15, "15 %"), v("CDU/CSU", 30, "30 % | 30 %")}},
      {EUROPE_URL, {"Datum", "CDU", "CSU", "SPD"}, {"12.03.2024", "24 %", "6 %", "15 %"},
       {v("CDU", 24, "24 %"), v("CSU", 6, "6 %"), v("SPD", 15, "15 %")}},
      // A Union column already read is replaced in its place.
      {EUROPE_URL, {"Datum", "CDU/CSU", "SPD", "CDU", "CSU"}, {"12.03.2024", "1 %", "15 %", "30 %", "30 %"},
       {v("CDU/CSU", 30, "30 % | 30 %"), v("SPD", 15, "15 %")}},
      // An election result and other pages keep both figures.
      {EUROPE_URL, {"Datum", "CDU", "CSU"}, {"Europawahl am 09.06.2024", "23,7 %", "23,7 %"},
       {v("CDU", 23.7, "23,7 %"), v("CSU", 23.7, "23,7 %")}},
      {ALLENSBACH_URL, {"Datum", "CDU", "CSU"}, {"12.03.2024", "30 %", "30 %"},
       {v("CDU", 30, "30 %"), v("CSU", 30, "30 %")}},
  };
  for (const Case& c : cases) {
    // The row is doubled because a table with a single data row would be rejected; the comparison
    // below looks at the first copy.
    const StructuredTable table{c.columns, {c.cells, c.cells}};
    // The title is the same in every case, so the difference between the first and the last case
    // can come from the URL alone.
    const NormalizedRecords records = normalize_poll_table(table, c.url, 1, 0, "Europawahl", 1);
    ASSERT_EQ(records.observations.size(), 2u) << c.cells[1];
    EXPECT_EQ(values_of(records, 1), c.values) << c.url << " " << c.cells[0];
  }
}

TEST(PollTableNormaliser, IdsContinueAcrossTables) {
  const StructuredTable table{{"Datum", "SPD"},
                              {{"12.03.2024", "15 %"}, {"13.03.2024", "16 %"}, {"14.03.2024", "17 %"}}};
  const NormalizedRecords first = normalize_poll_table(table, ALLENSBACH_URL, 1, 0, "Allensbach", 1);
  EXPECT_EQ(first.next_id, 4);
  // Passing first.next_id on is what keeps ids unique: three rows use 1 to 3, the second table 4
  // to 6. Starting again at 1 would give two observations the same values.
  const NormalizedRecords second = normalize_poll_table(table, ALLENSBACH_URL, 1, 1, "Allensbach", first.next_id);
  ASSERT_EQ(second.observations.size(), 3u);
  EXPECT_EQ(second.observations.front().observation_id, 4);
  EXPECT_EQ(second.next_id, 7);
}

// Row labels are in the first column, the second is blank, and each column from the third on is
// one source. Respondents and publication date are rows of their own, below the parties.
StructuredTable worked_overview() {
  return {{"Unnamed: 0", "Unnamed: 1", "Allensbach", "Forsa", "Bundestagswahl"},
          {{"CDU/CSU", "", "30 %", "29 %", "28,5 %"},
           {"SPD", "", "16 %", "15 %", "16,4 %"},
           {"Sonstige", "", "8 %", "9 %", "7,6 %"},
           {"Befragte", "", "1.034", "T • 1.502", "–"},
           {"Veröffentl.", "", "12.03.2024", "13.03.2024", "26.09.2021"}}};
}

TEST(OverviewNormaliser, ReadsOnePollPerColumn) {
  const std::string url = SITE + "/umfragen/";
  // Three columns starting at id 7 take 7, 8 and 9, so next_id is 10.
  const NormalizedRecords records = normalize_overview_table(worked_overview(), url, 1, 1, 7);
  ASSERT_EQ(records.observations.size(), 3u);
  EXPECT_EQ(records.next_id, 10);

  struct Expected {
    std::int64_t id;
    std::string row_kind;
    Text institute;
    Text client;
    Text date;
    std::optional<std::int64_t> sample_size;
    Text method;
  };
  // An election column puts its heading into client and leaves institute empty; a poll column does
  // the reverse. The dash under respondents gives no sample size, and "T • 1.502" is split into
  // method and size.
  const std::vector<Expected> expected = {
      {7, "poll", "Allensbach", std::nullopt, "2024-03-12", 1034, std::nullopt},
      {8, "poll", "Forsa", std::nullopt, "2024-03-13", 1502, "T"},
      {9, "election_result", std::nullopt, "Bundestagswahl", "2021-09-26", std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Observation& observation = records.observations[i];
    EXPECT_EQ(observation.observation_id, expected[i].id);
    EXPECT_EQ(row_kind_name(observation.row_kind), expected[i].row_kind);
    EXPECT_EQ(observation.institute, expected[i].institute);
    EXPECT_EQ(observation.client, expected[i].client);
    EXPECT_EQ(observation.publication_date, expected[i].date);
    EXPECT_EQ(observation.sample_size, expected[i].sample_size);
    EXPECT_EQ(observation.method, expected[i].method);
    // The observation comes from a column and belongs to no single row, hence -1.
    EXPECT_EQ(observation.row_index, -1);
    EXPECT_EQ(observation.table_index, 1);
    EXPECT_EQ(observation.section, "Bundestag");
    EXPECT_EQ(observation.jurisdiction, "Deutschland");
    EXPECT_EQ(observation.election_type, "bundestag");
    EXPECT_EQ(observation.page_kind, PageKind::bundestag_overview);
    EXPECT_EQ(observation.fieldwork_text, std::nullopt);
    EXPECT_EQ(observation.undecided_percent, std::nullopt);
    EXPECT_EQ(values_of(records, expected[i].id).size(), 3u);
  }
  // The JSON holds the column heading and the date already converted to ISO form, not the original
  // cells.
  EXPECT_EQ(records.observations[0].raw_meta_json, "{\"source_column\": \"Allensbach\", \"date\": \"2024-03-12\"}");
  EXPECT_EQ(values_of(records, 9),
            (std::vector<std::string>{v("CDU/CSU", 28.5, "28,5 %"), v("SPD", 16.4, "16,4 %"),
                                      v("SONSTIGE", 7.6, "7,6 %")}));
}

TEST(OverviewNormaliser, ColumnKindsAndSkippedColumns) {
  // "Mittelwert alt" is in the second column, before the sources start, and "Unnamed: 5" has no
  // real heading, so their shares are ignored. GMS is dated and has a sample size but no share, so
  // it is dropped as well. Four columns remain.
  const StructuredTable table{
      {"", "Mittelwert alt", "Mittel- wert", "Wahl 2025", "Bundestags- wahl 2021", "Unnamed: 5", "GMS", "YouGov"},
      {{"CDU/CSU", "30 %", "30 %", "28,5 %", "24,1 %", "30 %", "–", "29 %"},
       {"sonstige Parteien", "5 %", "5 %", "4,4 %", "8,7 %", "5 %", "", "FW 2 %, Volt 1 %"},
       {"Veröffentl.", "", "", "23.02.2025", "26.09.2021", "", "01.03.2024", "kein Datum"},
       {"Befragte", "", "", "", "", "", "1.000", "CAWI • 2.000"}}};
  const NormalizedRecords records =
      normalize_overview_table(table, ARCHIVE_URL, 4, 1, 1);
  ASSERT_EQ(records.observations.size(), 4u);
  EXPECT_EQ(records.next_id, 5);
  // Headings broken by a hyphen and a space are still recognised: "Mittel- wert" as an average,
  // "Bundestags- wahl 2021" as an election. The stored text keeps the break, and the average is
  // accepted without a date.
  EXPECT_EQ(records.observations[0].row_kind, RowKind::average);
  EXPECT_EQ(records.observations[0].institute, Text("Mittel- wert"));
  EXPECT_EQ(records.observations[1].row_kind, RowKind::election_result);
  EXPECT_EQ(records.observations[1].client, Text("Wahl 2025"));
  EXPECT_EQ(records.observations[1].publication_date, Text("2025-02-23"));
  EXPECT_EQ(records.observations[2].row_kind, RowKind::election_result);
  EXPECT_EQ(records.observations[2].client, Text("Bundestags- wahl 2021"));
  const Observation& yougov = records.observations[3];
  EXPECT_EQ(yougov.observation_id, 4);
  EXPECT_EQ(yougov.institute, Text("YouGov"));
  // An unreadable date does not drop a poll here, in contrast to the row-wise reader; the date is
  // merely missing and appears as an empty text in the JSON.
  EXPECT_EQ(yougov.publication_date, std::nullopt);
  EXPECT_EQ(yougov.raw_meta_json, "{\"source_column\": \"YouGov\", \"date\": \"\"}");
  EXPECT_EQ(yougov.sample_size, 2000);
  EXPECT_EQ(yougov.method, Text("CAWI"));
  EXPECT_EQ(yougov.page_kind, PageKind::bundestag_archive);
  // Named parties inside the "sonstige Parteien" cell are split up just as in the row-wise tables.
  EXPECT_EQ(values_of(records, 4),
            (std::vector<std::string>{v("CDU/CSU", 29, "29 %"), v("FW", 2, "FW 2 %"), v("VOLT", 1, "Volt 1 %")}));
}

TEST(OverviewNormaliser, LaterDateAndRespondentRowsOverwriteEarlierOnes) {
  // A cell that reads as no date, or an empty respondents cell, leaves the earlier entry.
  const StructuredTable table{{"", "", "Forsa", "INSA"},
                              {{"Veröffentl.", "", "01.03.2024", "02.03.2024"},
                               {"CDU/CSU", "", "30 %", "29 %"},
                               {"Befragte", "", "1.000", "2.000"},
                               {"veröffentlicht am", "", "05.03.2024", "kein Datum"},
                               {"Befragte (neu)", "", "", "T • 3.000"}}};
  const NormalizedRecords records = normalize_overview_table(table, SITE + "/umfragen/", 1, 1, 1);
  ASSERT_EQ(records.observations.size(), 2u);
  const Observation& forsa = records.observations[0];
  // Forsa takes the later date but keeps 1.000, because its second respondents cell is empty. INSA
  // goes the other way: "kein Datum" leaves 02.03. in place, while "T • 3.000" replaces the sample
  // size and adds a method.
  EXPECT_EQ(forsa.publication_date, Text("2024-03-05"));
  EXPECT_EQ(forsa.sample_size, 1000);
  EXPECT_EQ(forsa.method, std::nullopt);
  const Observation& insa = records.observations[1];
  EXPECT_EQ(insa.publication_date, Text("2024-03-02"));
  EXPECT_EQ(insa.sample_size, 3000);
  EXPECT_EQ(insa.method, Text("T"));
}

TEST(OverviewNormaliser, NarrowOrPartylessTablesGiveNothing) {
  // Both parties are known ones, but two columns leave no source column after the label and the
  // blank one.
  const StructuredTable narrow{{"", "Forsa"}, {{"SPD", "15 %"}, {"CDU/CSU", "30 %"}}};
  // WASG has a share, yet its row does not make the table an overview.
  const StructuredTable partyless{{"", "", "Forsa"}, {{"Befragte", "", "1.000"}, {"WASG", "", "3 %"}}};
  const StructuredTable empty{{"", "", "Forsa"}, {}};
  for (const StructuredTable* table : {&narrow, &partyless, &empty}) {
    const NormalizedRecords records = normalize_overview_table(*table, SITE + "/umfragen/", 1, 1, 3);
    EXPECT_TRUE(records.observations.empty());
    EXPECT_EQ(records.next_id, 3);
  }
}

}  // namespace
}  // namespace stimmwaage::scrape
