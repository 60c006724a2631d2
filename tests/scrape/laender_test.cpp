/*
 * Checks how the table of polls by state is turned from raw HTML into observations and party
 * values. The table is read top to bottom with two things carried along, the current state section
 * and the current column headings, and a row counts only once both are known. The large test runs
 * one page through the normaliser and compares rows, ids, metadata and shares; the smaller ones
 * cover wrong table positions and election rows that are too narrow. Values are tied to their
 * observation by observation_id.
 */
#include "scrape/laender.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

const std::string URL = "https://www.stimmwaage.example/umfragen/laender.htm";

// Three metadata headings followed by six parties, nine in all; the number of cells in a row is
// judged against this. The entity in the Greens' heading has to be decoded before the party is
// recognised.
const std::string HESSEN_HEADINGS =
    "<tr><th>Institut (Datum)</th><th>Auftraggeber</th><th>Befragte Zeitraum</th><th>CDU</th>"
    "<th>SPD</th><th>GR&Uuml;NE</th><th>FDP</th><th>AfD</th><th>Sonstige</th></tr>";

// Cells are inserted without escaping, so entities such as &ndash; reach the parser as HTML.
std::string poll_row(const std::vector<std::string>& cells) {
  std::string row = "<tr>";
  for (const std::string& cell : cells) row += "<td>" + cell + "</td>";
  return row + "</tr>";
}

// Nine cells, one for each heading. The third holds sample size and field period together and has
// no year; the expected 2024 agrees with the publication date.
const std::vector<std::string> INSA_ROW = {"INSA (12.03.2024)", "Bild", "1.004 08.&ndash;11.03.",
                                           "30 %", "15 %", "12 %", "5 %", "20 %", "18 %"};

// Row numbers of the tr elements are given in the comments; they are the expected row_index.
std::string page() {
  // This navigation table takes position 0, so the poll table is the one at position 1.
  return "<html><body><table><tr><td><a href=\"/umfragen/\">Sonntagsfrage</a></td></tr></table>"
         "<table>" +
         poll_row({"INSA (01.03.2024)", "Bild", "1.000 01.–02.03.", "30 %", "15 %", "12 %", "5 %",
                   "20 %", "18 %"}) +                                   // 0: before any section
         "<tr><th colspan=\"9\">Hessen (Bundestagswahl)</th></tr>" +    // 1
         poll_row(INSA_ROW) +                                           // 2: before any headings
         HESSEN_HEADINGS +                                              // 3
         poll_row(INSA_ROW) +                                           // 4: poll
         "<tr><th colspan=\"9\">Hinweise</th></tr>" +                   // 5: section unchanged
         poll_row({"INSA (13.03.2024)", "Bild", "", "1.004 08.–11.03.", "30 %", "15 %", "12 %",
                   "5 %", "20 %", "18 %"}) +                            // 6: spacer removed
         poll_row({"INSA (14.03.2024)", "", "Bild", "", "1.004 08.–11.03.", "30 %", "15 %",
                   "12 %", "5 %", "20 %", "18 %"}) +                    // 7: read by position
         poll_row({"INSA (15.03.2024)", "Bild", "1.004", "30 %", "15 %", "12 %", "5 %",
                   "20 %"}) +                                           // 8: one text short
         "<tr><td colspan=\"5\">Bundestagswahl am 23.02.2025</td><td>34 %</td><td>14 %</td>"
         "<td>9 %</td></tr>" +                                          // 9: election result
         "<tr><td></td><td> </td></tr>" +                               // 10: empty
         "<tr><th colspan=\"6\">Th&uuml;ringen (Bundestagswahl)</th></tr>" +  // 11
         poll_row({"Infratest dimap (10.03.2024)", "MDR", "1.100 05.–09.03.", "20 %", "10 %",
                   "5 %", "3 %", "31 %", "31 %"}) +                     // 12: old headings kept
         "<tr><th>Institut (Datum)</th><th>Auftraggeber</th><th>Befragte Zeitraum</th><th>CDU</th>"
         "<th>AfD</th><th>Nichtw&auml;hler/Unentschl.</th></tr>" +      // 13
         poll_row({"INSA (15.03.2024)", "TA", "T • 1.000 11.–14.03.", "22 %", "30 %", "25 %"}) +  // 14
         "</table></body></html>";
}

