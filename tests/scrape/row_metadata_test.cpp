/*
 * Checks how a row of heading and cell pairs from a poll table becomes a RowMetadata record. Most
 * tests go through read(), which hands the raw row to metadata_from_row together with the facts of
 * the page: address, section and default institute. RowMetadataReader is the second way in: it is
 * built once from column names and page facts, then fed rows that have been through clean_row. The
 * last test runs both over the same rows, so a change to one has to hold for the other.
 */
#include "scrape/row_metadata.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

constexpr std::string_view INSTITUTE_URL = "https://www.stimmwaage.example/umfragen/forsa.htm";
constexpr std::string_view OVERVIEW_URL = "https://www.stimmwaage.example/umfragen/";

// Fills in the page arguments so that a test states only the cells it is about. An absent
// default_institute means that no name is given, which is not the same as an empty name.
RowMetadata read(const CellRow& row, std::optional<std::string_view> default_institute = {},
                 std::string_view url = OVERVIEW_URL, std::string_view section = "Umfragen") {
  return metadata_from_row(row, url, section, default_institute);
}

TEST(RowMetadata, InstituteAndDateComeFromADateCellWithTheInstituteInFront) {
  // The three date headings differ, the last being a bare no-break space, yet each leads to the
  // same split: "Forsa (12.03.2024)" gives the name before the bracket and 2024-03-12 from inside
  // it.
  for (const CellRow& row : {CellRow{{"Datum", "Forsa (12.03.2024)"}, {"CDU/CSU", "30 %"}},
                             CellRow{{"Institut (Datum)", "Forsa (12.03.2024)"}, {"SPD", "15 %"}},
                             CellRow{{"\u00a0", "Forsa (12.03.2024)"}, {"SPD", "15 %"}}}) {
    const RowMetadata metadata = read(row);
    EXPECT_EQ(metadata.institute, Text("Forsa")) << row.front().first;
    EXPECT_EQ(metadata.publication_date, Text("2024-03-12")) << row.front().first;
    EXPECT_EQ(metadata.row_kind, RowKind::poll);
  }
}

TEST(RowMetadata, InstituteNameLosesItsTrailingDateAndLineBreakHyphen) {
  // There is no date column, so the bracket in the institute cell has to supply the date.
  // "Forschungs- gruppe" is one word broken over two lines: hyphen and space go together, while
  // the space before "Wahlen" stays.
  const RowMetadata metadata =
      read({{"Institut", "Forschungs- gruppe Wahlen (12.03.2024)"}, {"CDU/CSU", "30 %"}});
  EXPECT_EQ(metadata.institute, Text("Forschungsgruppe Wahlen"));
  EXPECT_EQ(metadata.publication_date, Text("2024-03-12"));
}

TEST(RowMetadata, PublicationDateFallsBackToThePublishedColumn) {
  const RowMetadata metadata =
      read({{"Institut", "INSA"}, {"Veröffentl.", "13.03.2024"}, {"CDU/CSU", "30 %"}});
  EXPECT_EQ(metadata.publication_date, Text("2024-03-13"));
  EXPECT_EQ(metadata.institute, Text("INSA"));
  EXPECT_EQ(metadata.client, std::nullopt);
}

TEST(RowMetadata, DefaultInstituteKeepsAnEmptyNameDistinctFromNone) {
  // The date cell has no name in front and there is no institute column, which leaves the default
  // as the one possible source of the name.
  const CellRow row = {{"Datum", "12.03.2024"}, {"CDU/CSU", "30 %"}};
  EXPECT_EQ(read(row, "Allensbach").institute, Text("Allensbach"));
  EXPECT_EQ(read(row, "").institute, Text(""));
  EXPECT_EQ(read(row).institute, std::nullopt);
  // An empty default still gives way to the name in front of the date.
  EXPECT_EQ(read({{"Datum", "Forsa (12.03.2024)"}}, "").institute, Text("Forsa"));
  // A named institute column wins over the default.
  EXPECT_EQ(read({{"Institut", "INSA"}, {"Datum", "12.03.2024"}}, "Allensbach").institute,
            Text("INSA"));
}

TEST(RowMetadata, ElectionResultMovesTheInstituteTextToTheClient) {
  // The client cell is empty, so the text from the institute column takes its place and the
  // institute is cleared. The date is read out of the same text, 26.09.2021 becoming 2021-09-26.
  const RowMetadata metadata = read(
      {{"Institut", "Bundestagswahl am 26.09.2021"}, {"Auftraggeber", ""}, {"CDU/CSU", "24,1 %"}});
  EXPECT_EQ(metadata.row_kind, RowKind::election_result);
  EXPECT_EQ(metadata.institute, std::nullopt);
  EXPECT_EQ(metadata.client, Text("Bundestagswahl am 26.09.2021"));
  EXPECT_EQ(metadata.publication_date, Text("2021-09-26"));

  // Here the source column already names a client, so that name stays and the institute text goes
  // into neither field.
  const RowMetadata with_client =
      read({{"Institut", "Amtliches Wahlergebnis"}, {"Quelle", "Bundeswahlleiterin"}});
  EXPECT_EQ(with_client.row_kind, RowKind::election_result);
  EXPECT_EQ(with_client.institute, std::nullopt);
  EXPECT_EQ(with_client.client, Text("Bundeswahlleiterin"));

  // Any cell can mark it, party cells included, in any case.
  EXPECT_EQ(read({{"Datum", "12.03.2024"}, {"SPD", "WAHL AM Sonntag"}}).row_kind, RowKind::election_result);
}