// Compares raw cell texts instead of parsed percentages, and keeps the order in which the values
// were recorded.
std::vector<std::string> parties_of(const NormalizedRecords& records, std::int64_t id) {
  std::vector<std::string> parties;
  for (const PartyValue& value : records.values) {
    if (value.observation_id == id) parties.push_back(value.party + "=" + value.raw_value);
  }
  return parties;
}

TEST(LaenderNormaliser, ReadsPollAndElectionRowsUnderTheirStateSections) {
  // Page id 4, table position 1, first observation id 10. Six rows are accepted, so the next free
  // id is 10 + 6 = 16.
  const NormalizedRecords records = normalize_laender_html(page(), URL, 4, 1, 10);
  ASSERT_EQ(records.observations.size(), 6u);
  EXPECT_EQ(records.next_id, 16);

  std::vector<std::int64_t> rows;
  std::vector<std::int64_t> ids;
  for (const Observation& observation : records.observations) {
    rows.push_back(observation.row_index);
    ids.push_back(observation.observation_id);
    EXPECT_EQ(observation.page_id, 4);
    EXPECT_EQ(observation.table_index, 1);
    EXPECT_EQ(observation.url, URL);
    EXPECT_EQ(observation.page_kind, PageKind::bundestag_laender);
    EXPECT_EQ(observation.election_type, "bundestag");
  }
  // Heading rows and rejected rows still count for row_index, but use up no id, so the ids stay
  // consecutive while the row numbers have gaps.
  EXPECT_EQ(rows, (std::vector<std::int64_t>{4, 6, 7, 9, 12, 14}));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 11, 12, 13, 14, 15}));

  const Observation& insa = records.observations[0];
  EXPECT_EQ(insa.jurisdiction, "Hessen");
  EXPECT_EQ(insa.section, "Hessen (Bundestagswahl)");
  EXPECT_EQ(insa.row_kind, RowKind::poll);
  EXPECT_EQ(insa.institute, Text("INSA"));
  EXPECT_EQ(insa.client, Text("Bild"));
  EXPECT_EQ(insa.publication_date, Text("2024-03-12"));
  // The dot in "1.004" separates thousands; read as a decimal point it would give 1.
  EXPECT_EQ(insa.sample_size, 1004);
  EXPECT_EQ(insa.fieldwork_start, Text("2024-03-08"));
  EXPECT_EQ(insa.fieldwork_end, Text("2024-03-11"));
  // Just the three metadata columns are kept here, keyed by their headings, with entities already
  // decoded; the party cells are left out.
  EXPECT_EQ(insa.raw_meta_json,
            "{\"Institut (Datum)\": \"INSA (12.03.2024)\", \"Auftraggeber\": \"Bild\", "
            "\"Befragte Zeitraum\": \"1.004 08.–11.03.\"}");
  const std::vector<std::string> six = {"CDU=30 %", "SPD=15 %", "GRUENE=12 %", "FDP=5 %", "AfD=20 %", "SONSTIGE=18 %"};
  EXPECT_EQ(parties_of(records, 10), six);

  // The spacer cell is taken out; the row reads like the first one.
  EXPECT_EQ(records.observations[1].section, "Hessen (Bundestagswahl)");
  EXPECT_EQ(records.observations[1].client, Text("Bild"));
  EXPECT_EQ(parties_of(records, 11), six);

  // Two surplus cells stay, so every text after them is read one place later.
  EXPECT_EQ(records.observations[2].client, std::nullopt);
  // With eleven cells under nine headings, CDU meets the blank fourth cell and SPD the text with
  // sample and period, so neither gets a share. GRUENE then takes the sixth cell, "30 %", and the
  // last two cells fall beyond the headings.
  EXPECT_EQ(records.observations[2].fieldwork_text, Text("Bild"));
  EXPECT_EQ(parties_of(records, 12),
            (std::vector<std::string>{"GRUENE=30 %", "FDP=15 %", "AfD=12 %", "SONSTIGE=5 %"}));

  // The wide first cell stands in for all metadata columns, although its colspan of 5 exceeds
  // their three. The shares after it go to the party headings in order, starting with CDU, and the
  // date is taken from the text.
  const Observation& election = records.observations[3];
  EXPECT_EQ(election.row_kind, RowKind::election_result);
  EXPECT_EQ(election.institute, std::nullopt);
  EXPECT_EQ(election.client, Text("Bundestagswahl am 23.02.2025"));
  EXPECT_EQ(election.publication_date, Text("2025-02-23"));
  EXPECT_EQ(election.raw_meta_json,
            "{\"Institut (Datum)\": \"Bundestagswahl am 23.02.2025\", \"Auftraggeber\": \"\", "
            "\"Befragte Zeitraum\": \"\"}");
  EXPECT_EQ(parties_of(records, 13), (std::vector<std::string>{"CDU=34 %", "SPD=14 %", "GRUENE=9 %"}));

  // The umlaut is written out as "ue" in both jurisdiction and section. No new headings came after
  // this section row, so the row is read under those of Hessen.
  const Observation& thueringen = records.observations[4];
  EXPECT_EQ(thueringen.jurisdiction, "Thueringen");
  EXPECT_EQ(thueringen.section, "Thueringen (Bundestagswahl)");
  EXPECT_EQ(thueringen.institute, Text("Infratest dimap"));

  // Non-voters are read under their own code here; the metadata cells alone give no share.
  EXPECT_EQ(parties_of(records, 15),
            (std::vector<std::string>{"CDU=22 %", "AfD=30 %", "NICHTWAEHLER_UNENTSCHLOSSEN=25 %"}));
  // The share is stored as a party value, so undecided_percent stays empty.
  EXPECT_EQ(records.observations[5].undecided_percent, std::nullopt);
  EXPECT_EQ(records.observations[5].method, Text("T"));
}