TEST(RowMetadata, SampleMethodAndFieldPeriodFromTheirCells) {
  struct Case {
    CellRow row;
    std::optional<std::int64_t> sample_size;
    Text method;
    Text fieldwork_text;
    Text start;
    Text end;
  };
  // The first period names no year, and its expected dates carry 2024, the year of the date cell.
  // "T • 1.502" splits at the bullet into the method T and the sample 1502, the dot being a
  // thousands separator.
  const std::vector<Case> cases = {
      {{{"Datum", "15.03.2024"}, {"Befragte", "T • 1.502"}, {"Zeitraum", "10.–14.03."}},
       1502, "T", "10.–14.03.", "2024-03-10", "2024-03-14"},
      {{{"Datum", "06.04.2024"}, {"Befragte Zeitraum", "O • 2.000 01.–05.04."}},
       2000, "O", "O • 2.000 01.–05.04.", "2024-04-01", "2024-04-05"},
      // The year is the first number of three to six digits in the period text.
      {{{"Datum", "15.03.2024"}, {"Befragte", ""}, {"Zeitraum", "10.03.–14.03.2024"}},
       2024, std::nullopt, "10.03.–14.03.2024", "2024-03-10", "2024-03-14"},
      // The combined heading is preferred over a plain "Befragte" column before it.
      {{{"Datum", "15.03.2024"}, {"Befragte", "999"}, {"Befragte Zeitraum", "CATI • 1.100 10.–12.03."}},
       1100, "CATI", "CATI • 1.100 10.–12.03.", "2024-03-10", "2024-03-12"},
      // Without any sample cell the field period cell also gives the method.
      {{{"Datum", "15.03.2024"}, {"Zeitraum", "tom 1.020 10.–12.03."}},
       1020, "TOM", "tom 1.020 10.–12.03.", "2024-03-10", "2024-03-12"},
      {{{"Datum", "15.03.2024"}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const RowMetadata metadata = read(c.row);
    const std::string label = c.row.back().second;
    EXPECT_EQ(metadata.sample_size, c.sample_size) << label;
    EXPECT_EQ(metadata.method, c.method) << label;
    EXPECT_EQ(metadata.fieldwork_text, c.fieldwork_text) << label;
    EXPECT_EQ(metadata.fieldwork_start, c.start) << label;
    EXPECT_EQ(metadata.fieldwork_end, c.end) << label;
  }
}

TEST(RowMetadata, OnlyTheFirstNonVoterColumnGivesTheUndecidedShare) {
  EXPECT_EQ(read({{"Datum", "12.03.2024"}, {"Nichtwähler/Unentschl.", "22 %"}}).undecided_percent,
            22.0);
  // The first matching column decides even without a number: "k. A." yields nothing, and the 20 %
  // in the next column is not consulted.
  EXPECT_EQ(read({{"Datum", "12.03.2024"}, {"Nichtwähler", "k. A."}, {"Nichtw. 2", "20 %"}})
                .undecided_percent,
            std::nullopt);
  // The heading test is case-sensitive.
  EXPECT_EQ(read({{"Datum", "12.03.2024"}, {"NICHTWÄHLER", "20 %"}}).undecided_percent, std::nullopt);
}

TEST(RowMetadata, ElectionTypeAndJurisdictionFollowThePage) {
  struct Case {
    std::string url;
    std::string section;
    std::string election_type;
    std::string jurisdiction;
  };
  // On state pages the section gives the state: "NRW" is spelled out, and "Thüringen
  // (Bundestagswahl)" loses its bracket and has its umlaut written as "ue". The page outside the
  // poll section still counts as bundestag but gets an empty jurisdiction.
  const std::vector<Case> cases = {
      {"https://www.stimmwaage.example/umfragen/landtage/nrw.htm", "NRW", "landtag",
       "Nordrhein-Westfalen"},
      {"https://www.stimmwaage.example/umfragen/europawahl.htm", "EU", "europawahl", "Deutschland"},
      {"https://www.stimmwaage.example/umfragen/laender.htm", "Thüringen (Bundestagswahl)",
       "bundestag", "Thueringen"},
      {std::string(INSTITUTE_URL), "Forsa", "bundestag", "Deutschland"},
      {"https://www.stimmwaage.example/news/x.htm", "Neu", "bundestag", ""},
  };
  for (const Case& c : cases) {
    // The row holds nothing but a date, so differences between the cases can come only from the
    // address and the section.
    const RowMetadata metadata = read({{"Datum", "12.03.2024"}}, std::nullopt, c.url, c.section);
    EXPECT_EQ(metadata.election_type, c.election_type) << c.url;
    EXPECT_EQ(metadata.jurisdiction, c.jurisdiction) << c.url;
    EXPECT_EQ(metadata.section, c.section) << c.url;
  }
}

TEST(RowMetadata, RawJsonHoldsTheWholeCleanedRowInColumnOrder) {
  // Once the soft hyphen is removed, the third heading equals the fourth, so the two share one
  // JSON key and the later cell, INSA, replaces Forsa. No-break spaces turn into plain ones and
  // are trimmed at the ends.
  const RowMetadata metadata = read({{"Datum", "12.03.2024"},
                                     {"Unnamed: 1", ""},
                                     {"Insti\u00adtut", "Forsa"},
                                     {"Institut", " INSA\u00a0 "},
                                     {"CDU/CSU", "30\u00a0%"},
                                     {"Grüne \"neu\"", "a\\b\x01"}});
  EXPECT_EQ(metadata.raw_meta_json,
            "{\"Datum\": \"12.03.2024\", \"Unnamed: 1\": \"\", \"Institut\": \"INSA\", "
            "\"CDU/CSU\": \"30 %\", \"Grüne \\\"neu\\\"\": \"a\\\\b\\u0001\"}");
  // The later of two names that clean alike answers, in the earlier one's place.
  EXPECT_EQ(metadata.institute, Text("INSA"));
  EXPECT_EQ(read({}).raw_meta_json, "{}");
  // A name given twice keeps its first place with its last cell; broken UTF-8 becomes U+FFFD.
  EXPECT_EQ(row_meta_json({{"A", "1"}, {"B", "2"}, {"A", "3"}, {"C", "\xFF"}}),
            "{\"A\": \"3\", \"B\": \"2\", \"C\": \"\uFFFD\"}");
}

TEST(RowMetadata, HeadingsMatchWithoutRegardToUmlautsOrCase) {
  const RowMetadata metadata = read({{"DATUM der Veröffentlichung", "12.03.2024"},
                                     {"Auftrag- geber", "Spiegel"},
                                     {"institut", "Civey"}});
  EXPECT_EQ(metadata.publication_date, Text("2024-03-12"));
  EXPECT_EQ(metadata.client, Text("Spiegel"));
  EXPECT_EQ(metadata.institute, Text("Civey"));
  // An empty cell under a matching heading lets a later heading answer.
  EXPECT_EQ(read({{"Institut", ""}, {"Institut.1", "GMS"}}).institute, Text("GMS"));
  // Of two headings that fold alike only the later one is looked at, even with an empty cell.
  EXPECT_EQ(read({{"Datum", "12.03.2024"}, {"DATUM", ""}}).publication_date, std::nullopt);
  EXPECT_EQ(read({{"Datum", ""}, {"DATUM", "13.03.2024"}}).publication_date, Text("2024-03-13"));
}

TEST(RowMetadataReader, ReadsLikeMetadataFromRowAlsoForRowsWithOtherNames) {
  const RowMetadataReader reader({"Datum", "Institut", "Befragte"}, INSTITUTE_URL, "Forsa", "Forsa");
  const std::vector<CellRow> rows = {
      {{"Datum", "12.03.2024"}, {"Institut", ""}, {"Befragte", "T • 2.501"}},
      {{"Datum", "Bundestagswahl am 26.09.2021"}, {"Institut", ""}, {"Befragte", ""}},
      {{"Institut (Datum)", "INSA (13.03.2024)"}},
  };
  for (const CellRow& row : rows) {
    // read() is given a row already passed through clean_row, while metadata_from_row takes the
    // row as it was scraped.
    const RowMetadata shared = reader.read(clean_row(row));
    const RowMetadata single = metadata_from_row(row, INSTITUTE_URL, "Forsa", "Forsa");
    EXPECT_EQ(shared.institute, single.institute) << row.front().second;
    EXPECT_EQ(shared.client, single.client) << row.front().second;
    EXPECT_EQ(shared.publication_date, single.publication_date) << row.front().second;
    EXPECT_EQ(shared.sample_size, single.sample_size) << row.front().second;
    EXPECT_EQ(shared.raw_meta_json, single.raw_meta_json) << row.front().second;
  }
  // The one heading of this row is not among the reader's columns, so the row's own name has to be
  // used to find the institute.
  EXPECT_EQ(reader.read(clean_row(rows[2])).institute, Text("INSA"));
  // The institute cell is empty, so the default Forsa becomes the institute. The election text in
  // the date cell then marks the row as a result, which moves Forsa to the client.
  EXPECT_EQ(reader.read(clean_row(rows[1])).client, Text("Forsa"));
}

}  // namespace
}  // namespace stimmwaage::scrape