TEST(LaenderNormaliser, OtherTablesAndMissingPositionsGiveNothing) {
  // The page has two tables: 0 is the navigation, 2 and 99 lie past the end and -1 before the
  // start. None of them throws, and the id counter comes back as it went in.
  for (const std::int64_t position : {0, 2, 99, -1}) {
    const NormalizedRecords records = normalize_laender_html(page(), URL, 4, position, 3);
    EXPECT_TRUE(records.observations.empty()) << position;
    EXPECT_EQ(records.next_id, 3);
  }
  EXPECT_TRUE(normalize_laender_html("", URL, 1, 0, 1).observations.empty());
}

TEST(LaenderNormaliser, ElectionRowNeedsAWideFirstCell) {
  // A span of 2 is not enough and "x" is no number, so neither row passes as an election result,
  // even though both texts name an election and its date. On the page above, a span of 5 is
  // accepted.
  const std::string html = "<table><tr><th colspan=\"4\">Bayern (Bundestagswahl)</th></tr>" + HESSEN_HEADINGS +
                           "<tr><td colspan=\"2\">Bundestagswahl am 23.02.2025</td><td>34 %</td></tr>"
                           "<tr><td colspan=\"x\">Bundestagswahl am 23.02.2025</td><td>34 %</td></tr>"
                           "</table>";
  // Read as poll rows, both are too short for the headings.
  EXPECT_TRUE(normalize_laender_html(html, URL, 1, 0, 1).observations.empty());
}

}  // namespace
}  // namespace stimmwaage::scrape
